// Reconcile Bank Statement as a user drives it from the menu: the bank
// choice, the statement-date table, the list choice, the lists with their
// clearing keys and printing, and the return from a correction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "journal/money.h"
#include "reconcile/reconcile_list.h"
#include "reconcile/reconcile_screen.h"
#include "test_entry_helpers.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;
using testing::repeated;

// Works on its own copy of the record, so a call can wrap a fresh journal_record() inline.
// Property 1 and account 1 are names the Reconcile fixture defines; payor 1 is the "SMITH REALTY"
// that the list rows show.
JournalRecord with_payor(JournalRecord record, uint8_t payor) {
  record.payor_payee = payor;
  record.property = 1;
  record.account = 1;
  return record;
}

// Bank 1 "FIRST NATIONAL" with statements 1/31 and 2/28, bank 2 with 1/15.
// 1: receipt into bank 1, uncleared. 2: check 1001 from bank 1, cleared on
// statement 1. 3: transfer from bank 1 to bank 2, cleared with bank 1 on
// statement 2 only. 4: receipt into bank 2. 5: deleted receipt into bank 1.
// 6: disbursement from bank 1 to a special payor/payee.
std::vector<JournalRecord> six_transactions() {
  // Amounts are in cents: 2500 is listed as 25.00.
  JournalRecord paid = with_payor(journal_record(2500, kDisbursement), 1);
  paid.check_number = 1001;
  // The first argument is the mark word to start from. Starting at 0 leaves bank 2's mark empty,
  // so only bank 1 counts this check as cleared.
  paid.cleared_statements = with_cleared_statement(0, 1, 1);
  JournalRecord transfer = journal_record(5000, kDisbursement, kReceipt);
  // The one mark belongs to bank 1. The same transfer is therefore cleared on statement 2 in bank
  // 1's list and "-NO-" in bank 2's, which shows that the two sides of a transfer are cleared
  // independently.
  transfer.cleared_statements = with_cleared_statement(0, 1, 2);
  JournalRecord deleted = with_payor(journal_record(900, kReceipt), 1);
  deleted.flags |= kDeletedBit;
  JournalRecord special = journal_record(1000, kDisbursement);
  special.payor_payee = kSpecialPayorPayee;
  // Links count from 1: the fixture's first special text is blank and its second is "PLUMBER", the
  // name the list must show for this record.
  special.special_link = 2;
  // Position in this vector is the transaction number, so record(2) in the tests is the check.
  // Adding a record anywhere but at the end renumbers the rows, cursor moves and sums that the
  // tests expect.
  return {with_payor(journal_record(10000, kReceipt), 1),          paid,    transfer,
          with_payor(journal_record(7000, kNotUsed, kReceipt), 1), deleted, special};
}

// A year 1993 with lists, statement dates and a journal, set up by the constructor and used by one
// go(). A test that needs other dates changes the lists between the two. Tests that compare
// several key sequences build a new fixture for each, so that no run sees what another one wrote.
struct Reconcile : testing::EntryWorld {
  // Only the journal can be replaced; the names and dates stay the same. Bank 1 thus has two dated
  // statements, bank 2 one and bank 3 none, which decides the row on which the date table's cursor
  // starts for each.
  explicit Reconcile(std::vector<JournalRecord> records = six_transactions()) {
    journal = journal_bytes(records);
    special = testing::joined({testing::text_record("", 40), testing::text_record("PLUMBER", 40)});
    name(kPayorPayeeList, 1, "SMITH REALTY");
    name(kPropertyList, 1, "ELM STREET");
    name(kAccountList, 1, "RENT");
    set_bank_name(list(kPayorPayeeList), 1, "FIRST NATIONAL");
    set_bank_name(list(kPayorPayeeList), 2, "SAVINGS");
    // A date holds a month and a day only. The year on the screen, as in 1/31/93, is that of the
    // open year.
    set_statement_date(list(kAccountList), 1, 1, {1, 31});
    set_statement_date(list(kAccountList), 1, 2, {2, 28});
    set_statement_date(list(kAccountList), 2, 1, {1, 15});
  }
  // From the menu into Reconcile; the year's list files as set up.
  std::optional<int> go(const std::string& keys) { return run("k" + keys); }
  // Reads the account list as the run left it, not the list the constructor filled in, so a date
  // keyed in the test is found here only if it was stored.
  StatementDate saved_date(int bank, int statement) const {
    return statement_date(saved(kAccountList), bank, statement);
  }
  std::string status_row() const { return h.text(24, 0, 80); }
};

// Expected text of a centred row, without trailing blanks. The halving rounds down: "Key In A
// Choice" has 15 characters, so it starts at column 40 - 7 = 33. The text may have at most 81
// characters, since the subtraction is unsigned and would wrap beyond that.
std::string centred(const std::string& text) {
  return std::string(40 - text.size() / 2, ' ') + text;
}

