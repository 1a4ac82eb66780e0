/*
 * Runs the delinquency report as a chain of stages: property, account, note, report. Each stage
 * function returns the stage to run next, and the loop in delinquency_report ends at Stage::leave,
 * by which time the command to run next is pending. The choices and the month on view live in
 * app.reports.selection, so a screen drawn again after Esc or a search shows what was kept there.
 * The report stage builds its table once and then pages through the months from memory.
 */
#include "reports/delinquency_screen.h"

#include <string>
#include <string_view>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "lists/list_screen.h"
#include "reports/delinquency.h"
#include "reports/property_choice.h"
#include "reports/selected_report.h"
#include "reports/selected_screen.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr char kTitle[] = "DELINQUENCY REPORT";
constexpr int kPropertyRow = 8;
constexpr int kAccountRow = 12;
constexpr int kFieldFirst = 19;
constexpr int kFieldLast = 21;
constexpr int kMessageRow = 18;
constexpr int kFirstLineRow = 5;
constexpr int kLastLineRow = 18;
constexpr int kMoreColumn = 49;
constexpr int kBeforeColumn = 47;
constexpr int kMonthColumn = 63;

constexpr char kPropertyTooHigh[] = "Property Number Cannot Exceed 250";
constexpr char kMustEnterAccount[] = "Must Enter an Account Number";

// Stage::leave is returned only with a command pending, whether set here or by the key or the
// picker that caused it.
enum class Stage { property, account, note, report, leave };

uint8_t panel(const Screen& screen) {
  return attribute_of(screen, Attribute::menu_panel);
}

// Fills the three cells of a field, padding with NULs: 12 becomes "12" and one NUL, and 0 becomes
// three NULs. edit_number finds the end of the number by the first cell below a blank, so the
// padding must not be blanks. The current attribute is put back for the caller.
void show_field_text(Screen& screen, int row, int value) {
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kReverseAttribute;
  std::string cells = value == 0 ? "" : std::to_string(value);
  cells.resize(3, '\0');
  put_text(screen, cells, row, kFieldFirst);
  screen.current_attribute = saved;
}

void draw_entry_screen(App& app, bool account_step) {
  Screen& screen = app.screen;
  const ReportSelection& selection = app.reports.selection;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  show_title(screen, kTitle);
  box_message_row(screen, kMessageRow);
  put_text(screen,
           "F4 = Bank Balances               F5 = Go To Another Year         F10 = Main Menu", 23,
           0);
  // The panel attribute is laid down before the fields and labels, which are then written over it
  // with attributes of their own.
  set_attributes_long(screen, 1, 0, 16 * kCols, panel(screen));
  show_field_text(screen, kPropertyRow, selection.property);
  show_field_text(screen, kAccountRow, selection.account);
  show_property_choice(app);
  show_account_choice(app);
  use_attribute(screen, Attribute::report_label);
  put_text(screen, "Property for Which Report is Made:", 6, 27);
  put_text(screen, "Account for Which Report Is Made:", 10, 27);
  use_attribute(screen, Attribute::normal);
  if (account_step) {
    put_text(screen,
             "Enter Number or Press F1 = Select Account for Report       ESC = Go Back a Field", 20,
             0);
  } else {
    put_text(screen,
             "Enter Number or Press F1 = Select Property for Report      ESC = Go Back a Field", 20,
             0);
    put_text(screen, "No Number = Show Delinquency Report for All Properties Combined", 21, 0);
  }
}

// One number field of the entry screen.
struct Field {
  int row;
  ListKind list;
  uint8_t pick_code;
  const char* search_title;
};
constexpr Field kPropertyField = {kPropertyRow, kPropertyList, pick::kDelinquencyProperty,
                                  "DELINQUENCY REPORT (PROPERTY SEARCH)"};
constexpr Field kAccountField = {kAccountRow, kAccountList, pick::kDelinquencyAccount,
                                 "DELINQUENCY REPORT (ACCOUNT SEARCH)"};

