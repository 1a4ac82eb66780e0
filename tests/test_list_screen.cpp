// The list screen from the main menu and as the picker of other screens.
#include <gtest/gtest.h>

#include "lists/list_lines.h"
#include "lists/list_screen.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using testing::Harness;
using testing::ListWorld;
using testing::repeated;
using testing::screen_title;

TEST(ListEditor, PropertyListFromTheMenu) {
  ListWorld w;
  w.name_many(kPropertyList, 20, "HOUSE ");
  EXPECT_FALSE(w.run("m"));
  Harness& h = w.h;
  EXPECT_EQ(h.app.commands.running, menu::kPropertyList);
  EXPECT_EQ(screen_title(h), "PROPERTY LIST");
  EXPECT_EQ(h.text(2, 12, 56), std::string(list_heading(kPropertyList)));
  EXPECT_EQ(h.attribute(2, 12), 0x06);
  // Rows 4 to 18 show 15 entries, from column 15 on. The 45 columns read here are 5 of number and
  // 40 of name, so the blanks after "HOUSE 1" are checked as well.
  EXPECT_EQ(w.line(4, 45), "1    HOUSE 1" + std::string(33, ' '));
  EXPECT_EQ(w.line(18, 13), "15   HOUSE 15");
  EXPECT_EQ(h.attribute(4, 15), 0x17);
  // Menu mode: no letters beside the rows.
  EXPECT_EQ(h.console.character(4, 12), ' ');
  EXPECT_EQ(h.console.character(4, 67), ' ');
  EXPECT_EQ(h.row(21), list_help_row_21());
  EXPECT_EQ(h.row(22), list_help_row_22());
  EXPECT_EQ(h.row(23), list_help_row_23());
}

TEST(ListEditor, PayorPayeeAndAccountListsFromTheMenu) {
  ListWorld w;
  w.name(kPayorPayeeList, 1, "SMITH");
  set_item_byte_40(w.list(kPayorPayeeList), 1, 7);
  EXPECT_FALSE(w.run("l"));
  EXPECT_EQ(screen_title(w.h), "PAYOR/PAYEE LIST");
  EXPECT_EQ(w.h.text(22, 28, 18), "F9 = Add Addresses");
  // All 55 columns: 5 of number, 40 of name and the 10-column tail with tentative account 7 and a
  // blank property.
  EXPECT_EQ(w.line(4), "1    SMITH" + std::string(35, ' ') + "  7       ");

  ListWorld accounts;
  accounts.name(kAccountList, 2, "RENT");
  set_item_byte_40(accounts.list(kAccountList), 2, 'R');
  EXPECT_FALSE(accounts.run("n"));
  EXPECT_EQ(screen_title(accounts.h), "ACCOUNT LIST");
  EXPECT_EQ(accounts.line(5, 50), "2    RENT" + std::string(36, ' ') + "  R  ");
  // The same spot on row 22 that offers F9 for payors/payees must be blank for accounts.
  EXPECT_EQ(accounts.h.text(22, 28, 18), std::string(18, ' '));
}

TEST(ListEditor, KeysThatReturnToTheMainMenu) {
  // A letter in menu mode picks nothing and the screen still ends.
  for (const char* keys : {"c", "C", "o", "{Esc}", "{Enter}", "{F10}"}) {
    ListWorld w;
    w.name_many(kPropertyList, 3, "HOUSE ");
    EXPECT_FALSE(w.run(std::string("m") + keys));
    EXPECT_EQ(screen_title(w.h), "MAIN MENU") << keys;
  }
  // 'p' and other keys do nothing.
  ListWorld w;
  // The 15 rows answer to the letters A to O, so 'p' is the first letter without a row.
  EXPECT_FALSE(w.run("mp{Byte 200}{Home}"));
  EXPECT_EQ(screen_title(w.h), "PROPERTY LIST");
}

// A page starts at 1 + 15 * n. Sixteen steps down reach 241, the last page with just 10 entries;
// more steps change nothing, and one step back gives 226.
TEST(ListEditor, PagesStopAtTheFirstAndTheLastPage) {
  struct Case {
    std::string keys;
    int first;
  } cases[] = {
      {"{PgUp}", 1},
      {"{PgDn}", 16},
      {"{PgDn}{PgDn}{PgUp}", 16},
      {repeated("{PgDn}", 16), 241},
      {repeated("{PgDn}", 20), 241},
      {repeated("{PgDn}", 16) + "{PgUp}", 226},
  };
  for (const auto& c : cases) {
    ListWorld w;
    EXPECT_FALSE(w.run("m" + c.keys));
    // The order is the identity here, so the item number on the top row equals the place it stands
    // at.
    EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), c.first) << c.keys;
  }
}

