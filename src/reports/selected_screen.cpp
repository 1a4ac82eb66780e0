/*
 * Runs the screen on which the user narrows down the transactions, picks a view and an output, may
 * sort, and then starts the report. read_print_selected holds the step number and draws the
 * screen; run_step hands control to one step, whose StepEnd says whether to go on, go back, draw
 * again or leave. The steps share app.reports: the highlights lie in selected, the filter values
 * in selection and the chosen transactions in working_set. The filter runs when the account step
 * is accepted, so the values it uses must be set by then, and sorting comes after it. A command
 * pending in app.commands ends the step and with it the whole screen.
 */
#include "reports/selected_screen.h"

#include <array>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/entry_rules.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "lists/list_screen.h"
#include "reports/property_choice.h"
#include "reports/selected_output.h"
#include "reports/working_set.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr char kTitle[] = "READ/PRINT SELECTED TRANSACTIONS";
constexpr int kMonthRow = 2;
constexpr int kFirstMonthColumn = 15;
constexpr int kMonthItemWidth = 4;
constexpr int kKindRow = 4;
constexpr int kPropertyRow = 6;
constexpr int kPayorPayeeRow = 8;
constexpr int kAccountRow = 10;
constexpr int kViewRow = 12;
constexpr int kOutputRow = 14;
constexpr int kSequenceRow = 16;
constexpr int kSequenceAnswerColumn = 72;
constexpr int kMessageRow = 19;
constexpr int kFieldFirst = 13;
constexpr int kFieldLast = 15;
constexpr int kChoiceColumn = 18;
constexpr int kChoiceWidth = 40;
constexpr int kDelinquencyAccountRow = 12;
constexpr int kDelinquencyChoiceColumn = 24;
constexpr int kHelpRow = 21;
constexpr int kEnterHelpRow = 22;
constexpr int kBlankedHelpColumns = 49;

