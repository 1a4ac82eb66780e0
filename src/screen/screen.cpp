/*
 * Keeps the screen as character and attribute byte pairs in one buffer and takes keys from the
 * console. Text, boxes, blanking and field edits all write through write_cell, which drops cells
 * outside the buffer. Text and boxes take current_attribute, so use_attribute comes before them,
 * while blanking and field cells bring their own attribute. A text field has no string of its own:
 * its characters are the cells, and screen.field holds only the place, cursor and end. An editor
 * calls set_field and field_clear first, then read_field_key and the insert, overwrite, backspace
 * and delete steps, which share that state.
 */
#include "screen/screen.h"

#include <algorithm>

namespace morvane {

// Both tables are indexed by the numeric value of Attribute, so their order must follow that enum;
// a new entry needs a value in each table.
const AttributeTable kColourAttributes = {0x07, 0x70, 0x06, 0x0F, 0x87, 0x71, 0x37, 0x1F,
                                          0x4F, 0x2F, 0x0E, 0x03, 0x05, 0x17, 0x1F, 0x1E};
const AttributeTable kMonochromeAttributes = {0x07, 0x70, 0x01, 0x0F, 0x87, 0x0F, 0x0F, 0x07,
                                              0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x01};

namespace {

constexpr int kCells = kRows * kCols;

int cell_index(int row, int col) {
  return row * kCols + col;
}

// The check covers the buffer, not the row: column 80 of row 3 is column 0 of row 4, and only
// indexes below 0 or from kCells on are dropped.
void write_cell(Screen& screen, int index, uint8_t ch, uint8_t attr) {
  if (index < 0 || index >= kCells) return;
  screen.display.cells[index * 2] = ch;
  screen.display.cells[index * 2 + 1] = attr;
}

uint8_t char_at(const Screen& screen, int row, int col) {
  return screen.display.character(row, col);
}

// Cell `to` of the field row takes the character and attribute of cell
// `from`, the attribute forced to include the field bits.
void move_field_cell(Screen& screen, int from, int to) {
  int row = screen.field.row;
  write_cell(screen, cell_index(row, to), screen.display.character(row, from),
             screen.display.attribute(row, from) | kReverseAttribute);
}

void blank_field_cell(Screen& screen, int col) {
  write_cell(screen, cell_index(screen.field.row, col), ' ', kReverseAttribute);
}

}  // namespace

// The console is given the address of this object's own display, which is why the header forbids
// copying a Screen. The attribute table starts as the colour one and is settled here, once the
// console can say whether it is monochrome.
Screen::Screen(Console& attached_console) : console(attached_console) {
  console.attach(&display);
  attributes = console.monochrome() ? kMonochromeAttributes : kColourAttributes;
}

void use_attribute(Screen& screen, Attribute entry) {
  screen.current_attribute = attribute_of(screen, entry);
}

uint8_t attribute_of(const Screen& screen, Attribute entry) {
  return screen.attributes[static_cast<std::size_t>(entry)];
}

void put_text(Screen& screen, std::string_view text, int row, int col) {
  int index = cell_index(row, col);
  for (char ch : text)
    write_cell(screen, index++, static_cast<uint8_t>(ch), screen.current_attribute);
}

// Half the length, rounded down, goes left of column 40: a text of 7 characters starts at 40 - 3 =
// 37 and ends at 43. Beyond 81 characters the start turns negative, which on any row but 0 falls
// in the row above.
void put_text_centred(Screen& screen, std::string_view text, int row) {
  put_text(screen, text, row, 40 - static_cast<int>(text.size() / 2));
}

void put_char(Screen& screen, uint8_t ch, int row, int col) {
  write_cell(screen, cell_index(row, col), ch, screen.current_attribute);
}

void fill_cells(Screen& screen, int row, int from_col, int to_col, uint8_t ch) {
  for (int col = from_col; col < to_col; ++col) put_char(screen, ch, row, col);
}

// Changes attributes and leaves the characters alone, so a bar can be moved without redrawing
// text. Indexes below 0 are skipped rather than ending the loop, so the part of a run that lies on
// the screen is still set.
void set_attributes_long(Screen& screen, int row, int col, int count, uint8_t attr) {
  int start = cell_index(row, col);
  for (int index = start; index < start + count && index < kCells; ++index) {
    if (index >= 0) screen.display.cells[index * 2 + 1] = attr;
  }
}

void set_attributes(Screen& screen, int row, int col, int count, uint8_t attr) {
  set_attributes_long(screen, row, col, count, attr);
}

void draw_rule(Screen& screen, int row) {
  for (int col = 0; col < kCols; ++col) {
    write_cell(screen, cell_index(row, col), glyph::kDoubleHorizontal, kPlainAttribute);
  }
}

// The result keeps NUL cells as NUL characters, and is shorter than `count` when the run meets the
// end of the buffer. Row and column must not be negative, as only the upper end is checked.
std::string text_at(const Screen& screen, int row, int col, int count) {
  std::string text;
  for (int index = cell_index(row, col); index < cell_index(row, col) + count && index < kCells;
       ++index) {
    text += static_cast<char>(screen.display.cells[index * 2]);
  }
  return text;
}

std::string blank_cells_as_spaces(std::string cells) {
  for (char& ch : cells) {
    if (static_cast<uint8_t>(ch) <= ' ') ch = ' ';
  }
  return cells;
}

std::string key_help_row(std::string_view left, std::string_view right) {
  std::string row(left);
  // The resize also cuts: anything of `left` past 64 characters is lost, and the second resize
  // leaves `right` 80 - 64 = 16 columns.
  row.resize(64, ' ');
  row += right;
  row.resize(kCols, ' ');
  return row;
}

// Rows two apart are tested against the ends before the step, so last_row - first_row must be
// even: 5 to 9 gives 5, 7 and 9, while 5 to 8 would let the bar step from 7 to 9. The bar stops at
// the ends and does not wrap round.
int choose_option_row(Screen& screen, int first_row, int last_row, int col, int width) {
  int selected = first_row;
  while (true) {
    set_attributes(screen, selected, col, width, kReverseAttribute);
    uint8_t got = read_key(screen);
    if (got == key::kEnter) return selected;
    if (got != key::kExtended) continue;
    // The scan code has to be taken even when it is no arrow key; left unread, it would pass for
    // an ordinary key on the next turn.
    uint8_t scan = read_key(screen);
    int moved = selected;
    if (scan == key::kUp && selected > first_row) moved -= 2;
    if (scan == key::kDown && selected < last_row) moved += 2;
    if (moved != selected) {
      // The old row is put back before `selected` changes; the top of the loop then paints the bar
      // on the new one.
      set_attributes(screen, selected, col, width, attribute_of(screen, Attribute::menu_panel));
      selected = moved;
    }
  }
}

void show_option_help(Screen& screen) {
  put_text(screen, key_help_row("\"Enter\" = Choose Highlighted Program", "\x18 = Up a Field"), 21,
           0);
  put_text(screen, key_help_row("", "\x19 = Down a Field"), 22, 0);
}

void clear_window(Screen& screen, int top, int bottom, int left, int right) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      write_cell(screen, cell_index(row, col), ' ', kPlainAttribute);
    }
  }
}

