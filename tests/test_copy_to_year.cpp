// Repeat Prior Transactions F2 F2: a range sent into another year's
// journal files through the storage's write path, normally or as a total
// duplication; the refusals made before anything is written and a failure
// part-way.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>

#include "app/commands.h"
#include "journal/repeat_transactions.h"
#include "journal/storage.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using namespace testing;

// The keys take transactions 4 to 7 as the range and 3/15 as the new date, and the two F2s lead on
// to the destination year screen. Each test appends its own keys from there.
constexpr char kRange[] = "4{Enter}{Enter}7{Enter}{Enter}3{Enter}15{Enter}{F2}{F2}";
constexpr char kJournal92[] = "E:\\MVN1992J";
constexpr char kSpecial92[] = "E:\\MVN1992S";
constexpr char kComment92[] = "E:\\MVN1992C";
constexpr char kBreakdown92[] = "E:\\MVN1992B";

// Transactions 1-10 of 1991 (4 plain, 5 allocated with a special
// payor/payee, a comment, a check number and a clearing, 6 deleted, 7
// plain) and a blank 1992 on drive E whose lists name what they carry.
struct ToYear : YearFiles {
  // The keys are fixed at construction, but a test may still change files and the year list before
  // run(), since nothing is repeated until then. With destination_names false, the 1992 lists stay
  // blank.
  explicit ToYear(std::string_view keys, bool destination_names = true) : YearFiles(keys) {
    auto records = ten_transactions();
    // Records are indexed from 0, so records[5] is transaction 6 and records[6] is transaction 7.
    // The deleted bit is set on the one and taken off the other, so a normal copy of 4 to 7 skips
    // exactly one.
    records[5].flags |= kDeletedBit;
    records[5].check_number = 77;
    records[6].flags &= static_cast<uint8_t>(~kDeletedBit);
    put_ten_transaction_files(*this, records);
    files().year_text = "1991";
    files().bottom_line = "YEAR 1991";
    write_blank_year(h.dir.path(), 1992, 'E');
    // The year list holds one byte for each year, counted from 1959: 1991 is byte 32 and 1992 is
    // byte 33. The byte is the drive letter, and a year left at 0 shows no drive.
    h.app.years.year_list.bytes[1991 - 1959] = 'D';
    h.app.years.year_list.bytes[1992 - 1959] = 'E';
    if (destination_names) {
      write_list_entry(destination('P'), 1, "SMITH REALTY");
      // The shares of transaction 5 name properties 12 and 30. If the destination list lacked an
      // entry the copies use, the report of empty entries would come up in place of the completion
      // message.
      for (int p : {1, 12, 30}) write_list_entry(destination('I'), p, "PLACE");
      for (int a : {1, 2}) write_list_entry(destination('A'), a, "ACCOUNT");
    }
    // Taken last, once the source files are in their final state, and in the same order as the
    // names in expect_source_untouched(), which compares by position. A test that puts a new
    // source file afterwards can't use that check.
    for (const char* name : {kJournalName, kSpecialName, kCommentName, kBreakdownName})
      before.push_back(bytes(name));
  }
  std::filesystem::path destination(char letter) const {
    return year_file(h.dir.path(), 1992, 'E', letter);
  }
  // The tests expect false where the keys end with a screen still up, and true where the last key
  // leaves the command.
  bool run() {
    h.app.commands.running = menu::kRepeatTransactions;
    return h.run_step(repeat_prior_transactions);
  }
  std::vector<uint8_t> copied(char letter) const { return read_bytes(destination(letter)); }
  // Transaction numbers count from 1, so n = 2 starts one record into the file. Nothing here
  // checks n against the file's length, so the copy must be known to be there.
  JournalRecord copy(uint32_t n) const {
    auto all = copied('J');
    return decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        all.data() + (n - 1) * kJournalRecordSize, kJournalRecordSize));
  }
  bool shows(int row, const std::string& text) const {
    return h.row(row).find(text) != std::string::npos;
  }
  void expect_source_untouched() {
    const char* names[] = {kJournalName, kSpecialName, kCommentName, kBreakdownName};
    for (int at = 0; at < 4; ++at) EXPECT_EQ(bytes(names[at]), before[static_cast<size_t>(at)]);
  }
  // A blank year has no journal record at all but one record in each companion file. Any larger
  // size means that part of a copy was left behind.
  void expect_destination_blank() const {
    EXPECT_TRUE(copied('J').empty());
    EXPECT_EQ(copied('S').size(), 40u);
    EXPECT_EQ(copied('C').size(), 70u);
    EXPECT_EQ(copied('B').size(), 8u);
  }
  std::vector<std::vector<uint8_t>> before;
};

