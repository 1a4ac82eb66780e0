/*
 * Shows the working set of selected transactions page by page, or sends it to the printer or a
 * report file, as full blocks or as single lines. On the screen, page_key turns keys into changes
 * of a Pager and the page is drawn again. A print run sends its bytes through a PrintRun, which
 * remembers the first failure, and records an early end in a Stop. Both paths take the view from
 * app.reports.selected and end with an OutputEnd: back to the sequence step, or leave with a
 * command pending.
 */
#include "reports/selected_output.h"

#include <algorithm>
#include <string_view>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "reports/selected_report.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// Blocks of a full page may start on rows 3 to 15; rows 2 to 20 are cleared before a page is
// drawn, with the totals below them on row 21.
constexpr int kFirstBlockRow = 3;
constexpr int kLastBlockStartRow = 15;
constexpr int kFullTotalsRow = 21;
constexpr int kFullSearchRow = 22;
constexpr int kLineRows = 16;
constexpr int kFirstLineRow = 3;
constexpr int kLineTotalsRow = 20;
constexpr int kLineSearchRow = 21;
constexpr int kViewNameColumn = 20;
constexpr int kPrinterCheckRow = 19;
// The selection screen's framed message row: a run that cannot begin says
// why there, over the step it goes back to.
constexpr int kStepMessageRow = 19;
constexpr int kPrintMessageRow = 12;
constexpr int kFileNameRow = 9;

constexpr char kNowPrinting[] = "Now Printing - Press ESC to Stop Printing";
constexpr char kChangePaper[] = "Change Paper and Press a Letter Key to Resume (or ESC to Quit)";
constexpr char kPrinterNotFunctioning[] = "Printer is Not Functioning";
constexpr char kPrinterWakeUp[] = "\x08\r";
constexpr char kSheetEnd[] = "\r\x0c";
constexpr char kLineEnd[] = "\r\n";

// The mask keeps the stored byte within 0 to 3 before the cast, so a stored 5 would read as view
// 1.
ReportView view_of(const App& app) {
  return static_cast<ReportView>(app.reports.selected.view & 3);
}

ReportOutput output_of(const App& app) {
  return static_cast<ReportOutput>(app.reports.selected.output & 3);
}

ReportLineSettings line_settings(const App& app) {
  return {app.settings.month_first, app.settings.currency};
}

SpecialNames load_special_names(App& app) {
  return SpecialNames(
      read_records_at(app.years.files.special, 0, kSpecialRecordSize, std::size_t{kMaxTextRecord}));
}

// A text record of `size` bytes at `offset`, blanks where the file has none.
std::string text_record(File& file, int64_t offset, std::size_t size) {
  std::vector<uint8_t> bytes = read_records_at(file, offset, size, 1);
  if (bytes.empty()) return std::string(size, ' ');
  // The text ends at the first zero byte; with none, the whole record is taken, because std::find
  // then returns the end.
  return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
}

// The entry as the current transaction, with its special name and comment
// read from their files; a link of 0 or past the end reads as blank.
void load_entry(App& app, const WorkingEntry& entry) {
  // list_transaction_block is handed only app and the entry's number, so the record and its texts
  // have to be in app.journal.current before it is called.
  CurrentTransaction& current = app.journal.current;
  DataFileSet& files = app.years.files;
  current.record = entry.record;
  const uint16_t special = entry.record.special_link;
  current.special_name =
      special == 0 ? std::string(kSpecialNameLength, ' ')
                   : text_record(files.special, special_offset(special), kSpecialRecordSize);
  const uint16_t comment = entry.record.comment_link;
  current.comment =
      comment == 0 ? "" : text_record(files.comment, comment_offset(comment), kCommentRecordSize);
}

std::string screen_help() {
  return std::string("ESC = Go Back in Program   PgDn=Down   PgUp=Up   ") + glyph::kDown +
         "=Down   " + glyph::kUp + "=Up   F10 = Main Menu";
}

// The end of the list: a beep, the notice, a key, the rule again.
void search_complete(App& app, int row) {
  Screen& screen = app.screen;
  screen.console.beep();
  clear_rows(screen, row, row);
  use_attribute(screen, Attribute::error);
  put_text_centred(screen, kSearchComplete, row);
  use_attribute(screen, Attribute::normal);
  screen.last_key = acknowledge_key(screen);
  draw_rule(screen, row);
}

// The paging of the screen views. Totals count each position once, while
// the pages have been seen in order from the first.
struct Pager {
  std::size_t start = 0;
  bool first_pass = true;
  std::size_t counted = 0;
  ReportTotals totals;