// Bank 1's list of all items for statement 2.
constexpr char kBankOneAllItems[] = "{Enter}{F1}4";

// Three Downs and one Up end on bank 2, row 10. That result holds only if the bar stops at bank 3:
// a bar that wrapped to the top would end on row 12.
TEST(ReconcileBankChoice, ShowsTheBanksAndMovesTheBar) {
  Reconcile w;
  w.go("{Down}{Down}{Down}{Up}");
  EXPECT_EQ(testing::screen_title(w.h), "RECONCILE BANK BALANCES");
  EXPECT_EQ(w.shown(8), std::string(17, ' ') + "Bank Account No. 1 - FIRST NATIONAL");
  EXPECT_EQ(w.shown(12), std::string(17, ' ') + "Bank Account No. 3 -");
  EXPECT_EQ(w.shown(21), "\x18 or \x19 = To Move Highlight");
  EXPECT_EQ(w.shown(22), "\"Enter\" = Choose Item Highlighted");
  // "Bank Account No. 2 - SAVINGS" ends at column 44, so column 61 shows that the bar has a fixed
  // width and does not follow the length of the name.
  EXPECT_EQ(w.h.attribute(10, 17), 0x70);
  EXPECT_EQ(w.h.attribute(10, 61), 0x70);
  EXPECT_NE(w.h.attribute(8, 17), 0x70);
  EXPECT_NE(w.h.attribute(12, 17), 0x70);

  Reconcile left;
  left.go("{Esc}");
  EXPECT_EQ(testing::screen_title(left.h), "MAIN MENU");
}

// Statement s stands on row s + 4, from row 5 for the first to row 18 for the fourteenth. The date
// takes columns 46 to 53, which is where the highlight is looked for.
TEST(ReconcileStatementDates, TheTableOfABank) {
  Reconcile w;
  w.go("{Enter}{Down}{Down}");
  EXPECT_EQ(w.shown(2), std::string(23, ' ') + "Bank Account No. 1 - FIRST NATIONAL");
  EXPECT_EQ(w.shown(4), std::string(21, ' ') + "Statement             Date of Statement");
  EXPECT_EQ(w.shown(5), std::string(22, ' ') + "1" + std::string(23, ' ') + " 1/31/93");
  EXPECT_EQ(w.shown(6).substr(46), " 2/28/93");
  EXPECT_EQ(w.shown(7).substr(46), "  /  /93");
  EXPECT_EQ(w.shown(18).substr(22), "14                        /  /93");
  EXPECT_EQ(w.shown(11, 0, 20), "F8 = Erase All");
  EXPECT_EQ(w.shown(12, 0, 20), "Statement Dates");
  // The cursor starts on the first free row and ↓ stops there.
  EXPECT_EQ(w.h.attribute(7, 46), 0x70);
  // Column 53 is the last character of the date; the highlight covers the whole field.
  EXPECT_EQ(w.h.attribute(7, 53), 0x70);
  EXPECT_NE(w.h.attribute(8, 46), 0x70);
}

// Bank 3 has no dated statement, so F1 has no list to go on to: the table stays and takes the
// month and day keyed after it. With a dated statement the same F1 opens the list choice.
TEST(ReconcileStatementDates, EnteringTheFirstDateOfABank) {
  Reconcile w;
  w.go("{Down}{Down}{Enter}{F1}1{Enter}31{Enter}");
  EXPECT_EQ(w.saved_date(3, 1), (StatementDate{1, 31}));
  EXPECT_EQ(w.shown(5).substr(46), " 1/31/93");
  EXPECT_EQ(w.h.attribute(6, 46), 0x70) << "the table again, on the next free row";
  EXPECT_EQ(w.saved_date(1, 2), (StatementDate{2, 28})) << "other banks keep theirs";
}

// All four cases start on statement 3, bank 1's first free row. Statement 1 cannot be blanked
// because statement 2 follows it, statement 2 because the transfer is cleared on it. 2/29 is
// refused because 1993 is not a leap year, and 13 as soon as the month is entered.
TEST(ReconcileStatementDates, RefusedDatesChangeNothing) {
  struct Case {
    const char* keys;
    std::vector<const char*> words;
  };
  const Case cases[] = {
      {"{Up}{Up}{F6}{Enter}", {"Will Not Enter", "a Blank Month", "on This Row"}},
      // Statement 2 has the transfer cleared on it.
      {"{Up}{F6}{Enter}", {"Will Not Erase", "Items Cleared", "on This Stmt"}},
      {"2{Enter}29{Enter}", {}},
      {"13{Enter}", {}},
  };
  for (const Case& c : cases) {
    Reconcile w;
    w.go(std::string("{Enter}") + c.keys);
    EXPECT_EQ(w.saved_bytes(kAccountList), w.bytes('A')) << c.keys;
    EXPECT_EQ(w.saved_date(1, 1), (StatementDate{1, 31})) << c.keys;
    EXPECT_EQ(w.saved_date(1, 2), (StatementDate{2, 28})) << c.keys;
    EXPECT_EQ(w.saved_date(1, 3), (StatementDate{})) << c.keys;
    for (std::size_t at = 0; at < c.words.size(); ++at)
      EXPECT_EQ(w.shown(10 + static_cast<int>(at), 61, 19), c.words[at]) << c.keys;
    // The bad day and the bad month are refused without a message, so the box that the other two
    // cases fill must stay blank.
    if (c.words.empty()) {
      EXPECT_EQ(w.shown(10, 61, 19), "") << c.keys;
    }
  }
}

