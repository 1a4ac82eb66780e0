// The text screen and keyboard layer every screen draws with. The 80x25
// cell buffer is the program's own; text fields live in it and are read
// back from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/pc_keyboard.h"

namespace morvane {

// CP437 glyphs used in screen texts.
namespace glyph {
inline constexpr char kUp[] = "\x18";
inline constexpr char kDown[] = "\x19";
inline constexpr char kRight[] = "\x1a";
inline constexpr char kLeft[] = "\x1b";
inline constexpr char kPointerRight[] = "\x10";
inline constexpr char kPointerLeft[] = "\x11";
inline constexpr uint8_t kDoubleHorizontal = 0xCD;
inline constexpr uint8_t kDoubleVertical = 0xBA;
inline constexpr uint8_t kDoubleTopLeft = 0xC9;
inline constexpr uint8_t kDoubleTopRight = 0xBB;
inline constexpr uint8_t kDoubleBottomLeft = 0xC8;
inline constexpr uint8_t kDoubleBottomRight = 0xBC;
inline constexpr uint8_t kDoubleLeftTee = 0xCC;
inline constexpr uint8_t kDoubleRightTee = 0xB9;
inline constexpr uint8_t kDoubleUpTee = 0xCA;
inline constexpr uint8_t kDoubleDownTee = 0xCB;
inline constexpr uint8_t kSingleHorizontal = 0xC4;
inline constexpr uint8_t kSingleVertical = 0xB3;
inline constexpr uint8_t kSingleTopLeft = 0xDA;
inline constexpr uint8_t kSingleTopRight = 0xBF;
inline constexpr uint8_t kSingleBottomLeft = 0xC0;
inline constexpr uint8_t kSingleBottomRight = 0xD9;
inline constexpr uint8_t kSingleLeftTee = 0xC3;
inline constexpr uint8_t kSingleRightTee = 0xB4;
inline constexpr uint8_t kSingleUpTee = 0xC1;
inline constexpr uint8_t kSingleDownTee = 0xC2;
}  // namespace glyph

// The line styles boxes are drawn in, and the glyphs of each.
enum class LineStyle : uint8_t { single, double_line };
struct BoxGlyphs {
  uint8_t horizontal;
  uint8_t vertical;
  uint8_t top_left;
  uint8_t top_right;
  uint8_t bottom_left;
  uint8_t bottom_right;
  uint8_t left_tee;   // a horizontal line meeting the left side
  uint8_t right_tee;  // ... the right side
  uint8_t down_tee;   // a vertical line meeting the top
  uint8_t up_tee;     // ... the bottom
};
const BoxGlyphs& box_glyphs(LineStyle style);

inline constexpr uint8_t kPlainAttribute = 0x07;
inline constexpr uint8_t kReverseAttribute = 0x70;

// The entries of the attribute table, named by what screens use them for.
// Entries that no screen uses yet are named by how they look.
enum class Attribute : uint8_t {
  normal = 0,     // normal text; the attribute every screen returns to
  name_line = 1,  // the name line, key letters beside items, highlighted headings
  heading = 2,    // headings of the not-found screens, column headings of lists
  bright = 3,
  blink = 4,            // blinking notices
  startup_letters = 5,  // the large letters of the opening screen
  bright_on_cyan = 6,
  box_interior = 7,  // inside the year chooser's box
  error = 8,         // error and warning messages, refusal lines
  bright_on_green = 9,
  prompt = 10,  // prompts, labels and the pick box
  cyan = 11,
  magenta = 12,
  menu_panel = 13,    // menu panels and option lists behind selectable items
  balance = 14,       // balance figures
  report_label = 15,  // the report screens' labels
};
inline constexpr int kAttributeEntries = 16;

using AttributeTable = std::array<uint8_t, kAttributeEntries>;
extern const AttributeTable kColourAttributes;
extern const AttributeTable kMonochromeAttributes;

// The text field being edited: row, first and last column (inclusive), the
// cursor column and the end column (one past the last character typed,
// never beyond the last column).
struct TextField {
  uint8_t row = 0;
  uint8_t first = 0;
  uint8_t last = 0;
  uint8_t cursor = 0;
  uint8_t end = 0;
};

struct ScreenState {
  Display display;
  AttributeTable attributes = kColourAttributes;
  uint8_t current_attribute = kPlainAttribute;
  uint8_t current_row = 0;
  uint8_t last_key = 0;
  TextField field;
};

struct Screen : ScreenState {
  explicit Screen(Console& attached_console);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  Console& console;
};

// Sets the current attribute from an entry of the attribute table.
void use_attribute(Screen& screen, Attribute entry);
uint8_t attribute_of(const Screen& screen, Attribute entry);

// Text output. Texts are CP437 bytes; a long text runs on into the next row.
void put_text(Screen& screen, std::string_view text, int row, int col);
void put_text_centred(Screen& screen, std::string_view text, int row);
void put_char(Screen& screen, uint8_t ch, int row, int col);
// Columns from_col to to_col - 1.
void fill_cells(Screen& screen, int row, int from_col, int to_col, uint8_t ch);
void set_attributes(Screen& screen, int row, int col, int count, uint8_t attr);
void set_attributes_long(Screen& screen, int row, int col, int count, uint8_t attr);
void draw_rule(Screen& screen, int row);
// Characters of a stretch of one row as the program reads a field back.
std::string text_at(const Screen& screen, int row, int col, int count);
// Such characters with every blank cell (code 32 or less: a space, a field's NUL) a space, so
// that texts that show alike compare equal.
std::string blank_cells_as_spaces(std::string cells);

// An 80-character key help row: `left` from column 0, `right` from column 64.
std::string key_help_row(std::string_view left, std::string_view right);

// A column of choices on every other row from `first_row` to `last_row`:
// the bar (`width` cells from `col`) moves with the up and down arrows,
// other keys are ignored, and Enter returns the row chosen. Rows left by
// the bar go back to attribute entry 13.
int choose_option_row(Screen& screen, int first_row, int last_row, int col, int width);
// Rows 21 and 22 under such a column: Enter, up and down.
void show_option_help(Screen& screen);

// Blanking.
void clear_screen(Screen& screen);
void clear_rows(Screen& screen, int top, int bottom);
void clear_rows_attr(Screen& screen, int top, int bottom, uint8_t attr);
void clear_window(Screen& screen, int top, int bottom, int left, int right);
void clear_row_inner(Screen& screen, int row);
void clear_list_area(Screen& screen, int top, int bottom);
void clear_title_middle(Screen& screen);

// Lines with a fixed role.
void show_title(Screen& screen, std::string_view text);
void show_bottom_line(Screen& screen, std::string_view text);
void show_message(Screen& screen, int row, std::string_view text);
void box_message_row(Screen& screen, int row);

// The row a Y/N question stands on. A message row inside a frame keeps its border (columns 0
// and 79, as show_message leaves them); a help row is blanked whole, so that none of its text
// stands beside the question.
enum class QuestionEdges : uint8_t { framed, whole };
struct QuestionRow {
  int row = 0;
  QuestionEdges edges = QuestionEdges::framed;
};
// A question answered with Y or N, shown with show_message: true for Y or y. Any other key is N,
// an extended key with its scan code. The row then shows again what it showed before.
bool ask_yes_no(Screen& screen, QuestionRow where, std::string_view question);

// Boxes in the current attribute; what lies inside is left as it is. The
// corners are the given cells, the lines run between them.
void draw_box(Screen& screen, int top, int left, int bottom, int right, LineStyle style);
// A line across a box drawn by draw_box, with tees where it meets the sides:
// along `row` between columns left and right, or down column `col` between
// rows top and bottom.
void draw_box_row(Screen& screen, int row, int left, int right, LineStyle style);
void draw_box_column(Screen& screen, int col, int top, int bottom, LineStyle style);

// Row 0: the program's name at the left, in attribute entry 1; screen
// titles are written into its middle.
void show_name_line(Screen& screen);

// Cursor.
void hide_cursor(Screen& screen);
void show_cursor_at(Screen& screen, int row, int col);
void show_field_cursor(Screen& screen);
void restore_cursor(Screen& screen);

// Keyboard.
uint8_t read_key(Screen& screen);
bool key_waiting(Screen& screen);
// Reads one key, and the scan code after a 0; returns the last byte read.
uint8_t acknowledge_key(Screen& screen);
// A pause of about `milliseconds`, cut short by a key; true when a key is waiting.
bool pause(Screen& screen, int milliseconds);

// Text fields.
void set_field(Screen& screen, int row, int first, int last);
void field_clear(Screen& screen, uint8_t attr);
uint8_t read_field_key(Screen& screen);
void field_insert(Screen& screen, uint8_t ch);
void field_overwrite(Screen& screen);
void field_backspace(Screen& screen);
void field_delete(Screen& screen);
bool field_is_blank(const Screen& screen);
// Three cells read as a decimal number: leading blanks skipped, stopping at
// the first non-digit; blanks give 0.
int read_number_at(const Screen& screen, int row, int col);
int read_field_number(const Screen& screen);

// Highlight bars (attributes only) on the current row.
void highlight_menu_row(Screen& screen, Attribute entry);
void highlight_list_row(Screen& screen, Attribute entry, int list_kind);
void highlight_split_row(Screen& screen, Attribute entry);

}  // namespace morvane