  // Only the position that comes next is added, so a page drawn again adds nothing: after a first
  // page of 16 lines counted is 16, positions 0 to 15 no longer match, and the next page goes on
  // at 16.
  void count(const WorkingEntry& entry, std::size_t position) {
    if (!first_pass || position != counted) return;
    totals.add(entry.record);
    ++counted;
  }
  // Moving back ends the first pass for good: nothing sets first_pass again, so the totals row
  // shows kFirstPassOnlyLine until a new Pager is made.
  void back_to(std::size_t position) {
    start = position;
    first_pass = false;
  }
};

void show_totals(App& app, const Pager& pager, int row) {
  Screen& screen = app.screen;
  clear_rows(screen, row, row);
  put_text(screen,
           pager.first_pass ? totals_line(pager.totals, app.settings.currency) : kFirstPassOnlyLine,
           row, 0);
}

// Draws the blocks of one page; returns how many were drawn.
std::size_t show_full_page(App& app, Pager& pager) {
  Screen& screen = app.screen;
  const TransactionWorkingSet& set = app.reports.working_set;
  clear_rows(screen, 2, kFullTotalsRow - 1);
  put_text(screen, kDottedLine, 2, 0);
  screen.current_row = kFirstBlockRow;
  std::size_t drawn = 0;
  // The limit is tested on the row where the next block would start, read afresh from current_row
  // after each block, so the number drawn can differ from page to page.
  for (std::size_t p = pager.start; p < set.size() && screen.current_row <= kLastBlockStartRow;
       ++p) {
    const WorkingEntry& entry = set.at(p);
    load_entry(app, entry);
    list_transaction_block(app, entry.number, ListingMode::screen);
    pager.count(entry, p);
    ++drawn;
  }
  show_totals(app, pager, kFullTotalsRow);
  return drawn;
}

const char* line_view_title(ReportView view) {
  switch (view) {
    case ReportView::property:
      return "Property";
    case ReportView::account:
      return "Account";
    default:
      return "Name";
  }
}

void show_line_page(App& app, Pager& pager, const SpecialNames& specials) {
  Screen& screen = app.screen;
  const TransactionWorkingSet& set = app.reports.working_set;
  const ReportView view = view_of(app);
  clear_rows(screen, 2, 2);
  put_text(screen, line_view_title(view), 2, kViewNameColumn);
  const uint8_t panel = attribute_of(screen, Attribute::menu_panel);
  clear_rows_attr(screen, kFirstLineRow, kFirstLineRow + kLineRows - 1, panel);
  use_attribute(screen, Attribute::menu_panel);
  for (int line = 0; line < kLineRows; ++line) {
    const std::size_t p = pager.start + static_cast<std::size_t>(line);
    if (p >= set.size()) break;
    put_text(screen, format_report_line(set.at(p), view, app.lists, specials, line_settings(app)),
             kFirstLineRow + line, 0);
    pager.count(set.at(p), p);
  }
  use_attribute(screen, Attribute::normal);
  show_totals(app, pager, kLineTotalsRow);
}

// One key of a screen page. Returns false when the display ends.
enum class PageKey { stay, redraw, back, leave };

// Handles one key. redraw asks for the page to be drawn again, back means Esc, leave means a
// command is pending, and stay means the key changed nothing here. `drawn` is the step of Enter
// and PgDn, `page_rows` that of PgUp.
PageKey page_key(App& app, Pager& pager, std::size_t page_rows, std::size_t drawn, int search_row) {
  Screen& screen = app.screen;
  const std::size_t size = app.reports.working_set.size();
  auto forward = [&](std::size_t step, bool keeps_pass) {
    // A move that would start at or past the end is refused and the same page is drawn again. With
    // 40 entries and pages of 16 the starts are 0, 16 and 32; from 32 the next would be 48, so the
    // notice comes up.
    if (pager.start + step >= size) {
      search_complete(app, search_row);
      pager.first_pass = false;
      return PageKey::redraw;
    }
    pager.start += step;
    // A Down step of one overlaps the page already seen, so it ends the running totals; a whole
    // page step keeps them, as it starts just where counting stopped.
    if (!keeps_pass) pager.first_pass = false;
    return PageKey::redraw;
  };
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEsc) return PageKey::back;
  if (got == key::kEnter) return forward(drawn, true);
  if (got != key::kExtended) return PageKey::stay;
  const uint8_t scan = read_scan_code(app);
  if (app.commands.pending != pending::kNone) return PageKey::leave;
  if (scan == key::kPgDn) return forward(drawn, true);
  if (scan == key::kDown) return forward(1, false);
  if (scan == key::kUp) {
    if (pager.start == 0) return PageKey::stay;
    pager.back_to(pager.start - 1);
    return PageKey::redraw;
  }
  if (scan == key::kPgUp) {
    // Clamped so the unsigned start cannot wrap: from 10 with pages of 16, it subtracts 10 and
    // lands on 0.
    pager.back_to(pager.start - std::min(pager.start, page_rows));
    return PageKey::redraw;
  }
  if (scan == alt_letter_scan_code('N') || scan == alt_letter_scan_code('P') ||
      scan == alt_letter_scan_code('A')) {
    // The line views share one page layout and can be exchanged in place; the full blocks have
    // another and ignore these keys.
    if (view_of(app) == ReportView::full) return PageKey::stay;
    const ReportView view = scan == alt_letter_scan_code('N')   ? ReportView::payor_payee
                            : scan == alt_letter_scan_code('P') ? ReportView::property
                                                                : ReportView::account;
    app.reports.selected.view = static_cast<uint8_t>(view);
    pager.first_pass = false;
    return PageKey::redraw;
  }
  return PageKey::stay;
}

