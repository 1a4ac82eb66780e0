/*
 * Runs the dialogue for the account totals: property, kind of report, months, then the report on
 * the screen, on paper or in a file. Each stage is a function with its own key loop that answers
 * next, back or leave, and show_account_totals moves between the stages by that answer. The
 * choices live in app.reports, so a stage entered again finds them as they were left. The outer
 * loop ends on app.commands.pending alone, so leaving depends on a command being set there. A
 * report counts the journal afresh each time it is made, also when a key at the report changes the
 * months.
 */
#include "reports/account_totals_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/money.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "lists/list_screen.h"
#include "reports/account_totals.h"
#include "reports/lotus_file.h"
#include "reports/property_choice.h"
#include "reports/report_output.h"

namespace morvane {
namespace {

constexpr char kTitle[] = "READ/PRINT/FILE ACCOUNT TOTALS";
constexpr int kPropertyRow = 2;
// Columns 13 to 15 hold three digits, enough for 250, between the label and the dash at column 17.
constexpr int kFieldFirst = 13;
constexpr int kFieldLast = 15;
constexpr int kNoNameColumn = 19;
constexpr int kHelpRow = 21;
constexpr int kMonthBarRow = 16;
constexpr int kMonthBarColumn = 15;
// The report on the screen: rows 2-21, clear of the help rows 22 and 23.
constexpr int kFirstReportRow = 2;
// This is also the page length given to screen_pages; a longer page would run into the help rows.
constexpr int kReportRows = 20;
constexpr int kPrintMessageRow = 17;
constexpr int kFileMessageRow = 12;

// Report kinds, as the rows of the menu list them.
enum Kind : uint8_t { kScreen = 1, kPrinter = 2, kMonthlyFile = 3, kYearFile = 4 };
constexpr int kFirstKind = kScreen;
constexpr int kLastKind = kYearFile;
// Indexed by kind - 1, in step with kKindColumns, so a new kind needs an entry in both and a free
// row in the frame.
constexpr std::array<const char*, 4> kKindTexts = {
    "READ ACCOUNT TOTALS ON THE SCREEN", "PRINT ACCOUNT TOTALS",
    "CREATE LOTUS 123 IMPORT FILE OF MONTHLY TOTALS",
    "CREATE LOTUS 123 IMPORT FILE YEAR TOTALS ONLY "};
constexpr std::array<int, 4> kKindColumns = {24, 30, 17, 17};
constexpr int kKindBarColumn = 17;
// As wide as the longest menu text, 46 characters, so the bar covers columns 17 to 62 inside the
// frame.
constexpr int kKindBarWidth = 46;

// Every second row: kind 1 is on row 6 and kind 4 on row 12, within the panel's rows 5 to 13.
constexpr int kind_row(int kind) {
  return 2 * (kind + 2);
}

// Where a stage goes next.
enum class Step { next, back, leave };

// Reading a scan code can set a command, so each key loop here asks this right after
// read_scan_code and before acting on the key.
bool leaving(const App& app) {
  return app.commands.pending != pending::kNone;
}

std::string year_text(const App& app) {
  const DataFileSet& files = app.years.files;
  return files.year_text.empty() ? std::to_string(files.year) : files.year_text;
}

void draw_frame(Screen& screen) {
  constexpr int left = 15;
  constexpr int right = 64;
  use_attribute(screen, Attribute::normal);
  draw_box(screen, 4, left, 14, right, LineStyle::double_line);
  for (int row = 5; row <= 13; ++row)
    set_attributes(screen, row, left + 1, right - left - 1,
                   attribute_of(screen, Attribute::menu_panel));
  use_attribute(screen, Attribute::menu_panel);
  for (int kind = kFirstKind; kind <= kLastKind; ++kind)
    put_text(screen, kKindTexts[kind - 1], kind_row(kind), kKindColumns[kind - 1]);
  use_attribute(screen, Attribute::normal);
}

// The property field: the chosen number, blank for all properties.
void show_property_field(App& app) {
  Screen& screen = app.screen;
  set_field(screen, kPropertyRow, kFieldFirst, kFieldLast);
  field_clear(screen, kReverseAttribute);
  const int property = app.reports.selection.property;
  if (property >= 1 && property <= kListItemCount) {
    for (char digit : std::to_string(property)) field_insert(screen, static_cast<uint8_t>(digit));
  }
  show_property_choice(app);
}

void draw_totals_screen(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  show_title(screen, kTitle);
  draw_rule(screen, 20);
  draw_frame(screen);
  put_text(screen, "Property(s):     -", kPropertyRow, 0);
  // A stored number above 250 is turned into all properties before the field and the choice are
  // drawn from it.
  if (app.reports.selection.property > kListItemCount) app.reports.selection.property = 0;
  show_property_field(app);
  put_text(screen, "Key in Property Number or F1 to Select from List", kHelpRow, 0);
}

void choose_property_number(App& app, int property) {
  app.reports.selection.property = static_cast<uint16_t>(property);
  show_property_field(app);
}

// Up and down step through the property list in its display order.
void step_property(App& app, int step) {
  const ListImage& properties = app.lists.of(kPropertyList);
  const int property = app.reports.selection.property;
  // With no property chosen, up and down both land on the first place of the list.
  int place = 1;
  // The step starts from the stored property, not from digits typed but not yet entered. Place 4
  // goes to 5 on down, and place 1 stays at 1 on up.
  if (property != 0) place = std::clamp(display_order(properties, property) + step, 1, 250);
  const int item = item_at_place(properties, place);
  // An empty place leaves the choice as it was. The next press starts from the same property
  // again, so gaps are not jumped over.
  if (item != 0) choose_property_number(app, item);
}

void pick_property(App& app) {
  open_picker(app, "READ/PRINT/FILE TRANS. (PROPERTY SEARCH)", kPropertyList,
              pick::kTotalsProperty);
  // A finished pick is used up here, or the stage would take it as a command to leave. Another
  // command set in the picker stays pending and ends the stage.
  if (app.commands.pending == pending::kPickDone) app.commands.pending = pending::kNone;
  draw_totals_screen(app);
}

// Enter on the field: blank, 0 or above 250 is all properties; a number
// without a name is refused.
bool accept_property(App& app) {
  const int number = read_field_number(app.screen);
  if (number >= 1 && number <= kListItemCount &&
      !item_in_use(app.lists.of(kPropertyList), number)) {
    // The text is padded to 40 characters, the width of a property name, so it covers a name shown
    // there before. The stored choice stays unchanged.
    put_text(app.screen, "No Property Assigned to this Number     ", kPropertyRow, kNoNameColumn);
    return false;
  }
  choose_property_number(app, number >= 1 && number <= kListItemCount ? number : 0);
  return true;
}

Step choose_property(App& app) {
  Screen& screen = app.screen;
  draw_totals_screen(app);
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    if (got == key::kEsc) {
      // This is the first stage, so Esc has no earlier one to return to and leads to the main
      // menu.
      app.commands.pending = pending::kMainMenu;
      return Step::leave;
    }
    if (is_enter_key(got)) {
      if (accept_property(app)) return Step::next;
      // A refused number stays in the field to be corrected with backspace.
      continue;
    }
    if (got == key::kBackspace) {
      field_backspace(screen);
    } else if (got == ' ' || is_digit_key(got)) {
      // Typing changes the field alone; the stored property follows on Enter. The arrows and F6
      // store their choice at once.
      field_insert(screen, got);
    } else if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      if (leaving(app)) return Step::leave;
      if (scan == key::kUp) step_property(app, -1);
      if (scan == key::kDown) step_property(app, 1);
      if (scan == key::kF6) choose_property_number(app, 0);
      if (scan == key::kF1) pick_property(app);
      // Asked a second time because the picker opened by F1 may have left a command of its own.
      if (leaving(app)) return Step::leave;
    }
  }
}