// Bank 2's only date has no later one after it and no item cleared on it, the two conditions that
// stop bank 1's dates from being erased. Afterwards statement 1 is the first free row again, so
// the cursor rests on row 5.
TEST(ReconcileStatementDates, OnlyTheLastDateIsRemoved) {
  Reconcile w;
  w.go("{Down}{Enter}{Up}{F6}{Enter}");
  EXPECT_EQ(w.saved_date(2, 1), (StatementDate{}));
  EXPECT_EQ(w.shown(5).substr(46), "  /  /93");
  EXPECT_EQ(w.h.attribute(5, 46), 0x70);
}

TEST(ReconcileStatementDates, LeapYearTakesFebruaryThe29th) {
  // The same lists as 1992's.
  Reconcile leap;
  // go() is not used here, as the year is 1992 and not the fixture's own. The test therefore keys
  // the opening screen's "x" itself before the menu's "k".
  leap.h.console.type("x");
  // The blank year has to be written first; the loop then puts the fixture's lists over its empty
  // ones.
  testing::write_blank_year(leap.h.dir.path(), 1992, 'C');
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    testing::write_bytes(
        testing::year_file(leap.h.dir.path(), 1992, 'C', testing::list_letter(kind)),
        {leap.lists[kind].begin(), leap.lists[kind].end()});
  }
  leap.h.console.type("k{Enter}2{Enter}29{Enter}");
  leap.h.run();
  // The date is read as raw bytes from 1992's own account list: the month at the offset and the
  // day right after it. Statement 3 is the row where the cursor starts, as in 1993, where the same
  // keys are refused.
  const auto bytes = testing::read_bytes(testing::year_file(leap.h.dir.path(), 1992, 'C', 'A'));
  EXPECT_EQ(bytes[statement_date_offset(1, 3)], 2);
  EXPECT_EQ(bytes[statement_date_offset(1, 3) + 1], 29);
}

// Bank 3 serves for the answers that may erase, since no transaction in the journal touches it.
// Both "Y" and "y" count as yes, and the erasing is confined to the chosen bank.
TEST(ReconcileStatementDates, EraseAllAsksFirst) {
  Reconcile no;
  set_statement_date(no.list(kAccountList), 3, 1, {3, 31});
  no.go("{Down}{Down}{Enter}{F8}n");
  EXPECT_EQ(no.shown(13, 0, 20), "") << "the table is shown again";
  EXPECT_EQ(no.saved_date(3, 1), (StatementDate{3, 31}));

  Reconcile asked;
  asked.go("{Enter}{F8}");
  EXPECT_EQ(asked.shown(13, 0, 20), "Are You Sure?");
  EXPECT_EQ(asked.shown(14, 0, 20), "\"y\" or \"n\")");

  Reconcile yes;
  set_statement_date(yes.list(kAccountList), 3, 1, {3, 31});
  set_statement_date(yes.list(kAccountList), 3, 2, {4, 30});
  yes.go("{Down}{Down}{Enter}{F8}Y");
  EXPECT_EQ(yes.saved_date(3, 1), (StatementDate{}));
  EXPECT_EQ(yes.saved_date(3, 2), (StatementDate{}));
  EXPECT_EQ(yes.saved_date(1, 2), (StatementDate{2, 28}));
  EXPECT_EQ(yes.saved_date(2, 1), (StatementDate{1, 15}));

  // Bank 1 has items cleared on its statements: they keep their dates.
  Reconcile cleared;
  cleared.go("{Enter}{F8}y");
  EXPECT_EQ(cleared.shown(10, 61, 19), "Will Not Erase");
  EXPECT_EQ(cleared.saved_date(1, 1), (StatementDate{1, 31}));
  // The table is whole again, the question gone.
  for (int statement : {9, 10}) {
    // Pads 9 to two characters, so that the date starts at column 22 + 2 + 22 = 46 for both 9 and
    // 10.
    std::string number = std::to_string(statement);
    number.resize(2, ' ');
    EXPECT_EQ(cleared.shown(statement + 4),
              std::string(22, ' ') + number + std::string(22, ' ') + "  /  /93")
        << statement;
    // Rows 13 and 14 are the ones the question was written on. Their colours are checked as well
    // as their text, since redrawing the characters alone could leave the question's attributes
    // behind.
    EXPECT_EQ(cleared.h.attribute(statement + 4, 22),
              attribute_of(cleared.h.app.screen, Attribute::menu_panel))
        << statement;
  }
}