constexpr std::array<const char*, 13> kMonthItems = {
    "ALL", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A row of four choices and the columns each one's highlight covers.
struct ChoiceRow {
  int row;
  const char* text;
  // Both ends are included, so {24, 36} covers 13 columns. The columns have to match the wording
  // in text.
  std::array<std::array<int, 2>, 4> spans;  // first and last column
};
// The position of a choice is stored as a number and later cast to SelectedKind, so the order here
// is fixed by that enum.
constexpr ChoiceRow kKinds = {
    kKindRow,
    "Receipts/Disbursements  Receipts Only   Disbursements Only   Bank Transfers Only",
    {{{0, 21}, {24, 36}, {40, 57}, {61, 79}}}};
// In the order of ReportView, since the position is what the report reads as its view.
constexpr ChoiceRow kViews = {
    kViewRow,
    "Show Full Data    Show Payor/ee Only    Show Property Only    Show Accounts Only",
    {{{0, 13}, {18, 35}, {40, 57}, {62, 79}}}};
// In the order of ReportOutput. Position 0, the screen, is the one run_output singles out.
constexpr ChoiceRow kOutputs = {
    kOutputRow,
    "Screen Only    Print Auto Paper Change    Print Manual Paper Change    File Only",
    {{{0, 10}, {15, 37}, {42, 66}, {71, 79}}}};

constexpr char kNoPropertyMessage[] = "No Property Assigned to the Number Entered";
constexpr char kNoPayorPayeeMessage[] = "No Payor/Payee Assigned to the Number Entered";
constexpr char kNoAccountMessage[] = "No Account Name Assigned to the Number Entered";

// How a step ends.
enum class StepEnd { next, back, redraw, leave };

// Reading a scan code can leave a command pending, so the steps ask this right after a key and
// before they act on it.
bool leaving(const App& app) {
  return app.commands.pending != pending::kNone;
}

uint8_t panel(const Screen& screen) {
  return attribute_of(screen, Attribute::menu_panel);
}

// ---- Drawing ----

int month_column(int item) {
  return kFirstMonthColumn + kMonthItemWidth * item;
}

void show_month_bar(App& app) {
  Screen& screen = app.screen;
  const SelectedChoices& choices = app.reports.selected;
  for (int item = 0; item <= 12; ++item) {
    put_text(screen, kMonthItems[static_cast<std::size_t>(item)], kMonthRow, month_column(item));
    // With a group open, the cells from its first month to the cursor are lit: a start of 3 and a
    // cursor at 5 light MAR, APR and MAY. A group_start of 0 means no group, and then the cursor's
    // cell alone is lit.
    const bool in_group =
        choices.group_start != 0 && item >= choices.group_start && item <= choices.month_cursor;
    const bool lit = in_group || item == choices.month_cursor;
    // Three of the four columns are set, which leaves an unlit gap between neighbouring months.
    set_attributes(screen, kMonthRow, month_column(item), 3,
                   lit ? kReverseAttribute : panel(screen));
  }
}

void show_choice_row(App& app, const ChoiceRow& row, uint8_t chosen) {
  Screen& screen = app.screen;
  put_text(screen, row.text, row.row, 0);
  // The whole row goes back to the panel attribute first; done after the highlight, this would
  // wipe it out, and left out, the previous choice would stay lit.
  set_attributes(screen, row.row, 0, kCols, panel(screen));
  const auto& span = row.spans[chosen & 3];
  set_attributes(screen, row.row, span[0], span[1] - span[0] + 1, kReverseAttribute);
}

// The field's cells: `text` in reverse, code 0 after it.
void show_field_text(Screen& screen, int row, std::string_view text) {
  // The caller's attribute is put back at the end, because draw_selection_screen calls this in the
  // middle of drawing with the panel attribute.
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kReverseAttribute;
  std::string cells(text.substr(0, 3));
  // The code 0 cells mark where the text ends: set_up_number_field counts cells of 32 and above to
  // find its length.
  cells.resize(3, '\0');
  put_text(screen, cells, row, kFieldFirst);
  screen.current_attribute = saved;
}

// Zero stands for no restriction and shows as an empty field.
std::string number_text(int value) {
  return value == 0 ? "" : std::to_string(value);
}

void show_property_field(App& app) {
  show_field_text(app.screen, kPropertyRow, number_text(app.reports.selection.property));
}

void show_payor_payee_field(App& app) {
  const int value = app.reports.selection.payor_payee;
  show_field_text(app.screen, kPayorPayeeRow,
                  value == kSpecialPayorPayee ? "*" : number_text(value));
}

void show_account_field(App& app) {
  show_field_text(app.screen, kAccountRow, number_text(app.reports.selection.account));
}

void show_choice_text(App& app, std::string text, int row, int col) {
  Screen& screen = app.screen;
  // The fixed width of 40 lets a short name fully cover a longer text shown there before.
  text.resize(kChoiceWidth, ' ');
  use_attribute(screen, Attribute::name_line);
  put_text(screen, text, row, col);
  use_attribute(screen, Attribute::normal);
}

std::string entry_name(const App& app, ListKind kind, int item) {
  std::string name = item_name_text(app.lists.of(kind), item);
  for (char& ch : name) {
    // Bytes below 32, NULs included, become blanks, so they are not sent to the screen as control
    // codes.
    if (static_cast<uint8_t>(ch) < 32) ch = ' ';
  }
  return name;
}

// The property's name beside its field, at the field's row.
void show_property_text(App& app) {
  set_field(app.screen, kPropertyRow, kFieldFirst, kFieldLast);
  show_property_choice(app);
}

void draw_selection_screen(App& app) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  clear_rows(screen, 1, 23);
  show_title(screen, kTitle);
  draw_rule(screen, 20);
  // Colours the 17 rows from row 1 before the bar, the choice rows and the fields are drawn; later
  // it would cover their highlights.
  set_attributes_long(screen, 1, 0, 17 * kCols, panel(screen));
  use_attribute(screen, Attribute::menu_panel);
  show_month_bar(app);
  show_choice_row(app, kKinds, app.reports.selected.kind);
  put_text(screen, "Property(s):     ", kPropertyRow, 0);
  put_text(screen, "Payor/Payee: ", kPayorPayeeRow, 0);
  put_text(screen, "Account:  ", kAccountRow, 0);
  show_choice_row(app, kViews, app.reports.selected.view);
  show_choice_row(app, kOutputs, app.reports.selected.output);
  put_text(screen, "Change Sequence of Transactions ", kSequenceRow, 40);
  put_text(screen, "NO ", kSequenceRow, kSequenceAnswerColumn);
  show_property_field(app);
  show_payor_payee_field(app);
  show_account_field(app);
  use_attribute(screen, Attribute::normal);
  show_property_text(app);
  // show_payor_payee_choice takes its row from screen.field, so the field has to be set first. The
  // same holds for the account below.
  set_field(screen, kPayorPayeeRow, kFieldFirst, kFieldLast);
  show_payor_payee_choice(app);
  set_field(screen, kAccountRow, kFieldFirst, kFieldLast);
  show_account_choice(app);
  use_attribute(screen, Attribute::normal);
  box_message_row(screen, kMessageRow);
  put_text(screen,
           "F4 = Bank Balances               F5 = Go To Another Year         F10 = Main Menu", 23,
           0);
}