// Called only after the loops have handled stay and redraw, so what is not back is leave.
OutputEnd end_of(PageKey key) {
  return key == PageKey::back ? OutputEnd::back_to_sequence : OutputEnd::leave;
}

OutputEnd show_full_view(App& app) {
  Screen& screen = app.screen;
  draw_rule(screen, kFullSearchRow);
  put_text(screen, screen_help(), 23, 0);
  Pager pager;
  const auto capacity = static_cast<std::size_t>(full_page_capacity());
  while (true) {
    const std::size_t drawn = show_full_page(app, pager);
    PageKey key = PageKey::stay;
    while (key == PageKey::stay) {
      // The forward step is the number of blocks really drawn, and at least 1 when an empty set
      // drew none.
      key = page_key(app, pager, capacity, std::max(drawn, std::size_t{1}), kFullSearchRow);
    }
    if (key != PageKey::redraw) return end_of(key);
  }
}

OutputEnd show_line_views(App& app) {
  Screen& screen = app.screen;
  draw_rule(screen, kLineSearchRow);
  put_text(screen,
           "ALT/N = Show Payor/Payee       ALT/P = Show Property        ALT/A = Show Account", 22,
           0);
  put_text(screen, screen_help(), 23, 0);
  const SpecialNames specials = load_special_names(app);
  Pager pager;
  while (true) {
    show_line_page(app, pager, specials);
    PageKey key = PageKey::stay;
    while (key == PageKey::stay) {
      key = page_key(app, pager, kLineRows, kLineRows, kLineSearchRow);
    }
    if (key != PageKey::redraw) return end_of(key);
  }
}

// ---- Printing and the report file ----

// One print run: where its bytes go and whether they all went.
class PrintRun {
 public:
  explicit PrintRun(App& app) : app_(app), output_(output_of(app)) {}

  bool to_file() const { return output_ == ReportOutput::file_only; }
  bool changes_paper() const { return !to_file(); }
  bool failed() const { return failed_; }

  // After the first failure nothing more is sent and each call returns false, so callers may write
  // several pieces and test failed() at the end.
  bool write(std::string_view text) {
    if (failed_) return false;
    bool ok = false;
    if (to_file()) {
      File& file = app_.reports.print_file;
      ok = file.is_open() && file.write(text.data(), text.size()) == static_cast<long>(text.size());
    } else {
      ok = app_.printer.write(text.data(), text.size());
    }
    failed_ = !ok;
    return ok;
  }
  bool write_block(const WorkingEntry& entry) {
    if (failed_) return false;
    failed_ = !list_transaction_block(app_, entry.number,
                                      to_file() ? ListingMode::print_file : ListingMode::printer);
    return !failed_;
  }
  void fail() { failed_ = true; }
  // The failure on row 12 and a key; back to the sequence step unless the
  // key was a global one.
  OutputEnd report_failure() {
    const std::string message = to_file() ? "Error Writing " + app_.reports.print_file.dos_name()
                                          : std::string(kPrinterNotFunctioning);
    app_.reports.print_file.close();
    show_message(app_.screen, kPrintMessageRow, message);
    return wait_after_failure(app_);
  }

  static OutputEnd wait_after_failure(App& app) {
    Screen& screen = app.screen;
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    // An extended key comes in two parts, so its scan code has to be taken as well; a global key
    // sets the pending command here.
    if (got == key::kExtended) read_scan_code(app);
    return app.commands.pending != pending::kNone ? OutputEnd::leave : OutputEnd::back_to_sequence;
  }