TEST(ListEditor, LastPageLeavesNoTracesOfThePageBefore) {
  ListWorld w;
  // Fifteen steps down show 226 to 240, with these five on rows 14 to 18 and their lines filled to
  // the last column. The last page ends at row 13 with item 250, so those rows have to be blanked
  // rather than left as they were.
  for (int item = 236; item <= 240; ++item) {
    w.name(kPayorPayeeList, item, "PAYEE");
    set_item_byte_40(w.list(kPayorPayeeList), item, 250);
    set_item_byte_41(w.list(kPayorPayeeList), item, 250);
  }
  EXPECT_FALSE(w.run("l" + repeated("{PgDn}", 15) + "{PgDn}"));
  EXPECT_EQ(read_number_at(w.h.app.screen, 13, 15), 250);
  for (int row = 14; row <= 18; ++row) EXPECT_EQ(w.line(row), std::string(55, ' ')) << row;
}

TEST(ListEditor, ShowsTheDisplayOrder) {
  ListWorld w;
  ListImage& list = w.list(kPropertyList);
  set_display_order(list, 1, 3);
  set_display_order(list, 2, 1);
  set_display_order(list, 3, 2);
  EXPECT_FALSE(w.run("m"));
  EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), 2);
  EXPECT_EQ(read_number_at(w.h.app.screen, 5, 15), 3);
  EXPECT_EQ(read_number_at(w.h.app.screen, 6, 15), 1);
  EXPECT_EQ(read_number_at(w.h.app.screen, 7, 15), 4);
}

// A program at its main menu, from which a test opens the picker as
// another screen would.
struct Picker {
  // The names go in before run, which writes the lists to disk and starts the program. The running
  // command is set after that, with the program at its menu, because the picker goes by it to
  // choose the title it puts back.
  explicit Picker(int running = menu::kEnterTransaction) {
    w.name_many(kAccountList, 20, "ACCOUNT ");
    w.name_many(kPropertyList, 20, "PROPERTY ");
    w.name_many(kPayorPayeeList, 20, "PAYEE ");
    w.run("");
    w.h.app.commands.running = static_cast<uint8_t>(running);
  }
  // The picked number, or -1 when the script ran out first.
  int pick(std::string_view keys, ListKind kind = kAccountList,
           uint8_t code = pick::kTransactionAccount) {
    w.h.console.type(keys);
    int picked = -1;
    // When the keys run out first, open_picker does not return, the assignment is not reached and
    // picked keeps its -1. The screen then still shows the open picker, which several tests
    // inspect.
    w.h.run_step([&](App& app) { picked = open_picker(app, "A SEARCH", kind, code); });
    return picked;
  }
  // Finds the highlighted row, or -1 when there is none. It looks at column 15 because the letters
  // in columns 12 and 67 carry attribute 0x70 on every row, bar or not.
  int bar_row() const {
    int found = -1;
    for (int row = 4; row <= 18; ++row) {
      if (w.h.attribute(row, 15) == 0x70) {
        EXPECT_EQ(found, -1) << "two bars";
        found = row;
      }
    }
    return found;
  }
  App& app() { return w.h.app; }
  ListWorld w;
};

TEST(ListPicker, DrawsTheBoxLettersAndHelp) {
  Picker p;
  EXPECT_EQ(p.pick(""), -1);
  Harness& h = p.w.h;
  EXPECT_EQ(screen_title(h), "A SEARCH");
  EXPECT_EQ(h.console.character(1, 10), 0xDA);
  EXPECT_EQ(h.console.character(1, 69), 0xBF);
  EXPECT_EQ(h.console.character(19, 10), 0xC0);
  EXPECT_EQ(h.console.character(19, 69), 0xD9);
  EXPECT_EQ(h.console.character(10, 10), 0xB3);
  EXPECT_EQ(h.console.character(1, 40), 0xC4);
  for (int row = 4; row <= 18; ++row) {
    // Character 65 is 'A', so row 4 gets A and row 18 gets 79, 'O'.
    EXPECT_EQ(h.console.character(row, 12), row + 61);
    EXPECT_EQ(h.console.character(row, 67), row + 61);
    EXPECT_EQ(h.attribute(row, 67), 0x70);
  }
  EXPECT_EQ(h.text(23, 29, 51), std::string(kSelectHelp));
  EXPECT_EQ(h.text(23, 0, 15), "F7 = Print List");
  // The code stays set while the picker is open; a finished pick puts it back to kMenu.
  EXPECT_EQ(h.app.lists.view.pick_code, pick::kTransactionAccount);

  Picker payees;
  payees.pick("", kPayorPayeeList, 1);
  EXPECT_EQ(payees.w.h.console.character(1, 74), 0xBF);
  EXPECT_EQ(payees.w.h.console.character(4, 72), 'A');
}