void show_kind_bar(App& app) {
  Screen& screen = app.screen;
  // All four rows are painted on each call, so the highlight of the kind left behind goes away
  // without being remembered.
  for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
    const uint8_t attr = kind == app.reports.totals.kind
                             ? kReverseAttribute
                             : attribute_of(screen, Attribute::menu_panel);
    set_attributes(screen, kind_row(kind), kKindBarColumn, kKindBarWidth, attr);
  }
}

void remove_kind_bar(App& app) {
  for (int kind = kFirstKind; kind <= kLastKind; ++kind)
    set_attributes(app.screen, kind_row(kind), kKindBarColumn, kKindBarWidth,
                   attribute_of(app.screen, Attribute::menu_panel));
}

Step choose_kind(App& app) {
  Screen& screen = app.screen;
  TotalsChoices& choices = app.reports.totals;
  // A stored kind outside 1 to 4 would match no row of the bar and index no text, so it falls back
  // to the screen report.
  if (choices.kind < kFirstKind || choices.kind > kLastKind) choices.kind = kScreen;
  hide_cursor(screen);
  clear_rows(screen, kHelpRow, 23);
  put_text(screen, "\"\x18\" or \"\x19\" = Highlight Item for Selection", kHelpRow, 0);
  put_text(screen, "\"Enter\" = Select Item Highlighted", kHelpRow + 1, 0);
  while (true) {
    show_kind_bar(app);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEnter) return Step::next;
    if (got == key::kEsc) {
      // The bar is taken off on the way back, while Enter leaves it standing to show the chosen
      // kind during the choice of months.
      remove_kind_bar(app);
      return Step::back;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (leaving(app)) return Step::leave;
    // The bar stops at the first and last kind instead of wrapping round.
    if (scan == key::kUp && choices.kind > kFirstKind) --choices.kind;
    if (scan == key::kDown && choices.kind < kLastKind) ++choices.kind;
  }
}

