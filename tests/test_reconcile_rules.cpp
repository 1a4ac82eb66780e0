// The reconciliation's rules as plain functions: statement-date texts and
// the date table's entry rules, where a return resumes, which transactions
// a list holds and the line each shows, pages, the running sum, clearing
// and the printed list's heading and sheets.
#include <gtest/gtest.h>

#include <vector>

#include "journal/records.h"
#include "lists/list_file.h"
#include "reconcile/reconcile_list.h"
#include "reconcile/statement_dates.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;

// The dates become statements 1, 2, 3 and so on of one bank, without gaps. The list is blanked
// first, so the other banks and the later statements have no date, and an empty list of dates
// gives a bank without statements.
ListImage accounts_with(int bank, std::initializer_list<StatementDate> dates) {
  ListImage accounts{};
  make_blank_list(accounts);
  int statement = 1;
  for (StatementDate date : dates) set_statement_date(accounts, bank, statement++, date);
  return accounts;
}

TEST(StatementDates, TextsFollowTheDateOrder) {
  struct Case {
    StatementDate date;
    bool month_first;
    const char* text;
    const char* compact;
    const char* table;
  };
  // In the five-column text the first number is padded on its left and the second on its right,
  // which keeps the slash in the middle column: 3/5 is " 3/5 ". The table pads both on the left
  // and adds the year. The compact form pads nothing, and a zero shows as no digits.
  const Case cases[] = {
      {{3, 5}, true, " 3/5 ", "3/5", " 3/ 5/91"},  {{12, 31}, true, "12/31", "12/31", "12/31/91"},
      {{3, 5}, false, " 5/3 ", "5/3", " 5/ 3/91"}, {{10, 1}, false, " 1/10", "1/10", " 1/10/91"},
      {{0, 0}, true, "  /  ", "/", "  /  /91"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statement_date_text(c.date, c.month_first), c.text);
    EXPECT_EQ(compact_date_text(c.date, c.month_first), c.compact);
    EXPECT_EQ(statement_table_date(c.date, c.month_first, "91"), c.table);
  }
  // A damaged byte keeps the texts their width.
  EXPECT_EQ(statement_date_text({200, 250}, true), "00/50");
  // Two columns for each number, two for the year and two slashes make eight. A byte such as 200
  // must not push the row wider; the five-column text above keeps its last two digits.
  EXPECT_EQ(statement_table_date({200, 250}, true, "91").size(), 8u);
}

TEST(StatementDates, LastStatementFirstFreeRowAndTheCursorStart) {
  const ListImage none = accounts_with(1, {});
  EXPECT_EQ(last_statement(none, 1), 0);
  // The last argument is the statement to come back to, 0 for none. Without one the cursor starts
  // on the first free row, here row 1, and it cannot go below that.
  EXPECT_EQ(starting_statement(none, 1, 0), 1);
  EXPECT_FALSE(can_move_down(none, 1, 1));
  EXPECT_EQ(statement_chosen_by_f1(none, 1, 1), 0) << "F1 on a bank without statements";

  const ListImage three = accounts_with(2, {{1, 31}, {2, 28}, {3, 31}});
  EXPECT_EQ(last_statement(three, 2), 3);
  EXPECT_EQ(last_statement(three, 1), 0) << "other banks keep their own table";
  // Three dates make row 4 the first free one. Naming statement 2 starts the cursor there instead.
  EXPECT_EQ(starting_statement(three, 2, 0), 4);
  EXPECT_EQ(starting_statement(three, 2, 2), 2);
  EXPECT_TRUE(can_move_down(three, 2, 3));
  EXPECT_FALSE(can_move_down(three, 2, 4)) << "the first free row stops the cursor";
  EXPECT_EQ(statement_chosen_by_f1(three, 2, 4), 3) << "the first free row chooses the last";
  EXPECT_EQ(statement_chosen_by_f1(three, 2, 2), 2);

  ListImage full{};
  make_blank_list(full);
  // With fourteen dates there is no free row. The last statement plus one would be 15, so the
  // start is held at 14, and F1 there chooses statement 14 itself.
  for (int s = 1; s <= kStatementsPerBank; ++s) set_statement_date(full, 3, s, {1, 1});
  EXPECT_EQ(starting_statement(full, 3, 0), 14) << "never the row below statement 14";
  EXPECT_FALSE(can_move_down(full, 3, 14));
  EXPECT_EQ(statement_chosen_by_f1(full, 3, 14), 14);
}