void clear_rows_attr(Screen& screen, int top, int bottom, uint8_t attr) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = 0; col < kCols; ++col) write_cell(screen, cell_index(row, col), ' ', attr);
  }
}

void clear_screen(Screen& screen) {
  clear_window(screen, 0, kRows - 1, 0, kCols - 1);
}
void clear_rows(Screen& screen, int top, int bottom) {
  clear_window(screen, top, bottom, 0, 79);
}
void clear_row_inner(Screen& screen, int row) {
  clear_window(screen, row, row, 1, 78);
}
void clear_list_area(Screen& screen, int top, int bottom) {
  clear_window(screen, top, bottom, 15, 65);
}
void clear_title_middle(Screen& screen) {
  clear_window(screen, 0, 0, 20, 58);
}

void show_name_line(Screen& screen) {
  use_attribute(screen, Attribute::name_line);
  std::string line = "MORVANE";
  // Padding to the full width gives the whole row the name line's attribute, not just the letters.
  line.resize(kCols, ' ');
  put_text(screen, line, 0, 0);
  use_attribute(screen, Attribute::normal);
}

// Blanks only columns 20 to 58, so the name at the left stays. A title of up to 38 characters fits
// there (38 runs from column 21 to 58); a longer one leaves cells that the next title does not
// blank. The attribute used for the text does not matter, since the whole row is set to reverse
// afterwards.
void show_title(Screen& screen, std::string_view text) {
  clear_title_middle(screen);
  put_text_centred(screen, text, 0);
  set_attributes(screen, 0, 0, 80, kReverseAttribute);
}