void show_month_bar(App& app) {
  Screen& screen = app.screen;
  const MonthBar& bar = app.reports.totals.months;
  use_attribute(screen, Attribute::normal);
  for (int month = 0; month <= kMonthCount; ++month) {
    // Three letters and a gap make each step 4 columns: ALL starts at column 15 and DEC at 63.
    const int col = kMonthBarColumn + 4 * month;
    put_text(screen, short_month_name(month), kMonthBarRow, col);
    // Group start 3 with cursor 5 marks MAR, APR and MAY. Without a group the cursor's month alone
    // is marked, although the report then begins in January.
    const bool marked = month == bar.cursor ||
                        (bar.group_start != 0 && month >= bar.group_start && month <= bar.cursor);
    set_attributes(screen, kMonthBarRow, col, 3,
                   marked ? kReverseAttribute : attribute_of(screen, Attribute::normal));
  }
}

bool comparisons_offered(const App& app) {
  return app.reports.totals.kind == kScreen || app.reports.totals.kind == kPrinter;
}

Step choose_months(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, kHelpRow, 23);
  put_text(screen, "\"\x1b\" or \"\x1a\" = Select Last Month for Report To Begin in January",
           kHelpRow, 0);
  if (comparisons_offered(app))
    put_text(screen, "\"+\" or \"-\" = Select Two Months for Comparison Report", kHelpRow + 1, 0);
  put_text(screen, "\"CONTROL\" + \"\x1a\" = Select a Middle Group of Months for Report", 23, 0);
  MonthBar& bar = app.reports.totals.months;
  // After a report the screen has been drawn afresh without the bar, so the chosen kind is
  // highlighted again here.
  show_kind_bar(app);
  while (true) {
    show_month_bar(app);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEnter) return Step::next;
    if (got == key::kEsc) {
      // The month bar belongs to this stage, so its row is cleared before the kinds are chosen
      // again.
      clear_rows(screen, kMonthBarRow, kMonthBarRow);
      return Step::back;
    }
    // '+' and '-' arrive as plain characters, the arrows as an extended key followed by a scan
    // code, hence the two groups of tests.
    if (got == '+') move_month_bar(bar, MonthKey::plus, comparisons_offered(app));
    if (got == '-') move_month_bar(bar, MonthKey::minus, comparisons_offered(app));
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (leaving(app)) return Step::leave;
    // The last argument has no effect on the arrows; move_month_bar looks at it for '+' and '-'
    // alone.
    if (scan == key::kLeft) move_month_bar(bar, MonthKey::left, true);
    if (scan == key::kRight) move_month_bar(bar, MonthKey::right, true);
    if (scan == key::kCtrlRight) move_month_bar(bar, MonthKey::ctrl_right, true);
  }
}

// Acknowledges a message: one key, then the main menu or a global key's command.
void leave_after_key(App& app) {
  // map_global_key is handed no key, so the one just read is stored first.
  app.screen.last_key = acknowledge_key(app.screen);
  map_global_key(app);
  // The main menu is the fallback; a command that the key has already set is kept.
  if (app.commands.pending == pending::kNone) app.commands.pending = pending::kMainMenu;
}

