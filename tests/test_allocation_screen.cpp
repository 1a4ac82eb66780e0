// The allocation screen and the interest allocation on its F9, driven from
// the property field of Enter Transaction and read back from the screen, the
// printer and the year's files.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "balances/interest.h"
#include "balances/interest_screen.h"
#include "journal/breakdown_chain.h"
#include "journal/storage.h"
#include "support/golden.h"
#include "test_entry_helpers.h"

namespace morvane {
namespace {

using testing::EntryWorld;
using testing::golden;
using testing::journal_bytes;
using testing::journal_record;
using testing::screen_title;

// A receipt into bank 1 on 3/15 of `amount`, from payor/payee 7, allocated.
std::string to_allocation(std::string_view amount) {
  // The asterisk in the property field marks the amount as shared among properties, and F2 then
  // opens the allocation screen. `amount` is typed as text, so "100" means 100.00 and "-100" makes
  // the transaction negative.
  return "a{Enter}{Up}{Enter}3{Enter}15{Enter}" + std::string(amount) +
         "{Enter}{Enter}7{Enter}*{F2}";
}

// The record comes by value, so the caller's own stays as it was and calls can be nested inside
// journal_bytes.
JournalRecord dated(JournalRecord record, int month, int day, uint16_t property) {
  record.month = static_cast<uint8_t>(month);
  record.day = static_cast<uint8_t>(day);
  record.property = property;
  return record;
}

std::vector<uint8_t> breakdown_bytes(const std::vector<BreakdownRecord>& records) {
  // The file starts with one blank record, because number 0 means no link. The first record given
  // therefore becomes record 1, and the `next` values in the tests count from there.
  std::vector<uint8_t> bytes(kBreakdownRecordSize, ' ');
  for (const BreakdownRecord& record : records) {
    auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

// Properties 1-250 named "PROPERTY n" except 5 and 250; payor/payee 7 and
// account 6 named.
struct World : EntryWorld {
  World() {
    // All 250 are named first and two are then blanked: property 5 lies on the first page, and 250
    // is the last place of the last page, so tests can reach an unnamed row in both.
    name_many(kPropertyList, kListItemCount, "PROPERTY ");
    name(kPropertyList, 5, "");
    name(kPropertyList, 250, "");
    name(kPayorPayeeList, 7, "FIRST BANK");
    name(kAccountList, 6, "INTEREST");
  }
  const AllocationTable& table() const { return h.app.journal.current.allocation; }
  // The share in cents: 60.00 on the screen is 6000 here.
  int32_t share(int property) const { return table()[property].amount; }
  // A row's text inside its frame, without the blanks that centre it.
  std::string message(int row) const {
    std::string text = shown(row, 1, 78);
    // On a blank row find_first_not_of returns npos, and substr would throw for it. The min turns
    // it into the text's length, which gives an empty string.
    return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
  }
  bool cursor_at(int row, int col) const {
    const Display& display = h.console.display();
    return display.cursor_visible && display.cursor_row == row && display.cursor_col == col;
  }
  // The chain of journal record n on disk as (record, property, amount).
  std::vector<std::array<int64_t, 3>> chain(uint32_t n) const {
    // Reads the written file rather than the table in memory, so a test sees what was recorded.
    // Links come in chain order, and the amounts are in cents.
    const BreakdownImage on_disk(bytes('B'));
    std::vector<std::array<int64_t, 3>> links;
    walk_allocation_chain(
        record(n).first_breakdown(), [&](uint32_t r) { return on_disk.at(r); },
        [&](uint32_t r, const BreakdownRecord& b) {
          links.push_back({r, b.property, b.amount});
        });
    return links;
  }
};

TEST(AllocationScreen, OpensOnTheFirstPageWithTotalsAndInstructions) {
  World w;
  w.run(to_allocation("100"));
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(w.shown(1),
            "Transaction Total $       100.00 Allocated $         0.00 Balance $       100.00");
  EXPECT_EQ(w.shown(3), "  Allocation                       Property");
  // Place n of the first page stands on row n + 3, so property 2 is on row 5 and property 15 on
  // row 18. A named property shows 0.00 even without a share.
  EXPECT_EQ(w.shown(5, 0, 60), "          0.00 2    PROPERTY 2");
  EXPECT_EQ(w.shown(8, 0, 60), "               5")
      << "an unnamed property with nothing shows no amount";
  EXPECT_EQ(w.shown(18, 0, 60), "          0.00 15   PROPERTY 15");
  EXPECT_EQ(w.shown(4, 61, 19), "\xDA\xC4\xC4Instructions\xC4\xC4\xC4\xBF");
  EXPECT_EQ(w.shown(6, 61, 19), "\xB3\x18 = Up a Line    \xB3");
  EXPECT_EQ(w.shown(18, 61, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
  EXPECT_EQ(w.shown(17, 62, 10), "F6 = Erase");
  EXPECT_EQ(w.shown(23), "         F9 = Automatic Allocation of Interest by Average Daily Balance");
  EXPECT_TRUE(w.cursor_at(4, 1));
  EXPECT_EQ(w.h.attribute(4, 1), kReverseAttribute) << "the current row's field";
}

TEST(AllocationScreen, F2AcceptsOnlyATotalEqualToTheAmount) {
  World w;
  // 60.00 and 39.99 make 99.99, one cent short, so F2 must refuse and leave the screen open with
  // both shares in place.
  w.run(to_allocation("100") + "60{Enter}39.99{Enter}{F2}");
  EXPECT_EQ(w.message(21), "Cannot Enter - Total Allocated Not Equal to Amount of Transaction");
  EXPECT_EQ(w.shown(1, 58), "Balance $         0.01");
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);
  EXPECT_EQ(w.shown(4, 0, 14), "         60.00");
  EXPECT_EQ(w.shown(5, 0, 14), "         39.99");
  EXPECT_TRUE(w.cursor_at(6, 1));

  World done;
  // F3 and Enter give property 3 the 39.99 and move to row 4. Up returns to property 3, where F6
  // clears the field and .01 replaces the amount: 60.00 + 39.99 + 0.01 is exactly 100.00, and F2
  // accepts.
  done.run(to_allocation("100") + "60{Enter}39.99{Enter}{F3}{Enter}{Up}{F6}.01{Enter}{F2}");
  EXPECT_EQ(done.share(3), 1);
  EXPECT_EQ(done.share(4), 0) << "F3 put 39.99 in, F6 erased it";
  EXPECT_EQ(screen_title(done.h), "ENTER TRANSACTION");
  EXPECT_EQ(done.shown(11, 0, 8), "Property") << "the form is back";
  EXPECT_TRUE(done.cursor_at(13, 9)) << "on the account";
}

// Esc goes back to the property field with the shares entered kept: they
// still have to add up before the form goes on, and F2 shows them again.
TEST(AllocationScreen, EscReturnsToThePropertyFieldWithTheSharesKept) {
  World w;
  // The 60 is entered and the 7 is only typed, so the Esc shows the difference between a share in
  // the table and one still in its field.
  w.run(to_allocation("100") + "60{Enter}7{Esc}");
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION");
  EXPECT_EQ(w.shown(11, 0, 50), "Property(s): *   - Allocated To Several Properties");
  EXPECT_TRUE(w.cursor_at(11, 13)) << "on the property field";
  EXPECT_EQ(w.share(1), 6000);
  EXPECT_EQ(w.share(2), 0) << "a share typed without Enter is not kept";
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);

  World short_of_it;
  // Enter on the property field tries to go on with 60.00 of 100.00 shared out, and the form
  // refuses.
  short_of_it.run(to_allocation("100") + "60{Enter}{Esc}{Enter}");
  EXPECT_EQ(short_of_it.message(17), "This Amount Not Properly Allocated = Press F2 to Allocate");

  World again;
  again.run(to_allocation("100") + "60{Enter}{Esc}{F2}");
  EXPECT_EQ(screen_title(again.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(again.shown(4, 0, 14), " 60.00") << "as its edit text, the cursor on its row";
  EXPECT_EQ(again.shown(1, 33), "Allocated $        60.00 Balance $        40.00");

  World recorded;
  // The screen opens again on property 1, so Down comes before the 40 to put it on property 2.
  // With 100.00 shared out, F2, account 6 and the comment field lead on to the recording.
  recorded.run(to_allocation("100") + "60{Enter}{Esc}{F2}{Down}40{Enter}{F2}6{Enter}{Enter}");
  EXPECT_EQ(recorded.transactions(), 1u);
  EXPECT_EQ(recorded.chain(1).size(), 2u);
}

// F10, F5 and F4 on the allocation screen drop the transaction: asked on
// the screen's message row; N stays with the shares, Y leaves.
TEST(AllocationScreen, LeavingAsksOnItsMessageRow) {
  World asked;
  asked.run(to_allocation("100") + "60{Enter}{F10}");
  EXPECT_EQ(asked.message(21), "Transaction Not Recorded - Leave Anyway? (Y/N)");
  World kept;
  kept.run(to_allocation("100") + "60{Enter}{F10}n");
  EXPECT_EQ(screen_title(kept.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(kept.message(21), "");
  EXPECT_EQ(kept.share(1), 6000);
  World left;
  // After Y the main menu is back and the journal still has no transaction: neither the amount nor
  // its shares were written.
  left.run(to_allocation("100") + "60{Enter}{F10}y");
  EXPECT_EQ(screen_title(left.h), "MAIN MENU");
  EXPECT_EQ(left.transactions(), 0u);
}

TEST(AllocationScreen, TotalsAreExactBeyondThirtyTwoBits) {
  // 100.00 + 2^32 cents: a 32-bit total would equal the amount.
  World w;
  // Four times 9,999,999.99 is 39,999,999.96, and 2,949,773.00 more makes 42,949,772.96. Down
  // steps over property 5, which has no name and would refuse an amount.
  w.run(to_allocation("100") +
        "9999999.99{Enter}9999999.99{Enter}9999999.99{Enter}9999999.99{Enter}{Down}"
        "2949773{Enter}{F2}");
  EXPECT_EQ(w.table().total(), int64_t{10'000} + (int64_t{1} << 32));
  // The balance would be -42,949,672.96, which is 14 characters for a field of 13, so asterisks
  // stand in its place.
  EXPECT_EQ(w.shown(1, 33), "Allocated $42,949,772.96 Balance $*************");
  EXPECT_EQ(w.message(21), "Cannot Enter - Total Allocated Not Equal to Amount of Transaction");
}

TEST(AllocationScreen, ASignAgainstTheTransactionIsConfirmed) {
  World w;
  w.run(to_allocation("100") + "-20{Enter}");
  EXPECT_EQ(w.message(21),
            "Are you sure you want Negative Allocation for a Positive Transaction? (Y or N)");
  World no;
  // The share is already in the table when the question is asked, so N does not take it out; it
  // only leaves the cursor after the three typed characters, at column 4.
  no.run(to_allocation("100") + "-20{Enter}n");
  EXPECT_EQ(no.share(1), -2'000) << "the amount stays in the table";
  EXPECT_TRUE(no.cursor_at(4, 4)) << "the cursor stays in the row";
  EXPECT_EQ(no.shown(21, 1, 78), "");
  World yes;
  // Y confirms and moves on to the next row, as Enter does for a share that raises no question.
  yes.run(to_allocation("100") + "-20{Enter}Y");
  EXPECT_EQ(yes.shown(4, 0, 14), "        -20.00");
  EXPECT_TRUE(yes.cursor_at(5, 1));
  // A disbursement is positive in the file too; a negative one asks about
  // positive shares.
  World negative;
  // The question depends on the two signs being different, not on the share being negative: here a
  // plain 20 is asked about.
  negative.run(to_allocation("-100") + "20{Enter}");
  EXPECT_EQ(negative.message(21),
            "Are you sure you want Positive Allocation for a Negative Transaction? (Y or N)");
}

TEST(AllocationScreen, AnUnnamedPropertyTakesOnlyZeroAndKeepsItsAmount) {
  World w;
  // Four Downs lead from property 1 to property 5 on row 8. Enter with nothing typed enters its
  // zero, and the cursor moves to row 9.
  w.run(to_allocation("100") + "{Down}{Down}{Down}{Down}{Enter}");
  EXPECT_TRUE(w.cursor_at(9, 1)) << "zero is accepted on property 5";
  EXPECT_EQ(w.shown(8, 0, 16), "               5");

  World refused;
  // The same row with an amount typed: the cursor stays, and the field returns to the zero it
  // held, shown as blank for an unnamed property.
  refused.run(to_allocation("100") + "{Down}{Down}{Down}{Down}12{Enter}");
  EXPECT_EQ(refused.message(21), "No Property Appears at this Number in List");
  EXPECT_EQ(refused.share(5), 0) << "the refused amount is not kept";
  EXPECT_TRUE(refused.cursor_at(8, 1));
  EXPECT_EQ(refused.shown(8, 1, 12), "") << "the field shows the amount it holds";
}

// The row being edited shows only its 12-cell field: the 13th cell of the
// formatted amount it showed before is blanked.
TEST(AllocationScreen, TheRowBeingEditedShowsNothingPastItsField) {
  World w;
  // As a plain row the amount ends in column 13, but the edit field covers columns 1 to 12. A last
  // digit left over from the plain row would show up in this comparison.
  w.run(to_allocation("100") + "60{Enter}{Up}");
  EXPECT_TRUE(w.cursor_at(4, 1));
  EXPECT_EQ(w.shown(4, 0, 15), " 60.00") << "the field and the cells up to the property number";
}

TEST(AllocationScreen, PagesMoveByFifteenPlacesAndStopAtTheLast) {
  World w;
  // Fourteen Downs reach place 15 on row 18, and the fifteenth turns the page to place 16.
  w.run(to_allocation("100") + testing::repeated("{Down}", 15));
  EXPECT_EQ(w.shown(4, 15, 20), "16   PROPERTY 16") << "down from row 18 shows places 16-30";
  EXPECT_TRUE(w.cursor_at(4, 1));
  World up;
  up.run(to_allocation("100") + "{PgDn}{Up}");
  EXPECT_EQ(up.shown(4, 15, 20), "1    PROPERTY 1");
  EXPECT_TRUE(up.cursor_at(18, 1)) << "up from row 4 shows the page before, on row 18";

  World last;
  // Pages start at 1, 16, 31 and so on; the sixteenth PgDn reaches 241, and the seventeenth has
  // nowhere to go.
  last.run(to_allocation("100") + testing::repeated("{PgDn}", 17));
  EXPECT_EQ(last.shown(4, 15, 20), "241  PROPERTY 241") << "PgDn on place 241's page does nothing";
  EXPECT_EQ(last.shown(12, 15, 20), "249  PROPERTY 249");
  EXPECT_EQ(last.shown(13, 0, 20), "               250");
  // Places 241 to 250 fill rows 4 to 13, so the five rows below must be cleared of the page shown
  // before.
  for (int row = 14; row <= 18; ++row) EXPECT_EQ(last.shown(row, 0, 60), "") << row;

  World end;
  // Nine of the ten Downs reach place 250 on row 13. The tenth and the Enter must both leave the
  // cursor there.
  end.run(to_allocation("100") + testing::repeated("{PgDn}", 16) + testing::repeated("{Down}", 10) +
          "{Enter}");
  EXPECT_TRUE(end.cursor_at(13, 1)) << "place 250 is the last";
  World discard;
  discard.run(to_allocation("100") + "55{Down}");
  EXPECT_EQ(discard.share(1), 0) << "down moves without entering what was typed";
  EXPECT_EQ(discard.shown(4, 0, 14), "          0.00");

  World top;
  // Up and PgUp have no effect on the first place, so the Enter acts on property 1 and moves to
  // row 5.
  top.run(to_allocation("100") + "{Up}{PgUp}{Enter}");
  EXPECT_TRUE(top.cursor_at(5, 1));
  EXPECT_EQ(top.shown(4, 15, 20), "1    PROPERTY 1");
}

// Properties 1 and 2 hold 1,000.00 and 3,000.00 through January; a
// disbursement from bank 2 in February has its own chain (records 1-2); a
// receipt in February on property 3 comes after the period.
struct InterestWorld : World {
  InterestWorld() {
    // Amounts are in cents. The third record's property field is kAllocationBase + 1, which sends
    // the reader to breakdown record 1 instead of naming a property.
    journal = journal_bytes({
        dated(journal_record(100'000, kReceipt), 1, 1, 1),
        dated(journal_record(300'000, kReceipt), 1, 1, 2),
        dated(journal_record(40'000, kNotUsed, kDisbursement), 2, 1, kAllocationBase + 1),
        dated(journal_record(500'000, kReceipt), 2, 10, 3),
    });
    // Record 1 links to record 2, where link 0 ends the chain. 10,000 and 30,000 add up to the
    // 40,000 of the disbursement.
    breakdown = breakdown_bytes({{2, 1, 0, 10'000}, {0, 2, 0, 30'000}});
  }
};

// Opens the period screen and enters 1/1 as the beginning and 1/31 as the end, one field per
// Enter. The script stops on the choice between display and report.
constexpr char kJanuary[] = "{F9}1{Enter}1{Enter}1{Enter}31{Enter}";
constexpr char kPeriodComment[] = "Allocation by Average Daily Balances from 1/1/93 thru 1/31/93";

TEST(InterestAllocation, PeriodEntryScreen) {
  InterestWorld w;
  w.run(to_allocation("40") + "{F9}");
  EXPECT_EQ(w.shown(1), "Transaction Total $        40.00");
  EXPECT_EQ(w.message(5), "Enter Period for Calculation of Daily Average Balances of Properties");
  EXPECT_EQ(w.message(6), "(Usually the Same as Period in Which Interest was Earned)");
  EXPECT_EQ(w.shown(9), "                                Beginning Date   /");
  EXPECT_EQ(w.shown(11), "                                   Ending Date   /");
  EXPECT_EQ(w.shown(22, 60), "ESC = Backup a Field");
  EXPECT_TRUE(w.cursor_at(9, 47));
  // A blank period shows that nothing is proposed from the transaction's own date, 3/15.
  EXPECT_EQ(w.h.app.journal.last_month, 0) << "the period starts blank";
}

TEST(InterestAllocation, SharesTheAmountByAverageDailyBalances) {
  InterestWorld w;
  // The 15.00 typed for property 1 beforehand must be replaced, not added to. Balances of 1,000.00
  // and 3,000.00 all through January share 40.00 as 1 to 3: 10.00 and 30.00.
  w.run(to_allocation("40") + "15{Enter}" + kJanuary);
  EXPECT_EQ(w.message(6), "Calculations Complete");
  EXPECT_EQ(w.message(9), "Display Allocations");
  EXPECT_EQ(w.message(11), "Print Allocation Report");
  EXPECT_EQ(w.h.row(22), std::string(48, ' ') + "Enter = Choose Highlighted Item ")
      << "nothing of the period's help is left";
  EXPECT_EQ(w.h.attribute(9, 28), kReverseAttribute);
  EXPECT_EQ(w.message(17), kPeriodComment);
  EXPECT_EQ(w.share(1), 1'000);
  EXPECT_EQ(w.share(2), 3'000);
  EXPECT_EQ(w.share(3), 0) << "its receipt lies after the ending date";
  EXPECT_EQ(w.h.app.journal.current.comment, kPeriodComment);
  // The comment is put into the current transaction together with the shares, before anything is
  // recorded.
  EXPECT_TRUE(w.h.app.journal.current.comment_marked);

  InterestWorld again;
  // Down and Up return to the display choice, and Enter opens the allocation screen with the
  // calculated shares, which leave a balance of zero.
  again.run(to_allocation("40") + kJanuary + "{Down}{Up}{Enter}");
  EXPECT_EQ(screen_title(again.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(again.shown(4, 1, 12), "10.00") << "the first row's field";
  EXPECT_EQ(again.shown(5, 0, 14), "         30.00");
  EXPECT_EQ(again.shown(1, 58), "Balance $         0.00");
}

TEST(InterestAllocation, TheWholePathRecordsTheSharesWithTheTransactionsOwnCodesAndChain) {
  InterestWorld w;
  // Enter shows the shares, F2 accepts them, 6 is the account, and the last Enter passes the
  // comment field and records the transaction.
  w.run(to_allocation("40") + kJanuary + "{Enter}{F2}6{Enter}{Enter}");
  ASSERT_EQ(w.transactions(), 5u);
  const JournalRecord recorded = w.record(5);
  // The three bank codes take two bits each, from bit 2 upwards: a receipt for bank 1, and banks 2
  // and 3 not used.
  EXPECT_EQ(recorded.flags, (kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6))
      << "the bank codes are the receipt's, not those of the journal's last record";
  // Breakdown records 1 and 2 are taken by transaction 3, so the new chain begins at 3.
  EXPECT_EQ(recorded.property, kAllocationBase + 3);
  EXPECT_EQ(recorded.amount, 4'000);
  EXPECT_EQ(recorded.account, 6);
  using Links = std::vector<std::array<int64_t, 3>>;
  EXPECT_EQ(w.chain(5), (Links{{3, 1, 1'000}, {4, 2, 3'000}}));
  EXPECT_EQ(w.chain(3), (Links{{1, 1, 10'000}, {2, 2, 30'000}})) << "the other chain is untouched";
  ASSERT_NE(recorded.comment_link, 0);
  const std::vector<uint8_t> comments = w.bytes('C');
  // Comment links count from 1, so link 1 covers the file's first kCommentRecordSize bytes.
  std::string stored(comments.begin() + (recorded.comment_link - 1) * kCommentRecordSize,
                     comments.begin() + recorded.comment_link * kCommentRecordSize);
  // Passing the comment field keeps the program's own text as it wrote it.
  EXPECT_EQ(stored, testing::padded(kPeriodComment, kCommentRecordSize));
  // The change log names the recording as the interest allocation's.
  const ParsedChangeLog log = parse_change_log(w.bytes('L'));
  ASSERT_FALSE(log.records.empty());
  // The change entry is looked for in the last place but one of the log, not at its end.
  const auto* entry = std::get_if<ChangeEntry>(&log.records[log.records.size() - 2].body);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->action, static_cast<uint16_t>(ChangeAction::interest_allocation_recorded));
}

TEST(InterestAllocation, EscOnTheFirstFieldAndRefusalsPutTheAllocationBack) {
  InterestWorld esc;
  // The first Esc goes from the day back to the month, and the second leaves the period screen.
  // The 15.00 entered before F9 must still be there.
  esc.run(to_allocation("40") + "15{Enter}{F9}1{Enter}{Esc}{Esc}");
  EXPECT_EQ(screen_title(esc.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(esc.share(1), 1'500);
  EXPECT_EQ(esc.shown(4, 0, 14), "         15.00");
  EXPECT_TRUE(esc.cursor_at(5, 1));

  // No property holds anything before February.
  InterestWorld zero;
  // The only receipt is dated after the period, so no property has a balance to share by. The
  // breakdown file goes as well, since no record in this journal uses it.
  zero.journal = journal_bytes({dated(journal_record(100'000, kReceipt), 2, 1, 1)});
  zero.breakdown.reset();
  zero.run(to_allocation("40") + "15{Enter}" + kJanuary);
  EXPECT_EQ(zero.message(17), "Average Daily Balance of All Properties is Zero - Cannot Allocate");
  InterestWorld zero_back;
  zero_back.journal = zero.journal;
  zero_back.breakdown.reset();
  // Any key after the refusal leads back. The share typed earlier returns, and no period comment
  // may be left on the transaction.
  zero_back.run(to_allocation("40") + "15{Enter}" + kJanuary + "x");
  EXPECT_EQ(screen_title(zero_back.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)");
  EXPECT_EQ(zero_back.share(1), 1'500);
  EXPECT_EQ(zero_back.h.app.journal.current.comment, "");
  EXPECT_FALSE(zero_back.h.app.journal.current.comment_marked);

  // Balances of +100.01 and -100.00: shares ten thousand times the amount.
  InterestWorld wide;
  // The balances add up to one cent, so property 1 would get 10,001 times the amount: 40,000,000
  // cents become 400,040,000,000, far beyond 32 bits.
  wide.journal = journal_bytes({dated(journal_record(10'001, kReceipt), 1, 1, 1),
                                dated(journal_record(10'000, kDisbursement), 1, 1, 2)});
  wide.breakdown.reset();
  wide.run(to_allocation("400000") + kJanuary);
  EXPECT_EQ(wide.message(17), "Average Daily Balances Cannot Be Used to Allocate This Amount");
}

TEST(InterestAllocation, PeriodDatesAreCheckedAndMustRunForwards) {
  InterestWorld february;
  february.run(to_allocation("40") + "{F9}2{Enter}31{Enter}");
  // Column 50 is the day field, so the cursor has not moved on, and new_day stays 0 until a valid
  // day is entered.
  EXPECT_TRUE(february.cursor_at(9, 50)) << "31 February is refused without a message";
  EXPECT_EQ(february.message(17), "");
  EXPECT_EQ(february.h.app.journal.new_day, 0);
  // Digits typed again replace the whole field.
  InterestWorld retyped;
  // 01 takes the place of the refused 31 instead of being added to it, and the cursor goes on to
  // the ending month.
  retyped.run(to_allocation("40") + "{F9}2{Enter}31{Enter}01{Enter}");
  EXPECT_EQ(retyped.h.app.journal.new_day, 1);
  EXPECT_TRUE(retyped.cursor_at(11, 47));

  InterestWorld reversed;
  // From 2/1 to 1/31 runs backwards. The x afterwards shows that an ordinary key does not clear
  // this message.
  reversed.run(to_allocation("40") + "{F9}2{Enter}1{Enter}1{Enter}31{Enter}x");
  EXPECT_EQ(reversed.message(17),
            "Beginning Date is After Ending Date - Press F9 to Enter Period Again");
  InterestWorld again;
  again.run(to_allocation("40") + "{F9}2{Enter}1{Enter}1{Enter}31{Enter}x{F9}");
  EXPECT_TRUE(again.cursor_at(9, 47));
  EXPECT_EQ(again.message(17), "");
  EXPECT_EQ(again.shown(9, 47, 5), "2 /1") << "the dates entered are kept";
  // Esc there goes back to the first field too.
  InterestWorld esc;
  esc.run(to_allocation("40") + "{F9}2{Enter}1{Enter}1{Enter}31{Enter}x{Esc}");
  EXPECT_TRUE(esc.cursor_at(9, 47));
  EXPECT_EQ(esc.message(17), "");
}

// The period begins on the repeat screen's new date: one date, which the
// repeat screen then proposes.
TEST(InterestAllocation, ThePeriodsBeginningIsTheRepeatScreensNewDate) {
  InterestWorld w;
  // The period runs from 1/5 to 1/31. F10 and y then drop the transaction, and c opens the repeat
  // screen from the main menu, so the date must outlive the transaction it was entered for.
  w.run(to_allocation("40") + "{F9}1{Enter}5{Enter}1{Enter}31{Enter}{Enter}{F10}yc" +
        "1{Enter}{Enter}1{Enter}{Enter}");
  EXPECT_EQ(screen_title(w.h), "REPEAT PRIOR TRANSACTIONS");
  EXPECT_EQ(w.shown(9, 46, 34), "New Month: 1        New Day: 5");
}

TEST(InterestAllocation, TheHeldChainNumbersAndBankCodesStayWhateverTheJournalHolds) {
  // A correction of transaction 3, whose chain is records 3-4; the journal's
  // last record is a disbursement from bank 2 with a chain of its own.
  testing::YearFiles f(std::string(kJanuary).substr(4) + "{Enter}");
  f.put(testing::kJournalName,
        journal_bytes({
            dated(journal_record(100'000, kReceipt), 1, 1, 1),
            dated(journal_record(40'000, kNotUsed, kDisbursement), 2, 1, kAllocationBase + 1),
            dated(journal_record(4'000, kReceipt), 1, 31, kAllocationBase + 3),
        }));
  f.put(testing::kBreakdownName,
        breakdown_bytes({{2, 1, 0, 10'000}, {0, 2, 0, 30'000}, {4, 1, 0, 500}, {0, 7, 0, 3'500}}));
  f.open_files();
  CurrentTransaction& current = f.current();
  current.record = dated(journal_record(4'000, kReceipt), 1, 31, kAllocationBase + 3);
  current.bank_effects = {kReceipt, kNotUsed, kNotUsed};
  // Each entry holds amount, own record and next record, matching breakdown records 3 and 4 above.
  // The two shares add up to the 4,000 of the transaction.
  current.allocation[1] = {500, 3, 4};
  current.allocation[7] = {3'500, 4, 0};
  current.allocation.highest = 4;
  pack_bank_effects(current);
  // Holds copies taken before the calculation, with 3 as the transaction's number, so the record
  // can be compared with them afterwards.
  const HeldTransaction held{current.record, current.allocation, "", false, 3};
  ASSERT_TRUE(f.h.run_step([&](App& app) { allocate_by_average_balance(app, held); }));
  // The receipt under correction is dated 1/31, inside the period, and would give property 7 a
  // balance if counted. Left out, only property 1 holds money, and it gets the whole 40.00.
  EXPECT_EQ(current.allocation[1], (AllocationEntry{4'000, 3, 4}))
      << "its own receipt never counts";
  // The share falls to zero, but the entry keeps record 4, so the chain the transaction already
  // has on disk stays numbered as it was.
  EXPECT_EQ(current.allocation[7], (AllocationEntry{0, 4, 0}));
  EXPECT_EQ(current.allocation[2], (AllocationEntry{}));
  EXPECT_EQ(current.allocation.highest, 4u);
  EXPECT_EQ(current.record, held.record);
  EXPECT_EQ(current.bank_effects, (std::array<uint8_t, 3>{kReceipt, kNotUsed, kNotUsed}));
}

TEST(InterestAllocation, PrintsTheAllocationReport) {
  InterestWorld w;
  // Renamed before the run so that the report is printed with this name for property 2; Down and
  // Enter then choose the report instead of the display.
  w.name(kPropertyList, 2, "HARBOUR VIEW");
  w.run(to_allocation("40") + kJanuary + "{Down}{Enter}");
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION (ALLOCATE AMOUNT)") << "back after printing";
  const std::string& out = w.h.printer.output;
  EXPECT_EQ(out, golden("allocation_report.prn", out));
}

}  // namespace
}  // namespace morvane