// The first step's help over rows 21 and 22; later steps keep the right
// end of both rows and write their own help from column 0 of row 21.
void show_month_help(Screen& screen) {
  // Both rows are built to exactly 80 characters: 60 and the 20 of the Esc text, then 57 and the
  // 23 of the Enter text. One put_text from column 0 therefore runs on into row 22.
  std::string row21 = std::string(glyph::kLeft) + " or " + glyph::kRight + " = Select a Month";
  row21.resize(kCols - 20, ' ');
  row21 += "ESC = To Prior Field";
  std::string row22 = std::string("CONTROL + ") + glyph::kRight + " = Select a Group of Months";
  row22.resize(kCols - 23, ' ');
  row22 += "\"Enter\" = To Next Field";
  put_text(screen, row21 + row22, kHelpRow, 0);
}

// A step drawn on a screen drawn again (after a picker, a step back or a
// report) has the right ends of the first step's help as well.
void show_step_help(Screen& screen, std::string_view help) {
  show_month_help(screen);
  // Clears the text on groups of months at the left of row 22 but leaves the Enter text, which
  // starts at column 57.
  fill_cells(screen, kEnterHelpRow, 0, kBlankedHelpColumns, ' ');
  put_text(screen, help, kHelpRow, 0);
}

// The two trailing blanks cover the end of the longer month text that show_step_help has just
// written underneath.
std::string select_item_help() {
  return std::string(glyph::kLeft) + " or " + glyph::kRight + " = Select an Item  ";
}

// ---- Steps ----

// A key read at a step; an extended key's scan code is read and mapped.
struct StepKey {
  uint8_t code = 0;
  bool extended = false;
};

// An extended key arrives as two reads, the marker and then the scan code. The flag keeps the two
// kinds apart, since a scan code may have the same number as a typed character.
StepKey read_step_key(App& app) {
  const uint8_t got = read_key(app.screen);
  app.screen.last_key = got;
  if (got != key::kExtended) return {got, false};
  return {read_scan_code(app), true};
}