void show_fault(App& app, const TotalsPass& pass) {
  Screen& screen = app.screen;
  const std::string number = std::to_string(pass.fault_transaction);
  if (pass.fault == TotalsFault::erased_account) {
    put_text_centred(screen,
                     "Transaction No. " + number + " Refers to Account No. " +
                         std::to_string(pass.fault_account),
                     10);
    put_text(screen, "As This Account Has Been Erased, A Correction Must Be Made", 12, 11);
  } else {
    clear_rows(screen, 1, 23);
    const bool receipt = pass.fault == TotalsFault::receipt_on_disbursement_account;
    put_text(screen,
             "Transaction " + number +
                 (receipt ? " is a Receipt Assigned to a Disbursement Account"
                          : " is a Disbursement Assigned to a Receipt Account"),
             10, 10);
    put_text(screen, "This Must be Corrected Before a Report May be Made", 12, 15);
  }
  leave_after_key(app);
}

// Reads the whole journal and totals it; false (with the pending command
// set) when there is nothing to total or a transaction must be corrected.
bool count_totals(App& app, TotalsPass& pass) {
  Screen& screen = app.screen;
  DataFileSet& files = app.years.files;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  const uint32_t count = journal_record_count(files.journal);
  // An empty journal is answered before anything is read, and the command set by leave_after_key
  // takes the user out of the report.
  if (count == 0) {
    put_text(screen, "No Report May be Made Because No Transactions Have Been Entered", 13, 5);
    put_text(screen, "For This Year - Data Base", 15, 27);
    leave_after_key(app);
    return false;
  }
  use_attribute(screen, Attribute::blink);
  put_text_centred(screen, "Now Reading " + std::to_string(count) + " Transactions and Calculating",
                   13);
  use_attribute(screen, Attribute::normal);
  // The message is brought to the display before the reading starts, as no key is awaited until
  // the count is done.
  screen.console.present();
  // Both files are read again for each count, so no table from an earlier round is reused.
  const std::vector<uint8_t> journal = read_journal_file(files.journal);
  const BreakdownImage breakdown(read_breakdown_file(files.breakdown));
  pass = count_account_totals(journal, breakdown, app.lists.of(kAccountList),
                              app.reports.selection.property);
  // The caller uses the pass only on true, since a fault leaves the table filled just up to the
  // transaction named in the message.
  if (pass.fault == TotalsFault::none) return true;
  show_fault(app, pass);
  return false;
}

// What a key at a page end or at the end of the report asks for.
enum class ReportKey { go_on, recount, back, leave };

// Moves the months from a key at the report; true when they moved.
bool move_report_months(App& app, const MonthRange& months, uint8_t got, uint8_t scan) {
  MonthBar& bar = app.reports.totals.months;
  if (months.comparison) {
    // At January and February '-' is ignored here, so a comparison report remains a comparison; in
    // the month bar the same key would end it.
    if (got == '-' && months.last > 2) return move_month_bar(bar, MonthKey::minus, true);
    if (got == '+' && months.last < kMonthCount) return move_month_bar(bar, MonthKey::plus, true);
    return false;
  }
  // A middle group cannot be moved from the report; the arrows work on ranges that begin in
  // January.
  if (months.first != 1 || got != key::kExtended) return false;
  // Starts from the month really shown, not from the bar. With ALL and July as the latest month,
  // left sets the cursor to 6 and the report becomes January to June.
  int last = months.last;
  if (scan == key::kLeft && last > 1) --last;
  if (scan == key::kRight && last < kMonthCount) ++last;
  // At January or December nothing moves, and answering false avoids a needless new count.
  if (last == months.last) return false;
  bar.cursor = static_cast<uint8_t>(last);
  // A group of January and February moved left would start and end in January, so it is dropped
  // and the bar holds a plain month.
  if (bar.group_start >= bar.cursor) bar.group_start = 0;
  return true;
}