// The value kept once Enter accepted it, or why not.
enum class Verdict { accepted, emptied, refused };

// Number 0 is accepted and means all properties. A number above 250 is refused with a message,
// while one in range that the list does not use asks the caller to empty the field. The selection
// changes only on acceptance.
Verdict check_property(App& app, int number) {
  if (number > kListItemCount) {
    show_message(app.screen, kMessageRow, kPropertyTooHigh);
    return Verdict::refused;
  }
  if (number != 0 && !item_in_use(app.lists.of(kPropertyList), number)) return Verdict::emptied;
  app.reports.selection.property = static_cast<uint16_t>(number);
  return Verdict::accepted;
}

// Unlike the property, the account has no meaning for 0, so an empty field is refused. The range
// test comes before the list lookup and also makes the cast to eight bits exact, as 250 is the
// highest number that passes.
Verdict check_account(App& app, int number) {
  if (number < 1 || number > kListItemCount) {
    show_message(app.screen, kMessageRow, kMustEnterAccount);
    return Verdict::refused;
  }
  if (!item_in_use(app.lists.of(kAccountList), number)) return Verdict::emptied;
  app.reports.selection.account = static_cast<uint8_t>(number);
  return Verdict::accepted;
}

// Zeroes the stored choice along with the cells on the screen; otherwise a later redraw would
// bring the old number back from the selection.
void empty_field(App& app, const Field& field) {
  ReportSelection& selection = app.reports.selection;
  if (field.list == kPropertyList) {
    selection.property = 0;
    show_property_choice(app);
  } else {
    selection.account = 0;
    show_account_choice(app);
  }
  set_field(app.screen, field.row, kFieldFirst, kFieldLast);
  field_clear(app.screen, kReverseAttribute);
}

// The property or the account field; returns the stage that follows.
Stage edit_number(App& app, const Field& field, Stage back, Stage next) {
  Screen& screen = app.screen;
  set_field(screen, field.row, kFieldFirst, kFieldLast);
  const std::string cells = text_at(screen, field.row, kFieldFirst, 3);
  // Counts the filled cells to place the cursor behind the number, but never past the last cell: 7
  // gives column 20, 12 gives column 21, and 123 also gives column 21 because the count is held to
  // 2.
  int shown = 0;
  while (shown < 3 && static_cast<uint8_t>(cells[static_cast<std::size_t>(shown)]) >= 32) ++shown;
  screen.field.cursor = screen.field.end = static_cast<uint8_t>(kFieldFirst + std::min(shown, 2));
  bool insert = true;
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    if (got == key::kEsc) {
      // Esc in the property field ends the report, so the main menu is made pending here. From the
      // account field it only goes back to the property.
      if (back == Stage::leave) app.commands.pending = pending::kMainMenu;
      return back;
    }
    if (is_enter_key(got)) {
      const int number = read_field_number(screen);
      const Verdict verdict =
          field.list == kPropertyList ? check_property(app, number) : check_account(app, number);
      if (verdict == Verdict::accepted) {
        // Removes the message that an earlier refused number may have left.
        clear_row_inner(screen, kMessageRow);
        return next;
      }
      // A refused number stays in the field to be corrected, an unused one is wiped; either way
      // the loop waits for another key.
      if (verdict == Verdict::emptied) empty_field(app, field);
      continue;
    }
    if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      // Reading the scan code can make a command pending. That is tested before the scan code is
      // used, since the command ends the report.
      if (app.commands.pending != pending::kNone) return Stage::leave;
      if (scan == key::kF6) empty_field(app, field);
      // Left goes to the field editor in the account field only; the property field ignores it.
      if (scan == key::kLeft && field.list == kAccountList)
        edit_field(screen, FieldKey::scan(scan), insert, Typing::insert);
      if (scan == key::kF1) {
        open_picker(app, field.search_title, field.list, field.pick_code);
        // Any pending command other than kPickDone takes the user elsewhere and is left as it is.
        // After a finished pick it must be cleared, or the test after the next scan code would
        // leave the report. Returning the field's own stage draws the screen again from the
        // selection.
        if (app.commands.pending != pending::kPickDone) return Stage::leave;
        app.commands.pending = pending::kNone;
        return field.list == kPropertyList ? Stage::property : Stage::account;
      }
      continue;
    }
    if (got == key::kBackspace || got == ' ' || is_digit_key(got))
      edit_field(screen, FieldKey::typed(got), insert, Typing::insert);
  }
}