TEST(CopyToYear, TheScreenAndTheYearScroll) {
  ToYear y(std::string(kRange) + "{Up}{Up}");
  EXPECT_FALSE(y.run());
  EXPECT_TRUE(y.shows(4, "To Transfer Data From"));
  EXPECT_TRUE(y.shows(6, "YEAR 1991"));
  EXPECT_TRUE(y.shows(9, "Enter Destination Year:"));
  EXPECT_EQ(y.h.text(20, 0, 75),
            "For the Unusual Case Where You Wish Total Duplication of All Deleted Items,");
  EXPECT_EQ(y.h.text(21, 4, 76),
            "Check Numbers, Old Dates and Bank Reconciliation Data, Press F8 before ENTER");
  // Two steps up from 1992 pass the active year and reach 1990, which has no byte set in the year
  // list, so nothing follows the drive label.
  EXPECT_EQ(y.h.text(12, 19, 44), "Year 1990 - Data Located on Drive -         ");
  ToYear start(kRange);
  EXPECT_FALSE(start.run());
  // Without any scrolling the screen offers the year after the active one.
  EXPECT_EQ(start.h.text(12, 19, 44), "Year 1992 - Data Located on Drive - E:      ");
}

TEST(CopyToYear, NormalCopiesTakeTheNewDateAndRecordsOfTheirOwn) {
  ToYear y(std::string(kRange) + "{Enter}");
  EXPECT_FALSE(y.run());
  EXPECT_TRUE(y.shows(18, "Copying to Other Year Complete"));
  EXPECT_EQ(y.h.app.commands.pending, pending::kMainMenu);
  ASSERT_EQ(y.copied('J').size(), 3u * kJournalRecordSize) << "4, 5 and 7; 6 is deleted";
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(y.copy(n).month, 3);
    EXPECT_EQ(y.copy(n).day, 15);
    EXPECT_EQ(y.copy(n).check_number, 0);
    EXPECT_EQ(y.copy(n).cleared_statements, 0);
    EXPECT_FALSE(y.copy(n).deleted());
  }
  // The second copy is transaction 5, the one with a special payor/payee, a comment and an
  // allocation, so its links show whether the companion records were renumbered for the
  // destination.
  const JournalRecord five = y.copy(2);
  EXPECT_EQ(five.amount, 50000);
  // Record 1 of the blank special and comment files is already taken, so the first text copied
  // into each becomes record 2.
  EXPECT_EQ(five.special_link, 2);
  EXPECT_EQ(five.comment_link, 2);
  // An allocated transaction carries kAllocationBase plus the number of its first breakdown
  // record. Here the chain starts at record 1, whose link 2 leads to the second share and whose
  // successor ends it with 0; 30000 and 20000 make up the 50000.
  EXPECT_EQ(five.property, kAllocationBase + 1);
  EXPECT_EQ(y.copied('S'), joined({text_record("", 40), text_record("ONE-OFF PLUMBER", 40)}));
  EXPECT_EQ(y.copied('C'), joined({text_record("", 70), text_record("NEW PIPES", 70)}));
  EXPECT_EQ(y.copied('B'), breakdown_bytes({{2, 12, 0, 30000}, {0, 30, 0, 20000}}));
  y.expect_source_untouched();
  EXPECT_EQ(y.files().next_journal, 11u) << "the active year's numbers stay";
}