// The highlight is kept in month_cursor, 0 for ALL and 1 to 12 for a month, with group_start as
// the fixed end of a group. The months go into the selection on Enter; until then it keeps its
// earlier values.
StepEnd month_step(App& app) {
  Screen& screen = app.screen;
  SelectedChoices& choices = app.reports.selected;
  ReportSelection& selection = app.reports.selection;
  show_month_help(screen);
  while (true) {
    show_month_bar(app);
    const StepKey got = read_step_key(app);
    if (leaving(app)) return StepEnd::leave;
    if (!got.extended) {
      if (got.code == key::kEsc) {
        // There is no step before this one, so Esc leaves for the main menu instead of returning
        // StepEnd::back. read_print_selected relies on this to keep its step number from falling
        // to 0.
        app.commands.pending = pending::kMainMenu;
        return StepEnd::leave;
      }
      if (got.code != key::kEnter) continue;
      if (choices.month_cursor == 0) {
        selection.first_month = 1;
        selection.last_month = 12;
      } else {
        // A group from MAR to MAY gives months 3 to 5; a single highlighted month gives the same
        // number twice.
        selection.last_month = choices.month_cursor;
        selection.first_month =
            choices.group_start != 0 ? choices.group_start : choices.month_cursor;
      }
      return StepEnd::next;
    }
    if (got.code == key::kLeft && choices.month_cursor > 0) {
      --choices.month_cursor;
      // Left shrinks an open group, and one that is back to its first month is closed. From
      // MAR-MAY, two presses leave MAR alone, and a third moves to FEB.
      if (choices.month_cursor == choices.group_start) choices.group_start = 0;
    } else if (got.code == key::kRight && choices.month_cursor < 12 && choices.group_start == 0) {
      // Plain Right does nothing while a group is open; the group grows with Control and Right.
      ++choices.month_cursor;
    } else if (got.code == key::kCtrlRight && choices.month_cursor >= 1 &&
               choices.month_cursor <= 11) {
      // The first press fixes the current month as the start, so from MAR it lights MAR and APR.
      // ALL at 0 cannot start a group, and DEC has no month after it.
      if (choices.group_start == 0) choices.group_start = choices.month_cursor;
      ++choices.month_cursor;
    }
  }
}

// Steps 2, 6 and 7: the highlight over four choices, no wrap-around.
StepEnd choice_step(App& app, const ChoiceRow& row, uint8_t& chosen) {
  show_step_help(app.screen, select_item_help());
  while (true) {
    show_choice_row(app, row, chosen);
    const StepKey got = read_step_key(app);
    if (leaving(app)) return StepEnd::leave;
    if (!got.extended) {
      if (got.code == key::kEsc) return StepEnd::back;
      if (got.code == key::kEnter) return StepEnd::next;
      continue;
    }
    if (got.code == key::kLeft && chosen > 0) --chosen;
    if (got.code == key::kRight && chosen < 3) ++chosen;
  }
}

// The three number fields.
struct NumberField {
  int row;
  ListKind list;
  // Handed to open_picker along with the list, to tell it which field the pick is for.
  uint8_t pick_code;
  const char* search_title;
  const char* help;
  const char* no_entry_message;
  // Whether the Right key is passed on to the editor in this field.
  bool takes_right;
  // Whether "*" is taken as the special payor/payees, both when typed and when read on Enter.
  bool takes_star;
};
constexpr NumberField kPropertyField = {kPropertyRow,
                                        kPropertyList,
                                        pick::kSelectedProperty,
                                        "READ/PRINT TRANS. (PROPERTY SEARCH)",
                                        "Key in Property Number or F1 to Select from List",
                                        kNoPropertyMessage,
                                        false,
                                        false};
constexpr NumberField kPayorPayeeField = {kPayorPayeeRow,
                                          kPayorPayeeList,
                                          pick::kSelectedPayorPayee,
                                          "READ/PRINT TRANS. (PAYOR/EE SEARCH)",
                                          "Key in Payor/Payee Number or F1 to Select from List",
                                          kNoPayorPayeeMessage,
                                          true,
                                          true};
constexpr NumberField kAccountField = {kAccountRow,
                                       kAccountList,
                                       pick::kSelectedAccount,
                                       "READ/PRINT TRANS. (ACCOUNT SEARCH)",
                                       "Key in Account Number or F1 to Select from List     ",
                                       kNoAccountMessage,
                                       true,
                                       false};