 private:
  App& app_;
  ReportOutput output_;
  bool failed_ = false;
};

// What stopped a run: nothing, Esc, or a global key (its command kept here
// until the run's last prompt).
struct Stop {
  bool stopped = false;
  uint8_t command = pending::kNone;
};

// A key pressed while printing: Esc and F10, F5, F4 stop the run.
void check_keyboard(App& app, Stop& stop) {
  Screen& screen = app.screen;
  if (!key_waiting(screen)) return;
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEsc) stop.stopped = true;
  if (got != key::kExtended) return;
  read_scan_code(app);
  if (app.commands.pending == pending::kNone) return;
  // The command is moved out of app.commands.pending, so that the later prompts can tell by that
  // field whether a new global key was pressed.
  stop = {true, app.commands.pending};
  app.commands.pending = pending::kNone;
}

void show_now_printing(App& app) {
  show_message(app.screen, kPrintMessageRow, kNowPrinting);
}

// The paper change of a sheet's end: CR FF, and with manual paper change the
// prompt and a key.
void change_paper(App& app, PrintRun& run, Stop& stop) {
  // The sheet end goes out first; the prompt follows only with manual paper and only if this write
  // succeeded.
  run.write(kSheetEnd);
  if (output_of(app) != ReportOutput::manual_paper || run.failed()) return;
  Screen& screen = app.screen;
  show_message(screen, kPrintMessageRow, kChangePaper);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEsc) {
    stop.stopped = true;
  } else if (got == key::kExtended) {
    read_scan_code(app);
    if (app.commands.pending != pending::kNone) {
      stop = {true, app.commands.pending};
      app.commands.pending = pending::kNone;
    }
  }
  // The prompt replaced the Now Printing message on the same row, so it is put back when the run
  // goes on.
  if (!stop.stopped) show_now_printing(app);
}

void print_full_report(App& app, PrintRun& run, ReportTotals& totals, Stop& stop) {
  const TransactionWorkingSet& set = app.reports.working_set;
  SheetCounter sheets(ReportView::full, run.changes_paper());
  for (std::size_t p = 0; p < set.size() && !stop.stopped && !run.failed(); ++p) {
    const WorkingEntry& entry = set.at(p);
    load_entry(app, entry);
    totals.add(entry.record);
    // The rule opens each sheet, so the sheet start is asked for before count() takes this block
    // into account.
    if (sheets.at_sheet_start()) run.write(std::string(kDottedLine) + kLineEnd);
    run.write_block(entry);
    const bool sheet_full = sheets.count();
    check_keyboard(app, stop);
    // The paper change waits until after the key check, so a stop does not ask for new paper. A
    // sheet filled by the last block is still changed, and the totals then go on the next one.
    if (sheet_full && !stop.stopped) change_paper(app, run, stop);
  }
}

void print_line_report(App& app, PrintRun& run, ReportTotals& totals, Stop& stop) {
  const TransactionWorkingSet& set = app.reports.working_set;
  const ReportView view = view_of(app);
  const SpecialNames specials = load_special_names(app);
  SheetCounter sheets(view, run.changes_paper());
  for (std::size_t p = 0; p < set.size() && !run.failed(); ++p) {
    // Keys are checked before the entry is added or written, so a stop here leaves it out of both
    // the totals and the output.
    check_keyboard(app, stop);
    if (stop.stopped) break;
    const WorkingEntry& entry = set.at(p);
    totals.add(entry.record);
    run.write(format_report_line(entry, view, app.lists, specials, line_settings(app)) + kLineEnd);
    if (sheets.count()) change_paper(app, run, stop);
    // Without this break a stop at the paper prompt would go round to check_keyboard again and
    // could swallow a waiting key.
    if (stop.stopped) break;
  }
}

ReportHeadingFacts heading_facts(const App& app) {
  const ReportSelection& selection = app.reports.selection;
  ReportHeadingFacts facts;
  facts.year_line = "YEAR " + app.years.files.year_text;
  facts.first_month = selection.first_month;
  facts.last_month = selection.last_month;
  facts.kind = static_cast<SelectedKind>(app.reports.selected.kind & 3);
  facts.property = selection.property;
  facts.payor_payee = selection.payor_payee;
  facts.account = selection.account;
  return facts;
}