TEST(ReconcileStatementDates, FourteenStatements) {
  Reconcile w;
  // Gives each statement a valid month: statement 11 gets 12, statement 12 gets 1 and statement 14
  // gets 14 % 12 + 1 = 3, hence the 3/1/93 looked for below.
  for (int s = 1; s <= kStatementsPerBank; ++s)
    set_statement_date(w.list(kAccountList), 2, s, {static_cast<uint8_t>(s % 12 + 1), 1});
  w.go("{Down}{Enter}");
  // With no free row left, the cursor rests on the last statement, row 14 + 4 = 18.
  EXPECT_EQ(w.h.attribute(18, 46), 0x70);
  Reconcile chosen;
  chosen.lists = w.lists;
  chosen.go("{Down}{Enter}{F1}");
  EXPECT_NE(chosen.shown(20).find("Statement 14 - 3/1/93"), std::string::npos) << chosen.shown(20);
}

// The cursor waits on the free statement 3, yet F1 takes statement 2, the last one with a date.
// The tests of bank 1's lists rely on this when they expect items to be cleared on statement 2.
TEST(ReconcileListChoice, TitleHelpAndAnEmptyJournal) {
  Reconcile w;
  w.go("{Enter}{F1}");
  EXPECT_EQ(w.shown(20), centred("Bank Account 1 - FIRST NATIONAL - Statement 2 - 2/28/93"));
  EXPECT_EQ(w.h.attribute(20, 0), 0x70);
  EXPECT_EQ(w.shown(19), centred("Key In A Choice"));
  EXPECT_EQ(w.shown(23).substr(0, 35), "\"ALT\" & #1, 2, 3, or 4 - To Printer");

  Reconcile empty(std::vector<JournalRecord>{});
  empty.go("{Enter}{F1}");
  EXPECT_EQ(empty.shown(10),
            std::string(10, ' ') + "The Journal File Does Not Contain Any Transactions");
  // With an empty journal no list can be chosen: the next key, whatever the choice would have
  // been, leads back to the main menu.
  Reconcile acknowledged(std::vector<JournalRecord>{});
  acknowledged.go("{Enter}{F1}x");
  EXPECT_EQ(testing::screen_title(acknowledged.h), "MAIN MENU");
}

// The rows are transactions 1, 2, 3 and 6 on screen rows 3 to 6. An "r" after the amount marks
// money received by the bank being listed, so the transfer has none here and has one in bank 2's
// list.
TEST(ReconcileList, ShowsTheBanksItems) {
  Reconcile w;
  w.go(kBankOneAllItems);
  EXPECT_EQ(w.shown(1), "TRNS# DATE       AMOUNT$   CHK#  CLRD?           PAYEE OR PAYOR");
  EXPECT_EQ(w.shown(3), "1     1/5         100.00r         -NO-  SMITH REALTY");
  EXPECT_EQ(w.shown(4), "2     1/5          25.00   1001   1/31  SMITH REALTY");
  EXPECT_EQ(w.shown(5),
            "3     1/5          50.00          2/28  *** Transfer from Bank 1 to Bank 2 ***");
  EXPECT_EQ(w.shown(6), "6     1/5          10.00          -NO-  PLUMBER");
  EXPECT_EQ(w.shown(7), "") << "deleted and other banks' transactions are not listed";
  EXPECT_EQ(w.shown(19), centred("Current Search Began at Index No. 1"));
  // The cursor is the check number field, columns 27 to 30. Other tests look at column 27 to find
  // the row the cursor is on.
  EXPECT_EQ(w.h.attribute(3, 27), 0x70);
  EXPECT_EQ(w.h.attribute(3, 30), 0x70);
  EXPECT_EQ(w.h.text(24, 0, 14), "ALT/A         ") << "named as on entry";
  EXPECT_EQ(w.h.text(24, 64, 15), "          ALT/B");

  // Bank 2: the transfer is uncleared there, and paid into it.
  Reconcile two;
  two.go("{Down}{Enter}{F1}1");
  EXPECT_EQ(two.shown(3),
            "3     1/5          50.00r         -NO-  *** Transfer from Bank 1 to Bank 2 ***");
  EXPECT_EQ(two.shown(4).substr(0, 25), "4     1/5          70.00r");
}