// Every value is range-checked as a number before it is kept.
void set_field_value(App& app, const NumberField& field, int value) {
  ReportSelection& selection = app.reports.selection;
  const bool special = field.takes_star && value == kSpecialPayorPayee;
  // The check has to come before the casts below: 300 cut to eight bits would become 44 and name
  // another entry. A value out of range becomes 0, which means no restriction.
  if (value < 0 || (value > kListItemCount && !special)) value = 0;
  if (field.list == kPropertyList) selection.property = static_cast<uint16_t>(value);
  if (field.list == kPayorPayeeList) selection.payor_payee = static_cast<uint8_t>(value);
  if (field.list == kAccountList) selection.account = static_cast<uint8_t>(value);
}

// The payor/payee and account texts are drawn on the row of screen.field, so the caller must have
// set the field to this one.
void show_field(App& app, const NumberField& field) {
  if (field.list == kPropertyList) {
    show_property_field(app);
    show_property_text(app);
  } else if (field.list == kPayorPayeeList) {
    show_payor_payee_field(app);
    show_payor_payee_choice(app);
  } else {
    show_account_field(app);
    show_account_choice(app);
  }
}

// Places the editing cursor after the text the field shows.
void set_up_number_field(App& app, const NumberField& field) {
  Screen& screen = app.screen;
  // Set here so that the choice text finds its row, and again after drawing so that editing starts
  // from a freshly set field.
  set_field(screen, field.row, kFieldFirst, kFieldLast);
  show_field(app, field);
  set_field(screen, field.row, kFieldFirst, kFieldLast);
  const std::string cells = text_at(screen, field.row, kFieldFirst, 3);
  int shown = 0;
  while (shown < 3 && static_cast<uint8_t>(cells[static_cast<std::size_t>(shown)]) >= 32) ++shown;
  screen.field.cursor = static_cast<uint8_t>(kFieldFirst);
  // The end is the column after the shown text, held to the last cell: one digit gives 14, while
  // two and three digits both give 15.
  screen.field.end = static_cast<uint8_t>(kFieldFirst + std::min(shown, 2));
}

// Enter: true when the field's number is accepted.
bool accept_number(App& app, const NumberField& field) {
  Screen& screen = app.screen;
  const ListFieldInput input = list_field_input(text_at(screen, field.row, kFieldFirst, 3));
  if (field.takes_star && input.star) {
    set_field_value(app, field, kSpecialPayorPayee);
    show_field(app, field);
    return true;
  }
  const int number = input.blank ? 0 : input.number;
  // Refuses a number within the list that has no entry. A number beyond the list passes this test,
  // and set_field_value turns it into 0.
  if (number >= 1 && number <= kListItemCount && !item_in_use(app.lists.of(field.list), number)) {
    set_field_value(app, field, 0);
    set_up_number_field(app, field);
    // Stays until the next key, when number_step clears the message row.
    show_message(screen, kMessageRow, field.no_entry_message);
    return false;
  }
  set_field_value(app, field, number);
  show_field(app, field);
  return true;
}

