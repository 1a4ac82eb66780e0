// The bank balances and property balances screens, driven from the main
// menu (and from another screen's F4) over a year's files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "balances/bank_balances_screen.h"
#include "balances/property_balances_screen.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "test_journal_fixture.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;

constexpr char kBankTitle[] = "DISPLAY BANK BALANCES";
constexpr char kPropertyTitle[] = "PROPERTY BALANCES";

// Packs one statement number per bank into four bits each: bank 1 in bits 0 to 3, bank 2 in bits 4
// to 7, bank 3 in bits 8 to 11. Statement 1 for bank 3 alone gives 0x100. A number above 15 would
// spill into the next bank's bits, and 0 leaves that bank uncleared.
JournalRecord cleared_on(JournalRecord record, int bank1, int bank2 = 0, int bank3 = 0) {
  record.cleared_statements = static_cast<uint16_t>(bank1 | (bank2 << 4) | (bank3 << 8));
  return record;
}

// Takes the record by value, so calls nest around journal_record() and the other helpers. The
// number is either a property or, from kAllocationBase up, a reference to breakdown shares.
JournalRecord on_property(JournalRecord record, uint16_t property) {
  record.property = property;
  return record;
}

JournalRecord deleted(JournalRecord record) {
  record.flags |= kDeletedBit;
  return record;
}

// The year 1991 on drive C with lists, journal and breakdown a test sets.
struct BalanceWorld {
  // The lists start as valid blank images, so a test sets only the names, dates and orders it
  // cares about.
  explicit BalanceWorld(Settings settings = {}) : h({}, {1991, 3, 1, 5}, settings) {
    for (auto& list : lists) make_blank_list(list);
  }

  // Writes the files of the year from the members, then runs the app on the scripted keys. Lists,
  // journal and breakdown must be filled in before the call, since later changes never reach the
  // disk. The tests expect an empty result, then inspect the screen as the last key left it.
  std::optional<int> run(std::string_view keys) {
    testing::write_blank_year(h.dir.path(), 1991, 'C');
    for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
      testing::write_bytes(file(testing::list_letter(kind)),
                           {lists[kind].begin(), lists[kind].end()});
    }
    testing::write_bytes(file('J'), journal_bytes(journal));
    // One blank record goes in front, so the first share in the vector becomes record 1, the
    // number that kAllocationBase + 1 refers to.
    std::vector<uint8_t> breakdown_file(kBreakdownRecordSize, ' ');
    for (const BreakdownRecord& share : breakdown) {
      auto bytes = encode(share);
      breakdown_file.insert(breakdown_file.end(), bytes.begin(), bytes.end());
    }
    testing::write_bytes(file('B'), breakdown_file);
    // This key goes in ahead of the test's own, so the "h" or "m" that opens a test's keys is the
    // second key the app reads.
    h.console.type("x");
    h.console.type(keys);
    return h.run();
  }

  std::filesystem::path file(char letter) const {
    return testing::year_file(h.dir.path(), 1991, 'C', letter);
  }
  // Cells as text, NULs shown as blanks.
  std::string text(int row, int col, int count) const {
    // Cells that were never written hold NUL. Turning them into blanks lets a test compare an
    // empty stretch with spaces, whether it was cleared or left alone.
    std::string cells = h.text(row, col, count);
    std::replace(cells.begin(), cells.end(), '\0', ' ');
    return cells;
  }
  std::string title() const { return testing::screen_title(h); }

  testing::Harness h;
  std::array<ListImage, 3> lists{};
  std::vector<JournalRecord> journal;
  std::vector<BreakdownRecord> breakdown;
};

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