TEST(StatementDates, EnterOnTheDateField) {
  using enum StatementEntry;
  struct Case {
    StatementField field;
    StatementEntry outcome;
    StatementDate date;
  };
  // Statements 1-3 used; the month first unless said.
  auto first = [](int value, int statement, bool cleared = false, bool month_first = true) {
    StatementField f;
    f.first = value;
    f.statement = statement;
    f.last_used = 3;
    f.has_cleared_items = cleared;
    f.month_first = month_first;
    return f;
  };
  // A field in its second part, on statement 4, the first free row. The two values are in typing
  // order, so the day comes first when month_first is false.
  auto second = [](int a, int b, bool leap = false, bool month_first = true) {
    StatementField f;
    f.in_second_part = true;
    f.first = a;
    f.second = b;
    f.leap_year = leap;
    f.month_first = month_first;
    f.statement = 4;
    f.last_used = 3;
    return f;
  };
  // A blank on statement 2 is refused because statement 3 follows and the table would get a gap.
  // On statement 3, the last, it erases, unless items are cleared there; on the free row 4 it
  // erases too. The first part is checked by its range alone, 12 or 31, and the second part
  // settles whether the day exists in that month. Day 31 and month 1 typed day first are stored as
  // {1, 31}, the month in front.
  const Case cases[] = {
      {first(0, 2), refuse_blank, {}},
      {first(0, 3), erase, {}},
      {first(0, 4), erase, {}},
      {first(0, 3, true), refuse_erase, {}},
      {first(1, 4), to_second_part, {}},
      {first(12, 2), to_second_part, {}},
      {first(13, 4), ignored, {}},
      {first(31, 4, false, false), to_second_part, {}},
      {first(32, 4, false, false), ignored, {}},
      {first(0, 2, false, false), refuse_blank, {}},
      {second(1, 31), store, {1, 31}},
      {second(2, 29), ignored, {}},
      {second(2, 29, true), store, {2, 29}},
      {second(4, 31), ignored, {}},
      {second(4, 0), ignored, {}},
      {second(13, 1), ignored, {}},
      {second(31, 1, false, false), store, {1, 31}},
  };
  for (const Case& c : cases) {
    const StatementEntryResult result = statement_entry(c.field);
    EXPECT_EQ(result.outcome, c.outcome) << c.field.first << "/" << c.field.second;
    // The date is compared for the other outcomes too: an entry that stores nothing must hand back
    // an empty date.
    EXPECT_EQ(result.date, c.date) << c.field.first << "/" << c.field.second;
  }
}

TEST(StatementDates, ClearedItemsCountOnlyListedTransactionsOfTheBank) {
  std::vector<JournalRecord> records;
  JournalRecord transfer = journal_record(500, kDisbursement, kReceipt);
  // Bank 1 pays and bank 2 receives, but the mark is set for bank 1 alone. Each bank has its own
  // mark in the same field.
  transfer.cleared_statements = with_cleared_statement(0, 1, 2);
  records.push_back(transfer);
  JournalRecord deleted = journal_record(100, kNotUsed, kNotUsed, kReceipt);
  // The deleted receipt does belong to bank 3, so the deletion is the one reason it does not
  // count.
  deleted.cleared_statements = with_cleared_statement(0, 3, 4);
  deleted.flags |= kDeletedBit;
  records.push_back(deleted);
  JournalRecord elsewhere = journal_record(100, kReceipt);
  elsewhere.cleared_statements = with_cleared_statement(0, 3, 5);  // bank 3 is not used
  records.push_back(elsewhere);
  const std::vector<uint8_t> journal = journal_bytes(records);
  EXPECT_TRUE(statement_has_cleared_items(journal, 1, 2));
  EXPECT_FALSE(statement_has_cleared_items(journal, 1, 3));
  EXPECT_FALSE(statement_has_cleared_items(journal, 2, 2)) << "not cleared with bank 2";
  EXPECT_FALSE(statement_has_cleared_items(journal, 3, 4)) << "deleted";
  EXPECT_FALSE(statement_has_cleared_items(journal, 3, 5)) << "not one of bank 3's items";
  EXPECT_TRUE(bank_has_cleared_items(journal, 1));
  EXPECT_FALSE(bank_has_cleared_items(journal, 2));
  // Bank 0 is no bank and must give a plain no.
  EXPECT_FALSE(bank_has_cleared_items(journal, 0));
}