// A function key in a number field: how the step ends, or nothing while it goes on.
std::optional<StepEnd> number_function_key(App& app, const NumberField& field, uint8_t scan) {
  Screen& screen = app.screen;
  bool overwrite = false;
  switch (scan) {
    case key::kF1:
      open_picker(app, field.search_title, field.list, field.pick_code);
      // kPickDone is used up here; left pending, it would make the next step leave. Any other
      // pending command means the user went elsewhere from the picker.
      if (app.commands.pending == pending::kPickDone) {
        app.commands.pending = pending::kNone;
        return StepEnd::redraw;
      }
      return StepEnd::leave;
    case key::kF6:
      set_field_value(app, field, 0);
      set_up_number_field(app, field);
      break;
    case key::kUp:
    case key::kDown: {
      // Browsing starts from what the cells show, so a number typed but not yet entered counts as
      // the starting point.
      const ListFieldInput shown = list_field_input(text_at(screen, field.row, kFieldFirst, 3));
      set_field_value(app, field,
                      browse_list_entry(app.lists.of(field.list), shown, scan == key::kDown));
      set_up_number_field(app, field);
      break;
    }
    case key::kRight:
      if (field.takes_right) edit_field(screen, FieldKey::scan(scan), overwrite, Typing::overwrite);
      break;
    case key::kLeft:
    case key::kDel:
      edit_field(screen, FieldKey::scan(scan), overwrite, Typing::overwrite);
      break;
    default:
      break;
  }
  // No value tells number_step to go on reading keys.
  return std::nullopt;
}

// Steps 3-5. A pick or a cancel in the picker redraws the whole screen and
// comes back to the same step.
StepEnd number_step(App& app, const NumberField& field) {
  Screen& screen = app.screen;
  show_step_help(screen, field.help);
  set_up_number_field(app, field);
  bool overwrite = false;
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    clear_row_inner(screen, kMessageRow);
    if (got == key::kEsc) {
      hide_cursor(screen);
      return StepEnd::back;
    }
    if (is_enter_key(got)) {
      // A refused number keeps the user in the field, which accept_number has already emptied and
      // set up again.
      if (!accept_number(app, field)) continue;
      hide_cursor(screen);
      return StepEnd::next;
    }
    if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      // Tested before the function keys are handled, so a command set while the scan code was read
      // is not followed by a change to the field.
      if (leaving(app)) return StepEnd::leave;
      if (const std::optional<StepEnd> end = number_function_key(app, field, scan)) {
        hide_cursor(screen);
        return *end;
      }
      continue;
    }
    if (field.takes_star && got == '*') {
      // The star replaces whatever was typed and is stored at once, without waiting for Enter, so
      // that the text beside the field can change with it.
      field_clear(screen, kReverseAttribute);
      show_field_text(screen, field.row, "*");
      screen.field.cursor = screen.field.end = static_cast<uint8_t>(kFieldFirst + 1);
      set_field_value(app, field, kSpecialPayorPayee);
      show_payor_payee_choice(app);
      continue;
    }
    if (got == key::kBackspace || got == ' ' || is_digit_key(got))
      edit_field(screen, FieldKey::typed(got), overwrite, Typing::overwrite);
  }
}

// ---- Sorting ----

int sort_message_row(SortOrder order) {
  switch (order) {
    case SortOrder::by_amount:
      return 6;
    case SortOrder::by_date:
      return 8;
    case SortOrder::by_check_number:
      return 10;
    case SortOrder::by_name:
      return 12;
    default:
      return 14;
  }
}

void sort_with_progress(App& app, SortOrder order) {
  Screen& screen = app.screen;
  const int row = sort_message_row(order);
  // Going back to the original sequence shows no "Sorting" text, just the completed one.
  if (order != SortOrder::original) {
    use_attribute(screen, Attribute::blink);
    put_text_centred(screen, "     Sorting    ", row);
    use_attribute(screen, Attribute::normal);
    set_attributes(screen, kMessageRow, 20, 40, attribute_of(screen, Attribute::normal));
  }
  // The special names are read once, and only for the sort that needs them.
  const SpecialNames specials =
      order == SortOrder::by_name
          ? SpecialNames(read_records_at(app.years.files.special, 0, kSpecialRecordSize,
                                         std::size_t{kMaxTextRecord}))
          : SpecialNames();
  // Sorts the working set as the previous sort left it; the journal is not read again.
  sort_working_set(app.reports.working_set, order, app.lists.of(kPayorPayeeList), specials);
  use_attribute(screen, Attribute::normal);
  put_text_centred(screen, "Sorting Complete", row);
  set_attributes(screen, kMessageRow, 20, 40, attribute_of(screen, Attribute::blink));
}