ReportKey read_report_key(App& app, const MonthRange& months, bool paging) {
  Screen& screen = app.screen;
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    // Stays 0 for plain keys, so the scan code tests further down cannot act on a value from an
    // earlier key.
    uint8_t scan = 0;
    if (got == key::kExtended) {
      scan = read_scan_code(app);
      if (leaving(app)) return ReportKey::leave;
    }
    if (got == key::kEsc) return ReportKey::back;
    if (move_report_months(app, months, got, scan)) return ReportKey::recount;
    // On the screen Enter turns the page like PgDn; after printing, where there are no pages, it
    // leads to the main menu.
    if (paging && (got == key::kEnter || scan == key::kPgDn)) return ReportKey::go_on;
    if (!paging && got == key::kEnter) {
      app.commands.pending = pending::kMainMenu;
      return ReportKey::leave;
    }
  }
}

void show_report_help(App& app, const MonthRange& months) {
  Screen& screen = app.screen;
  clear_rows(screen, 22, 23);
  put_text(screen,
           "PgDn = Scroll   \x1b or \x1a = other months    ESC = Back in Program   F10 = Main Menu",
           23, 0);
  // Column 16 is where the arrows stand in the help line, and this text has their width of six
  // characters, so it replaces them exactly.
  if (months.comparison) {
    put_text(screen, "+ or -", 23, 16);
  } else if (months.first != 1) {
    // The arrows do nothing for a middle group, so their hint is blanked.
    fill_cells(screen, 23, 16, 41, ' ');
  }
}

void show_page(App& app, const std::vector<ReportLine>& page) {
  Screen& screen = app.screen;
  // The whole report area is cleared first, or a short last page would keep rows of the page
  // before it.
  clear_rows(screen, kFirstReportRow, kFirstReportRow + kReportRows - 1);
  int row = kFirstReportRow;
  for (const ReportLine& line : page) {
    const bool title =
        line.role == LineRole::receipts_title || line.role == LineRole::disbursements_title;
    // The colour is set across the full row, so it also covers the cells beyond the end of the
    // text.
    set_attributes(screen, row, 0, kCols,
                   attribute_of(screen, title ? Attribute::heading : Attribute::menu_panel));
    use_attribute(screen, title ? Attribute::heading : Attribute::menu_panel);
    put_text(screen, line.text, row, 0);
    ++row;
  }
  use_attribute(screen, Attribute::normal);
}

ReportKey show_on_screen(App& app, const std::vector<ReportLine>& lines, const std::string& heading,
                         const MonthRange& months) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  show_report_help(app, months);
  put_text(screen, heading, 1, 0);
  put_text(screen, month_heading(months), 1, 54);
  const auto pages = screen_pages(lines, kReportRows);
  std::size_t at = 0;
  while (true) {
    show_page(app, pages[at]);
    const bool last_page = at + 1 == pages.size();
    ReportKey got = read_report_key(app, months, true);
    if (got != ReportKey::go_on) return got;
    // Going on from the last page shows the first one again; the loop ends on a key that recounts,
    // goes back or leaves.
    at = last_page ? 0 : at + 1;
  }
}

// Prints the report; a key pressed during a section skips the rest of its
// accounts. False, with the pending command set, when the printer failed.
bool print_report(App& app, const std::vector<ReportLine>& lines, const std::string& heading,
                  const MonthRange& months) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  // The message is put up before the first output and cleared once that has gone through, so it
  // stands on the screen for as long as the printer does not answer.
  show_message(screen, kPrintMessageRow, kPrinterNotFunctioning);
  if (!print_output(app, kReportPrinterWakeUp, kPrintMessageRow)) return false;
  clear_rows(screen, kPrintMessageRow, kPrintMessageRow);
  std::string text = printed_totals_header(year_text(app), heading, months);
  if (!print_output(app, text, kPrintMessageRow)) return false;
  bool skipping = false;
  for (const ReportLine& line : lines) {
    // Skipping ends at the first line that is not an account, so totals, titles and the net line
    // are still printed. A section's total was summed beforehand and includes the accounts
    // skipped.
    if (line.role != LineRole::account) skipping = false;
    if (line.role == LineRole::account && !skipping && key_waiting(screen)) {
      // The key is consumed here, or it would still be waiting and skip the next section as well.
      acknowledge_key(screen);
      skipping = true;
    }
    if (skipping) continue;
    text = printed_totals_line(line);
    if (!print_output(app, text, kPrintMessageRow)) return false;
  }
  put_text_centred(screen, "Printing Complete", 12);
  return true;
}