TEST(StatementDates, AResumeNeedsABankADatedStatementAndAListKind) {
  const ListImage accounts = accounts_with(1, {{1, 31}, {2, 28}});
  // The state is built anew for each call. The checks go from the outside in: the bank decides
  // first, then the statement and its date, then the kind of list, and the first that fails names
  // the screen to show.
  auto step = [&](int bank, int statement, ReconcileList list) {
    ReconcileState state;
    state.bank = bank;
    state.statement = statement;
    state.list = list;
    return resume_step(state, accounts);
  };
  EXPECT_EQ(step(0, 1, ReconcileList::all), ResumeStep::bank_choice);
  EXPECT_EQ(step(4, 1, ReconcileList::all), ResumeStep::bank_choice);
  EXPECT_EQ(step(1, 0, ReconcileList::all), ResumeStep::statement_dates);
  EXPECT_EQ(step(1, 15, ReconcileList::all), ResumeStep::statement_dates);
  EXPECT_EQ(step(1, 3, ReconcileList::all), ResumeStep::statement_dates) << "no date";
  EXPECT_EQ(step(1, 2, ReconcileList::none), ResumeStep::statement_dates);
  // 5 is no list kind, and such a value must lead back to the table just as none does.
  EXPECT_EQ(step(1, 2, static_cast<ReconcileList>(5)), ResumeStep::statement_dates);
  EXPECT_EQ(step(1, 2, ReconcileList::both), ResumeStep::list);
}

TEST(StatementDates, BankHeadingShowsAnUntypedNameAsBlanks) {
  ListImage payors{};
  make_blank_list(payors);
  // The blank after the dash stays although no name follows it.
  EXPECT_EQ(bank_heading(payors, 2), "Bank Account No. 2 - ");
  set_bank_name(payors, 1, "FIRST NATIONAL");
  EXPECT_EQ(bank_heading(payors, 1), "Bank Account No. 1 - FIRST NATIONAL");
  EXPECT_EQ(bank_display_name(payors, 1), "FIRST NATIONAL");
}

TEST(ReconcileLists, WhichItemsEachListHolds) {
  JournalRecord open_item = journal_record(100, kReceipt);
  JournalRecord on_three = open_item;
  on_three.cleared_statements = with_cleared_statement(0, 1, 3);
  JournalRecord on_two = open_item;
  on_two.cleared_statements = with_cleared_statement(0, 1, 2);
  JournalRecord deleted = open_item;
  deleted.flags |= kDeletedBit;
  struct Case {
    // A reference, so the records above must outlive the array.
    const JournalRecord& record;
    bool uncleared_list, this_list, both_list, all_list;
  };
  const Case cases[] = {
      {open_item, true, false, true, true},
      {on_three, false, true, true, true},
      {on_two, false, false, false, true},
      {deleted, false, false, false, false},
  };
  // Asked for bank 1 and statement 3, the item cleared on statement 2 is on the full list alone.
  // The list called both joins the uncleared items and those of this statement. Bank 2 has no part
  // in any of the records and lists none of them.
  for (const Case& c : cases) {
    EXPECT_EQ(on_reconcile_list(c.record, 1, 3, ReconcileList::uncleared), c.uncleared_list);
    EXPECT_EQ(on_reconcile_list(c.record, 1, 3, ReconcileList::this_statement), c.this_list);
    EXPECT_EQ(on_reconcile_list(c.record, 1, 3, ReconcileList::both), c.both_list);
    EXPECT_EQ(on_reconcile_list(c.record, 1, 3, ReconcileList::all), c.all_list);
    EXPECT_FALSE(on_reconcile_list(c.record, 2, 3, ReconcileList::all)) << "bank 2 is not used";
  }
  // A transfer from bank 1 to bank 2 cleared with bank 1 only.
  JournalRecord transfer = journal_record(700, kDisbursement, kReceipt);
  transfer.cleared_statements = with_cleared_statement(0, 1, 1);
  // The same transfer is open for bank 2 and settled for bank 1, because the uncleared list looks
  // at the mark of the bank it is drawn for.
  EXPECT_TRUE(on_reconcile_list(transfer, 2, 1, ReconcileList::uncleared));
  EXPECT_FALSE(on_reconcile_list(transfer, 1, 1, ReconcileList::uncleared));
}