TEST(CopyToYear, TotalDuplicationKeepsEverything) {
  ToYear y(std::string(kRange) + "{F8}{Enter}");
  EXPECT_FALSE(y.run());
  ASSERT_EQ(y.copied('J').size(), 4u * kJournalRecordSize);
  auto source = read_bytes(y.path(kJournalName));
  // Copy n comes from transaction n + 3, which is at index n + 2 in the source: copy 1 is compared
  // with the record at index 3, transaction 4.
  for (uint32_t n = 1; n <= 4; ++n) {
    JournalRecord original = decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        source.data() + (n + 2) * kJournalRecordSize, kJournalRecordSize));
    JournalRecord copy = y.copy(n);
    EXPECT_EQ(copy.flags, original.flags) << n;
    EXPECT_EQ(copy.month, original.month) << n;
    EXPECT_EQ(copy.day, original.day) << n;
    EXPECT_EQ(copy.check_number, original.check_number) << n;
    EXPECT_EQ(copy.cleared_statements, original.cleared_statements) << n;
  }
  EXPECT_TRUE(y.copy(3).deleted());
  EXPECT_EQ(y.copy(3).check_number, 77);
  EXPECT_EQ(y.copy(2).cleared_statements, 0x0002);
}

TEST(CopyToYear, AZeroShareIsNotCopied) {
  ToYear y(std::string(kRange) + "{Enter}");
  y.put(kBreakdownName, breakdown_bytes({{2, 12, 0, 0}, {0, 30, 0, 50000}}));
  // The file is opened again after put() so that the command reads the new shares and not through
  // the handle opened on the earlier file.
  y.files().breakdown = y.h.drives.open(kBreakdownName, OpenMode::read_write);
  EXPECT_FALSE(y.run());
  // The first share, 0 to property 12, is dropped, so the share of property 30 becomes record 1
  // and ends the chain, and the journal copy must point at it there.
  EXPECT_EQ(y.copied('B'), breakdown_bytes({{0, 30, 0, 50000}}));
  EXPECT_EQ(y.copy(2).property, kAllocationBase + 1);
}

TEST(CopyToYear, TheActiveYearIsRefused) {
  // One step up from 1992 is the active 1991. The x and Enter after the refusal must not dismiss
  // it; only the second run's F6 does.
  ToYear y(std::string(kRange) + "{Up}{Enter}x{Enter}");
  EXPECT_FALSE(y.run());
  EXPECT_TRUE(y.shows(18, "In This Mode You Cannot Copy to the Same Year - F6 = Try Again"));
  ToYear again(std::string(kRange) + "{Up}{Enter}{F6}");
  EXPECT_FALSE(again.run());
  EXPECT_EQ(again.h.text(1, 5, 33), "First Transaction to be Repeated:") << "F6 starts again";
  again.expect_destination_blank();
}

TEST(CopyToYear, RefusalsBeforeAnythingIsWritten) {
  // Each set_up runs on a finished fixture, before the command starts. The lambdas capture
  // nothing, which is what lets them convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set_up)(ToYear&);
    const char* keys;
    const char* message;
  } cases[] = {
      {"missing comment file", [](ToYear& y) { std::filesystem::remove(y.destination('C')); },
       "{Enter}", "Destination Comment File Not Found - Press Any Key to Go Back"},
      {"missing breakdown file", [](ToYear& y) { std::filesystem::remove(y.destination('B')); },
       "{Enter}", "Destination Breakdown File Not Found - Press Any Key to go Back"},
      {"journal limit",
       [](ToYear& y) {
         // With 9,998 records there is room for one more, but the range would bring three, making
         // 10,001. The refusal must therefore weigh the whole range before the first record is
         // written.
         write_bytes(y.destination('J'), std::vector<uint8_t>(9998 * kJournalRecordSize, 0));
       },
       "{Enter}", "MORVANE Will Not Accept More Than 9,999 Transactions in a Year"},
      {"breakdown full",
       [](ToYear& y) {
         // The file already holds one record more than the highest number a chain may start at, so
         // a new chain could not be linked from the journal.
         write_bytes(y.destination('B'),
                     std::vector<uint8_t>((kMaxChainStart + 1) * kBreakdownRecordSize, ' '));
       },
       "{Enter}", "Destination Breakdown File Full - Copying to Other Year Stopped"},
      {"29 February kept by a total duplication",
       [](ToYear& y) {
         // The date is written straight into the record's month and day bytes because 1991 has no
         // 29 February. Total duplication keeps old dates, so this one has to be checked against
         // the destination year as well as the new date.
         auto records = read_bytes(y.path(kJournalName));
         records[3 * kJournalRecordSize + 10] = 2;  // transaction 4: 29 February
         records[3 * kJournalRecordSize + 11] = 29;
         y.put(kJournalName, records);
         y.files().journal = y.h.drives.open(kJournalName, OpenMode::read_write);
         y.h.app.years.year_list.bytes[1992 - 1959] = 0;  // on to 1993, a common year
         write_blank_year(y.h.dir.path(), 1993, 'E');
         y.h.app.years.year_list.bytes[1993 - 1959] = 'E';
       },
       "{Down}{F8}{Enter}", "Not a Valid Date in the Destination Year - Press Any Key to Go Back"},
  };
  for (const Case& c : cases) {
    ToYear y(std::string(kRange) + c.keys);
    c.set_up(y);
    // Read after set_up, since the journal limit case fills this file itself.
    const auto journal = y.copied('J');
    EXPECT_FALSE(y.run()) << c.name;
    EXPECT_TRUE(y.shows(18, c.message)) << c.name;
    EXPECT_EQ(y.copied('J'), journal) << c.name;
    for (auto [letter, size] : {std::pair{'S', 40u}, std::pair{'C', 70u}}) {
      // In the missing comment file case there is nothing to measure.
      if (std::filesystem::exists(y.destination(letter))) {
        EXPECT_EQ(y.copied(letter).size(), size) << c.name;
      }
    }
  }
}