// Stays in the menu after a sort, so several sorts can follow one another before Enter or Esc.
StepEnd sort_keys(App& app) {
  while (true) {
    const StepKey got = read_step_key(app);
    if (leaving(app)) return StepEnd::leave;
    if (got.extended) continue;
    if (got.code == key::kEsc) return StepEnd::back;
    if (got.code == key::kEnter) return StepEnd::next;
    // The key's code itself is the SortOrder value, so is_sort_key must let through no code that
    // the enum lacks.
    if (is_sort_key(got.code)) sort_with_progress(app, static_cast<SortOrder>(got.code));
  }
}

StepEnd sequence_step(App& app) {
  Screen& screen = app.screen;
  show_step_help(screen, "To Change Sequence of Transactions, Press F8 or 'Y' ");
  while (true) {
    const StepKey got = read_step_key(app);
    if (leaving(app)) return StepEnd::leave;
    const bool sort = (got.extended && got.code == key::kF8) ||
                      (!got.extended && (got.code == 'Y' || got.code == 'y'));
    if (sort) {
      use_attribute(screen, Attribute::menu_panel);
      put_text(screen, "YES", kSequenceRow, kSequenceAnswerColumn);
      use_attribute(screen, Attribute::normal);
      clear_window(screen, 2, 17, 23, 56);
      show_sort_menu(app);
      // The end of the sort menu is the end of this step: Enter there starts the report at once,
      // and Esc goes back to the output choice.
      return sort_keys(app);
    }
    if (got.extended) continue;
    if (got.code == key::kEsc) return StepEnd::back;
    if (got.code == key::kEnter) return StepEnd::next;
  }
}

// ---- Selection ----

void select_into_working_set(App& app) {
  DataFileSet& files = app.years.files;
  const ReportSelection& selection = app.reports.selection;
  TransactionFilter filter;
  filter.first_month = selection.first_month;
  filter.last_month = selection.last_month;
  filter.kind = static_cast<SelectedKind>(app.reports.selected.kind & 3);
  filter.property = selection.property;
  filter.payor_payee = selection.payor_payee;
  filter.account = selection.account;
  // The breakdown file is read when one property is chosen; without that restriction an empty
  // image is passed on.
  const BreakdownImage breakdown = selection.property != 0
                                       ? BreakdownImage(read_breakdown_file(files.breakdown))
                                       : BreakdownImage();
  app.reports.working_set =
      select_transactions(read_journal_file(files.journal), files.next_journal, breakdown, filter);
}

// Prepares a new run of the command. The property number survives from before if it is within the
// list, while the months are left alone because the first step sets them on Enter.
void start_afresh(App& app) {
  SelectedChoices& choices = app.reports.selected;
  ReportSelection& selection = app.reports.selection;
  choices.kind = 0;
  choices.view = 0;
  choices.output = 0;
  choices.month_cursor = 0;
  choices.group_start = 0;
  selection.payor_payee = 0;
  selection.account = 0;
  if (selection.property > kListItemCount) selection.property = 0;
  DataFileSet& files = app.years.files;
  // The set starts out unfiltered; the account step replaces it with the selection.
  app.reports.working_set =
      load_all_transactions(read_journal_file(files.journal), files.next_journal);
}

StepEnd run_step(App& app, int step) {
  SelectedChoices& choices = app.reports.selected;
  switch (step) {
    case 1:
      return month_step(app);
    case 2:
      return choice_step(app, kKinds, choices.kind);
    case 3:
      return number_step(app, kPropertyField);
    case 4:
      return number_step(app, kPayorPayeeField);
    case 5: {
      const StepEnd end = number_step(app, kAccountField);
      // By now the months, kind, property, payor/payee and account are all settled. The later
      // steps change the view, the output and the order, none of which needs the filter run again.
      if (end == StepEnd::next) select_into_working_set(app);
      return end;
    }
    case 6:
      return choice_step(app, kViews, choices.view);
    case 7:
      return choice_step(app, kOutputs, choices.output);
    default:
      return sequence_step(app);
  }
}