TEST(ReconcileLists, LinesShowTheColumnsUnderTheHeading) {
  JournalRecord receipt = journal_record(123456, kReceipt);
  receipt.month = 3;
  receipt.day = 15;
  receipt.check_number = 1001;
  receipt.cleared_statements = with_cleared_statement(0, 1, 2);
  const std::string line = reconcile_line(receipt, 42, 1, " 2/28", "SMITH REALTY", true);
  // The number starts in column 0, the date in 6, the amount ends in 23, the receipt's r stands in
  // 24, the check number in 27, the cleared date in 33 and the name in 40, filled to 40 columns.
  EXPECT_EQ(line, "42    3/15      1,234.56r  1001   2/28  SMITH REALTY" + std::string(28, ' '));
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(kCheckColumn, 4), "1001");
  EXPECT_EQ(line.substr(kClearedColumn, 5), " 2/28");
  const std::string heading = reconcile_heading('$');
  // The heading is searched for its words so that it and the rows cannot drift apart: both must
  // use the same two column constants.
  EXPECT_EQ(heading.find("CHK#"), std::size_t{kCheckColumn});
  EXPECT_EQ(heading.find("CLRD?"), std::size_t{kClearedColumn});
  EXPECT_EQ(reconcile_heading(156)[23], '\x9c');

  JournalRecord paid = journal_record(500, kDisbursement);
  paid.month = 12;
  paid.day = 1;
  // Forty zero bytes are a name that was never typed, and they must come out as blanks.
  const std::string untyped(40, '\0');
  // December 1 reads 1/12 with the day first. A disbursement has no r, check number 0 is left
  // blank, and an item without a mark shows -NO-.
  EXPECT_EQ(reconcile_line(paid, 9999, 1, "", untyped, false),
            "9999  1/12          5.00          -NO-  " + std::string(40, ' '));
}

TEST(ReconcileLists, ATransferShowsItsBanksAndItsReceivingMark) {
  const JournalRecord transfer = journal_record(2500, kDisbursement, kReceipt);
  const std::string text = "*** Transfer from Bank 1 to Bank 2 ***";
  // The same record is drawn once for each of its banks. The r appears for bank 2, which receives
  // the money, and the transfer text takes the place of the name passed in. It is 38 characters
  // long and not filled up, so this line ends before column 80.
  const std::string from = reconcile_line(transfer, 7, 1, "", "IGNORED", true);
  const std::string to = reconcile_line(transfer, 7, 2, "", "IGNORED", true);
  EXPECT_EQ(from.substr(24, 3), "   ");
  EXPECT_EQ(to.substr(24, 3), "r  ");
  EXPECT_EQ(from.substr(40), text);
  EXPECT_EQ(to.substr(40), text);
}

TEST(ReconcileLists, PagesAndThePageBefore) {
  // Every third position of 100 is listed.
  const ListedAt listed = [](uint32_t p) { return p % 3 == 0; };
  // The page takes positions 3, 6 and so on to 48, sixteen rows. The next page starts right after
  // the last row, at 49, and not at the next listed position, 51.
  const ListPage first = reconcile_page(1, 100, listed);
  ASSERT_EQ(first.positions.size(), 16u);
  EXPECT_EQ(first.positions.front(), 3u);
  EXPECT_EQ(first.next_position, 49u);
  const ListPage second = reconcile_page(first.next_position, 100, listed);
  EXPECT_EQ(second.positions.front(), 51u);
  EXPECT_EQ(second.next_position, 97u);
  const ListPage last = reconcile_page(second.next_position, 100, listed);
  EXPECT_EQ(last.positions, (std::vector<uint32_t>{99}));
  EXPECT_EQ(last.next_position, 0u) << "PgDn does nothing on a page that is not full";
  // 0 means there is no next page. 97 lies within the 100 positions, 101 past them.
  EXPECT_FALSE(has_next_page(last.next_position, 100));
  EXPECT_TRUE(has_next_page(second.next_position, 100));
  EXPECT_FALSE(has_next_page(101, 100));

  // PgUp goes back to where the page before began, not 16 positions.
  EXPECT_EQ(previous_page_start(second.next_position, listed), first.next_position);
  EXPECT_EQ(previous_page_start(first.next_position, listed), 1u);
  EXPECT_EQ(previous_page_start(1, listed), 1u);
  EXPECT_EQ(reconcile_page(1, 0, listed).positions.size(), 0u);
}

