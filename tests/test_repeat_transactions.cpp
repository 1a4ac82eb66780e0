// Repeat Prior Transactions: a range copied with a new date to the end of
// the journal, each copy with special, comment and breakdown records of its
// own; the refusals that keep a copy from starting, and a failure part-way.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands.h"
#include "journal/copy_rules.h"
#include "journal/repeat_transactions.h"
#include "journal/storage.h"
#include "test_list_helpers.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using testing::ten_transactions;

// Transaction 6 deleted and 7 not, so that 5-7 has a deleted one inside.
std::vector<JournalRecord> six_deleted() {
  // Transaction n sits at index n - 1 in this vector, so indexes 5 and 6 are transactions 6 and 7.
  auto records = ten_transactions();
  records[5].flags |= kDeletedBit;
  // The complement is computed as an int, so it is cut back to eight bits before it is combined
  // with the flags.
  records[6].flags &= static_cast<uint8_t>(~kDeletedBit);
  return records;
}

// Each end of the range takes two Enters: the first displays the transaction whose number was
// typed, the second accepts it. A test can therefore type another number between the two.
constexpr char kRangeFiveToSeven[] = "5{Enter}{Enter}7{Enter}{Enter}";
// Month before day, as the default settings have it; read day first, the same keys would mean day
// 3 of month 15. The key that answers the prompt after the date is left out, because tests follow
// it with Enter, F2 or Esc.
constexpr char kMarchFifteenth[] = "3{Enter}15{Enter}";

// The ten transactions on 1991's open files, as the Delete/Restore tests
// have them, with the date order a test asks for.
struct Repeat : testing::YearFiles {
  // The keys are the whole script of a run and are fixed here, before the files exist. A test that
  // changes a file, a counter or the clock does so between construction and run().
  explicit Repeat(std::string_view keys, std::vector<JournalRecord> records = six_deleted(),
                  Settings settings = {})
      : YearFiles(keys, settings) {
    using namespace testing;
    put_ten_transaction_files(*this, records);
    files().year_text = "1991";
    files().bottom_line = "YEAR 1991";
    set_item_name(h.app.lists.of(kPayorPayeeList), 1, "SMITH REALTY");
    set_item_name(h.app.lists.of(kPropertyList), 1, "ELM STREET");
    set_item_name(h.app.lists.of(kAccountList), 1, "RENT");
  }
  App& app() { return h.app; }
  // True means that the step asks to be run again, as after Esc on the finished copy. False comes
  // back when the copy has ended and also when the keys run out in the middle of a field, so tests
  // check the screen, the files or the pending command as well.
  bool run() {
    app().commands.running = menu::kRepeatTransactions;
    return h.run_step(repeat_prior_transactions);
  }
  // Transaction numbers start at 1. The result is dereferenced directly, so n has to be a record
  // that is in the file; tests that read a copy assert transactions() first.
  JournalRecord on_disk(uint32_t n) { return *read_journal_record_from(files().journal, n); }
  // Counted from the file's size, so deleted transactions are included and the result is also the
  // number of the last one.
  std::size_t transactions() { return bytes(testing::kJournalName).size() / kJournalRecordSize; }
  bool shows(int row, const std::string& text) const {
    return h.row(row).find(text) != std::string::npos;
  }
};

TEST(RepeatTransactions, TheScreenAndItsFirstField) {
  Repeat r("");
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.shows(0, "REPEAT PRIOR TRANSACTIONS"));
  EXPECT_EQ(r.h.text(1, 5, 33), "First Transaction to be Repeated:");
  EXPECT_EQ(r.h.text(9, 5, 32), "Last Transaction to be Repeated:");
  EXPECT_EQ(r.h.text(4, 0, 13), "Transaction 1");
  // "Transaction " fills columns 0 to 11, so column 12 is the number itself, the part that can be
  // typed over.
  EXPECT_EQ(r.h.attribute(4, 12), 0x70);
  EXPECT_EQ(r.h.text(2, 0, 4), ". . ");
  EXPECT_EQ(r.h.text(16, 0, 4), ". . ");
  EXPECT_TRUE(r.shows(20, "To Display a Transaction - Enter Transaction Number and Press"));
}