TEST(ListPicker, LetterPicksTheEntryOnItsRow) {
  Picker p;
  // Letter c stands for row 6, the third entry of the first page.
  EXPECT_EQ(p.pick("c"), 3);
  EXPECT_EQ(p.app().commands.pending, pending::kPickDone);
  EXPECT_EQ(p.app().journal.current.record.account, 3);
  // Back to the transaction screen: its title and blank rows for its form.
  EXPECT_EQ(screen_title(p.w.h), "ENTER TRANSACTION");
  EXPECT_EQ(p.w.h.row(10), std::string(80, ' '));
  EXPECT_EQ(p.app().lists.view.pick_code, pick::kMenu);
}

TEST(ListPicker, PickingAnEmptyRowHandsNothingOverButEnds) {
  Picker p;
  p.app().journal.current.record.account = 9;
  // Two pages down the rows show 31 to 45, so f means item 36, beyond the 20 named ones. The pick
  // returns 0 and the account chosen earlier survives.
  EXPECT_EQ(p.pick(repeated("{PgDn}", 2) + "f"), 0);
  EXPECT_EQ(p.app().commands.pending, pending::kPickDone);
  EXPECT_EQ(p.app().journal.current.record.account, 9);
}

// The title to restore follows from the running command, not from the pick code, which is the same
// in each case. The last case cancels from bar mode with F1, since Esc there only goes back to the
// letters.
TEST(ListPicker, CancelShowsTheAskingScreensTitle) {
  struct Case {
    const char* keys;
    int running;
    const char* title;
  } cases[] = {
      {"{Esc}", menu::kSelectedTransactions, "READ/PRINT SELECTED TRANSACTIONS"},
      {"{F1}", menu::kDelinquencyReport, "DELINQUENCY REPORT"},
      {"{Esc}", menu::kCorrectTransaction, "CORRECT TRANSACTION"},
      {"{Enter}{F1}", menu::kEnterTransaction, "ENTER TRANSACTION"},
  };
  for (const auto& c : cases) {
    Picker p(c.running);
    EXPECT_EQ(p.pick(c.keys), 0) << c.keys;
    EXPECT_EQ(p.app().commands.pending, pending::kPickDone);
    EXPECT_EQ(screen_title(p.w.h), c.title);
  }
}

// These keys also return 0, but pending holds the key's own command instead of kPickDone, so a
// caller has to look at pending to tell them from a cancel.
TEST(ListPicker, GlobalKeysEndItWithTheirOwnCommand) {
  struct Case {
    const char* keys;
    uint8_t pending;
  } cases[] = {{"{F10}", pending::kMainMenu},
               {"{F4}", pending::kBalances},
               {"{F5}", pending::kChangeYear},
               {"{Enter}{F4}", pending::kBalances},
               {"{Enter}{F10}", pending::kMainMenu}};
  for (const auto& c : cases) {
    Picker p;
    EXPECT_EQ(p.pick(c.keys), 0) << c.keys;
    EXPECT_EQ(p.app().commands.pending, c.pending) << c.keys;
  }
}