// A destination special or comment file of 2^32 + 2 records (sparse): its
// next number used to be counted in 32 bits, wrapping to 3, so the copy of
// transaction 5's text went over the destination's record 3.
TEST(CopyToYear, ADestinationTextFileBeyondItsLinksIsFull) {
  struct Case {
    char letter;
    std::size_t record_size;
    const char* message;
  } cases[] = {
      {'S', kSpecialRecordSize,
       "Destination Special Payor/Payee File Full - Copying to Other Year Stopped"},
      {'C', kCommentRecordSize, "Destination Comment File Full - Copying to Other Year Stopped"},
  };
  for (const Case& c : cases) {
    ToYear y(std::string(kRange) + "{Enter}");
    // Three real records at the start, so that a number wrapped to 3 would land on THEIRS TOO and
    // show up in the comparison below.
    const std::vector<uint8_t> theirs =
        joined({text_record("", c.record_size), text_record("THEIRS", c.record_size),
                text_record("THEIRS TOO", c.record_size)});
    write_bytes(y.destination(c.letter), theirs);
    // The count is widened before the shift; in 32 bits the shift itself would not be defined.
    const std::uintmax_t length = ((std::uintmax_t{1} << 32) + 2) * c.record_size;
    std::filesystem::resize_file(y.destination(c.letter), length);
    EXPECT_FALSE(y.run()) << c.letter;
    EXPECT_TRUE(y.shows(18, c.message)) << c.letter << "\n" << y.h.row(18);
    EXPECT_TRUE(y.copied('J').empty()) << c.letter;
    EXPECT_EQ(std::filesystem::file_size(y.destination(c.letter)), length) << c.letter;
    // Only the first three records are read back, as the file's full length is far too much to
    // load into memory.
    std::ifstream in(y.destination(c.letter), std::ios::binary);
    std::vector<uint8_t> start(theirs.size());
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, theirs) << c.letter;
  }
}

TEST(CopyToYear, ANewDateTheDestinationYearDoesNotHave) {
  // A leap active year takes 29 February; 1993, the year after it, does not have it.
  for (const char* then : {"", "x"}) {
    ToYear y(std::string("4{Enter}{Enter}7{Enter}{Enter}2{Enter}29{Enter}{F2}{F2}{Enter}") + then);
    // The active year becomes 1992 so that 2/29 is accepted as the new date. The destination
    // offered is then 1993, and the date is found invalid only there.
    y.files().year = 1992;
    y.files().leap_year = true;
    write_blank_year(y.h.dir.path(), 1993, 'E');
    y.h.app.years.year_list.bytes[1992 - 1959] = 0;
    y.h.app.years.year_list.bytes[1993 - 1959] = 'E';
    EXPECT_FALSE(y.run());
    if (*then) {
      EXPECT_EQ(y.h.text(1, 5, 33), "First Transaction to be Repeated:") << "back to Repeat";
    } else {
      EXPECT_TRUE(
          y.shows(18, "Not a Valid Date in the Destination Year - Press Any Key to Go Back"));
    }
    EXPECT_TRUE(read_bytes(year_file(y.h.dir.path(), 1993, 'E', 'J')).empty());
  }
}