TEST(RepeatTransactions, ARangeWithADeletedTransactionInside) {
  Repeat r(std::string(kRangeFiveToSeven) + kMarchFifteenth + "{Enter}");
  EXPECT_FALSE(r.run());
  // Ten transactions and two copies. Had deleted transaction 6 been copied too, there would be
  // thirteen.
  ASSERT_EQ(r.transactions(), 12u) << "copies of 5 and 7 only";
  for (uint32_t n : {11u, 12u}) {
    const JournalRecord copy = r.on_disk(n);
    // The copies are numbered without a gap for the one skipped: 5 becomes 11 and 7 becomes 12.
    const JournalRecord source = r.on_disk(n == 11 ? 5 : 7);
    EXPECT_EQ(copy.month, 3) << n;
    EXPECT_EQ(copy.day, 15) << n;
    EXPECT_EQ(copy.check_number, 0) << n;
    EXPECT_EQ(copy.cleared_statements, 0) << n;
    EXPECT_EQ(copy.flags, source.flags) << n;
    EXPECT_EQ(copy.amount, source.amount) << n;
    EXPECT_EQ(copy.payor_payee, source.payor_payee) << n;
    EXPECT_EQ(copy.account, source.account) << n;
  }
  // Records of the copy's own: special 3, comment 3, a chain at 3 and 4.
  const JournalRecord copy = r.on_disk(11);
  // The special and comment files hold two records each beforehand, so the first free number in
  // both is 3. Sharing the source's record would show up here as its old link.
  EXPECT_EQ(copy.special_link, 3);
  EXPECT_EQ(copy.comment_link, 3);
  // An allocated transaction keeps the start of its breakdown chain in the property field, added
  // to kAllocationBase.
  EXPECT_EQ(copy.property, kAllocationBase + 3);
  EXPECT_EQ(
      r.bytes(testing::kSpecialName),
      testing::joined({testing::text_record("", 40), testing::text_record("ONE-OFF PLUMBER", 40),
                       testing::text_record("ONE-OFF PLUMBER", 40)}));
  EXPECT_EQ(r.bytes(testing::kCommentName).size(), 3u * 70);
  // The first value of each record is the number of the next one in the chain, with 0 at the end.
  // The source's chain runs 1 to 2 and the copy's 3 to 4, so shares and amounts are repeated while
  // the link 2 becomes 4.
  EXPECT_EQ(r.bytes(testing::kBreakdownName),
            testing::breakdown_bytes(
                {{2, 12, 0, 30000}, {0, 30, 0, 20000}, {4, 12, 0, 30000}, {0, 30, 0, 20000}}));
  EXPECT_TRUE(r.shows(18, "Copying of Transactions Complete"));
  EXPECT_EQ(r.h.text(1, 5, 25), "First New Transaction is:");
  EXPECT_EQ(r.h.text(9, 5, 24), "Last New Transaction is:");
  EXPECT_EQ(r.h.text(4, 0, 14), "Transaction 11");
  EXPECT_EQ(r.h.text(12, 0, 14), "Transaction 12");
  EXPECT_EQ(r.h.text(20, 0, 20), std::string(20, ' ')) << "the date's help is gone";
  EXPECT_EQ(r.app().commands.pending, pending::kMainMenu);
}