// Creates the report file; false after the failure was shown.
bool create_report_file(App& app) {
  Screen& screen = app.screen;
  const DataFileSet& files = app.years.files;
  const std::string name =
      report_file_name(files.prefix, files.year, app.reports.selection.property, view_of(app));
  put_text_centred(screen, "The Read/Print/Select Print File is Named \"" + name + "\"",
                   kFileNameRow);
  app.reports.print_file = app.drives.open(name, OpenMode::create_truncate);
  if (app.reports.print_file.is_open()) return true;
  show_message(screen, kStepMessageRow, cannot_create_report_message(name));
  return false;
}

// "Printer is Not Functioning" stays while the printer holds the first bytes up.
bool check_printer(App& app, PrintRun& run) {
  Screen& screen = app.screen;
  clear_rows(screen, kPrinterCheckRow, kPrinterCheckRow);
  // Put up before the first write, so it is already on screen if that write keeps the program
  // waiting. Success or a file run clears it; a failure leaves it there for the caller's key wait.
  show_message(screen, kPrinterCheckRow, kPrinterNotFunctioning);
  if (!run.to_file() && !run.write(kPrinterWakeUp)) return false;
  clear_rows(screen, kPrinterCheckRow, kPrinterCheckRow);
  return true;
}

bool finish_report_file(App& app) {
  File& file = app.reports.print_file;
  const bool committed = file.commit();
  // close() stands first, so it is called even if the commit failed.
  return file.close() && committed;
}

// The prompt that closes every run that did not fail.
OutputEnd printing_complete(App& app, const Stop& stop) {
  Screen& screen = app.screen;
  show_message(screen, kPrintMessageRow, kPrintingCompletePrompt);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEsc) return OutputEnd::back_to_sequence;
  if (got == key::kExtended) {
    read_scan_code(app);
    if (app.commands.pending != pending::kNone) return OutputEnd::leave;
  }
  // A global key pressed at this prompt comes first, then the command that stopped the run, then
  // the main menu. F10 during printing followed by Enter here brings F10's command back; Esc here
  // drops it.
  app.commands.pending = stop.command != pending::kNone ? stop.command : pending::kMainMenu;
  return OutputEnd::leave;
}

// Commits and closes a report file an earlier run left open.
void close_earlier_report_file(App& app) {
  File& file = app.reports.print_file;
  if (!file.is_open()) return;
  file.commit();
  file.close();
}

}  // namespace

std::string cannot_create_report_message(const std::string& name) {
  return "Cannot Create Report File " + name + " - Press Any Key";
}

int full_page_capacity() {
  // Counts the start rows from 3 through 15, both included: blocks of 4 rows, for instance, would
  // start on 3, 7, 11 and 15, and 12 / 4 + 1 = 4.
  return (kLastBlockStartRow - kFirstBlockRow) / kListingBlockRows + 1;
}

OutputEnd show_selected_report(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  put_text(screen, column_heading(), 1, 0);
  put_text(screen, kDottedLine, 2, 0);
  return view_of(app) == ReportView::full ? show_full_view(app) : show_line_views(app);
}

OutputEnd print_selected_report(App& app) {
  Screen& screen = app.screen;
  // Done for a printer run as well, and before create_report_file, which puts a new file into the
  // same print_file.
  close_earlier_report_file(app);
  PrintRun run(app);
  // A run that cannot begin waits for a key with its message on row 19; the message box on row 12
  // is drawn only after these checks.
  if (run.to_file() && !create_report_file(app)) return PrintRun::wait_after_failure(app);
  if (!check_printer(app, run)) return PrintRun::wait_after_failure(app);
  run.write(report_heading(heading_facts(app), app.lists));
  box_message_row(screen, kPrintMessageRow);
  show_now_printing(app);
  ReportTotals totals;
  Stop stop;
  if (view_of(app) == ReportView::full) {
    print_full_report(app, run, totals, stop);
  } else {
    print_line_report(app, run, totals, stop);
  }
  // A stopped run gets no totals line and no final sheet end, as its totals could cover only a
  // part of the set.
  if (!stop.stopped) {
    if (view_of(app) != ReportView::full) run.write(std::string(kDottedLine) + kLineEnd);
    run.write(totals_line(totals, app.settings.currency));
    if (run.changes_paper()) run.write(kSheetEnd);
  }
  // Failures of the heading, the entries or the totals all surface here, because PrintRun kept the
  // first one.
  if (run.failed()) return run.report_failure();
  // A stopped file run passes here too, so what was written is committed and closed before the
  // closing prompt.
  if (run.to_file() && !finish_report_file(app)) {
    run.fail();
    return run.report_failure();
  }
  return printing_complete(app, stop);
}

}  // namespace morvane