TEST(BankBalancesScreen, EmptyJournalShowsZeroEverywhereAndBlankStatementRows) {
  BalanceWorld world;
  ListImage& accounts = world.lists[kAccountList];
  // The arguments are bank, statement and date. Statement n is shown on row 7 + n, so statements
  // 1, 3 and 14 belong on rows 8, 10 and 21.
  set_statement_date(accounts, 1, 1, {1, 31});
  set_statement_date(accounts, 1, 3, {3, 31});  // after a row without a statement
  set_statement_date(accounts, 3, 14, {12, 31});
  set_bank_name(world.lists[kPayorPayeeList], 2, "FIRST CITY BANK");
  EXPECT_FALSE(world.run("h"));
  const testing::Harness& h = world.h;
  EXPECT_EQ(world.title(), kBankTitle);
  EXPECT_EQ(world.text(2, 28, 24), "FIRST CITY BANK         ");
  EXPECT_EQ(h.attribute(2, 28), kPlainAttribute);
  EXPECT_EQ(world.text(4, 2, 14), "Bank Account 1");
  EXPECT_EQ(world.text(4, 55, 14), "Bank Account 3");
  EXPECT_EQ(world.text(5, 2, 18), "------------------");
  for (int col : {2, 28, 55}) EXPECT_EQ(world.text(6, col, 14), "$         0.00") << col;
  EXPECT_EQ(world.text(8, 2, 24), "1/31/91   $         0.00");
  EXPECT_EQ(world.text(9, 2, 24), blanks(24)) << "no statement 2";
  EXPECT_EQ(world.text(10, 2, 24), "3/31/91   $         0.00");
  // Bank 3's statement rows begin at column 54, one column left of its heading and current balance
  // at 55.
  EXPECT_EQ(world.text(21, 54, 24), "12/31/91  $         0.00");
  EXPECT_EQ(world.text(8, 28, 24), blanks(24));
  // Row 13 is also the row of statement 6, which has no date here, so nothing else would paint
  // over a notice left behind.
  EXPECT_EQ(world.text(13, 1, 25), blanks(25)) << "the reading notice is gone";
  EXPECT_EQ(world.text(23, 0, 25), "F8 = Enter Name of a Bank");
  // The frame and the bar behind the current balances.
  EXPECT_EQ(h.text(1, 0, 1), "\xC9");
  // These are double-line pieces of code page 437: corners at columns 0 and 79, and tees at 26 and
  // 53, where the lines between the banks meet the frame.
  EXPECT_EQ(h.text(1, 26, 1), "\xCB");
  EXPECT_EQ(h.text(1, 79, 1), "\xBB");
  EXPECT_EQ(h.text(12, 53, 1), "\xBA");
  EXPECT_EQ(h.text(22, 53, 1), "\xCA");
  EXPECT_EQ(h.text(22, 79, 1), "\xBC");
  // Column 20 lies past the 14 cells of the amount, so it shows the bar's own colour, while column
  // 2 shows the colour of the amount.
  EXPECT_EQ(h.attribute(6, 20), kColourAttributes[7]);
  EXPECT_EQ(h.attribute(6, 2), kColourAttributes[14]);
}