TEST(RepeatTransactions, CorrectingACopyLeavesItsSourceAlone) {
  Repeat r(std::string(kRangeFiveToSeven) + kMarchFifteenth + "{Enter}");
  EXPECT_FALSE(r.run());
  // Taken after the copy and before the correction, so that a later difference can only come from
  // writing transaction 11.
  const auto special = r.bytes(testing::kSpecialName);
  const auto breakdown = r.bytes(testing::kBreakdownName);
  ASSERT_TRUE(read_transaction(r.app(), 11));
  // Reading the transaction is followed by loading its breakdown chain, which must be in memory
  // before the shares are changed below.
  load_allocation(r.app());
  CurrentTransaction& copy = r.current();
  copy.comment = "OTHER PIPES";
  // The split changes from 30000 and 20000 to 10000 and 40000. The total stays 50000, so the
  // transaction's amount still agrees with its shares.
  copy.allocation[12].amount = 10000;
  copy.allocation[30].amount = 40000;
  pack_bank_effects(copy);
  r.h.console.type("x");
  ASSERT_TRUE(write_transaction(r.app(), 11));
  auto comments = r.bytes(testing::kCommentName);
  // Bytes 70 to 139 are comment record 2, which belongs to source transaction 5. The new text must
  // have gone to the copy's own record 3.
  EXPECT_EQ(std::vector<uint8_t>(comments.begin() + 70, comments.begin() + 140),
            testing::text_record("NEW PIPES", 70));
  auto chain = r.bytes(testing::kBreakdownName);
  // The source's chain lies at the front of the file, so its bytes must match those saved before
  // the correction.
  EXPECT_EQ(std::vector<uint8_t>(chain.begin(), chain.begin() + 24),
            std::vector<uint8_t>(breakdown.begin(), breakdown.begin() + 24));
  EXPECT_EQ(r.bytes(testing::kSpecialName), special);
}

TEST(RepeatTransactions, AZeroShareGetsNoRecord) {
  Repeat r(std::string(kRangeFiveToSeven) + kMarchFifteenth + "{Enter}");
  r.put(testing::kBreakdownName, testing::breakdown_bytes({{2, 12, 0, 50000}, {0, 30, 0, 0}}));
  // The fixture opened the breakdown file before its contents were replaced, so it is opened again
  // for the run to work on the new bytes.
  r.files().breakdown = r.h.drives.open(testing::kBreakdownName, OpenMode::read_write);
  EXPECT_FALSE(r.run());
  // The source keeps both records, but the copy's chain has one. Its only record ends with link 0
  // instead of pointing to a record 4 for the empty share of property 30.
  EXPECT_EQ(r.bytes(testing::kBreakdownName),
            testing::breakdown_bytes({{2, 12, 0, 50000}, {0, 30, 0, 0}, {0, 12, 0, 50000}}));
}

// A special payor/payee without a name record keeps none in its copy, so no
// name read for another transaction goes with it.
TEST(RepeatTransactions, ASpecialPayorPayeeWithoutItsRecordCopiesNoName) {
  // Transaction 5 is displayed first, which brings its special name into memory, and then 2 is
  // typed in its place and chosen for both ends. Without that detour there would be no earlier
  // name to carry over by mistake.
  Repeat r("5{Enter}2{Enter}{Enter}2{Enter}{Enter}" + std::string(kMarchFifteenth) + "{Enter}");
  EXPECT_FALSE(r.run());
  ASSERT_EQ(r.transactions(), 11u);
  EXPECT_EQ(r.on_disk(11).payor_payee, kSpecialPayorPayee);
  EXPECT_EQ(r.on_disk(11).special_link, 0);
  // Still two records of 40 bytes, so no name was added.
  EXPECT_EQ(r.bytes(testing::kSpecialName).size(), 80u);
}

// The first case is refused at the first field, the other two at the last field after 5 has been
// accepted. The keys end there, so the message is still on the screen when it is checked.
TEST(RepeatTransactions, RangeEndsThatCannotBeChosen) {
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      {"6{Enter}{Enter}", "Deleted Items Cannot Be Copied, Choose Another Transaction Number"},
      {"5{Enter}{Enter}6{Enter}{Enter}",
       "Deleted Items Cannot Be Copied, Choose Another Transaction Number"},
      {"5{Enter}{Enter}4{Enter}{Enter}", "Last Transaction Cannot Be Before First Transaction"},
  };
  for (const Case& c : cases) {
    Repeat r(c.keys);
    EXPECT_FALSE(r.run()) << c.keys;
    EXPECT_TRUE(r.shows(18, c.message)) << c.keys;
    EXPECT_EQ(r.transactions(), 10u) << c.keys;
    EXPECT_NE(r.h.text(20, 0, 9), "Enter Dat") << "no date asked: " << c.keys;
  }
}