TEST(ReconcileLists, RunningSumAddsEachRowOnce) {
  // The sum goes by the row and not by the amount. -1,000 is taken at the start, then 250 and 400
  // as rows 6 and 7 are reached, which makes -350; the repeated calls for rows 5, 6 and 7 add
  // nothing.
  RunningSum sum;
  start_running_sum(sum, 5, -1000);  // Alt+B on row 5
  add_row_to_sum(sum, 5, -1000);     // before the next key, on the same row
  add_row_to_sum(sum, 6, 250);       // the row moved to
  start_running_sum(sum, 6, 250);    // Alt+B again: already on
  add_row_to_sum(sum, 7, 400);
  EXPECT_EQ(sum.cents, -350);
  // The last row of the list: the cursor stays, the row is not added again.
  start_running_sum(sum, 7, 400);
  add_row_to_sum(sum, 7, 400);
  EXPECT_EQ(sum.cents, -350);
  // Switched off, the sum takes no more rows but keeps its cents.
  sum.on = false;
  add_row_to_sum(sum, 8, 1);
  EXPECT_EQ(sum.cents, -350);
}

TEST(ReconcileLists, ClearingTouchesOneBankOnly) {
  // Each bank has four bits, bank 1 the lowest. 0x0102 is bank 1 on statement 2 and bank 3 on
  // statement 1; putting bank 2 on statement 3 fills the digit between them. Statement 0 takes the
  // mark away, and 14, the highest, still fits as E.
  EXPECT_EQ(with_cleared_statement(0x0102, 2, 3), 0x0132);
  EXPECT_EQ(with_cleared_statement(0x0132, 2, 0), 0x0102);
  EXPECT_EQ(with_cleared_statement(0x0000, 3, 14), 0x0E00);
  JournalRecord record = journal_record(100, kReceipt);
  EXPECT_TRUE(clear_on_statement(record, 1, 4));
  EXPECT_EQ(record.cleared_statement(1), 4);
  // A false result means that nothing was changed. To move an item to another statement its mark
  // has to be taken away first.
  EXPECT_FALSE(clear_on_statement(record, 1, 5)) << "cleared earlier: left as it is";
  EXPECT_EQ(record.cleared_statement(1), 4);
}

TEST(ReconcileLists, PrintedHeadingAndSheets) {
  const std::string title = "Bank Account 1 - FIRST - Statement 2 - 2/28/91";
  EXPECT_EQ(reconcile_title("FIRST", 1, 2, "2/28", "91"), title);
  const std::string heading = reconcile_print_heading("1991", title, ReconcileList::both, '$');
  // The title has 46 characters, so 40 - 48 / 2 leaves 16 blanks before it, one fewer than exact
  // centring. The list's name ends in a line feed more than the other lines, which puts a blank
  // line above the column heading.
  const std::string expected =
      "YEAR 1991\r\n"
      "                            RECONCILE BANK STATEMENTS\r\n" +
      std::string(40 - (title.size() + 2) / 2, ' ') + title +
      "\r\n"
      "     LIST OF TRANSACTIONS CLEARED ON THIS STATEMENT AND THOSE NOT YET CLEARED\n\r\n"
      "TRNS# DATE       AMOUNT$   CHK#  CLRD?           PAYEE OR PAYOR\r\n";
  EXPECT_EQ(heading, expected);
  ReconcileSheets sheets;
  std::vector<int> per_sheet{0};
  for (int item = 0; item < 53 + 59 + 59 + 1; ++item) {
    // The question is put before an item and the count follows it, so a sheet ends when another
    // item is waiting and no empty sheet comes after the last. The first sheet holds six items
    // fewer than the others, as many as the heading has lines with its blank one.
    if (item > 0 && sheets.sheet_ends()) per_sheet.push_back(0);
    ++per_sheet.back();
    sheets.count();
  }
  EXPECT_EQ(per_sheet, (std::vector<int>{53, 59, 59, 1}));
}

}  // namespace
}  // namespace morvane