void show_bottom_line(Screen& screen, std::string_view text) {
  clear_window(screen, 24, 24, 0, 79);
  put_text_centred(screen, text, 24);
  set_attributes(screen, 24, 0, 80, kReverseAttribute);
}

// Leaves the normal attribute current, whatever was set before the call, so a caller drawing on in
// another one must set it again.
void show_message(Screen& screen, int row, std::string_view text) {
  clear_row_inner(screen, row);
  screen.console.beep();
  use_attribute(screen, Attribute::error);
  put_text_centred(screen, text, row);
  use_attribute(screen, Attribute::normal);
}

// The row is copied, characters and attributes, before anything is blanked, and copied back after
// the answer. `where.row` must be a real row, because the copies go straight to the buffer without
// write_cell's check. The current attribute is not put back: show_message leaves it normal.
bool ask_yes_no(Screen& screen, QuestionRow where, std::string_view question) {
  auto& cells = screen.display.cells;
  const auto row_begin = cells.begin() + where.row * kCols * 2;
  std::array<uint8_t, kCols * 2> saved{};
  std::copy_n(row_begin, saved.size(), saved.begin());
  if (where.edges == QuestionEdges::whole) clear_rows(screen, where.row, where.row);
  show_message(screen, where.row, question);
  const uint8_t got = read_key(screen);
  // The scan code is read and dropped while `got` stays the extended marker, so a scan code that
  // happens to equal 'Y' cannot count as yes.
  if (got == key::kExtended) read_key(screen);
  std::copy(saved.begin(), saved.end(), row_begin);
  return got == 'Y' || got == 'y';
}

// The frame takes the rows above and below, so `row` must have both. The message inside survives,
// as draw_box writes only the border, and show_message later spares columns 0 and 79.
void box_message_row(Screen& screen, int row) {
  draw_box(screen, row - 1, 0, row + 1, kCols - 1, LineStyle::double_line);
}

// The initialisers go by position and must follow the field order of BoxGlyphs, where the down tee
// comes before the up tee. The tables are static, so the returned reference stays valid.
const BoxGlyphs& box_glyphs(LineStyle style) {
  using namespace glyph;
  static constexpr BoxGlyphs kSingle = {
      kSingleHorizontal,  kSingleVertical, kSingleTopLeft,  kSingleTopRight, kSingleBottomLeft,
      kSingleBottomRight, kSingleLeftTee,  kSingleRightTee, kSingleDownTee,  kSingleUpTee};
  static constexpr BoxGlyphs kDouble = {
      kDoubleHorizontal,  kDoubleVertical, kDoubleTopLeft,  kDoubleTopRight, kDoubleBottomLeft,
      kDoubleBottomRight, kDoubleLeftTee,  kDoubleRightTee, kDoubleDownTee,  kDoubleUpTee};
  return style == LineStyle::single ? kSingle : kDouble;
}