// F1 un-clears an item cleared on an earlier statement only when the user
// says so, asked under the list; N leaves the record and the cursor as they
// were. An item cleared on this statement, or not cleared, takes F1 at once.
TEST(ReconcileList, UnclearingAnItemOfAnEarlierStatementAsksFirst) {
  // The list is that of statement 2, and the row below the first is check 1001, cleared on
  // statement 1.
  const std::string on_earlier = std::string(kBankOneAllItems) + "{Down}{F1}";
  Reconcile asked;
  asked.go(on_earlier);
  EXPECT_EQ(asked.shown(19), centred("Item Cleared on Statement 1 - Un-Clear Anyway? (Y/N)"));
  Reconcile kept;
  kept.go(on_earlier + "n");
  EXPECT_EQ(kept.bytes('J'), journal_bytes(six_transactions())) << "nothing written";
  EXPECT_EQ(kept.shown(19), centred("Current Search Began at Index No. 1"));
  EXPECT_EQ(kept.h.attribute(19, 0), kept.h.attribute(18, 0)) << "the row's colours come back";
  EXPECT_EQ(kept.h.attribute(4, 27), 0x70) << "the cursor stays on the row";
  Reconcile unclear;
  unclear.go(on_earlier + "y");
  EXPECT_EQ(unclear.record(2).cleared_statement(1), 0);

  // Transaction 3 cleared on this statement; transaction 1 not cleared.
  const struct {
    // Keys pressed after the list has opened with the cursor on transaction 1.
    const char* keys;
    uint32_t transaction;
  } at_once_cases[] = {{"{Down}{Down}{F1}", 3}, {"{F1}", 1}};
  for (const auto& c : at_once_cases) {
    Reconcile at_once;
    at_once.go(std::string(kBankOneAllItems) + c.keys);
    EXPECT_EQ(at_once.shown(19), centred("Current Search Began at Index No. 1")) << c.keys;
    EXPECT_EQ(at_once.record(c.transaction).cleared_statement(1), 0) << c.keys;
  }
}

TEST(ReconcileList, ClearingAndUnclearing) {
  Reconcile w;
  // '*' on 1 clears it; '*' on 2 (cleared on statement 1) changes nothing;
  // F1 (asked, and answered Y) then '*' on 2 moves it to this statement.
  w.go(std::string(kBankOneAllItems) + "**{Up}{F1}y{Up}*");
  EXPECT_EQ(w.record(1).cleared_statement(1), 2);
  EXPECT_EQ(w.record(2).cleared_statement(1), 2);
  EXPECT_EQ(w.record(2).check_number, 1001) << "the check number shown is kept";
  EXPECT_EQ(w.shown(3).substr(kClearedColumn, 5), " 2/28");
  EXPECT_EQ(w.h.attribute(5, 27), 0x70) << "each change moves down";

  Reconcile earlier;
  earlier.go(std::string(kBankOneAllItems) + "{Down}*");
  EXPECT_EQ(earlier.record(2).cleared_statement(1), 1);
  EXPECT_EQ(earlier.bytes('J'), journal_bytes(six_transactions())) << "nothing written";

  // Uncleared items only: a cleared row stays on the page until it is drawn again.
  Reconcile uncleared;
  // Choice 1 lists transactions 1 and 6 only, since 2 and 3 carry bank 1's mark already. The "*"
  // falls on transaction 1.
  uncleared.go("{Enter}{F1}1*");
  EXPECT_EQ(uncleared.record(1).cleared_statement(1), 2);
  EXPECT_EQ(uncleared.record(3).cleared_statement(2), 0) << "bank 2's mark untouched";
}

TEST(ReconcileList, CheckNumbers) {
  Reconcile w;
  w.go(std::string(kBankOneAllItems) + "{Down}{F6}");
  EXPECT_EQ(w.record(2).check_number, 0);
  EXPECT_EQ(w.h.attribute(4, 27), 0x70) << "F6 keeps the row";
  Reconcile typed;
  // The blank between the digits is dropped, so "2 5" is stored as 25 and drawn from the left of
  // the four-column field.
  typed.go(std::string(kBankOneAllItems) + "{Down}{F6}2 5{Enter}");
  EXPECT_EQ(typed.record(2).check_number, 25);
  EXPECT_EQ(typed.shown(4).substr(kCheckColumn, 4), "25  ");

  Reconcile empty;
  // Four Dels empty the field that held 1001. Changing the number must leave the cleared mark
  // alone, which the last check confirms.
  empty.go(std::string(kBankOneAllItems) + "{Down}{Del}{Del}{Del}{Del}{Enter}");
  EXPECT_EQ(empty.record(2).check_number, 0) << "Enter on an empty field stores 0";
  EXPECT_EQ(empty.record(2).cleared_statement(1), 1);
}