// Counts, then shows, prints or files the report until the user leaves it.
Step run_report(App& app) {
  while (true) {
    // A new pass for each round starts with a zeroed table; adding to the last one would count
    // every transaction twice.
    TotalsPass pass;
    if (!count_totals(app, pass)) return Step::leave;
    const int kind = app.reports.totals.kind;
    // The year file covers January to December whatever the month bar holds, as its path skips the
    // choice of months.
    const MonthRange months = kind == kYearFile
                                  ? MonthRange{1, kMonthCount, false}
                                  : months_of(app.reports.totals.months, pass.latest_month);
    ReportSelection& selection = app.reports.selection;
    selection.first_month = static_cast<uint8_t>(months.first);
    selection.last_month = static_cast<uint8_t>(months.last);
    // Writing a file ends the run; there is no report on view whose months could be changed.
    if (kind == kMonthlyFile || kind == kYearFile) {
      write_lotus_file(app, pass, months, kind == kYearFile);
      return Step::leave;
    }
    const std::string heading = totals_heading(app.lists.of(kPropertyList), selection.property);
    const TotalsReport report = totals_report(pass.table, app.lists.of(kAccountList), months);
    const auto lines = totals_report_lines(report, months.last, app.settings.currency);
    ReportKey got = ReportKey::leave;
    if (kind == kScreen) {
      got = show_on_screen(app, lines, heading, months);
    } else {
      if (!print_report(app, lines, heading, months)) return Step::leave;
      // Printing also waits for a key, so an arrow here counts again and prints a second report
      // for the new months.
      got = read_report_key(app, months, false);
    }
    // A recount matches neither test and goes round the loop with the months that the key has set.
    if (got == ReportKey::back) return Step::back;
    if (got == ReportKey::leave) return Step::leave;
  }
}

}  // namespace

void write_lotus_file(App& app, const TotalsPass& pass, const MonthRange& months,
                      bool year_totals) {
  Screen& screen = app.screen;
  const DataFileSet& files = app.years.files;
  const int property = app.reports.selection.property;
  const std::string name = report_file_name(files.prefix, files.year_two_digits, property, ".PRN");
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  put_text_centred(screen, "Now Making a Lotus123 Import File Named \"" + name + "\"", 10);
  const std::string year = year_text(app);
  const std::string heading = lotus_heading(app.lists.of(kPropertyList), property);
  LotusFileInput input{year_totals, year, property, heading, months.first, months.last};
  File file;
  if (!create_output_file(app, file, name, kFileMessageRow)) return;
  for (const std::string& line : lotus_file_lines(input, pass.table, app.lists.of(kAccountList))) {
    // The line end is added here, so the lines from lotus_file_lines must come without one.
    if (!write_output(app, file, line + "\r\n", kFileMessageRow)) return;
  }
  // Completion is announced after the file has been finished, since a failure can still come up at
  // that step.
  if (!finish_output_file(app, file, kFileMessageRow)) return;
  use_attribute(screen, Attribute::name_line);
  put_text_centred(screen, "File Complete - Press Any Key to Return to Main Menu", 12);
  use_attribute(screen, Attribute::normal);
  acknowledge_key(screen);
  // Any key leads to the main menu; unlike leave_after_key, this does not look for a global key's
  // command.
  app.commands.pending = pending::kMainMenu;
}

void show_account_totals(App& app) {
  enum class Stage { property, kind, months, report };
  Stage stage = Stage::property;
  while (!leaving(app)) {
    switch (stage) {
      case Stage::property:
        // Any other answer leaves the stage as it is, and the loop then ends by the pending
        // command.
        if (choose_property(app) == Step::next) stage = Stage::kind;
        break;
      case Stage::kind: {
        Step step = choose_kind(app);
        if (step == Step::back) stage = Stage::property;
        // The year file needs no months, so it goes straight to the report.
        if (step == Step::next)
          stage = app.reports.totals.kind == kYearFile ? Stage::report : Stage::months;
        break;
      }
      case Stage::months: {
        Step step = choose_months(app);
        if (step == Step::back) stage = Stage::kind;
        if (step == Step::next) stage = Stage::report;
        break;
      }
      case Stage::report:
        if (run_report(app) == Step::back) {
          // Back to the months (kind 4 has none: back to the kinds), on a screen drawn afresh.
          draw_totals_screen(app);
          stage = app.reports.totals.kind == kYearFile ? Stage::kind : Stage::months;
        }
        break;
    }
  }
}

}  // namespace morvane