// Esc goes back to the account and any other key goes on to the report, unless it made a command
// pending. An extended key needs its second code read here, or that code would be taken as the
// first key of the report.
Stage show_note(App& app) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  use_attribute(screen, Attribute::menu_panel);
  put_text(screen, "NOTE: This Report Will Show Only Those Payor/Payees For Whom The Above Account",
           14, 0);
  put_text(screen, "       and The Above Property Have Been Previously Designated as \"Tentative",
           15, 0);
  put_text(screen, "           Account\" and\"Tentative Property\" on the Payor/Payee Screen", 16,
           0);
  use_attribute(screen, Attribute::normal);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEsc) return Stage::account;
  if (got == key::kExtended) {
    read_scan_code(app);
    if (app.commands.pending != pending::kNone) return Stage::leave;
  }
  return Stage::report;
}

std::string list_title(const ListImage& list, const char* label, int number) {
  std::string name = report_name(list, number, kItemNameSize);
  // The trailing blanks go so that the heading is centred on the visible text. For a name of
  // blanks only the search gives npos, and npos + 1 wraps to 0, which erases the whole name.
  name.erase(name.find_last_not_of(' ') + 1);
  return std::string(label) + std::to_string(number) + " - " + name;
}

void show_report_heading(App& app) {
  Screen& screen = app.screen;
  const ReportSelection& selection = app.reports.selection;
  hide_cursor(screen);
  clear_rows(screen, 1, 22);
  use_attribute(screen, Attribute::heading);
  put_text_centred(screen,
                   selection.property == 0 ? std::string("This Report is For All Properties")
                                           : list_title(app.lists.of(kPropertyList),
                                                        "Property No. ", selection.property),
                   1);
  put_text_centred(screen,
                   list_title(app.lists.of(kAccountList), "Account No. ", selection.account), 2);
  use_attribute(screen, Attribute::normal);
  put_text(screen, "Payor/Payee", 4, 6);
}

// Sets the attributes of the full row first, so the panel reaches the right edge even though the
// line is shorter than the screen.
void put_line(Screen& screen, const std::string& line, int row) {
  set_attributes(screen, row, 0, kCols, panel(screen));
  use_attribute(screen, Attribute::menu_panel);
  put_text(screen, line, row, 0);
  use_attribute(screen, Attribute::normal);
}

// What a key at a page of the report asks for.
enum class MonthKey { none, earlier, later, more, finish, back, leave };

// Waits for a key that means something on this page and ignores the others. Left in January and
// Right in December are among those ignored, which keeps the month within 1 to 12 when run_report
// steps it. Enter asks for the next page while lines remain and finishes the report on the last
// one.
MonthKey read_month_key(App& app, int month, bool more_to_come) {
  Screen& screen = app.screen;
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) return MonthKey::back;
    if (got == key::kEnter) return more_to_come ? MonthKey::more : MonthKey::finish;
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (app.commands.pending != pending::kNone) return MonthKey::leave;
    if (scan == key::kLeft && month > 1) return MonthKey::earlier;
    if (scan == key::kRight && month < kMonths) return MonthKey::later;
  }
}

void show_month_frame(App& app, int month) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::heading);
  // For January this asks for month 0 and gets blanks, which also wipe the name left there by the
  // month shown before.
  put_text(screen, long_month_name(month - 1), 4, kBeforeColumn);
  put_text(screen, long_month_name(month), 4, kMonthColumn);
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 5, 22);
  draw_rule(screen, 21);
  put_text(screen,
           std::string(glyph::kLeft) + " or " + glyph::kRight +
               " = Display Other Months                  ESC = Re-Start Delinquency Report",
           22, 0);
}