// With 8 as the first transaction the last field already shows 8, so two more Enters would repeat
// that single transaction.
TEST(RepeatTransactions, TheLastFieldStartsNoLowerThanTheFirst) {
  Repeat r("8{Enter}{Enter}");
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.h.text(12, 0, 13), "Transaction 8");
  Repeat back("8{Enter}{Enter}{Esc}");
  EXPECT_FALSE(back.run());
  // Row 4 holds the first transaction and row 12 the last, so the cursor's row tells which field
  // is active.
  EXPECT_EQ(back.h.console.display().cursor_row, 4) << "Esc goes back to the first field";
}

// The order of the fields decides how a bad date is refused. Month first, the month is known when
// the day is typed, so 29 after 2 is turned down in the day field without a message. Day first, 31
// is acceptable until month 4 follows, and only then is the pair found invalid.
TEST(RepeatTransactions, TheNewDate) {
  struct Case {
    bool month_first;
    const char* keys;
    const char* message;  // on row 18, or "" for none
    bool taken;
  } cases[] = {
      {true, "2{Enter}29{Enter}", "", false},  // 1991 has no 29 February: refused silently
      {true, "2{Enter}28{Enter}", "Press ENTER for Copying to the Same Year", true},
      {false, "31{Enter}4{Enter}", "Not a Valid Date", false},
      {false, "30{Enter}4{Enter}", "Press ENTER for Copying to the Same Year", true},
      {true, "13{Enter}", "", false},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.month_first = c.month_first;
    Repeat r(std::string("1{Enter}{Enter}1{Enter}{Enter}") + c.keys, six_deleted(), settings);
    EXPECT_FALSE(r.run()) << c.keys;
    if (*c.message) {
      EXPECT_TRUE(r.shows(18, c.message)) << c.keys;
    } else {
      EXPECT_EQ(r.h.text(18, 1, 20), std::string(20, ' ')) << c.keys;
    }
    // The prompt for the same year appears only once a full date has been accepted, so it stands
    // for the date being taken. No key answers it here, and nothing is copied.
    EXPECT_EQ(r.shows(18, "Press ENTER"), c.taken) << c.keys;
  }
}

TEST(RepeatTransactions, TodaysDateTwiceIsTakenOnlyWhenTheYearHasIt) {
  for (bool leap_day : {false, true}) {
    // Each F7 fills one of the two date fields from the clock.
    Repeat r("1{Enter}{Enter}1{Enter}{Enter}{F7}{F7}");
    // 2024 is a leap year and 1991 is not. The 29th of February is real on the clock's date but is
    // judged by the year of the open files.
    r.h.clock.set(leap_day ? CalendarDate{2024, 2, 29, 4} : CalendarDate{2024, 4, 9, 2});
    EXPECT_FALSE(r.run());
    if (leap_day) {
      EXPECT_TRUE(r.shows(18, "Not a Valid Date")) << "1991 has no 29 February";
    } else {
      EXPECT_TRUE(r.shows(18, "Press ENTER for Copying to the Same Year"));
      // Month and day have separate places on the row: 4 in column 57 and 9 in column 75.
      EXPECT_EQ(r.h.text(9, 57, 1), "4");
      EXPECT_EQ(r.h.text(9, 75, 1), "9");
    }
  }
}