// Enter puts the bar on row 4. Fifteen steps down pass row 18 and land on row 4 of the next page,
// at place 16. On the last page 9 steps reach item 250 on row 13, and 12 steps end there too.
TEST(ListPicker, BarModeMovesWithinTheList) {
  struct Case {
    std::string keys;
    int bar_row;
    int first_place;
  } cases[] = {
      {"{Enter}", 4, 1},
      {"{Enter}{Up}", 4, 1},
      {"{Enter}{Down}{Down}", 6, 1},
      {"{Enter}" + repeated("{Down}", 15), 4, 16},
      // Up on row 4 of the second page: row 18 of the first.
      {"{Enter}{PgDn}{Up}", 18, 1},
      {"{Enter}" + repeated("{PgDn}", 16) + repeated("{Down}", 12), 13, 241},
      {"{Enter}" + repeated("{PgDn}", 16) + repeated("{Down}", 9), 13, 241},
  };
  for (const auto& c : cases) {
    Picker p;
    // The picker must still be open, or the bar would be gone from the screen.
    EXPECT_EQ(p.pick(c.keys), -1) << c.keys;
    EXPECT_EQ(p.bar_row(), c.bar_row) << c.keys;
    EXPECT_EQ(read_number_at(p.app().screen, 4, 15), c.first_place) << c.keys;
    EXPECT_EQ(p.w.h.text(23, 0, 21), "ESC = Exit Entry Mode");
  }
}

TEST(ListPicker, BarModeEnterPicksTheHighlightedEntry) {
  Picker p;
  // PgDn leaves the bar on place 16 and Up takes it back across the page edge to 15. Code 3 stores
  // the result as the property.
  EXPECT_EQ(p.pick("{Enter}{PgDn}{Up}{Enter}", kPropertyList, 3), 15);
  EXPECT_EQ(p.app().journal.current.record.property, 15);
  Picker letters;
  // Letters work in bar mode too, without a closing Enter; b stands for row 5, item 2.
  EXPECT_EQ(letters.pick("{Enter}{Down}b", kPayorPayeeList, 1), 2);
  EXPECT_EQ(letters.app().journal.current.record.payor_payee, 2);
}

TEST(ListPicker, LeavingBarModeRestartsTheViewMode) {
  for (const char* keys : {"{Enter}{Down}{Esc}", "{Enter}{PgDn}{F8}"}) {
    Picker p;
    EXPECT_EQ(p.pick(keys), -1);
    EXPECT_EQ(p.bar_row(), -1) << keys;
    EXPECT_EQ(p.w.h.row(21), list_help_row_21()) << keys;
    EXPECT_EQ(p.app().commands.pending, pending::kNone);
  }
  Picker p;
  // Leaving bar mode keeps the page: d is the fourth row of the page that starts at 16, so 19 and
  // not 4.
  EXPECT_EQ(p.pick("{Enter}{PgDn}{Esc}d"), 19);
}

TEST(ListPicker, EveryPickCodeStoresWhereItsFieldExpects) {
  struct Case {
    uint8_t code;
    ListKind kind;
    int running;
  } cases[] = {
      {pick::kTransactionPayorPayee, kPayorPayeeList, menu::kEnterTransaction},
      {pick::kTransactionAccount, kAccountList, menu::kEnterTransaction},
      {pick::kTransactionProperty, kPropertyList, menu::kCorrectTransaction},
      {pick::kSelectedAccount, kAccountList, menu::kSelectedTransactions},
      {pick::kDelinquencyAccount, kAccountList, menu::kDelinquencyReport},
      {pick::kSelectedPayorPayee, kPayorPayeeList, menu::kSelectedTransactions},
      {pick::kTotalsProperty, kPropertyList, menu::kAccountTotals},
      {pick::kSelectedProperty, kPropertyList, menu::kSelectedTransactions},
      {pick::kDelinquencyProperty, kPropertyList, menu::kDelinquencyReport},
  };
  for (const auto& c : cases) {
    Picker p(c.running);
    // Row e of the second page is 16 + 4 = 20, the last named entry in each of the three lists.
    EXPECT_EQ(p.pick("{PgDn}e", c.kind, c.code), 20) << int(c.code);
    const JournalRecord& record = p.app().journal.current.record;
    const ReportSelection& selection = p.app().reports.selection;
    // The three transaction codes are tested first, then the <= relies on the numeric order of the
    // codes: both account codes for reports lie at or below kDelinquencyAccount, the remaining
    // ones above it. A new code placed among them could fall into the wrong branch.
    int stored = c.code == pick::kTransactionPayorPayee ? record.payor_payee
                 : c.code == pick::kTransactionAccount  ? record.account
                 : c.code == pick::kTransactionProperty ? record.property
                 : c.code <= pick::kDelinquencyAccount  ? selection.account
                 : c.code == pick::kSelectedPayorPayee  ? selection.payor_payee
                                                        : selection.property;
    EXPECT_EQ(stored, 20) << int(c.code);
  }
}

}  // namespace
}  // namespace morvane
