// "SETUP CHECKPRINTING FORMAT": the three stages on the screen, what is kept
// in the property list and when.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "checks/check_format.h"
#include "checks/check_setup.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using namespace check_item;
using testing::ListWorld;
using testing::repeated;

struct SetupWorld : ListWorld {
  explicit SetupWorld(const CheckFormat& stored = {}) {
    store_check_format(list(kPropertyList), stored);
    run("");
  }
  // Runs the setup on a working copy loaded from the stored record, as the
  // Print Checks screen does; false when the keys ran out first.
  bool setup(std::string_view keys) {
    working = stored();
    h.console.type(keys);
    return h.run_step([&](App& app) { setup_check_format(app, working); });
  }
  CheckFormat stored() const { return stored_check_format(h.app.lists.of(kPropertyList)); }
  CheckFormat saved() const { return stored_check_format(ListWorld::saved(kPropertyList)); }
  std::string cells(int row, int col, int count) const { return h.text(row, col, count); }

  CheckFormat working;
};

CheckFormat user_format(uint8_t lines, std::initializer_list<CheckRow> rows) {
  CheckFormat format;
  format.in_use = kUserFormatInUse;
  format.lines = lines;
  std::copy(rows.begin(), rows.end(), format.rows.begin());
  return format;
}

// Through every row with Enter on each of its three fields.
std::string accept_rows(int count) {
  return repeated("{Enter}{Enter}{Enter}", count);
}

TEST(CheckSetup, AZeroRecordShowsTheStandardRowsAndTheStandardChoice) {
  SetupWorld w;
  EXPECT_FALSE(w.setup(""));
  EXPECT_EQ(testing::screen_title(w.h), "SETUP CHECKPRINTING FORMAT");
  EXPECT_EQ(w.cells(5, 30, 21), "Standard Check Format");
  EXPECT_EQ(w.h.attribute(5, 28), kReverseAttribute);
  EXPECT_NE(w.h.attribute(8, 28), kReverseAttribute);
  EXPECT_EQ(w.cells(20, 67, 13), "ESC = Go Back");
  EXPECT_EQ(w.h.row(22), "\"Enter\" = Choose Item Highlighted" + std::string(47, ' '));

  EXPECT_FALSE(w.setup("{Down}{Down}{Enter}"));
  EXPECT_EQ(w.cells(2, 0, 34), " Number of Lines on Check is  42  ");
  EXPECT_EQ(w.h.attribute(2, 30), kReverseAttribute);
  EXPECT_EQ(w.cells(3, 0, 21), " Line  Column     Ite");
  EXPECT_EQ(w.cells(5, 1, 30), "1      9      PAYEE NAME      ");
  EXPECT_EQ(w.cells(15, 1, 30), "17     1      ALPHA DOLLARS   ");
  EXPECT_EQ(w.cells(8, 41, 30), "26     1      PROPERTY NAME   ");  // row 15
  EXPECT_EQ(w.cells(5, 41, 30), "20     52     DATE            ");  // rows 12-22 from screen row 5
  EXPECT_EQ(w.cells(9, 41, 30), std::string(30, ' '));
  EXPECT_EQ(w.cells(20, 0, 47), "+ or - To Increase or Decrease a Number or Item");
  EXPECT_EQ(w.cells(8, 1, 30), "4      9      3RD LINE ADDRESS");
}

TEST(CheckSetup, ChoosingAFormatSavesIt) {
  SetupWorld w;
  EXPECT_TRUE(w.setup("{Down}{Enter}"));
  CheckFormat expected = standard_check_format();
  expected.in_use = kUserFormatInUse;
  EXPECT_EQ(w.saved(), expected);
  EXPECT_EQ(w.stored(), expected);

  EXPECT_TRUE(w.setup("{Up}{Up}{Enter}"));  // the bar starts on the format in use
  expected.in_use = kStandardFormatInUse;
  EXPECT_EQ(w.saved(), expected);
}

TEST(CheckSetup, ModifyThenLeavingChangesNothingStored) {
  const CheckFormat stored = user_format(10, {{1, 0, kDate}});
  CheckFormat not_in_use = stored;
  not_in_use.in_use = kStandardFormatInUse;
  SetupWorld w(not_in_use);
  const auto file_before = w.saved_bytes(kPropertyList);
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}++{Esc}{Esc}"));
  EXPECT_EQ(w.stored(), not_in_use);
  EXPECT_EQ(w.saved_bytes(kPropertyList), file_before);
  EXPECT_EQ(w.working.in_use, kUserFormatInUse);
  EXPECT_EQ(w.working.lines, 12);
}

TEST(CheckSetup, AbandonedChangesAreSavedWithALaterChoice) {
  SetupWorld w(user_format(10, {{1, 0, kDate}}));
  EXPECT_TRUE(w.setup("{Down}{Enter}+++{Esc}{Up}{Enter}"));
  CheckFormat expected = user_format(13, {{1, 0, kDate}});
  expected.in_use = kStandardFormatInUse;
  EXPECT_EQ(w.saved(), expected);
}