// One month's lines, fourteen designated payor/payees a page. Returns the
// key that ended it (never `more`).
MonthKey show_month(App& app, const DelinquencyTable& table, int month) {
  Screen& screen = app.screen;
  show_month_frame(app, month);
  const DelinquencyLines lines = delinquency_lines(table, app.lists.of(kPayorPayeeList), month);
  int row = kFirstLineRow;
  for (const std::string& line : lines.payors) {
    // The test comes before a line is drawn, so the prompt appears only when a fifteenth line
    // exists. With exactly fourteen the others go to row 19 and the totals to row 20, just above
    // the rule on row 21.
    if (row > kLastLineRow) {
      use_attribute(screen, Attribute::name_line);
      put_text(screen, "\"Enter\" = See Remainder of List", 22, kMoreColumn);
      use_attribute(screen, Attribute::normal);
      const MonthKey key = read_month_key(app, month, true);
      // A key for another month, or one that leaves, works from any page; the user need not page
      // down to the totals first.
      if (key != MonthKey::more) return key;
      clear_rows(screen, kFirstLineRow, 20);
      // Takes the prompt off row 22, but leaves the help text to its left.
      fill_cells(screen, 22, kMoreColumn, kCols, ' ');
      row = kFirstLineRow;
    }
    put_line(screen, line, row++);
  }
  if (!lines.others.empty()) put_line(screen, lines.others, row++);
  use_attribute(screen, Attribute::prompt);
  put_text(screen, lines.totals, row, 0);
  use_attribute(screen, Attribute::normal);
  return read_month_key(app, month, false);
}

Stage run_report(App& app) {
  ReportSelection& selection = app.reports.selection;
  DataFileSet& files = app.years.files;
  show_report_heading(app);
  // The breakdown file is read only for a single property, because the table ignores it when all
  // properties are combined.
  const BreakdownImage breakdown = selection.property != 0
                                       ? BreakdownImage(read_breakdown_file(files.breakdown))
                                       : BreakdownImage();
  const DelinquencyTable table =
      delinquency_table(read_journal_file(files.journal), files.next_journal, breakdown,
                        app.lists.of(kPayorPayeeList), selection.property, selection.account);
  // The month is 0 on the first run, so the report opens at the latest month with a counted
  // record. After Esc and another account the month last viewed is kept.
  if (selection.last_month < 1 || selection.last_month > kMonths)
    selection.last_month = static_cast<uint8_t>(table.highest_month);
  while (true) {
    switch (show_month(app, table, selection.last_month)) {
      case MonthKey::earlier:
        --selection.last_month;
        break;
      case MonthKey::later:
        ++selection.last_month;
        break;
      case MonthKey::finish:
        app.commands.pending = pending::kMainMenu;
        return Stage::leave;
      case MonthKey::back:
        return Stage::account;
      // The remaining result in practice is MonthKey::leave, whose command is already pending;
      // show_month handles `more` itself.
      default:
        return Stage::leave;
    }
  }
}

}  // namespace

void delinquency_report(App& app) {
  ReportSelection& selection = app.reports.selection;
  // Starts each report afresh. The zero month also tells run_report to choose the month to open
  // with.
  selection.property = 0;
  selection.account = 0;
  selection.last_month = 0;
  Stage stage = Stage::property;
  while (stage != Stage::leave) {
    switch (stage) {
      case Stage::property:
        draw_entry_screen(app, false);
        stage = edit_number(app, kPropertyField, Stage::leave, Stage::account);
        break;
      case Stage::account:
        draw_entry_screen(app, true);
        stage = edit_number(app, kAccountField, Stage::property, Stage::note);
        break;
      case Stage::note:
        stage = show_note(app);
        break;
      default:
        stage = run_report(app);
        break;
    }
  }
}

}  // namespace morvane