TEST(ReconcileList, ClearedBalanceAndRunningSum) {
  Reconcile w;
  w.go(std::string(kBankOneAllItems) + "{Alt+A}");
  // Cleared with bank 1 up to statement 2: check 2 and the transfer.
  EXPECT_EQ(w.h.text(24, 0, 14), "$" + format_amount(-7500));

  // Each press takes the sum down to the row where the cursor lands, so two presses cover three
  // rows. Amounts are added without regard to direction: 10000 + 2500 + 5000 = 17500, whereas the
  // cleared balance above counts payments as negative.
  Reconcile sum;
  sum.go(std::string(kBankOneAllItems) + "{Alt+B}{Alt+B}");
  EXPECT_EQ(sum.h.text(24, 66, 14), "$" + format_amount(17500));
  EXPECT_EQ(sum.h.attribute(5, 27), 0x70);

  // On the last row the cursor cannot move: the row counts once.
  Reconcile last;
  last.go(std::string(kBankOneAllItems) + "{Down}{Down}{Down}{Alt+B}{Alt+B}{Alt+B}");
  EXPECT_EQ(last.h.text(24, 66, 14), "$" + format_amount(1000));

  // Moving the cursor by any ordinary key such as Down ends the sum, and the corner shows the
  // key's name again.
  Reconcile off;
  off.go(std::string(kBankOneAllItems) + "{Alt+B}{Down}");
  EXPECT_EQ(off.h.text(24, 64, 15), "          ALT/B");
}

// Odd numbers are receipts into bank 1 and even ones receipts into bank 2, so each list has to
// skip every other transaction and row positions differ from transaction numbers.
std::vector<JournalRecord> alternate_banks(int count) {
  std::vector<JournalRecord> records;
  for (int n = 1; n <= count; ++n) {
    records.push_back(with_payor(n % 2 == 1 ? journal_record(n * 100, kReceipt)
                                            : journal_record(n * 100, kNotUsed, kReceipt),
                                 1));
  }
  return records;
}

// A page holds 16 items, rows 3 to 18. The first page ends with transaction 31 and the second
// starts with the 17th odd number, 33. Fifteen Downs reach row 18 and the sixteenth turns the
// page.
TEST(ReconcileList, PagesUpAndDown) {
  // Bank 1 has the odd transactions: 20 of 40.
  struct Case {
    std::string keys;
    const char* first_row;
    const char* why;
  };
  const Case cases[] = {
      {"{PgUp}", "1 ", "PgUp on the first page"},
      {"{PgDn}", "33 ", "the next page"},
      {"{PgDn}{PgDn}", "33 ", "PgDn on the last page"},
      {"{PgDn}{PgUp}", "1 ", "back to where the page before began"},
      {"{PgDn}{Up}", "1 ", "up from the first row"},
      {repeated("{Down}", 16), "33 ", "down from the last row of a full page"},
      {repeated("+", 16) + "-", "1 ", "+ and -"},
  };
  for (const Case& c : cases) {
    Reconcile w(alternate_banks(40));
    w.go(kBankOneAllItems + c.keys);
    // The blank in first_row belongs to the comparison: "1 " cannot be taken for 11 or 13.
    EXPECT_EQ(w.shown(3).substr(0, std::string(c.first_row).size()), c.first_row) << c.why;
  }
  Reconcile w(alternate_banks(40));
  w.go(std::string(kBankOneAllItems) + "{PgDn}");
  // The search goes on right after the last transaction shown, 31, so it begins at 32 although
  // that one belongs to bank 2 and the first row is 33.
  EXPECT_EQ(w.shown(19), centred("Current Search Began at Index No. 32"));
  Reconcile back(alternate_banks(40));
  back.go(std::string(kBankOneAllItems) + "{PgDn}{PgUp}");
  EXPECT_EQ(back.shown(18).substr(0, 3), "31 ");
  EXPECT_EQ(back.shown(19), centred("Current Search Began at Index No. 1"));
}

TEST(ReconcileList, EmptyLists) {
  Reconcile none;
  none.go("{Down}{Enter}{F1}2");
  EXPECT_EQ(none.shown(11),
            centred("No Such Transaction This Bank Account, Press ESC to Go Back or F10 to Exit"));
  Reconcile back;
  back.go("{Down}{Enter}{F1}2{Esc}");
  EXPECT_EQ(back.shown(19), centred("Key In A Choice"));

  // The 16th item is the list's last: the next page is empty.
  Reconcile full(alternate_banks(32));
  full.go(std::string(kBankOneAllItems) + "{PgDn}");
  EXPECT_EQ(full.shown(11),
            centred("No Transaction on This Page, Press PgUp to Go Back or F10 to Exit"));
  // The empty page has no row to count back from, yet PgUp must find the start of the page before
  // it.
  Reconcile up(alternate_banks(32));
  up.go(std::string(kBankOneAllItems) + "{PgDn}{PgUp}");
  EXPECT_EQ(up.shown(3).substr(0, 2), "1 ");
}

// The 5 asks for the sorted order and the 4 then picks the list. The amounts rise down the page:
// 10.00, 25.00, 50.00, 100.00, so transaction 6 comes first and 1 last.
TEST(ReconcileList, SortedByAmount) {
  Reconcile w;
  w.go("{Enter}{F1}54");
  EXPECT_EQ(w.shown(3).substr(0, 2), "6 ");
  EXPECT_EQ(w.shown(6).substr(0, 2), "1 ");
}