TEST(CheckSetup, FewerLinesThanARowUsesAreRefused) {
  SetupWorld w;
  EXPECT_FALSE(w.setup("{Down}{Down}{Enter}" + repeated("-", 17)));
  // The standard rows reach line 26.
  EXPECT_EQ(w.working.lines, 26);
  EXPECT_EQ(w.cells(2, 30, 4), "26  ");
  EXPECT_NE(w.h.row(18).find("Line Is Greater than Maximum Lines Designated for Check"),
            std::string::npos);

  SetupWorld empty(user_format(2, {}));
  EXPECT_FALSE(empty.setup("{Down}{Down}{Enter}---"));
  EXPECT_EQ(empty.working.lines, 1);
  EXPECT_FALSE(empty.setup("{Down}{Down}{Enter}" + repeated("+", 90)));
  EXPECT_EQ(empty.working.lines, 80);
  EXPECT_EQ(empty.cells(2, 30, 4), "80  ");
}

TEST(CheckSetup, F7KeepsTheUserFormatInUse) {
  // In the number of lines and among the rows.
  for (const char* keys : {"{F7}y{Enter}", "{Enter}{F7}Y{Enter}"}) {
    SetupWorld w(user_format(10, {{1, 0, kDate}}));
    EXPECT_TRUE(w.setup(std::string("{Down}{Down}{Enter}") + keys + accept_rows(16) + "{Esc}"))
        << keys;
    CheckFormat expected = standard_check_format();
    expected.in_use = kUserFormatInUse;
    EXPECT_EQ(w.saved(), expected) << keys;
  }
  SetupWorld w(user_format(10, {{1, 0, kDate}}));
  EXPECT_FALSE(w.setup("{Down}{Down}{Enter}{F7}"));
  EXPECT_NE(w.h.row(18).find("Do You Want To Overwrite User Format with Standard Format? (Y or N)"),
            std::string::npos);
  EXPECT_FALSE(w.setup("{Down}{Down}{Enter}{F7}n"));
  EXPECT_EQ(w.working, user_format(10, {{1, 0, kDate}}));
  EXPECT_EQ(w.h.row(18).find("Do You"), std::string::npos);
}

TEST(CheckSetup, RowsAreEnteredWithPlusAndMinus) {
  SetupWorld w(user_format(5, {}));
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}{Enter}++{Enter}" + repeated("+", 12) + "-{Enter}" +
                      "++++{Enter}" + accept_rows(1) + "{Esc}"));
  EXPECT_EQ(w.saved(), user_format(5, {{2, 11, kNumeralDollars}}));
}

TEST(CheckSetup, DigitsSetTheLineAndColumnWithinTheirLimits) {
  // Line 4 and column 62 typed, then saved with the number of lines typed too.
  SetupWorld w(user_format(5, {}));
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}42{Enter}4{Enter}62{Enter}" + repeated("+", 4) +
                      "{Enter}" + accept_rows(1) + "{Esc}"));
  EXPECT_EQ(w.saved(), user_format(42, {{4, 62, kNumeralDollars}}));

  struct Case {
    std::string keys;  // typed on row 1 of a five-line format
    CheckRow row;      // what the row holds then
    const char* message;
  };
  const Case cases[] = {
      {"3", {3, 0, 0}, ""},
      {"35", {3, 0, 0}, "Line Is Greater than Maximum Lines Designated for Check"},
      {"355", {5, 0, 0}, ""},  // the refused digit ended the number: 5 began a new one
      {"0", {0, 0, 0}, ""},    // below the first line: kept as the start of a number
      {"04", {4, 0, 0}, ""},   //
      {"2+-", {2, 0, 0}, ""},  // + and - still step it
      {"2{Enter}79", {2, 79, 0}, ""},
      {"2{Enter}81",
       {2, 8, 0},
       "At this Column the Item to Be Printed Would Print Over the End of the Check"},
      {"2{Enter}80", {2, 80, 0}, ""},
      {"2{Enter}6{Esc}{Enter}2", {2, 2, 0}, ""},  // a number begins again on each visit
      {"2{Enter}{Enter}7", {2, 0, 0}, ""},        // the item field takes no digits
  };
  for (const Case& c : cases) {
    SetupWorld one(user_format(5, {}));
    EXPECT_FALSE(one.setup("{Down}{Down}{Enter}{Enter}" + c.keys)) << c.keys;
    EXPECT_EQ(one.working.row(1), c.row) << c.keys;
    const std::string line = c.row.line == 0 ? "" : std::to_string(c.row.line);
    EXPECT_EQ(one.cells(5, 1, 2), (line + "  ").substr(0, 2)) << c.keys;
    if (*c.message != 0) {
      EXPECT_NE(one.h.row(18).find(c.message), std::string::npos) << c.keys;
    } else {
      EXPECT_EQ(one.h.row(18).find("Line"), std::string::npos) << c.keys;
    }
  }
}