TEST(BankBalancesScreen, DeletedTransactionsAndTransfersOnTheBalances) {
  BalanceWorld world;
  ListImage& accounts = world.lists[kAccountList];
  set_statement_date(accounts, 1, 1, {1, 31});
  set_statement_date(accounts, 1, 2, {2, 28});
  set_statement_date(accounts, 3, 1, {2, 28});
  world.journal = {
      cleared_on(journal_record(10'000, kReceipt), 1),
      cleared_on(journal_record(2'500, kDisbursement), 2),
      deleted(journal_record(99'999, kNotUsed, kReceipt)),
      cleared_on(journal_record(1'000, kDisbursement, kNotUsed, kReceipt), 0, 0, 1),  // transfer
  };
  EXPECT_FALSE(world.run("h"));
  // 100.00 in, less 25.00 paid and 10.00 transferred to bank 3, leaves 65.00.
  EXPECT_EQ(world.text(6, 2, 14), "$        65.00");
  // The deleted receipt of 999.99 was for bank 2, so a zero here shows that it was skipped.
  EXPECT_EQ(world.text(6, 28, 14), "$         0.00");
  EXPECT_EQ(world.text(6, 55, 14), "$        10.00");
  EXPECT_EQ(world.text(8, 2, 24), "1/31/91   $       100.00");
  // Statement rows are running sums: 100.00 on statement 1, less 25.00 on statement 2. The
  // transfer is uncleared in bank 1, so it lowers the current balance but neither of these rows.
  EXPECT_EQ(world.text(9, 2, 24), "2/28/91   $        75.00");
  // The same transfer is cleared on statement 1 in bank 3, since each bank side of a record has
  // its own statement number.
  EXPECT_EQ(world.text(8, 54, 24), "2/28/91   $        10.00");
}

TEST(BankBalancesScreen, StatementDatesFollowTheDateOrder) {
  for (bool month_first : {true, false}) {
    BalanceWorld world(Settings{month_first, '$'});
    set_statement_date(world.lists[kAccountList], 2, 1, {1, 31});
    EXPECT_FALSE(world.run("h"));
    // The 31st of January tells the orders apart, because 31 can't be a month. The trailing blank
    // pads the shorter date to eight cells.
    EXPECT_EQ(world.text(8, 28, 8), month_first ? "1/31/91 " : "31/1/91 ");
  }
}

TEST(BankBalancesScreen, F4FromAnotherScreenOpensIt) {
  BalanceWorld world;
  EXPECT_FALSE(world.run("m{F4}"));
  EXPECT_EQ(world.title(), kBankTitle);
  EXPECT_EQ(world.h.app.commands.running, menu::kBalances);
}

// After F8 keys are read whole: Alt+N (0 and then 49, the code of '1')
// chooses no bank; 2 does, and the name typed is saved with the payor/payee
// list.
TEST(BankBalancesScreen, F8NamesTheBankWhoseNumberIsTyped) {
  // This run stops at the question, so the prompt can be read before an answer replaces it.
  BalanceWorld asked;
  EXPECT_FALSE(asked.run("h{F8}"));
  EXPECT_EQ(asked.text(23, 0, 80),
            std::string("Enter Number of Bank (1, 2, or 3) for Entry of Name") + blanks(29))
      << "nothing of the key help is left";
  BalanceWorld world;
  set_bank_name(world.lists[kPayorPayeeList], 1, "OLD FIRST");
  // z, Alt+N and F1 must all leave the question open. If one of them were taken as an answer, CITY
  // TRUST would not end up as the name of bank 2.
  EXPECT_FALSE(world.run("h{F8}z{Alt+N}{F1}2CITY TRUST{Enter}"));
  EXPECT_EQ(world.title(), kBankTitle);
  EXPECT_EQ(world.text(2, 2, 24), "OLD FIRST               ");
  EXPECT_EQ(world.text(2, 28, 24), "CITY TRUST              ");
  EXPECT_EQ(world.h.attribute(2, 28), kPlainAttribute);
  EXPECT_EQ(world.text(23, 0, 25), "F8 = Enter Name of a Bank") << "back to the key loop";
  // Reads the file back from disk, because the name on the screen alone would not prove that it
  // was saved.
  const std::vector<uint8_t> saved = testing::read_bytes(world.file('P'));
  ASSERT_EQ(saved.size(), std::size_t{kListFileSize});
  ListImage payors{};
  std::copy(saved.begin(), saved.end(), payors.begin());
  EXPECT_EQ(bank_name(payors, 1), "OLD FIRST               ");
  EXPECT_EQ(bank_name(payors, 2), "CITY TRUST              ");
  EXPECT_EQ(bank_name(payors, 3), blanks(24));
}

// F10 or F5 that ends the name leaves the screen at once, the name saved.
TEST(BankBalancesScreen, AGlobalKeyInTheNameLeavesAtOnce) {
  // Both cases type a name for bank 3 without Enter, so the global key itself has to finish the
  // entry.
  const struct {
    const char* keys;
    const char* title;
  } cases[] = {
      {"h{F8}3AB{F10}", "MAIN MENU"},
      {"h{F8}3AB{F5}", "CHOOSE ACCOUNTING YEAR"},
  };
  for (const auto& c : cases) {
    BalanceWorld world;
    EXPECT_FALSE(world.run(c.keys));
    EXPECT_EQ(world.title(), c.title) << c.keys;
    const std::vector<uint8_t> saved = testing::read_bytes(world.file('P'));
    // The size is asserted first, since the iterators below would run past the end of a shorter
    // file.
    ASSERT_EQ(saved.size(), std::size_t{kListFileSize});
    // Names lie one after another from kBankNamesOffset, so bank 3's begins two name sizes in.
    EXPECT_EQ(std::string(saved.begin() + kBankNamesOffset + 2 * kBankNameSize,
                          saved.begin() + kBankNamesOffset + 2 * kBankNameSize + 2),
              "AB")
        << c.keys;
  }
}

// The screens called straight, to see the command they leave pending.
struct OpenYear {
  // No menu or year choice runs here, so the state the screen relies on is set by hand: blank
  // lists in memory and the two digits of the year.
  explicit OpenYear(std::string_view keys) : files(keys) {
    for (auto& list : files.h.app.lists.images) make_blank_list(list);
    files.h.app.years.files.year_two_digits = "91";
  }
  // Runs the screen until it returns and gives back the command it left. Files a test adds must be
  // put before this call, which opens them. Keys that run out first fail the expectation, because
  // the screen would still be waiting.
  uint8_t run_bank_balances() {
    files.open_files();
    EXPECT_TRUE(files.h.run_step(show_bank_balances)) << "the screen waits for a key";
    return files.h.app.commands.pending;
  }
  testing::YearFiles files;
};

TEST(BankBalancesScreen, KeysThatLeaveAndKeysIgnored) {
  // Enter and Esc leave the bank balances for the main menu, but in the property balances they
  // only go back one screen. That is why the F7 cases need a further key to end, unless a global
  // key leaves both at once.
  const struct {
    const char* keys;
    uint8_t pending;
  } cases[] = {
      {"{Enter}", pending::kMainMenu},
      {"{Esc}", pending::kMainMenu},
      {"{F10}", pending::kMainMenu},
      {"{F5}", pending::kChangeYear},
      {"{F4}", pending::kBalances},
      {"z1{Up}{F1}{Enter}", pending::kMainMenu},  // ordinary and other keys do nothing
      {"{F7}{Enter}{Esc}", pending::kMainMenu},   // back from the property balances
      {"{F7}{Esc}{F7}{PgDn}{Enter}{F10}", pending::kMainMenu},
      {"{F7}{F10}", pending::kMainMenu},  // a global key leaves both screens
      {"{F7}{F4}", pending::kBalances},
      {"{F7}{F5}", pending::kChangeYear},
  };
  for (const auto& c : cases) {
    OpenYear year(c.keys);
    EXPECT_EQ(year.run_bank_balances(), c.pending) << c.keys;
  }
}

TEST(BankBalancesScreen, AfterABreachF7LeavesInsteadOfShowingProperties) {
  // The x answers the breach message, which waits for a key before the screen does. F7 is then the
  // first key the screen itself gets.
  OpenYear year("x{F7}");
  year.files.put(testing::kJournalName, journal_bytes({journal_record(999'999'999, kReceipt),
                                                       journal_record(1, kReceipt)}));
  EXPECT_EQ(year.run_bank_balances(), pending::kMainMenu);
  EXPECT_EQ(testing::screen_title(year.files.h), kBankTitle);
  // The second receipt, one cent over the limit, is not added, so the balance stays at its largest
  // value, which just fills the 14 cells.
  EXPECT_EQ(year.files.h.text(6, 2, 14), "$ 9,999,999.99");
}

// Properties 1 and 2 named and shown in swapped places, a receipt, a
// disbursement that leaves property 2 negative, an allocated receipt, a
// transfer and a deleted record.
void set_up_properties(BalanceWorld& world) {
  ListImage& properties = world.lists[kPropertyList];
  set_item_name(properties, 1, "ELM STREET");
  set_item_name(properties, 2, "OAK AVENUE");
  set_item_name(properties, 4, "PINE ROAD");
  // Both entries are set, so the order stays a permutation: place 1 shows property 2 and place 2
  // shows property 1.
  set_display_order(properties, 1, 2);
  set_display_order(properties, 2, 1);
  // The two shares of the allocated 300.00: 100.00 for property 1 and 200.00 for property 5. The
  // first record leads on to record 2, and the 0 in the second ends the chain.
  world.breakdown = {{2, 1, 0, 10'000}, {0, 5, 0, 20'000}};
  world.journal = {
      on_property(journal_record(50'000, kReceipt), 1),
      on_property(journal_record(60'000, kNotUsed, kDisbursement), 2),
      on_property(journal_record(30'000, kNotUsed, kNotUsed, kReceipt), kAllocationBase + 1),
      on_property(journal_record(7'000, kDisbursement, kReceipt), 1),
      deleted(on_property(journal_record(8'000, kDisbursement), 1)),
  };
}

TEST(PropertyBalancesScreen, BalancesInDisplayOrderWithTheNegativeWarning) {
  BalanceWorld world;
  set_up_properties(world);
  EXPECT_FALSE(world.run("h{F7}"));
  const testing::Harness& h = world.h;
  EXPECT_EQ(world.title(), kPropertyTitle);
  // 500.00 received, less 600.00 paid, plus the allocated 300.00. The transfer cancels itself out
  // and the deleted record is skipped.
  EXPECT_EQ(world.text(1, 14, 61), "Balance of All Receipts Less All Disbursements $       200.00");
  EXPECT_EQ(world.text(3, 34, 8), "Property");
  EXPECT_EQ(world.text(3, 65, 7), "Balance");
  EXPECT_EQ(world.text(4, 15, 60), "2    OAK AVENUE" + blanks(31) + "$      -600.00");
  // 500.00 booked directly plus the 100.00 share. The transfer takes 70.00 from one bank and puts
  // it in another, which leaves the property unchanged.
  EXPECT_EQ(world.text(5, 15, 60), "1    ELM STREET" + blanks(31) + "$       600.00");
  EXPECT_EQ(world.text(6, 15, 60), "3" + blanks(59)) << "no name, nothing booked";
  // A named property shows its zero balance, while the nameless property 3 shows no amount.
  // Property 5 below has no name either, but its share brings up the amount.
  EXPECT_EQ(world.text(7, 15, 60), "4    PINE ROAD" + blanks(32) + "$         0.00");
  EXPECT_EQ(world.text(8, 15, 60), "5" + blanks(45) + "$       200.00");
  EXPECT_EQ(world.text(18, 15, 5), "15   ");
  // The amount fills columns 61 to 74. Each of its cells is checked, so a colour that stops short
  // of the sign or the last digit is caught.
  for (int col = 61; col < 75; ++col) {
    EXPECT_EQ(h.attribute(4, col), kColourAttributes[8]) << col;
    EXPECT_EQ(h.attribute(5, col), kColourAttributes[13]) << col;
  }
  EXPECT_EQ(world.text(21, 19, 43), kNegativePropertyWarning);
  EXPECT_EQ(h.attribute(21, 19), kColourAttributes[8]);
  EXPECT_EQ(world.text(13, 0, 80), h.row(13)) << "row 13 holds the page, not the notice";
  EXPECT_EQ(world.text(22, 0, 37), "PgUp = To Previous Property List Page");
  EXPECT_EQ(world.text(23, 0, 23), "Enter = To Bank Balance");
}

TEST(PropertyBalancesScreen, NoWarningWithoutANegativeProperty) {
  BalanceWorld world;
  set_up_properties(world);
  // Drops the 600.00 disbursement, the one record that makes property 2 negative. Property 2 still
  // comes first, now in the normal colour.
  world.journal.erase(world.journal.begin() + 1);
  EXPECT_FALSE(world.run("h{F7}"));
  EXPECT_EQ(world.text(21, 0, 80), blanks(80));
  EXPECT_EQ(world.h.attribute(4, 61), kColourAttributes[13]);
}

TEST(PropertyBalancesScreen, PagesOfFifteenStopAtTheFirstAndTheLast) {
  // 250 properties at 15 a page make 16 full pages and a last one of ten. Fifteen PgDn reach page
  // 16 (226 to 240), the sixteenth reaches 241 to 250, and further ones do nothing. Page 1 starts
  // with 2 because the first two places are swapped.
  const struct {
    std::string keys;
    std::string first_row;
    std::string last_row;  // row 18
  } cases[] = {
      {"", "2    ", "15   "},
      {"{PgUp}", "2    ", "15   "},
      {"{PgDn}", "16   ", "30   "},
      {"{PgDn}{PgUp}", "2    ", "15   "},
      {testing::repeated("{PgDn}", 15), "226  ", "240  "},
      {testing::repeated("{PgDn}", 16), "241  ", "     "},
      {testing::repeated("{PgDn}", 20), "241  ", "     "},
      {testing::repeated("{PgDn}", 16) + "{PgUp}", "226  ", "240  "},
  };
  for (const auto& c : cases) {
    BalanceWorld world;
    set_up_properties(world);
    EXPECT_FALSE(world.run("h{F7}" + c.keys));
    EXPECT_EQ(world.text(4, 15, 5), c.first_row) << c.keys;
    EXPECT_EQ(world.text(18, 15, 5), c.last_row) << c.keys;
    if (c.first_row == "241  ") {
      // The tenth and last property stands on row 4 + 9 = 13. The rows below it must be cleared of
      // the full page shown before.
      EXPECT_EQ(world.text(13, 15, 5), "250  ");
      EXPECT_EQ(world.text(14, 0, 80), blanks(80));
    }
  }
}

TEST(PropertyBalancesScreen, EnterGoesBackToTheBankBalancesReadAfresh) {
  BalanceWorld world;
  set_up_properties(world);
  EXPECT_FALSE(world.run("h{F7}{Enter}"));
  EXPECT_EQ(world.title(), kBankTitle);
  // 500.00 received less the 70.00 transferred out. The deleted 80.00 does not count, and the
  // other records use banks 2 and 3.
  EXPECT_EQ(world.text(6, 2, 14), "$       430.00");
  // Going back happens inside the screens, so no command is pending while the bank balances wait
  // for the next key.
  EXPECT_EQ(world.h.app.commands.pending, pending::kNone);
}

}  // namespace
}  // namespace morvane