// The range is counted before anything is written: a range that does not
// fit writes nothing at all.
TEST(RepeatTransactions, ARangeThatDoesNotFitWritesNothing) {
  struct Case {
    const char* name;
    uint32_t next_journal, next_breakdown;
    const char* message;
  } cases[] = {
      {"journal", 9999, 3, "MORVANE Will Not Accept More Than 9,999 Transactions in a Year"},
      {"breakdown", 11, kMaxChainStart + 1, "Breakdown File Full - No More Allocations This Year"},
  };
  for (const Case& c : cases) {
    Repeat r(std::string(kRangeFiveToSeven) + kMarchFifteenth + "{Enter}");
    // Only the counters are moved; the files themselves stay small. The limits are thus reached
    // without writing thousands of records.
    r.files().next_journal = c.next_journal;
    r.files().next_breakdown = c.next_breakdown;
    const auto journal = r.bytes(testing::kJournalName);
    const auto breakdown = r.bytes(testing::kBreakdownName);
    EXPECT_FALSE(r.run()) << c.name;
    EXPECT_TRUE(r.shows(18, c.message)) << c.name;
    EXPECT_EQ(r.h.console.beeps(), 1) << "one message, one key: " << c.name;
    EXPECT_EQ(r.bytes(testing::kJournalName), journal) << c.name;
    EXPECT_EQ(r.bytes(testing::kBreakdownName), breakdown) << c.name;
    // Transaction 5 has a comment, so a copy begun before the count was finished would have added
    // a third record of 70 bytes.
    EXPECT_EQ(r.bytes(testing::kCommentName).size(), 140u) << c.name;
  }
}

