/*
 * Checks the drawing, key reading and field editing functions of the screen by calling them and
 * reading characters and attributes back from the display buffer. Keys are typed as a script into
 * a fake console, which the screen reads from and which also counts beeps. Each fixture test
 * starts with a new console and screen, whose unwritten cells hold character 0, not a space.
 * Within a test the state carries on: the field's cursor and end, the last key, the current row
 * and attribute, and keys not yet read. The steps of a test therefore depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_console.h"
#include "screen/screen.h"

namespace morvane {
namespace {

struct ScreenTest : ::testing::Test {
  // The console has to be declared before the screen, because members are initialised in this
  // order and the screen is built from the console.
  ScriptedConsole console;
  Screen screen{console};

  std::string field_text() const {
    // The last column belongs to the field, hence the + 1: columns 10 to 14 give 5 characters,
    // trailing blanks included.
    return text_at(screen, screen.field.row, screen.field.first,
                   screen.field.last - screen.field.first + 1);
  }
  // Fills the field through field_insert, so the end column is what real typing leaves: ABC in
  // columns 10 to 14 puts it at 13, the next free column, and ABCDE at 14, where it stops. The
  // cursor is set last because inserting moves it.
  void make_field(std::string_view content, int cursor_offset, int first = 10, int last = 14) {
    set_field(screen, 5, first, last);
    field_clear(screen, kReverseAttribute);
    for (char ch : content) field_insert(screen, static_cast<uint8_t>(ch));
    screen.field.cursor = static_cast<uint8_t>(first + cursor_offset);
  }
};

TEST_F(ScreenTest, PutTextCentredStartsAtFortyLessHalfTheLength) {
  struct Case {
    std::string text;
    int start;
  } cases[] = {{"ABCDE", 38}, {"ABCD", 38}, {"A", 40}, {"", 40}};
  for (const auto& c : cases) {
    clear_screen(screen);
    // The marker counts towards the length, so ABCDE with it has 6 characters and starts at 40 - 3
    // = 37, and the empty case puts the marker itself at 40.
    put_text_centred(screen, c.text + "|", 6);
    EXPECT_EQ(screen.display.character(6, 40 - static_cast<int>((c.text.size() + 1) / 2)),
              c.text.empty() ? '|' : c.text[0])
        << c.text;
  }
  clear_screen(screen);
  // Without the marker the length is 5, and 5 / 2 rounds down to 2, so the text starts at 38.
  put_text_centred(screen, "ABCDE", 6);
  EXPECT_EQ(text_at(screen, 6, 37, 7), " ABCDE ");
}

TEST_F(ScreenTest, FillCellsEndColumnIsExclusiveAndTextRunsOnToNextRow) {
  fill_cells(screen, 3, 1, 79, '*');
  EXPECT_EQ(screen.display.character(3, 0), 0);
  EXPECT_EQ(screen.display.character(3, 1), '*');
  EXPECT_EQ(screen.display.character(3, 78), '*');
  EXPECT_EQ(screen.display.character(3, 79), 0);
  put_text(screen, "XYZ", 4, 78);
  // Reading runs past column 79 just as writing does, so the Z comes back from column 0 of row 5.
  EXPECT_EQ(text_at(screen, 4, 78, 3), "XYZ");
  EXPECT_EQ(screen.display.character(5, 0), 'Z');
  put_text(screen, "tail", 24, 78);  // the end of the page is the end of the buffer
  EXPECT_EQ(text_at(screen, 24, 78, 2), "ta");
}

TEST_F(ScreenTest, ShowMessageKeepsTheBorderAndBeeps) {
  put_char(screen, glyph::kDoubleVertical, 17, 0);
  put_char(screen, glyph::kDoubleVertical, 17, 79);
  fill_cells(screen, 17, 1, 79, 'x');
  show_message(screen, 17, "Error Writing Year File");
  EXPECT_EQ(screen.display.character(17, 0), glyph::kDoubleVertical);
  EXPECT_EQ(screen.display.character(17, 79), glyph::kDoubleVertical);
  EXPECT_EQ(screen.display.character(17, 1), ' ');
  // The message has 23 characters, so centring starts it at 40 - 11 = 29.
  EXPECT_EQ(text_at(screen, 17, 29, 23), "Error Writing Year File");
  EXPECT_EQ(screen.display.attribute(17, 29), 0x4F);
  EXPECT_EQ(screen.current_attribute, 0x07);
  EXPECT_EQ(console.beeps(), 1);
}

// A frame split by one line across and one down, as the framed screens draw
// it, in both line styles and the current attribute.
TEST_F(ScreenTest, BoxesWithDividersMeetInTees) {
  for (LineStyle style : {LineStyle::single, LineStyle::double_line}) {
    const BoxGlyphs& g = box_glyphs(style);
    clear_screen(screen);
    use_attribute(screen, Attribute::prompt);
    draw_box(screen, 2, 10, 8, 30, style);
    draw_box_row(screen, 5, 10, 30, style);
    draw_box_column(screen, 20, 2, 8, style);
    use_attribute(screen, Attribute::normal);
    const std::string h(9, static_cast<char>(g.horizontal));
    const auto c = [](uint8_t glyph) { return std::string(1, static_cast<char>(glyph)); };
    EXPECT_EQ(text_at(screen, 2, 9, 23),
              " " + c(g.top_left) + h + c(g.down_tee) + h + c(g.top_right) + " ");
    EXPECT_EQ(text_at(screen, 3, 10, 21), c(g.vertical) + std::string(9, ' ') + c(g.vertical) +
                                              std::string(9, ' ') + c(g.vertical));
    // The column was drawn after the row, so the crossing at column 20 holds a vertical line and
    // not a cross.
    EXPECT_EQ(text_at(screen, 5, 10, 21), c(g.left_tee) + h + c(g.vertical) + h + c(g.right_tee))
        << "the line drawn last crosses the other";
    EXPECT_EQ(text_at(screen, 8, 10, 21),
              c(g.bottom_left) + h + c(g.up_tee) + h + c(g.bottom_right));
    EXPECT_EQ(screen.display.character(9, 10), ' ');
    EXPECT_EQ(screen.display.attribute(8, 30), 0x0E);
    EXPECT_EQ(screen.display.attribute(3, 11), kPlainAttribute) << "the inside is untouched";
  }
  // The checks above compare against the same table the drawing uses, so two literal codes tie the
  // tables to real line characters.
  EXPECT_EQ(box_glyphs(LineStyle::single).top_left, 0xDA);
  EXPECT_EQ(box_glyphs(LineStyle::double_line).up_tee, 0xCA);
}

TEST_F(ScreenTest, BoxMessageRowFramesTheWholeRow) {
  box_message_row(screen, 17);
  EXPECT_EQ(text_at(screen, 16, 0, 2), "\xC9\xCD");
  EXPECT_EQ(text_at(screen, 16, 78, 2), "\xCD\xBB");
  EXPECT_EQ(screen.display.character(17, 0), 0xBA);
  // Only the frame is drawn: the cell beside the border was never written and still holds 0.
  EXPECT_EQ(screen.display.character(17, 1), 0);
  EXPECT_EQ(screen.display.character(17, 79), 0xBA);
  EXPECT_EQ(text_at(screen, 18, 78, 2), "\xCD\xBC");
  EXPECT_EQ(screen.display.character(18, 0), 0xC8);
}

TEST_F(ScreenTest, TitleAndBottomLineAreReversedAcrossTheRow) {
  put_text(screen, "MORVANE", 0, 0);
  show_title(screen, "MAIN MENU");
  EXPECT_EQ(text_at(screen, 0, 0, 7), "MORVANE");
  EXPECT_EQ(text_at(screen, 0, 36, 9), "MAIN MENU");
  EXPECT_EQ(screen.display.attribute(0, 0), 0x70);
  EXPECT_EQ(screen.display.attribute(0, 79), 0x70);
  show_bottom_line(screen, "YEAR 1993");
  EXPECT_EQ(text_at(screen, 24, 36, 9), "YEAR 1993");
  EXPECT_EQ(screen.display.attribute(24, 0), 0x70);
}

TEST_F(ScreenTest, ReadFieldKeyTurnsEnterOnABlankFieldIntoA) {
  set_field(screen, 5, 10, 14);
  field_clear(screen, kReverseAttribute);
  console.type("{Enter}");
  // The lower-case a cannot be confused with a typed letter, because letters come back in upper
  // case.
  EXPECT_EQ(read_field_key(screen), 'a');
  put_char(screen, ' ', 5, 11);  // spaces and NULs alike are blank
  console.type("{Enter}");
  EXPECT_EQ(read_field_key(screen), 'a');
  put_char(screen, 'Q', 5, 14);
  console.type("{Enter}");
  EXPECT_EQ(read_field_key(screen), 13);
  EXPECT_EQ(screen.last_key, 13);
}

TEST_F(ScreenTest, ReadFieldKeyFiltersCharacters) {
  console.type("{LBrace}|}~{Byte 200}{Byte 1}b");
  EXPECT_EQ(read_field_key(screen), 'B');  // ignored: { | } ~ 200 and ^A
  console.type("{Esc}{Bksp}{F3}z");
  EXPECT_EQ(read_field_key(screen), 27);
  // A function key arrives as 0 first, and its code stays waiting for the next read_key.
  EXPECT_EQ(read_field_key(screen), 8);
  EXPECT_EQ(read_field_key(screen), 0);
  EXPECT_EQ(read_key(screen), key::kF3);
  EXPECT_EQ(read_field_key(screen), 'Z');
}

TEST_F(ScreenTest, FieldInsertIntoAFullFieldDropsTheLastCharacter) {
  set_field(screen, 5, 10, 14);
  field_clear(screen, kReverseAttribute);
  for (char ch : std::string("ABCDE")) field_insert(screen, static_cast<uint8_t>(ch));
  EXPECT_EQ(screen.field.cursor, 14);
  EXPECT_EQ(screen.field.end, 14);
  screen.field.cursor = 10;
  field_insert(screen, 'X');
  EXPECT_EQ(field_text(), "XABCD");
  EXPECT_EQ(screen.field.end, 14);
  EXPECT_EQ(screen.field.cursor, 11);
  EXPECT_EQ(screen.display.attribute(5, 14), 0x70);
}

TEST_F(ScreenTest, FieldBackspaceAtTheEdges) {
  // In a full field the cursor cannot pass column 14, so it stands on the E instead of after it.
  // The first backspace blanks that cell in place, and only the next one removes the character to
  // the left.
  make_field("ABCDE", 4);  // cursor on the non-blank last column
  field_backspace(screen);
  EXPECT_EQ(field_text(), "ABCD ");
  EXPECT_EQ(screen.field.cursor, 14);
  field_backspace(screen);  // now it shifts and moves left
  EXPECT_EQ(field_text(), "ABC  ");
  EXPECT_EQ(screen.field.cursor, 13);
  EXPECT_EQ(screen.field.end, 13);

  // The mark just outside the field shows whether a backspace at the first column writes to the
  // left of it.
  put_char(screen, '#', 5, 9);
  make_field("AB", 0);
  field_backspace(screen);  // nothing left of the first column
  EXPECT_EQ(field_text().substr(0, 2), "AB");
  EXPECT_EQ(screen.display.character(5, 9), '#');
  EXPECT_EQ(screen.field.cursor, 10);

  make_field("ABC", 2);
  field_backspace(screen);
  EXPECT_EQ(field_text().substr(0, 2), "AC");
  EXPECT_EQ(screen.field.cursor, 11);
  EXPECT_EQ(screen.field.end, 12);
}

TEST_F(ScreenTest, FieldDeleteAtTheEdges) {
  make_field("ABCDE", 4);
  field_delete(screen);
  EXPECT_EQ(field_text(), "ABCD ");
  EXPECT_EQ(screen.field.cursor, 14);

  // Deleting lowers the end by one. A full field has it held at 14, so it becomes 13, the column
  // of the E; with ABC it goes from 13 to 12, the column after the C.
  make_field("ABCDE", 0);
  field_delete(screen);
  EXPECT_EQ(field_text(), "BCDE ");
  EXPECT_EQ(screen.field.end, 13);

  make_field("ABC", 1);
  field_delete(screen);
  EXPECT_EQ(field_text().substr(0, 2), "AC");
  EXPECT_EQ(screen.field.end, 12);
  EXPECT_EQ(screen.field.cursor, 11);
}

TEST_F(ScreenTest, FieldOverwriteStaysOnTheLastColumn) {
  // The field is two columns wide and the character comes from last_key. X goes to column 10 and Y
  // to 11, where the cursor stays, so Z replaces Y.
  make_field("", 0, 10, 11);
  for (char ch : std::string("XYZ")) {
    screen.last_key = static_cast<uint8_t>(ch);
    field_overwrite(screen);
  }
  EXPECT_EQ(field_text(), "XZ");
  EXPECT_EQ(screen.field.cursor, 11);
  EXPECT_EQ(screen.field.end, 11);
}

TEST_F(ScreenTest, ReadNumberAt) {
  struct Case {
    std::string cells;
    int value;
  } cases[] = {{"  7", 7}, {"250", 250}, {" 12", 12}, {"   ", 0}, {"4x9", 4}, {"x12", 0}};
  // Three cells are read. Leading spaces are skipped and the first character that is no digit ends
  // the number, so 4x9 gives 4 and x12 gives 0.
  for (const auto& c : cases) {
    put_text(screen, c.cells, 8, 15);
    EXPECT_EQ(read_number_at(screen, 8, 15), c.value) << c.cells;
  }
  set_attributes(screen, 8, 15, 3, 0x70);
  fill_cells(screen, 8, 15, 18, 0);
  EXPECT_EQ(read_number_at(screen, 8, 15), 0);
}

TEST_F(ScreenTest, HighlightBarsCoverTheirColumns) {
  screen.current_row = 7;
  highlight_list_row(screen, Attribute::name_line, 1);
  EXPECT_EQ(screen.display.attribute(7, 14), 0);
  EXPECT_EQ(screen.display.attribute(7, 15), 0x70);
  EXPECT_EQ(screen.display.attribute(7, 69), 0x70);
  EXPECT_EQ(screen.display.attribute(7, 70), 0);
  highlight_menu_row(screen, Attribute::name_line);
  EXPECT_EQ(screen.display.attribute(7, 22), 0x70);
  EXPECT_EQ(screen.display.attribute(7, 55), 0x70);
  // Column 14 lies between the two bars: the split bar ends at 13 and the list bar starts at 15,
  // so it keeps its attribute of 0.
  highlight_split_row(screen, Attribute::menu_panel);
  EXPECT_EQ(screen.display.attribute(7, 13), 0x17);
  EXPECT_EQ(screen.display.attribute(7, 14), 0);
}

TEST(ScreenAttributes, MonochromeConsoleGetsTheMonochromeTable) {
  // The second argument makes the console monochrome, which the fixture's console is not, so this
  // test builds its own.
  ScriptedConsole mono({}, true);
  Screen screen(mono);
  use_attribute(screen, Attribute::error);
  EXPECT_EQ(screen.current_attribute, 0x0F);
  use_attribute(screen, Attribute::heading);
  EXPECT_EQ(screen.current_attribute, 0x01);
}

}  // namespace
}  // namespace morvane
