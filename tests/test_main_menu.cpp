/*
 * Drives the main menu with scripted keys and checks the bar, the command it starts and the way it
 * ends. `Menu` builds a `Harness` from the key text, and its `run` turns the outcome into an
 * optional: a status if the program ended, nothing if the menu was still waiting when the keys ran
 * out. The tests then read the screen or the app's `commands`, where a pending code set beforehand
 * starts a command without a key. `map_global_key` is also called directly, and the last test goes
 * through the whole program instead of the menu alone.
 */
#include <gtest/gtest.h>

#include "app/exit.h"
#include "app/main_menu.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane {
namespace {

using testing::Harness;

// Runs the main menu on its own, as start-up would hand over to it.
struct Menu {
  explicit Menu(std::string_view keys) : h(keys) {}
  // Running out of keys is the normal end here and leaves the screen as it was while the menu
  // waited. The optional keeps that apart from status 0, so `EXPECT_FALSE(menu.run())` still fails
  // when Ctrl+C's 0 comes back.
  std::optional<int> run() {
    try {
      main_menu(h.app);
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const ScriptExhausted&) {
    }
    return std::nullopt;
  }
  // Column 22 is just left of the item text. Column 19 would not do, as the letters there are
  // reversed on every row. Returns -1 when no row is highlighted.
  int bar_row() const {
    int found = -1;
    for (int row = 2; row <= 18; ++row) {
      if (h.attribute(row, 22) == 0x70) {
        EXPECT_EQ(found, -1) << "two bars";
        found = row;
      }
    }
    return found;
  }
  Harness h;
};

TEST(MainMenu, DrawsSeventeenItemsWithTheirLetters) {
  Menu menu("");
  EXPECT_FALSE(menu.run());
  Harness& h = menu.h;
  EXPECT_EQ(h.text(0, 36, 9), "MAIN MENU");
  EXPECT_EQ(h.text(2, 23, 17), "Enter Transaction");
  EXPECT_EQ(h.text(18, 23, 12), "Exit Program");
  for (int row = 2; row <= 18; ++row) {
    // The letters follow the rows: row 2 gives 65, "A", and row 18 gives 81, "Q".
    EXPECT_EQ(h.console.character(row, 19), row + 63);
    EXPECT_EQ(h.console.character(row, 58), row + 63);
    EXPECT_EQ(h.attribute(row, 19), 0x70);
  }
  EXPECT_EQ(h.attribute(1, 0), 0x17);
  EXPECT_EQ(h.attribute(19, 79), 0x17);
  EXPECT_EQ(h.attribute(20, 0), 0x07);
  EXPECT_EQ(h.row(22),
            "                -or-                                            ↓ = Down a Field");
  EXPECT_EQ(h.row(23),
            "Press Letter = Program Opposite that Letter     F10 = Return to Top of Main Menu");
  EXPECT_EQ(menu.bar_row(), 2);
}

TEST(MainMenu, ArrowsStopAtTheEndsAndF10ReturnsToTheTop) {
  // Sixteen Downs lead from row 2 to row 18; the long script has more, to show the bar stops there
  // and does not wrap. In the last case "z", an odd byte and Esc leave it alone.
  struct Case {
    const char* keys;
    int bar;
  } cases[] = {
      {"{Up}", 2},
      {"{Down}{Down}", 4},
      {"{Down}{Down}{F10}", 2},
      {"{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
       "{Down}{Down}{Down}",
       18},
      {"z{Byte 200}{Esc}", 2},
  };
  for (const auto& c : cases) {
    Menu menu(c.keys);
    EXPECT_FALSE(menu.run());
    EXPECT_EQ(menu.bar_row(), c.bar) << c.keys;
  }
}

TEST(MainMenu, ExitProgramAndCtrlC) {
  struct Case {
    const char* keys;
    int status;
  } cases[] = {{"q", 1}, {"Q", 1}, {"{Ctrl+C}", 0}, {"{Up}{Down}{Down}{Up}{Up}{Ctrl+C}", 0}};
  for (const auto& c : cases) {
    Menu menu(c.keys);
    EXPECT_EQ(menu.run(), c.status) << c.keys;
  }
  // From row 2, sixteen steps reach row 18, so Enter there must end with the same status 1 as the
  // letter Q.
  Menu by_bar(
      "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
      "{Down}{Down}{Enter}");
  EXPECT_EQ(by_bar.run(), 1);
}

TEST(MainMenu, LetterRunsItsCommandWithoutMovingTheBar) {
  Menu menu("h{Esc}");
  EXPECT_FALSE(menu.run());
  EXPECT_EQ(menu.h.app.commands.running, menu::kBalances);
  EXPECT_EQ(menu.bar_row(), 2);  // redrawn afresh after the command returned
}

TEST(MainMenu, PendingCommandsRunWithoutAKey) {
  struct Case {
    uint8_t pending;
    std::optional<int> status;
    int running;
  } cases[] = {
      {menu::kExitProgram, 1, menu::kExitProgram},          // Exit Program, as if chosen
      {pending::kBalances, std::nullopt, menu::kBalances},  // F4 from a screen
      {pending::kMainMenu, std::nullopt, 0},                // back to the top: waits for a key
      {pending::kNone, std::nullopt, 0},
      {pending::kListRestart, std::nullopt, 0},  // another screen's code means nothing here
  };
  for (const auto& c : cases) {
    // With no keys scripted, a command that runs can have been started by the pending code alone.
    Menu menu("");
    menu.h.app.commands.pending = c.pending;
    menu.h.app.commands.remembered_transaction = 77;
    EXPECT_EQ(menu.run(), c.status) << int(c.pending);
    EXPECT_EQ(menu.h.app.commands.running, c.running) << int(c.pending);
    // Codes below 2 bring up the menu itself, which then forgets the remembered transaction; 77
    // was set above to make that visible.
    if (c.pending < 2) {
      EXPECT_EQ(menu.h.app.commands.remembered_transaction, 0);
    }
  }
}

TEST(MainMenu, EveryLetterRunsTheCommandOfItsRow) {
  // Exit Program is left out because it ends with a status, which the check on `run` would reject.
  for (int row = menu::kFirstRow; row < menu::kExitProgram; ++row) {
    char letter = menu::letter_of(static_cast<menu::Row>(row));
    for (char typed : {letter, static_cast<char>(letter - 'A' + 'a')}) {
      Menu menu(std::string(1, typed));
      EXPECT_FALSE(menu.run()) << typed;
      // A command's number is its menu row, so "h" (72 - 63 = 9) must leave 9 in `running`.
      EXPECT_EQ(menu.h.app.commands.running, row) << typed;
    }
  }
}

TEST(MainMenu, FunctionKeysPendThroughTheSamePath) {
  Menu f4("{F4}");
  EXPECT_FALSE(f4.run());
  EXPECT_EQ(f4.h.app.commands.running, menu::kBalances);
  Menu f5("{F5}");
  EXPECT_FALSE(f5.run());
  EXPECT_EQ(f5.h.app.commands.running, menu::kChangeYear);
}

TEST(MainMenu, ReleasesTheInterestWorkMemory) {
  // What an interest allocation left: the entries of a year.
  Menu menu("");
  InterestWork& work = menu.h.app.balances.interest;
  work.entries.resize(75'000);
  work.file_order.resize(9'999);
  work.records.resize(9'999);
  EXPECT_FALSE(menu.run());
  // Capacity is checked rather than size because `clear()` empties a vector but keeps its storage.
  EXPECT_EQ(work.entries.capacity(), 0u);
  EXPECT_EQ(work.file_order.capacity(), 0u);
  EXPECT_EQ(work.records.capacity(), 0u);
}

TEST(MapGlobalKey, SetsThePendingCommand) {
  struct Case {
    uint8_t key;
    uint8_t before;
    uint8_t after;
  } cases[] = {
      {key::kF10, pending::kNone, pending::kMainMenu},
      {key::kF5, pending::kNone, pending::kChangeYear},
      {key::kF4, pending::kNone, pending::kBalances},
      {key::kUp, pending::kNone, pending::kNone},
      {key::kF1, pending::kListRestart, pending::kListRestart},
  };
  for (const auto& c : cases) {
    Harness h;
    // The key is read from the screen's `last_key`, not passed in. Keys without a global meaning
    // leave the pending code as it was, even one that is already set.
    h.app.screen.last_key = c.key;
    h.app.commands.pending = c.before;
    map_global_key(h.app);
    EXPECT_EQ(h.app.commands.pending, c.after);
  }
}

TEST(Program, ExitLeavesTheScreenBlankWithTheCursorAtTheTopLeft) {
  Harness h("x");
  // Unlike the other tests this one includes start-up, so a year's files are written before the
  // run.
  testing::write_blank_year(h.dir.path(), 1993, 'C');
  h.console.type("q");
  EXPECT_EQ(h.run(), 1);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(h.row(row), std::string(80, ' '));
  EXPECT_TRUE(h.console.display().cursor_visible);
  EXPECT_EQ(h.console.display().cursor_row, 0);
  EXPECT_EQ(h.console.display().cursor_col, 0);
}

}  // namespace
}  // namespace morvane