// A copy of a blank special name or comment takes no record. On a file
// longer than a 16-bit link can name, the copy's link used to be the next
// number cut to 16 bits: record 2 of the file, transaction 5's, which the
// blank text was then written over.
TEST(RepeatTransactions, BlankTextsOnFilesBeyondTheirLinksLeaveOtherRecordsAlone) {
  std::vector<JournalRecord> records = six_deleted();
  // Transaction 4 is given links to record 3 in both files, and that record is blank in each. It
  // is a source with links but without text.
  records[3].payor_payee = kSpecialPayorPayee;
  records[3].special_link = 3;
  records[3].comment_link = 3;
  Repeat r("4{Enter}{Enter}4{Enter}{Enter}" + std::string(kMarchFifteenth) + "{Enter}", records);
  using testing::joined;
  using testing::text_record;
  const std::vector<uint8_t> special =
      joined({text_record("", 40), text_record("ONE-OFF PLUMBER", 40), text_record("", 40)});
  const std::vector<uint8_t> comment =
      joined({text_record("", 70), text_record("NEW PIPES", 70), text_record("", 70)});
  r.put(testing::kSpecialName, special);
  r.put(testing::kCommentName, comment);
  // With 65,537 records the next number is 65,538, which is 2 when cut to 16 bits. That is the
  // record holding transaction 5's text, so a wrong write would land on something the test can
  // see.
  std::filesystem::resize_file(r.path(testing::kSpecialName), 65'537u * kSpecialRecordSize);
  std::filesystem::resize_file(r.path(testing::kCommentName), 65'537u * kCommentRecordSize);
  // Opened again only after the files have grown, so that the run starts from their new lengths.
  r.open_files();
  EXPECT_FALSE(r.run());
  ASSERT_EQ(r.transactions(), 11u);
  EXPECT_EQ(r.on_disk(11).special_link, 0);
  EXPECT_EQ(r.on_disk(11).comment_link, 0);
  std::vector<uint8_t> special_now = r.bytes(testing::kSpecialName);
  std::vector<uint8_t> comment_now = r.bytes(testing::kCommentName);
  EXPECT_EQ(special_now.size(), 65'537u * kSpecialRecordSize);
  EXPECT_EQ(comment_now.size(), 65'537u * kCommentRecordSize);
  // The full sizes have been checked, so the files are cut to their first three records for
  // comparison with what was put there.
  special_now.resize(special.size());
  comment_now.resize(comment.size());
  EXPECT_EQ(special_now, special);
  EXPECT_EQ(comment_now, comment);
}

TEST(RepeatTransactions, AFailedWriteStopsTheCopyAtOnce) {
  Repeat r("1{Enter}{Enter}4{Enter}{Enter}" + std::string(kMarchFifteenth) + "{Enter}x");
  // Each copy makes one write to the journal here: the first becomes transaction 11 and the
  // second, for 12, fails. The x at the end of the keys answers the message.
  r.h.drives.fail_write(testing::kJournalName, 2);
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.shows(18, "Copying of Transactions Stopped"));
  EXPECT_EQ(r.transactions(), 11u) << "the first copy stays, the rest are not tried";
  EXPECT_EQ(r.app().commands.pending, pending::kMainMenu);
  EXPECT_FALSE(r.shows(18, "Complete"));
}

TEST(RepeatTransactions, AfterTheCopyEscRunsItAgain) {
  Repeat r(std::string("1{Enter}{Enter}1{Enter}{Enter}") + kMarchFifteenth + "{Enter}{Esc}");
  // This Esc comes after the copy is complete. It leaves the step with a request to run it again,
  // unlike the Esc below.
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.app().commands.pending, pending::kRepeatTransactions);
  // Here Esc answers the prompt before anything is copied. The step goes back to its first field
  // without returning, and false only means that the keys have run out.
  Repeat again(std::string("1{Enter}{Enter}1{Enter}{Enter}") + kMarchFifteenth + "{Esc}");
  EXPECT_FALSE(again.run());
  EXPECT_EQ(again.h.text(1, 5, 33), "First Transaction to be Repeated:") << "Esc starts again";
  EXPECT_EQ(again.transactions(), 10u);
}

// F2 asks before the copy into another year, in terms that hold here.
TEST(RepeatTransactions, TheOtherYearIsConfirmedFirst) {
  // F2 takes the place of the Enter that would copy within the same year, and the keys end at the
  // question it raises.
  Repeat r(std::string(kRangeFiveToSeven) + kMarchFifteenth + "{F2}");
  EXPECT_FALSE(r.run());
  EXPECT_TRUE(r.shows(18, "Copy Into Another Year's Files. (ESC = Go Back, F2 = Go On)"));
  EXPECT_FALSE(r.shows(18, "CONFIG.SYS"));
}

// Digits typed again after a refused new date replace the whole field: 11
// after 30/02 (day first) used to give 30/01.
TEST(RepeatTransactions, ADateTypedAgainAfterARefusalIsTakenAsTyped) {
  // Day first, 30 and 02 are refused together, the 30 stays, and 11 replaces the month to give 30
  // November. Month first, 13 is refused at once, 01 replaces it, and 15 is the day. The last
  // Enter starts the copy, so the date can be read from the file.
  struct Case {
    bool month_first;
    const char* date;
    int month, day;
  } cases[] = {
      {false, "30{Enter}02{Enter}11{Enter}", 11, 30},
      {true, "13{Enter}01{Enter}15{Enter}", 1, 15},
  };
  for (const Case& c : cases) {
    Repeat r(std::string("1{Enter}{Enter}1{Enter}{Enter}") + c.date + "{Enter}", six_deleted(),
             Settings{c.month_first, '$'});
    EXPECT_FALSE(r.run());
    ASSERT_EQ(r.transactions(), 11u) << c.date;
    EXPECT_EQ(r.on_disk(11).month, c.month) << c.date;
    EXPECT_EQ(r.on_disk(11).day, c.day) << c.date;
  }
}

TEST(RepeatTransactions, MenuRowC) {
  // This world has no transactions for the year, so the step shows its title and a message instead
  // of the range fields.
  testing::ListWorld world;
  EXPECT_FALSE(world.run("c"));
  EXPECT_EQ(testing::screen_title(world.h), "REPEAT PRIOR TRANSACTIONS");
  EXPECT_TRUE(world.h.row(18).find("There are No Existing Transactions for This Year") !=
              std::string::npos);
}

// Each source gives its record, its number of shares, and whether it has a special name and a
// comment with text. Next numbers are in the order journal, special, comment, breakdown. Each
// limit is tried at the last value that fits and at the first that does not.
TEST(CopyRules, TheRangeIsCountedBeforeItIsWritten) {
  JournalRecord plain;
  JournalRecord deleted;
  deleted.flags = kDeletedBit;
  JournalRecord allocated;
  allocated.property = kAllocationBase + 1;
  JournalRecord special;
  special.payor_payee = kSpecialPayorPayee;
  special.special_link = 2;
  special.comment_link = 2;
  // Six sources, one of them deleted: a normal copy needs five journal numbers and a total
  // duplication six. From 9995, five end at 9999 and six would reach 10000.
  const std::vector<CopySource> range = {
      {plain, 0, false, false},     {deleted, 0, false, false}, {allocated, 3, false, false},
      {allocated, 0, false, false},  // a chain without a share still takes a record
      {special, 0, true, true},     {special, 0, false, false},  // blank texts take no records
  };
  struct Case {
    NextRecords next;
    CopyMode mode;
    CopyShortage expected;
  } cases[] = {
      {{1, 2, 2, 1}, CopyMode::normal, CopyShortage::none},
      {{9995, 2, 2, 1}, CopyMode::normal, CopyShortage::none},  // five copies: 9995-9999
      {{9996, 2, 2, 1}, CopyMode::normal, CopyShortage::transactions},
      {{9995, 2, 2, 1}, CopyMode::total_duplication, CopyShortage::transactions},
      // Chains of three records and one: the second may start at the highest start.
      {{1, 2, 2, kMaxChainStart - 3}, CopyMode::normal, CopyShortage::none},
      {{1, 2, 2, kMaxChainStart - 2}, CopyMode::normal, CopyShortage::breakdown},
      {{1, kMaxTextRecord, 2, 1}, CopyMode::normal, CopyShortage::none},
      {{1, kMaxTextRecord + 1, 2, 1}, CopyMode::normal, CopyShortage::special},
      {{1, 2, kMaxTextRecord + 1, 1}, CopyMode::normal, CopyShortage::comment},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_copies_fit(range, c.mode, c.next), c.expected)
        << c.next.journal << " " << c.next.breakdown << " " << c.next.special;
  }
}

// The last argument says whether the year is a leap year. It matters only for 29 February: 31
// April and the zero values are refused even when it is true.
TEST(CopyRules, DatesOfTheYear) {
  EXPECT_TRUE(is_date_of_year(2, 29, true));
  EXPECT_FALSE(is_date_of_year(2, 29, false));
  EXPECT_FALSE(is_date_of_year(4, 31, true));
  EXPECT_FALSE(is_date_of_year(0, 5, true));
  EXPECT_FALSE(is_date_of_year(13, 1, true));
  EXPECT_FALSE(is_date_of_year(1, 0, true));
}

TEST(CopyRules, WhatACopyCarries) {
  CurrentTransaction t;
  t.record.flags = 0x38;
  t.record.month = 12;
  t.record.day = 31;
  t.record.check_number = 1001;
  t.record.cleared_statements = 0x0312;
  t.record.comment_link = 5;
  t.record.payor_payee = 4;
  t.record.special_link = 9;  // left over from an earlier special payor/payee
  t.record.property = kAllocationBase + 7;
  // A share holds its amount, its own record and the next record. These two form the chain 7 to 8,
  // matching the start in the property field and the highest record used.
  t.allocation[3] = {100, 7, 8};
  t.allocation[9] = {200, 8, 0};
  t.allocation.highest = 8;
  // Four different numbers, so that a link taken from the wrong counter is noticed.
  const NextRecords next{20, 30, 40, 50};

  CurrentTransaction total = t;
  // The date passed in is ignored by a total duplication, which keeps 31 December, the check
  // number and the cleared statements.
  prepare_copy(total, CopyMode::total_duplication, 3, 15, next);
  EXPECT_EQ(total.record.month, 12);
  EXPECT_EQ(total.record.check_number, 1001);
  EXPECT_EQ(total.record.cleared_statements, 0x0312);
  EXPECT_EQ(total.record.comment_link, 40);
  // Payor/payee 4 is an ordinary list entry, so the leftover link 9 is dropped and not replaced by
  // 30.
  EXPECT_EQ(total.record.special_link, 0);
  // The copy forgets the source's records 7 and 8 but keeps the amounts. Writing it then takes new
  // records and leaves the source's chain alone.
  EXPECT_FALSE(total.allocation.has_records());
  EXPECT_EQ(total.allocation[9].amount, 200);

  CurrentTransaction normal = t;
  normal.record.payor_payee = kSpecialPayorPayee;
  prepare_copy(normal, CopyMode::normal, 3, 15, next);
  EXPECT_EQ(normal.record.month, 3);
  EXPECT_EQ(normal.record.day, 15);
  EXPECT_EQ(normal.record.check_number, 0);
  EXPECT_EQ(normal.record.cleared_statements, 0);
  EXPECT_EQ(normal.record.flags, 0x38);
  EXPECT_EQ(normal.record.special_link, 30);

  CurrentTransaction unnamed = t;
  unnamed.record.payor_payee = kSpecialPayorPayee;
  // Link 0 means that no name record exists, so none is assigned and the name still in memory is
  // cleared.
  unnamed.record.special_link = 0;
  unnamed.special_name = "NAME OF ANOTHER";
  prepare_copy(unnamed, CopyMode::normal, 3, 15, next);
  EXPECT_EQ(unnamed.record.special_link, 0);
  EXPECT_EQ(unnamed.special_name, "");
}

TEST(CopyRules, EmptyListEntriesNamed) {
  // All entries start out blank. Each list has a name at a different number, so looking up an
  // entry in the wrong list would find a blank one.
  std::array<ListImage, 3> lists{};
  set_item_name(lists[kPropertyList], 2, "ELM");
  set_item_name(lists[kPayorPayeeList], 3, "SMITH");
  set_item_name(lists[kAccountList], 4, "RENT");
  CurrentTransaction t;
  t.record.property = 2;
  t.record.payor_payee = 3;
  t.record.account = 4;
  EXPECT_FALSE(names_empty_entry(t, lists));
  CurrentTransaction special = t;
  special.record.payor_payee = kSpecialPayorPayee;
  EXPECT_FALSE(names_empty_entry(special, lists));
  CurrentTransaction transfer;
  EXPECT_FALSE(names_empty_entry(transfer, lists)) << "a transfer names nothing";
  // The unary plus turns each lambda into a plain function pointer, giving the three one common
  // type for the loop. Entry 5 is blank in every list, and each change breaks one field alone.
  for (auto change : {+[](CurrentTransaction& c) { c.record.property = 5; },
                      +[](CurrentTransaction& c) { c.record.payor_payee = 5; },
                      +[](CurrentTransaction& c) { c.record.account = 5; }}) {
    CurrentTransaction changed = t;
    change(changed);
    EXPECT_TRUE(names_empty_entry(changed, lists));
  }
  CurrentTransaction allocated = t;
  // The property field is now the start of a chain and not a list entry, so the properties with
  // shares are looked up instead. Entry 2 is named and 6 is blank, but 6 counts only once its
  // amount is not zero.
  allocated.record.property = kAllocationBase + 1;
  allocated.allocation[2].amount = 100;
  allocated.allocation[6].amount = 0;  // no share, nothing named
  EXPECT_FALSE(names_empty_entry(allocated, lists));
  allocated.allocation[6].amount = 1;
  EXPECT_TRUE(names_empty_entry(allocated, lists));
}

}  // namespace
}  // namespace morvane