// fill_cells stops before its end column, so passing `right` ends the line at right - 1 and leaves
// the corner cell free: a box from 0 to 79 has its lines in columns 1 to 78.
void draw_box(Screen& screen, int top, int left, int bottom, int right, LineStyle style) {
  const BoxGlyphs& glyphs = box_glyphs(style);
  fill_cells(screen, top, left + 1, right, glyphs.horizontal);
  fill_cells(screen, bottom, left + 1, right, glyphs.horizontal);
  for (int row = top + 1; row < bottom; ++row) {
    put_char(screen, glyphs.vertical, row, left);
    put_char(screen, glyphs.vertical, row, right);
  }
  put_char(screen, glyphs.top_left, top, left);
  put_char(screen, glyphs.top_right, top, right);
  put_char(screen, glyphs.bottom_left, bottom, left);
  put_char(screen, glyphs.bottom_right, bottom, right);
}

// Call it after draw_box: the tees replace side cells, and a box drawn later would put plain sides
// back over them.
void draw_box_row(Screen& screen, int row, int left, int right, LineStyle style) {
  const BoxGlyphs& glyphs = box_glyphs(style);
  fill_cells(screen, row, left + 1, right, glyphs.horizontal);
  put_char(screen, glyphs.left_tee, row, left);
  put_char(screen, glyphs.right_tee, row, right);
}

void draw_box_column(Screen& screen, int col, int top, int bottom, LineStyle style) {
  const BoxGlyphs& glyphs = box_glyphs(style);
  for (int row = top + 1; row < bottom; ++row) put_char(screen, glyphs.vertical, row, col);
  put_char(screen, glyphs.down_tee, top, col);
  put_char(screen, glyphs.up_tee, bottom, col);
}

void hide_cursor(Screen& screen) {
  screen.display.cursor_visible = false;
}

void show_cursor_at(Screen& screen, int row, int col) {
  screen.display.cursor_row = row;
  screen.display.cursor_col = col;
  screen.display.cursor_visible = true;
}

void show_field_cursor(Screen& screen) {
  show_cursor_at(screen, screen.field.row, screen.field.cursor);
}

// No earlier position is kept; the cursor becomes visible at the top left corner.
void restore_cursor(Screen& screen) {
  show_cursor_at(screen, 0, 0);
}

uint8_t read_key(Screen& screen) {
  return screen.console.read_key();
}
bool key_waiting(Screen& screen) {
  return screen.console.key_waiting();
}

uint8_t acknowledge_key(Screen& screen) {
  uint8_t got = read_key(screen);
  if (got == key::kExtended) got = read_key(screen);
  return got;
}

bool pause(Screen& screen, int milliseconds) {
  return screen.console.delay(milliseconds);
}

// Sets the place only. The cursor and end keep their old columns until field_clear moves them to
// `first`, so an editor that keeps the text already there must set both itself.
void set_field(Screen& screen, int row, int first, int last) {
  screen.field.row = static_cast<uint8_t>(row);
  screen.field.first = static_cast<uint8_t>(first);
  screen.field.last = static_cast<uint8_t>(last);
}

// Fills with NUL rather than spaces; field_is_blank and read_number_at treat every code up to 32
// as blank, so both kinds count as empty.
void field_clear(Screen& screen, uint8_t attr) {
  auto& field = screen.field;
  for (int col = field.first; col <= field.last; ++col) {
    write_cell(screen, cell_index(field.row, col), 0, attr);
  }
  field.cursor = field.end = field.first;
}

bool field_is_blank(const Screen& screen) {
  const auto& field = screen.field;
  for (int col = field.first; col <= field.last; ++col) {
    if (char_at(screen, field.row, col) > 32) return false;
  }
  return true;
}

// Waits until a key fits a field; others are swallowed, though last_key has held them meanwhile.
// After an extended key the scan code is still unread and is the caller's to fetch.
uint8_t read_field_key(Screen& screen) {
  while (true) {
    uint8_t got = read_key(screen);
    screen.last_key = got;
    // These are tested first because the range check below would drop codes under 32.
    if (got == key::kExtended || got == key::kBackspace || got == key::kEsc) return got;
    got = upper_case_key(got);
    if (got == key::kEnter) {
      // Enter gets a different code on a blank field, so the caller can tell an empty entry
      // without looking at the cells.
      got = field_is_blank(screen) ? key::kEnterOnBlank : key::kEnter;
      screen.last_key = got;
      return got;
    }
    if (got >= 32 && got <= 122) {
      screen.last_key = got;
      return got;
    }
  }
}

