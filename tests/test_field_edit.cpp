/*
 * Checks the field editor one key at a time from a table of starting states and results. Every
 * case builds a fresh console and screen, fills a five-column field, places the cursor and passes
 * one key to edit_field. The text, cursor, end column and insert mode are then compared, along
 * with whether the key was consumed. A key that is not consumed belongs to the caller and must
 * leave the field as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_console.h"
#include "screen/field_edit.h"

namespace morvane {
namespace {

// Columns 10-14 give offsets 0-4, with room on both sides to notice a write outside the field.
constexpr int kFirst = 10;
constexpr int kLast = 14;

// The field's five cells, an empty (code 0) cell shown as '.'.
std::string shown_field(const Screen& screen) {
  // Code 0 must look different from a typed blank, because deleting can leave either one behind
  // and the cases tell them apart.
  std::string text = text_at(screen, screen.field.row, kFirst, kLast - kFirst + 1);
  for (char& ch : text) {
    if (ch == '\0') ch = '.';
  }
  return text;
}

// One key and its full effect. `insert_mode` is the state before the key, while `typing` says
// whether that state is followed or overruled.
struct EditCase {
  const char* what;
  std::string content;  // typed into an empty field from its first column
  int cursor;           // offsets from the first column
  bool insert_mode;
  Typing typing;
  FieldKey key;
  bool consumed;
  std::string shown;
  int cursor_after;
  int end_after;
  bool insert_mode_after;
};

constexpr Typing kByMode = Typing::by_mode;
// A key carries its kind along with its code, because the two sets of numbers overlap: the letter
// S has the same code as the Del scan code, and the kind alone decides whether it is typed or
// deletes.
constexpr FieldKey typed(uint8_t code) {
  return FieldKey::typed(code);
}
constexpr FieldKey scan(uint8_t code) {
  return FieldKey::scan(code);
}

// The end column stops at offset 4, so "ABCD" and a full "ABCDE" both have end 4. Deleting is not
// uniform either: Del in "ABC" leaves code 0 behind, while Backspace leaves a blank at offset 3,
// one past the new end of 2.
const EditCase kCases[] = {
    {"left moves one column", "ABC", 2, true, kByMode, scan(key::kLeft), true, "ABC..", 1, 3, true},
    {"left stops at the first column", "ABC", 0, true, kByMode, scan(key::kLeft), true, "ABC..", 0,
     3, true},
    {"right moves one column", "ABC", 0, true, kByMode, scan(key::kRight), true, "ABC..", 1, 3,
     true},
    {"right stops at the end column", "AB", 2, true, kByMode, scan(key::kRight), true, "AB...", 2,
     2, true},
    {"right stops at the last column", "ABCDE", 4, true, kByMode, scan(key::kRight), true, "ABCDE",
     4, 4, true},
    {"del closes the gap", "ABC", 1, true, kByMode, scan(key::kDel), true, "AC...", 1, 2, true},
    {"del on a full last column blanks it", "ABCDE", 4, true, kByMode, scan(key::kDel), true,
     "ABCD ", 4, 4, true},
    {"ins toggles the mode", "AB", 0, true, kByMode, scan(key::kIns), true, "AB...", 0, 2, false},
    {"ins toggles it back", "AB", 0, false, kByMode, scan(key::kIns), true, "AB...", 0, 2, true},
    {"backspace deletes left", "ABC", 2, true, kByMode, typed(key::kBackspace), true, "AC. .", 1, 2,
     true},
    {"backspace at the first column does nothing", "AB", 0, true, kByMode, typed(key::kBackspace),
     true, "AB...", 0, 2, true},
    {"backspace on a full last column blanks it", "ABCDE", 4, true, kByMode, typed(key::kBackspace),
     true, "ABCD ", 4, 4, true},
    {"insert mode inserts", "AB", 0, true, kByMode, typed('X'), true, "XAB..", 1, 3, true},
    {"insert into a full field drops the last", "ABCDE", 0, true, kByMode, typed('X'), true,
     "XABCD", 1, 4, true},
    {"overwrite mode writes over", "AB", 0, false, kByMode, typed('X'), true, "XB...", 1, 2, false},
    {"overwrite past the end moves the end", "AB", 2, false, kByMode, typed('X'), true, "ABX..", 3,
     3, false},
    {"overwrite at the last column stays", "ABCDE", 4, false, kByMode, typed('X'), true, "ABCDX", 4,
     4, false},
    {"number fields always overwrite", "12", 0, true, Typing::overwrite, typed('7'), true, "72...",
     1, 2, true},
    {"always insert ignores the mode", "12", 0, false, Typing::insert, typed('7'), true, "712..", 1,
     3, false},
    {"space is typed", "AB", 0, true, kByMode, typed(' '), true, " AB..", 1, 3, true},
    {"enter is the caller's", "AB", 1, true, kByMode, typed(key::kEnter), false, "AB...", 1, 2,
     true},
    {"enter on blank is the caller's", "", 0, true, kByMode, typed(key::kEnterOnBlank), false,
     ".....", 0, 0, true},
    {"esc is the caller's", "AB", 1, true, kByMode, typed(key::kEsc), false, "AB...", 1, 2, true},
    {"the extended marker is the caller's", "AB", 1, true, kByMode, typed(key::kExtended), false,
     "AB...", 1, 2, true},
    {"function keys are the caller's", "AB", 1, true, kByMode, scan(key::kF1), false, "AB...", 1, 2,
     true},
    {"up is the caller's", "AB", 1, true, kByMode, scan(key::kUp), false, "AB...", 1, 2, true},
    {"a letter with the Del code is typed", "AB", 0, true, kByMode, typed('S'), true, "SAB..", 1, 3,
     true},
};

TEST(FieldEdit, OneStepPerKey) {
  for (const EditCase& c : kCases) {
    ScriptedConsole console;
    Screen screen{console};
    set_field(screen, 5, kFirst, kLast);
    field_clear(screen, kReverseAttribute);
    // Typing through field_insert also moves the field's end, which writing straight to the cells
    // would not show. The cursor is moved to its starting place afterwards.
    for (char ch : c.content) field_insert(screen, static_cast<uint8_t>(ch));
    screen.field.cursor = static_cast<uint8_t>(kFirst + c.cursor);
    // edit_field changes the mode through this variable, so the table's constant entry is copied
    // first.
    bool insert_mode = c.insert_mode;

    bool consumed = edit_field(screen, c.key, insert_mode, c.typing);

    EXPECT_EQ(consumed, c.consumed) << c.what;
    EXPECT_EQ(shown_field(screen), c.shown) << c.what;
    EXPECT_EQ(screen.field.cursor - kFirst, c.cursor_after) << c.what;
    EXPECT_EQ(screen.field.end - kFirst, c.end_after) << c.what;
    EXPECT_EQ(insert_mode, c.insert_mode_after) << c.what;
    // Emptied cells must keep the field's reverse attribute too, or the bar would show holes.
    for (int col = kFirst; col <= kLast; ++col)
      EXPECT_EQ(screen.display.attribute(5, col), kReverseAttribute) << c.what << " col " << col;
    // Shifting text left or right must not touch the cells beside the field, which still hold code
    // 0.
    EXPECT_EQ(screen.display.character(5, kFirst - 1), 0) << c.what;
    EXPECT_EQ(screen.display.character(5, kLast + 1), 0) << c.what;
  }
}

}  // namespace
}  // namespace morvane