TEST(CheckSetup, DigitsSetTheNumberOfLinesNeverBelowARow) {
  struct Case {
    std::string keys;
    int lines;
    bool refused;
  };
  // The standard rows reach line 26.
  const Case cases[] = {
      {"30", 30, false}, {"2", 42, true},   // 2 lines would leave rows past the check
      {"27", 27, false},                    // ... and 27 is enough
      {"9", 42, true},   {"95", 42, true},  // 95 is past 80: refused too
      {"80", 80, false}, {"08", 42, true},
  };
  for (const Case& c : cases) {
    SetupWorld w;
    EXPECT_FALSE(w.setup("{Down}{Down}{Enter}" + c.keys)) << c.keys;
    EXPECT_EQ(w.working.lines, c.lines) << c.keys;
    std::string shown = std::to_string(c.lines);
    shown.resize(4, ' ');
    EXPECT_EQ(w.cells(2, 30, 4), shown) << c.keys;
    EXPECT_EQ(w.h.row(18).find("Line Is Greater than Maximum Lines Designated for Check") !=
                  std::string::npos,
              c.refused)
        << c.keys;
  }
}

TEST(CheckSetup, TheRowMessages) {
  struct Case {
    CheckFormat format;
    int row_to_enter;
    const char* message;
  };
  const Case cases[] = {
      {user_format(5, {{1, 41, kPropertyName}}), 1,
       "At this Column the Item to Be Printed Would Print Over the End of the Check"},
      {user_format(5, {{1, 0, kPropertyNumber}, {1, 10, kDate}}), 1,
       "Cannot Make This Entry Because It Will Overrun the Next One"},
      {user_format(5, {{1, 0, kDate}, {}, {2, 0, kDate}}), 2,
       "This Line Must Either Be Filled In or Deleted"},
  };
  for (const Case& c : cases) {
    SetupWorld w(c.format);
    EXPECT_FALSE(w.setup("{Down}{Down}{Enter}{Enter}" + accept_rows(c.row_to_enter)));
    EXPECT_NE(w.h.row(18).find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(w.stored(), c.format);
  }
}

TEST(CheckSetup, AnEmptyRowBeforeAFilledOneIsDeletedToFinish) {
  SetupWorld w(user_format(5, {{1, 0, kDate}, {}, {2, 0, kDate}}));
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}{Enter}" + accept_rows(2) + "{Esc}{Esc}{Del}" +
                      accept_rows(2) + "{Esc}"));
  EXPECT_EQ(w.saved(), user_format(5, {{1, 0, kDate}, {2, 0, kDate}}));
}

TEST(CheckSetup, InsOnRowTwentyTwoLosesOnlyItsOldContents) {
  CheckFormat full = user_format(22, {});
  for (int k = 1; k <= kCheckRows; ++k) full.row(k) = {static_cast<uint8_t>(k), 0, kDate};
  SetupWorld w(full);
  EXPECT_FALSE(w.setup("{Down}{Down}{Enter}{Enter}" + accept_rows(21) + "{Ins}"));
  EXPECT_EQ(w.cells(15, 41, 30), std::string(30, ' '));
  EXPECT_EQ(w.cells(14, 41, 2), "21");
  EXPECT_EQ(w.h.console.display().cursor_row, 15);
  EXPECT_EQ(w.h.console.display().cursor_col, 41);
  EXPECT_EQ(w.cells(21, 25, 27), "\"Ins\" = Make Room for A Row");
  // The gap to the next tab stop is blank, not a glyph.
  EXPECT_EQ(w.cells(21, 52, 28), std::string(7, ' ') + "\"Del\" = Erase a Row  ");

  EXPECT_TRUE(
      w.setup("{Down}{Down}{Enter}{Enter}" + accept_rows(21) + "{Ins}" + accept_rows(1) + "{Esc}"));
  CheckFormat expected = full;
  expected.row(22) = {};
  EXPECT_EQ(w.saved(), expected);
}

TEST(CheckSetup, InsMakesRoomAndEscStepsBack) {
  SetupWorld w(user_format(5, {{1, 0, kDate}, {2, 0, kDate}}));
  // Ins on row 2, fill it on line 1 after the first date, back up with Esc
  // and the up arrow to row 1 and on to the number of lines, then forward again.
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}{Enter}" + accept_rows(1) + "{Ins}+{Enter}" +
                      repeated("+", 9) + "{Enter}+{Esc}{Up}{Esc}{Esc}{Enter}" + accept_rows(4) +
                      "{Esc}"));
  EXPECT_EQ(w.saved(), user_format(5, {{1, 0, kDate}, {1, 9, kDate}, {2, 0, kDate}}));
}

TEST(CheckSetup, GlobalKeysLeaveWithTheirCommand) {
  SetupWorld w;
  EXPECT_TRUE(w.setup("{Down}{Down}{Enter}{Enter}{F10}"));
  EXPECT_EQ(w.h.app.commands.pending, pending::kMainMenu);
  w.h.app.commands.pending = pending::kNone;
  EXPECT_TRUE(w.setup("{F4}"));
  EXPECT_EQ(w.h.app.commands.pending, pending::kBalances);
}

}  // namespace
}  // namespace morvane
