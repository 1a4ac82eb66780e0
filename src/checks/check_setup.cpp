/*
 * Runs the setup screen as a small state machine: each stage draws itself, handles keys in its own
 * loop and returns the stage to run next, until one returns `leave`. The stages share one Setup,
 * whose working copy they edit in place through the rules of check_format.h. The way forward is
 * from the choice of format to the number of lines and then the rows, and Esc goes back along it.
 * save_format is the one step that carries the working copy into the property list and its file,
 * so leaving before it drops the edits from the stored format.
 */
#include "checks/check_setup.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "checks/check_format.h"
#include "years/data_files.h"

namespace morvane {
namespace {

constexpr int kMessageRow = 18;
constexpr Attribute kFormAttribute = Attribute::menu_panel;
constexpr int kFormCells = 16 * kCols;  // rows 1-16

// The first stage's three choices, every third row from row 5.
constexpr int kFirstChoiceRow = 5;
constexpr int kChoiceSpacing = 3;
constexpr int kChoiceBarColumn = 28;
constexpr int kChoiceBarWidth = 24;
// The values are also the places on the screen, top to bottom: choice_row multiplies by them and
// the highlight loop counts through them.
enum Choice { kStandard = 0, kUser = 1, kModify = 2 };

constexpr int kLinesRow = 2;
constexpr int kLinesColumn = 30;
constexpr int kLinesCells = 4;
constexpr int kHeadingRow = 3;
// Rows 1-11 on the left half from screen row 5, rows 12-22 on the right.
constexpr int kRowsPerHalf = 11;
constexpr int kFirstListRow = 5;
constexpr int kRightHalf = 40;
constexpr int kLineColumn = 1;
constexpr int kColumnColumn = 8;
constexpr int kItemColumn = 15;
// Covers the cells from kLineColumn up to the one before kItemColumn. The item name needs no
// blanking, since its 16 characters overwrite the previous name.
constexpr int kRowValueCells = 14;

constexpr char kFunctionKeyHelp[] =
    "F4 = Bank Balances               F5 = Go To Another Year         F10 = Main Menu";

enum class Stage { choice, lines, rows, leave };

// Lives through all stages of one setup. Both references belong to the caller, so an edit here
// changes the caller's copy at once.
struct Setup {
  App& app;
  CheckFormat& working;
  int k = 1;  // the row being edited
  RowField field = RowField::line;
  // The number the digits typed one after another on the current number
  // make; -1 once any other key is pressed or the cursor moves.
  int typed = -1;
};

// A digit's outcome on the message row: a refusal's message, or the row
// cleared once the number has taken it.
void show_digit_result(Screen& screen, const DigitResult& result) {
  // A number held without a message matches neither branch and leaves the message row as it is.
  if (!result.message.empty()) {
    show_message(screen, kMessageRow, result.message);
  } else if (result.verdict == DigitVerdict::set) {
    clear_row_inner(screen, kMessageRow);
  }
}

void draw_frame(Setup& setup) {
  Screen& screen = setup.app.screen;
  // Done before anything is shown, so the stages work on real rows and not on zeros. It also means
  // that choosing a format that was never set up saves the standard rows with it.
  fill_unset_format(setup.working);
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "SETUP CHECKPRINTING FORMAT");
  box_message_row(screen, kMessageRow);
  set_attributes_long(screen, 1, 0, kFormCells, attribute_of(screen, kFormAttribute));
}

// Reads a key; an extended key's scan code becomes the last key, with F10,
// F5 and F4 setting the pending command. Returns the key, or the scan code
// with `extended` set.
uint8_t read_setup_key(App& app, bool& extended) {
  Screen& screen = app.screen;
  uint8_t got = read_key(screen);
  screen.last_key = got;
  // Callers must look at `extended` before comparing the key, because a scan code can have the
  // same value as a plain character.
  extended = got == key::kExtended;
  if (!extended) return got;
  return read_scan_code(app);
}

bool confirm_overwrite(App& app, std::string_view question) {
  show_message(app.screen, kMessageRow, question);
  const uint8_t got = acknowledge_key(app.screen);
  // Any key other than Y counts as no. After a yes the question stays on the message row, and the
  // caller's redraw of the screen removes it.
  if (got == 'Y' || got == 'y') return true;
  clear_row_inner(app.screen, kMessageRow);
  return false;
}

void save_format(Setup& setup) {
  // The list in memory is changed first, because saving the list file before that would leave the
  // new format out of it.
  store_check_format(setup.app.lists.of(kPropertyList), setup.working);
  save_list(setup.app, kPropertyList, ChangeAction::check_format_saved);
}

int choice_row(int choice) {
  return kFirstChoiceRow + kChoiceSpacing * choice;
}

Stage choose_format(Setup& setup) {
  App& app = setup.app;
  Screen& screen = app.screen;
  draw_frame(setup);
  use_attribute(screen, kFormAttribute);
  put_text_centred(screen, "Standard Check Format", choice_row(kStandard));
  put_text_centred(screen, "User Check Format", choice_row(kUser));
  put_text_centred(screen, "Modify User Check Format", choice_row(kModify));
  use_attribute(screen, Attribute::normal);
  put_text(screen, key_help_row("\x18 or \x19 = Move Highlight", "   ESC = Go Back"), 20, 0);
  put_text(screen, "\"Enter\" = Choose Item Highlighted", 22, 0);
  put_text(screen, kFunctionKeyHelp, 23, 0);
  hide_cursor(screen);

  // The highlight never starts on the third choice: after Modify and Esc the working copy already
  // says user format, so it returns to User Check Format.
  int choice = setup.working.in_use == kStandardFormatInUse ? kStandard : kUser;
  while (true) {
    // All three bars are painted again for each key, which removes the highlight from the choice
    // just left.
    for (int each = kStandard; each <= kModify; ++each) {
      const uint8_t attr =
          each == choice ? kReverseAttribute : attribute_of(screen, kFormAttribute);
      set_attributes(screen, choice_row(each), kChoiceBarColumn, kChoiceBarWidth, attr);
    }
    bool extended = false;
    const uint8_t got = read_setup_key(app, extended);
    if (extended) {
      // A global function key ends the setup without saving; the pending command stays set for the
      // caller to act on.
      if (app.commands.pending != pending::kNone) return Stage::leave;
      // The highlight stops at the first and last choice and does not wrap round.
      if (got == key::kUp && choice > kStandard) --choice;
      if (got == key::kDown && choice < kModify) ++choice;
      continue;
    }
    if (got == key::kEsc) return Stage::leave;
    if (got != key::kEnter) continue;
    if (choice == kModify) {
      // The choice of the user format is the working copy's until it is saved.
      setup.working.in_use = kUserFormatInUse;
      return Stage::lines;
    }
    setup.working.in_use = choice == kStandard ? kStandardFormatInUse : kUserFormatInUse;
    save_format(setup);
    return Stage::leave;
  }
}

// A number as the setup shows it: blank for 0.
std::string value_text(int value) {
  return value == 0 ? "" : std::to_string(value);
}

// Rows 1 and 12 both land on screen row 5, rows 11 and 22 on 15; half_of tells them apart.
int screen_row_of(int k) {
  return k <= kRowsPerHalf ? k + kFirstListRow - 1 : k - kRowsPerHalf + kFirstListRow - 1;
}

int half_of(int k) {
  return k <= kRowsPerHalf ? 0 : kRightHalf;
}

// The item of row 12 starts at 40 + 15 = 55, and its 16 characters end at column 70.
int field_column(int k, RowField field) {
  const int column = field == RowField::line     ? kLineColumn
                     : field == RowField::column ? kColumnColumn
                                                 : kItemColumn;
  return half_of(k) + column;
}

void show_row(Setup& setup, int k) {
  Screen& screen = setup.app.screen;
  const CheckRow& row = setup.working.row(k);
  const int screen_row = screen_row_of(k);
  use_attribute(screen, kFormAttribute);
  // Blanked first because a shorter number would leave old digits behind: 9 written over 10 would
  // read 90.
  fill_cells(screen, screen_row, half_of(k) + kLineColumn,
             half_of(k) + kLineColumn + kRowValueCells, ' ');
  put_text(screen, value_text(row.line), screen_row, field_column(k, RowField::line));
  put_text(screen, value_text(row.column), screen_row, field_column(k, RowField::column));
  put_text(screen, check_item_name(row.item), screen_row, field_column(k, RowField::item));
  use_attribute(screen, Attribute::normal);
}

void show_number_of_lines(Setup& setup) {
  Screen& screen = setup.app.screen;
  std::string number = std::to_string(setup.working.lines);
  // Padded to the full field so that 9 written over 10 leaves no old digit.
  number.resize(kLinesCells, ' ');
  put_text(screen, number, kLinesRow, kLinesColumn);
  set_attributes(screen, kLinesRow, kLinesColumn, kLinesCells, kReverseAttribute);
}

// Draws what the two editing stages have in common; draw_row_stage then replaces one help row for
// the second of them.
void draw_rows_screen(Setup& setup) {
  Screen& screen = setup.app.screen;
  draw_frame(setup);
  use_attribute(screen, Attribute::heading);
  put_text(screen, " Line  Column     Item                   Line  Column     Item ", kHeadingRow,
           0);
  use_attribute(screen, kFormAttribute);
  put_text(screen, " Number of Lines on Check is ", kLinesRow, 0);
  show_number_of_lines(setup);
  for (int k = 1; k <= kCheckRows; ++k) show_row(setup, k);
  use_attribute(screen, Attribute::normal);
  put_text(screen,
           key_help_row("+ or - To Increase or Decrease a Number or Item", "   ESC = Go Back"), 20,
           0);
  put_text(screen, "F7 = Overwrite User Print Format with Standard Print Format", 21, 0);
  put_text(screen, "\"Enter\" = To Move Forward a Field and Enter", 22, 0);
  put_text(screen, kFunctionKeyHelp, 23, 0);
}

Stage edit_number_of_lines(Setup& setup) {
  App& app = setup.app;
  Screen& screen = app.screen;
  draw_rows_screen(setup);
  hide_cursor(screen);
  setup.typed = -1;
  while (true) {
    bool extended = false;
    const uint8_t got = read_setup_key(app, extended);
    // Digits are handled ahead of the reset below, so a run keeps its value from key to key: 4
    // then 2 makes 42, but with another key between them the 2 begins a new number.
    if (!extended && is_digit_key(got)) {
      show_digit_result(screen, type_lines_digit(setup.working, setup.typed, got - '0'));
      // Shows the stored number, so a digit that is only held does not appear until a later one
      // completes a valid number.
      show_number_of_lines(setup);
      continue;
    }
    setup.typed = -1;
    if (extended) {
      if (app.commands.pending != pending::kNone) return Stage::leave;
      // Down does the same as Enter and Up the same as Esc.
      if (got == key::kDown) return Stage::rows;
      if (got == key::kUp) return Stage::choice;
      if (got == key::kF7 &&
          confirm_overwrite(
              app, "Do You Want To Overwrite User Format with Standard Format? (Y or N)")) {
        // Changes the working copy only; the stored format stays as it was until the rows are
        // finished.
        overwrite_with_standard(setup.working);
        draw_rows_screen(setup);
      }
      continue;
    }
    if (got == key::kEnter) return Stage::rows;
    if (got == key::kEsc) return Stage::choice;
    if (got == '+') raise_lines(setup.working);
    // Fewer lines than a row prints on would run every check past its form.
    if (got == '-' && lower_lines(setup.working) == LinesVerdict::row_beyond)
      show_message(screen, kMessageRow, row_verdict_message(RowVerdict::line_too_high));
    show_number_of_lines(setup);
  }
}

void draw_row_stage(Setup& setup) {
  draw_rows_screen(setup);
  Screen& screen = setup.app.screen;
  // Must follow the common drawing, which puts the F7 help on this row. F7 still works while the
  // rows are edited.
  clear_window(screen, 21, 21, 0, kCols - 1);
  put_text(screen,
           "\x18 = Back a Field         \"Ins\" = Make Room for A Row       \"Del\" = Erase a Row",
           21, 0);
}

// Esc (and the up arrow the help row names): back one field, from a row's
// line field to the row before, from row 1 to the number of lines.
Stage back_a_field(Setup& setup) {
  switch (setup.field) {
    case RowField::item:
      setup.field = RowField::column;
      break;
    case RowField::column:
      setup.field = RowField::line;
      break;
    case RowField::line:
      // There is no row before the first, so the way back leads out of this stage.
      if (setup.k == 1) return Stage::lines;
      // The field stays on `line`, so the cursor lands on the start of the row above and not on
      // its item.
      --setup.k;
      break;
  }
  return Stage::rows;
}

// Enter on the item field: the row is checked against its neighbours.
// Returns the stage next: the rows again, or the first stage once saved.
Stage enter_row(Setup& setup) {
  Screen& screen = setup.app.screen;
  const RowVerdict verdict = check_row(setup.working, setup.k);
  // Row 22 has no row after it, so an accepted one falls through to the save below.
  if (verdict == RowVerdict::accepted && setup.k < kCheckRows) {
    clear_row_inner(screen, kMessageRow);
    ++setup.k;
    setup.field = RowField::line;
    return Stage::rows;
  }
  // Enter through an empty row with nothing filled after it is thus how a shorter format is
  // finished and saved.
  if (verdict == RowVerdict::accepted || verdict == RowVerdict::finished) {
    save_format(setup);
    return Stage::choice;
  }
  // Row and field stay unchanged, so the cursor remains on the item while the user corrects the
  // row.
  show_message(screen, kMessageRow, row_verdict_message(verdict));
  return Stage::rows;
}

Stage edit_rows(Setup& setup) {
  App& app = setup.app;
  Screen& screen = app.screen;
  // The digit run needs no reset here: this stage is entered from the number of lines, where the
  // key that leads on has already ended it.
  setup.k = 1;
  setup.field = RowField::line;
  draw_row_stage(setup);
  while (true) {
    // Repainting the current row is enough, since the keys that change other rows redraw the whole
    // screen themselves.
    show_row(setup, setup.k);
    show_cursor_at(screen, screen_row_of(setup.k), field_column(setup.k, setup.field));
    bool extended = false;
    const uint8_t got = read_setup_key(app, extended);
    Stage next = Stage::rows;
    // Items are chosen with + and -, so a digit typed on that field does nothing beyond ending the
    // run.
    if (!extended && is_digit_key(got) && setup.field != RowField::item) {
      show_digit_result(
          screen, type_field_digit(setup.working, setup.k, setup.field, setup.typed, got - '0'));
      continue;
    }
    // Moving to another field takes a key that passes here, so digits typed on the line cannot run
    // on into the column.
    setup.typed = -1;
    if (extended) {
      if (app.commands.pending != pending::kNone) return Stage::leave;
      const bool on_line = setup.field == RowField::line;
      if (got == key::kUp) {
        next = back_a_field(setup);
      } else if (got == key::kIns && on_line && setup.working.row(setup.k).filled()) {
        // The new row is empty with filled ones after it, so Enter refuses to go past it until it
        // is filled or deleted. On row 22 nothing follows, and the old row is lost.
        insert_row(setup.working, setup.k);
        draw_row_stage(setup);
      } else if (got == key::kDel && on_line) {
        delete_row(setup.working, setup.k);
        // The question is asked only when the key is F7, since && stops before the call for other
        // keys. Unlike Ins and Del, F7 works from any of the three fields.
        draw_row_stage(setup);
      } else if (got == key::kF7 &&
                 confirm_overwrite(
                     app, "Do You Want Overwrite User Format with Standard Format? (Y or N)")) {
        overwrite_with_standard(setup.working);
        // Returns to the number of lines because the overwrite replaced that too; that stage
        // redraws the screen and hides the cursor.
        return Stage::lines;
      }
    } else if (got == '+') {
      raise_field(setup.working, setup.k, setup.field);
    } else if (got == '-') {
      lower_field(setup.working, setup.k, setup.field);
    } else if (got == key::kEsc) {
      next = back_a_field(setup);
    } else if (got == key::kEnter) {
      // Enter moves from line to column to item, and the row is checked only on leaving the item,
      // when all three values can be judged together.
      if (setup.field == RowField::line) {
        setup.field = RowField::column;
      } else if (setup.field == RowField::column) {
        setup.field = RowField::item;
      } else {
        next = enter_row(setup);
      }
    }
    if (next != Stage::rows) {
      hide_cursor(screen);
      return next;
    }
  }
}

}  // namespace

void setup_check_format(App& app, CheckFormat& working) {
  Setup setup{app, working};
  Stage stage = Stage::choice;
  // A stage function returns only to change stage, so each pass of this loop is one move between
  // screens.
  while (stage != Stage::leave) {
    switch (stage) {
      case Stage::choice:
        stage = choose_format(setup);
        break;
      case Stage::lines:
        stage = edit_number_of_lines(setup);
        break;
      case Stage::rows:
        stage = edit_rows(setup);
        break;
      case Stage::leave:
        break;
    }
  }
  // A global key pressed while editing a row returns with the cursor still showing, so it is
  // hidden here for every way out.
  hide_cursor(app.screen);
}

}  // namespace morvane