constexpr int kSequenceStep = 8;

OutputEnd run_output(App& app) {
  // Both paper choices and the file go to print_selected_report.
  if (app.reports.selected.output == 0) return show_selected_report(app);
  return print_selected_report(app);
}

}  // namespace

void show_payor_payee_choice(App& app) {
  const int value = app.reports.selection.payor_payee;
  std::string text = "If No Payor/Payee # Entered, All Listed ";
  // The tests run from general to particular, and a later one replaces the text. The special value
  // gets its own text, a listed number its name, and 0 the default.
  if (value == kSpecialPayorPayee) text = "Special Payors or Payees Only Listed    ";
  if (value >= 1 && value <= kListItemCount) text = entry_name(app, kPayorPayeeList, value);
  show_choice_text(app, text, app.screen.field.row, kChoiceColumn);
}

// Also serves the delinquency report, which has its own fixed place for the name and shows blanks
// when no account is chosen. Otherwise the row comes from screen.field, which has to be set
// beforehand.
void show_account_choice(App& app) {
  const int value = app.reports.selection.account;
  const bool delinquency = app.commands.running == menu::kDelinquencyReport;
  std::string text = delinquency ? std::string(kChoiceWidth, ' ')
                                 : std::string("If No Account # Entered, All Listed     ");
  if (value >= 1 && value <= kListItemCount) text = entry_name(app, kAccountList, value);
  if (delinquency) {
    show_choice_text(app, text, kDelinquencyAccountRow, kDelinquencyChoiceColumn);
  } else {
    show_choice_text(app, text, app.screen.field.row, kChoiceColumn);
  }
}

void show_sort_menu(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::menu_panel);
  put_text_centred(screen, "To Sort Transactions", 3);
  use_attribute(screen, Attribute::normal);
  constexpr std::array<const char*, 5> kLines = {
      "By Dollar Amount         Press 5", "By Date                  Press 6",
      "By Check Number          Press 7", "By Payor/Payee Name      Press 8",
      "To Original Sequence     Press 9"};
  // Puts the lines on every second row from 5 to 13, which leaves the rows between free for the
  // sorting messages.
  for (std::size_t line = 0; line < kLines.size(); ++line)
    put_text(screen, kLines[line], 5 + 2 * static_cast<int>(line), 24);
  put_text_centred(screen, "If Two Sorts are Chosen", 15);
  put_text_centred(screen, "Last Will be the Major Sort", 16);
  draw_box(screen, 2, 23, 17, 56, LineStyle::double_line);
}

// The outer loop draws the screen and the inner one runs steps on it. Going on to the next step
// keeps the drawn screen; going back, a redraw or a finished report breaks out to draw it again.
void read_print_selected(App& app) {
  start_afresh(app);
  int step = 1;
  while (true) {
    draw_selection_screen(app);
    StepEnd end = StepEnd::redraw;
    while (end != StepEnd::leave) {
      end = run_step(app, step);
      // The step number is unchanged, so after the picker the user is in the same field again.
      if (end == StepEnd::redraw) break;
      if (end == StepEnd::back) {
        --step;
        break;
      }
      if (end != StepEnd::next) continue;
      if (step < kSequenceStep) {
        ++step;
        continue;
      }
      // When the report returns to the sequence, step is still 8, so the screen is drawn again at
      // the sequence question with the working set and its order kept.
      if (run_output(app) == OutputEnd::leave) end = StepEnd::leave;
      break;
    }
    if (end == StepEnd::leave) break;
  }
  // The transactions are dropped on leaving; the next run loads them again in start_afresh.
  app.reports.working_set.clear();
}

}  // namespace morvane