TEST(ReconcileList, PrintedSheetsWaitForPaper) {
  // 120 uncleared items of bank 1: sheets of 53, 59 and 8.
  std::vector<JournalRecord> records;
  for (int n = 1; n <= 120; ++n) records.push_back(with_payor(journal_record(n, kReceipt), 1));
  Reconcile waiting(records);
  waiting.go("{Enter}{F1}{Alt+1}");
  EXPECT_EQ(waiting.shown(23).substr(0, 32), "Press Any Key to Restart Printer");
  EXPECT_EQ(waiting.h.attribute(23, 32), waiting.h.app.screen.attributes[2]);
  const std::string& first = waiting.h.printer.output;
  EXPECT_EQ(first.find("\r\f"), first.rfind("\r\f")) << "one sheet so far";

  Reconcile w(records);
  // The 200 polls outlast the items of a sheet, so each "x" is read at a wait for paper and does
  // not stop the printing. Two keys are enough for three sheets, as nothing waits after the last.
  w.go("{Enter}{F1}{Alt+1}{Poll 200}x{Poll 200}x");
  EXPECT_EQ(w.shown(19), centred("Key In A Choice")) << "back at the list choice";
  EXPECT_EQ(w.h.printer.jobs_ended, 1) << "the printout is a job of its own";
  const std::string& out = w.h.printer.output;
  std::vector<std::string> sheets;
  std::size_t from = 0;
  // Cuts the output at each sheet end and steps over its two bytes. Text after the last sheet end
  // would not be collected.
  for (std::size_t at; (at = out.find("\r\f", from)) != std::string::npos; from = at + 2)
    sheets.push_back(out.substr(from, at - from));
  ASSERT_EQ(sheets.size(), 3u);
  // Every record has payor 1, so the name occurs once per printed item.
  auto items = [](const std::string& sheet) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = sheet.find("SMITH REALTY", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  EXPECT_EQ(items(sheets[0]), 53u);
  EXPECT_EQ(items(sheets[1]), 59u);
  EXPECT_EQ(items(sheets[2]), 8u);
  EXPECT_EQ(out.substr(0, 11), "\b\rYEAR 1993");
  EXPECT_NE(sheets[0].find("LIST OF TRANSACTIONS WITH THIS BANK NOT YET CLEARED\n\r\n"),
            std::string::npos);
  EXPECT_EQ(sheets[1].substr(0, 6), "54    ") << "the next sheet goes on with the next item";

  // A key pressed while printing ends the printout after the item.
  Reconcile stopped(records);
  // Here the key comes early enough for the polls made during printing to see it. Item 3 must be
  // out and item 5 must not; the checks leave item 4 open.
  stopped.go("{Enter}{F1}{Alt+1}{Poll 3}x");
  const std::string& cut = stopped.h.printer.output;
  EXPECT_EQ(cut.substr(cut.size() - 2), "\r\f");
  EXPECT_NE(cut.find("3     1/5"), std::string::npos);
  EXPECT_EQ(cut.find("5     1/5"), std::string::npos);
  EXPECT_EQ(stopped.shown(19), centred("Key In A Choice"));
}

TEST(ReconcileList, APrinterThatFailsIsReportedAndNothingFollows) {
  // One printer fails at its first write, the other only after two writes have succeeded.
  for (std::size_t failing : {1u, 3u}) {
    Reconcile w;
    w.h.printer.failing_write = failing;
    w.go("{Enter}{F1}{Alt+4}");
    EXPECT_EQ(w.h.text(17, 27, 26), "Printer is Not Functioning") << failing;
    // The same run with one more key, which acknowledges the message. Equal output from both runs
    // means that nothing is sent to the printer after the failure, not even a closing form feed.
    Reconcile after;
    after.h.printer.failing_write = failing;
    after.go("{Enter}{F1}{Alt+4}x");
    EXPECT_EQ(after.h.printer.output, w.h.printer.output) << failing;
    EXPECT_EQ(after.shown(19), centred("Key In A Choice")) << failing;
  }
}

TEST(ReconcileList, AFullYearListsTransactionsToTheLast) {
  // Transactions 9,000-9,999 are bank 1's, the others bank 2's.
  std::vector<JournalRecord> records;
  for (int n = 1; n <= 9999; ++n) {
    records.push_back(with_payor(
        n >= 9000 ? journal_record(n, kReceipt) : journal_record(n, kNotUsed, kReceipt), 1));
  }
  Reconcile w(records);
  // Bank 1 has 1,000 items. After 62 pages of 16, which is 992 items, page 63 starts with
  // transaction 9000 + 992 = 9992 and its eight rows end at 9999 on screen row 10.
  w.go("{Enter}{F1}1*" + repeated("{PgDn}", 62));
  EXPECT_EQ(w.record(9000).cleared_statement(1), 2);
  EXPECT_EQ(w.shown(3).substr(0, 5), "9992 ");
  EXPECT_EQ(w.shown(10).substr(0, 5), "9999 ");
  Reconcile last(records);
  // Seven Downs from 9992 reach 9999. Checking 9998 as well shows that the mark went to the very
  // row under the cursor.
  last.go("{Enter}{F1}1" + repeated("{PgDn}", 62) + repeated("{Down}", 7) + "*");
  EXPECT_EQ(last.record(9999).cleared_statement(1), 2);
  EXPECT_EQ(last.record(9998).cleared_statement(1), 0);
}

TEST(ReconcileReturnToList, F9CorrectsAndAltRComesBack) {
  // From a transaction screen's bank selection back to the same list.
  const std::string left = std::string(kBankOneAllItems) + "{Down}{F9}{F10}a{Enter}";
  // F9 sets the mark, and it survives leaving the correction with F10 and entering another
  // transaction screen from the menu.
  Reconcile w;
  w.go(left);
  EXPECT_TRUE(w.h.app.reconcile.return_mark);
  EXPECT_EQ(w.shown(19), "ALT/R = Return to Reconcile");
  Reconcile back;
  back.go(left + "{Alt+R}");
  EXPECT_EQ(back.shown(3), "1     1/5         100.00r         -NO-  SMITH REALTY");
  EXPECT_EQ(back.shown(1), "TRNS# DATE       AMOUNT$   CHK#  CLRD?           PAYEE OR PAYOR");
  EXPECT_FALSE(back.h.app.reconcile.return_mark) << "the return is used once";
}

TEST(ReconcileReturnToList, F9OpensTheCorrectionOnTheRowAndAltRComesBack) {
  const std::string corrected = std::string(kBankOneAllItems) + "{Down}{F9}";
  Reconcile w;
  w.go(corrected);
  EXPECT_EQ(testing::screen_title(w.h), "CORRECT TRANSACTION");
  // The correction opens with the number of the row F9 was pressed on already filled in, so Enter
  // alone takes it.
  EXPECT_EQ(w.shown(7, 76, 4), "2");
  Reconcile chosen;
  chosen.go(corrected + "{Enter}");
  EXPECT_EQ(chosen.shown(19), "ALT/R = Return to Reconcile");
  Reconcile back;
  back.go(corrected + "{Enter}{Alt+R}");
  EXPECT_EQ(back.shown(4), "2     1/5          25.00   1001   1/31  SMITH REALTY");
  EXPECT_EQ(back.shown(20), centred("Bank Account 1 - FIRST NATIONAL - Statement 2 - 2/28/93"))
      << "the same list: its title row under the page";
}

TEST(ReconcileReturnToList, MerelyEnteringReconcileOffersNoReturn) {
  Reconcile w;
  // The two Escs leave the date table and then the bank choice. No list was left with F9, so the
  // mark is unset, the help row stays blank and Alt+R does nothing.
  w.go("{Enter}{Esc}{Esc}a{Enter}{Alt+R}");
  EXPECT_EQ(w.shown(19), "");
  EXPECT_EQ(testing::screen_title(w.h), "ENTER TRANSACTION");
}

TEST(ReconcileReturnToList, AResumeWithoutAGoodStatementOrKindShowsTheTable) {
  struct Case {
    int statement;
    ReconcileList list;
  };
  // A resume takes bank, statement and list from the saved state without asking the user, so they
  // have to be checked first. Statement 15 lies past the table's fourteen rows, and 7 is no
  // ReconcileList value.
  for (const Case c : {Case{3, ReconcileList::all}, Case{15, ReconcileList::all},
                       Case{2, static_cast<ReconcileList>(7)}}) {
    testing::Journal j("");
    App& app = j.app();
    app.reconcile.bank = 1;
    app.reconcile.statement = c.statement;
    app.reconcile.list = c.list;
    app.commands.pending = pending::kResumeReconciliation;
    // The script is empty, so the step cannot finish once it waits for a key. False therefore
    // means that it stopped at the table instead of returning to its caller.
    EXPECT_FALSE(j.h.run_step(reconcile_bank_statement));
    EXPECT_EQ(j.h.text(4, 21, 9), "Statement") << c.statement;
    EXPECT_EQ(app.reconcile.return_mark, false);
  }
}

TEST(ReconcileChain, AnyOtherPendingCodeReturnsToTheMenu) {
  for (uint8_t code :
       {uint8_t{19}, pending::kReconcileRedrawPage, uint8_t{200}, pending::kPickDone}) {
    testing::Journal j("");
    j.app().commands.pending = code;
    // True without a single key in the script: the step returns at once. The pending code is left
    // as it was, so the caller still finds it.
    EXPECT_TRUE(j.h.run_step(reconcile_bank_statement)) << int{code};
    EXPECT_EQ(j.app().commands.pending, code);
  }
}

}  // namespace
}  // namespace morvane