TEST(CopyToYear, ADestinationHeldByAnotherCopyIsRefused) {
  ToYear y(std::string(kRange) + "{Enter}");
  // This handle has to stay open until the checks are done, since closing it would give up the
  // lock that the command is meant to run into.
  File other = y.h.drives.open(kJournal92, OpenMode::read_write);
  ASSERT_TRUE(other.try_lock_exclusive());
  EXPECT_FALSE(y.run());

  EXPECT_TRUE(
      y.shows(18, "Destination Year's Data Are In Use by Another Copy - Press Any Key to Go Back"));
  y.expect_destination_blank();
}

// Companions first, the journal record last, each write tested: a failure
// stops the copy and leaves no part of the failed transaction behind.
TEST(CopyToYear, AFailedWriteStopsTheCopy) {
  // Transaction 4 is plain and writes only a journal record. The second journal write and the
  // first write to each companion file therefore all belong to transaction 5, and every case
  // leaves the same single copy.
  struct Case {
    const char* file;
    int write;
  } cases[] = {{kJournal92, 2}, {kComment92, 1}, {kSpecial92, 1}, {kBreakdown92, 1}};
  for (const Case& c : cases) {
    ToYear y(std::string(kRange) + "{Enter}x");
    y.h.drives.fail_write(c.file, c.write);
    EXPECT_TRUE(y.run()) << c.file;
    EXPECT_TRUE(
        y.shows(18, std::string("Error Writing ") + c.file + " - Copying to Other Year Stopped"))
        << c.file;
    EXPECT_EQ(y.copied('J').size(), 1u * kJournalRecordSize) << "transaction 4 only: " << c.file;
    // When the journal write is the one that fails, the text and shares of transaction 5 have
    // already been written, so these sizes show that they were taken out again.
    EXPECT_EQ(y.copied('S').size(), 40u) << c.file;
    EXPECT_EQ(y.copied('C').size(), 70u) << c.file;
    EXPECT_EQ(y.copied('B').size(), 8u) << c.file;
    EXPECT_EQ(y.h.app.commands.pending, pending::kMainMenu) << c.file;
    y.expect_source_untouched();
  }
}

TEST(CopyToYear, EntriesTheDestinationListsDoNotHaveAreReported) {
  ToYear y(std::string(kRange) + "{Enter}", false);
  EXPECT_FALSE(y.run());
  EXPECT_TRUE(y.shows(18, "Copied Transactions Name List Entries That Are Empty in YEAR 1992"));
  // The report does not stop the copy: a key after it brings up the completion message.
  ToYear after(std::string(kRange) + "{Enter}x", false);
  EXPECT_FALSE(after.run());
  EXPECT_TRUE(after.shows(18, "Copying to Other Year Complete"));
}

TEST(CopyToYear, GoingBackStartsRepeatAgain) {
  for (const char* keys : {"{Esc}", "{Enter}{F10}"}) {
    ToYear y(std::string(kRange) + keys);
    // Esc on the destination screen returns to the first question of Repeat, while F10 after a
    // finished copy leaves the command.
    const bool back = std::string(keys) == "{Esc}";
    EXPECT_EQ(y.run(), !back) << keys;
    if (back) {
      EXPECT_EQ(y.h.text(1, 5, 33), "First Transaction to be Repeated:") << keys;
    }
  }
  // With only one F2 the destination screen has not been reached yet, and Esc from that step goes
  // back to the same first question.
  ToYear confirm("4{Enter}{Enter}7{Enter}{Enter}3{Enter}15{Enter}{F2}{Esc}");
  EXPECT_FALSE(confirm.run());
  EXPECT_EQ(confirm.h.text(1, 5, 33), "First Transaction to be Repeated:");
}

}  // namespace
}  // namespace morvane