// Shifts from the right end back to the cursor, so that each cell is copied before it is
// overwritten. With columns 10 to 14 holding ABC, cursor 11 and end 13, X gives AXBC, cursor 12
// and end 14. When the end is already at the last column, the character there is pushed out.
void field_insert(Screen& screen, uint8_t ch) {
  auto& field = screen.field;
  for (int col = field.end; col > field.cursor; --col) move_field_cell(screen, col - 1, col);
  write_cell(screen, cell_index(field.row, field.cursor), ch, kReverseAttribute);
  if (field.end < field.last) ++field.end;
  if (field.cursor < field.last) ++field.cursor;
}

// The character comes from last_key, not from an argument, so it must still hold the typed key. At
// the last column the cursor stays, and the next character replaces the one just written.
void field_overwrite(Screen& screen) {
  auto& field = screen.field;
  write_cell(screen, cell_index(field.row, field.cursor), screen.last_key, kReverseAttribute);
  if (field.cursor < field.last) {
    ++field.cursor;
    if (field.cursor > field.end) field.end = field.cursor;
  }
}

void field_backspace(Screen& screen) {
  auto& field = screen.field;
  // In a full field the cursor rests on the last character instead of after it, so the first
  // Backspace blanks that cell in place. With that cell blank, the next one goes on to the shift
  // and removes the character to the left.
  if (field.cursor == field.last && char_at(screen, field.row, field.last) > 32) {
    blank_field_cell(screen, field.last);
    return;
  }
  // At the first column there is nothing to the left inside the field; the
  // shift would overwrite the cell before the field.
  if (field.cursor == field.first) return;
  for (int col = field.cursor; col <= field.end; ++col) move_field_cell(screen, col, col - 1);
  blank_field_cell(screen, field.end);
  --field.cursor;
  if (field.cursor < field.end) --field.end;
}

void field_delete(Screen& screen) {
  auto& field = screen.field;
  if (field.cursor == field.last) {
    blank_field_cell(screen, field.last);
  } else {
    // The loop reads col + 1, so it must stop one short of the last column or it would pull in the
    // cell after the field.
    int stop = std::min<int>(field.end, field.last - 1);
    for (int col = field.cursor; col <= stop; ++col) move_field_cell(screen, col + 1, col);
    if (field.end == field.last) blank_field_cell(screen, field.last);
  }
  if (field.end > field.cursor) --field.end;
}

// At most three digits are taken, so the result lies in 0 to 999. Cells " 42" give 42, "4 2" gives
// 4 and "A5 " gives 0; a caller cannot tell a typed 0 from no number.
int read_number_at(const Screen& screen, int row, int col) {
  int value = 0;
  int at = 0;
  while (at < 3 && char_at(screen, row, col + at) <= 32) ++at;
  for (; at < 3; ++at) {
    uint8_t ch = char_at(screen, row, col + at);
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// Three cells are read whatever the field's last column is, so what stands right after a shorter
// field counts too.
int read_field_number(const Screen& screen) {
  return read_number_at(screen, screen.field.row, screen.field.first);
}

void highlight_menu_row(Screen& screen, Attribute entry) {
  set_attributes(screen, screen.current_row, 22, 34, attribute_of(screen, entry));
}

void highlight_list_row(Screen& screen, Attribute entry, int list_kind) {
  // The bar starts at column 15 and its width follows from the last column: 45 cells for kind 0,
  // 50 for kind 2 and 55 for any other.
  int last = list_kind == 0 ? 59 : list_kind == 2 ? 64 : 69;
  set_attributes(screen, screen.current_row, 15, last - 15 + 1, attribute_of(screen, entry));
}

// Two runs, columns 0 to 13 and 15 to 59; column 14 between them keeps its own attribute.
void highlight_split_row(Screen& screen, Attribute entry) {
  set_attributes(screen, screen.current_row, 0, 14, attribute_of(screen, entry));
  set_attributes(screen, screen.current_row, 15, 45, attribute_of(screen, entry));
}

}  // namespace morvane
