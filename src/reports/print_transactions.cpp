/*
 * Lists transactions from a chosen number to the last one, on the printer or in a print file.
 * print_transactions asks for the first transaction, the paper mode and whether allocations are
 * wanted, and Esc steps back through the later questions. run_transaction_print then opens the
 * output, lists and closes it. While listing, text collects in a ReportWriter and TransactionPages
 * counts the same lines to decide page ends, so whatever adds lines to one must count them in the
 * other. Functions that return false have already shown the failure.
 */
#include "reports/print_transactions.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "journal/transaction_lookup.h"
#include "reports/lotus_file.h"
#include "reports/report_output.h"

namespace morvane {
namespace {

constexpr char kTitle[] = "PRINT TRANSACTIONS";
constexpr int kMessageRow = 18;
constexpr int kNumberRow = 6;
constexpr int kNumberFirst = 12;
constexpr int kNumberLast = 15;
constexpr int kBlockRow = 5;
constexpr int kPaperRow = 12;
constexpr int kAllocationRow = 14;
constexpr char kNowPrinting[] = "Now Printing - Press Any Key to Stop Printing";

struct Span {
  int col;
  int width;
};
// The order must follow the values of PaperMode, because the mode is cast to an index here and the
// index back to a mode.
constexpr Span kPaperSpans[] = {{0, 23}, {28, 25}, {71, 9}};
// Index 0 is printing the allocations and index 1 leaving them out.
constexpr Span kAllocationSpans[] = {{15, 17}, {41, 24}};

enum class Step { next, back, leave };

bool leaving(const App& app) {
  return app.commands.pending != pending::kNone;
}

std::string year_text(const App& app) {
  const DataFileSet& files = app.years.files;
  return files.year_text.empty() ? std::to_string(files.year) : files.year_text;
}

// Sets every choice on the row, not just the chosen one, so the highlight disappears from the
// choice it has left.
void highlight(Screen& screen, int row, const Span* spans, int count, int chosen) {
  for (int at = 0; at < count; ++at) {
    const uint8_t attr = at == chosen ? kReverseAttribute : attribute_of(screen, Attribute::normal);
    set_attributes(screen, row, spans[at].col, spans[at].width, attr);
  }
}

void show_choices(Screen& screen, PaperMode mode, bool allocations) {
  highlight(screen, kPaperRow, kPaperSpans, 3, static_cast<int>(mode));
  highlight(screen, kAllocationRow, kAllocationSpans, 2, allocations ? 0 : 1);
}

void draw_print_screen(App& app, PaperMode mode, bool allocations) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  show_title(screen, kTitle);
  use_attribute(screen, Attribute::normal);
  box_message_row(screen, kMessageRow);
  show_lookup_help(app, LookupHelp::general);
  put_text(screen, kDottedLine, 4, 0);
  put_text(screen, kDottedLine, 10, 0);
  use_attribute(screen, Attribute::prompt);
  put_text(screen, "First Transaction to be Printed:", 2, 5);
  use_attribute(screen, Attribute::box_interior);
  put_text(screen, "Transaction ", kNumberRow, 0);
  use_attribute(screen, Attribute::normal);
  put_text(screen,
           "Print Auto Paper Change     Print Manual Paper Change                  File Only",
           kPaperRow, 0);
  put_text(screen, "Print Allocations         Do Not Print Allocations", kAllocationRow, 15);
  show_choices(screen, mode, allocations);
}

void show_number_field(App& app) {
  Screen& screen = app.screen;
  set_field(screen, kNumberRow, kNumberFirst, kNumberLast);
  field_clear(screen, kReverseAttribute);
  const uint16_t number = app.commands.remembered_transaction;
  if (number != 0) put_text(screen, std::to_string(number), kNumberRow, kNumberFirst);
}

void show_transaction(App& app, uint32_t number) {
  // Clearing comes before the read, so when the transaction cannot be read no block of an earlier
  // one stays on the screen.
  clear_rows(app.screen, kBlockRow, 9);
  if (!read_transaction(app, number)) return;
  app.screen.current_row = kBlockRow;
  list_transaction_block(app, number, ListingMode::screen);
}

// The first transaction: Enter shows it, Enter again on the one shown takes it.
Step choose_first(App& app, uint32_t& first) {
  // Remembers the number whose block is on the screen. Enter takes a transaction only when the
  // lookup is still marked as shown and the number is unchanged; entering 12, then 15, shows 15
  // and needs one more Enter to take it.
  uint32_t shown = 0;
  TransactionLookup& lookup = app.journal.lookup;
  while (true) {
    show_number_field(app);
    ask_transaction_number(app);
    if (leaving(app)) return Step::leave;
    const uint32_t number = app.commands.remembered_transaction;
    if (is_enter_key(app.screen.last_key) && lookup.chosen == kShown && number == shown) {
      first = number;
      return Step::next;
    }
    show_transaction(app, number);
    shown = number;
    lookup.chosen = kShown;
  }
}

void show_choice_help(Screen& screen, const char* row_20, const char* row_22) {
  hide_cursor(screen);
  clear_rows(screen, 20, 22);
  put_text(screen, row_20, 20, 0);
  put_text(screen, row_22, 22, 0);
}

// The arrows move the highlight between `count` choices; Enter takes it.
Step choose_highlight(App& app, int count, int& chosen, PaperMode& mode, bool& allocations) {
  Screen& screen = app.screen;
  while (true) {
    show_choices(screen, mode, allocations);
    // The choice is stored as the highlight moves, not on Enter, so Esc keeps the item last
    // highlighted.
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEnter) return Step::next;
    if (got == key::kEsc) return Step::back;
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (leaving(app)) return Step::leave;
    // These limits keep the index within the choices, which the cast to PaperMode below relies on.
    if (scan == key::kRight && chosen < count - 1) ++chosen;
    if (scan == key::kLeft && chosen > 0) --chosen;
    // The number of choices tells which question is being asked: three for the paper mode, two for
    // the allocations.
    if (count == 3) {
      mode = static_cast<PaperMode>(chosen);
    } else {
      allocations = chosen == 0;
    }
  }
}

Step choose_paper(App& app, PaperMode& mode, bool& allocations) {
  show_choice_help(app.screen, "\x1b or \x1a = Move Highlight for Paper Mode Choice",
                   "\"Enter\" = Choose Item Highlighted      ");
  // Starts at the present mode, so a user who comes back finds the earlier choice highlighted.
  int chosen = static_cast<int>(mode);
  return choose_highlight(app, 3, chosen, mode, allocations);
}

Step choose_allocations(App& app, PaperMode& mode, bool& allocations) {
  show_choice_help(app.screen, "\x1b or \x1a = Move Highlight for Print Allocation Choice",
                   "\"Enter\" = Choose Item Highlighted");
  int chosen = allocations ? 0 : 1;
  return choose_highlight(app, 2, chosen, mode, allocations);
}

// Report text for the printer or the print file, gathered a transaction at a
// time (its block, its allocations, a page end and the next header) and
// handed on in writes of about kWriteBytes, never splitting a transaction;
// every failure shown. A run that waits for the user (a paper change, its
// end) hands on what it has first.
class ReportWriter {
 public:
  // A threshold, not a limit: the size is tested after a complete transaction, so a write may be
  // larger than this.
  static constexpr std::size_t kWriteBytes = 32 * 1024;

  ReportWriter(App& app, PaperMode mode) : app_(app), mode_(mode) {}
  bool to_file() const { return mode_ == PaperMode::file_only; }

  void add(std::string_view text) { pending_ += text; }
  void add_block(uint32_t number) { append_printed_block(app_, number, pending_); }
  void add_allocation_line(const AllocationLines& lines, int property, int32_t share,
                           bool receipt) {
    lines.append(pending_, property, share, receipt);
  }
  // Hands on what was gathered; false after the failure was shown.
  bool flush() {
    // With nothing gathered there is no output call, and that counts as success.
    if (pending_.empty()) return true;
    const bool written = to_file()
                             ? write_output(app_, app_.reports.print_file, pending_, kMessageRow)
                             : print_output(app_, pending_, kMessageRow);
    // Cleared after a failure as well, so the same text is never handed on twice.
    pending_.clear();
    return written;
  }
  // At the end of a transaction: hands on what was gathered once it is
  // enough for one write to be worth it.
  bool flush_when_full() { return pending_.size() < kWriteBytes || flush(); }
  bool write(std::string_view text) {
    add(text);
    return flush();
  }

 private:
  App& app_;
  PaperMode mode_;
  std::string pending_;
};

// One run of the list: where it goes, its pages, and the texts that every
// page and every share repeat, made once.
struct ListingRun {
  // The page header and the allocation lines are built from the settings as they are at the start
  // of the run. The run keeps references to the app and the writer, so both must outlive it.
  ListingRun(App& run_app, ReportWriter& writer, PaperMode paper, bool with_allocations)
      : app(run_app),
        out(writer),
        mode(paper),
        allocations(with_allocations),
        pages(paper),
        header(transaction_page_header(year_text(run_app), with_allocations)),
        lines(run_app.lists.of(kPropertyList), run_app.settings.currency) {}

  App& app;
  ReportWriter& out;
  PaperMode mode;
  bool allocations;
  TransactionPages pages;
  std::string header;
  AllocationLines lines;
};

// Ends a printed page; with manual paper change the user changes the sheet
// once the page is out.
bool end_page(ListingRun& run) {
  // The page end goes into the text before any flush, so the sheet is ejected before the user is
  // asked to change it.
  run.out.add("\r\f");
  run.pages.start_new_page();
  if (run.mode != PaperMode::manual_change) return true;
  // Text still waiting in the writer belongs to the sheet now in the printer, so it has to go out
  // before the prompt.
  if (!run.out.flush()) return false;
  Screen& screen = run.app.screen;
  show_message(screen, kMessageRow, "Change Paper and Press \"Enter\" to Continue Printing");
  acknowledge_key(screen);
  // Puts back the message that the paper prompt replaced.
  show_message(screen, kMessageRow, kNowPrinting);
  return true;
}

// The header takes up lines of the page too; leaving them uncounted would let the page run too
// long.
void add_header(ListingRun& run) {
  run.out.add(run.header);
  run.pages.count(TransactionPages::kHeaderLines);
}

// The shares of the current transaction after its block.
bool add_allocations(ListingRun& run, uint32_t number) {
  // Works on the transaction already loaded, including its allocation, so the caller must read
  // both first.
  const CurrentTransaction& current = run.app.journal.current;
  run.out.add(allocation_heading_line(number));
  run.pages.count(1);
  // One receipt among the three bank effects is enough for all the shares to be listed as those of
  // a receipt.
  const bool receipt = current.record.bank_effect(1) == kReceipt ||
                       current.record.bank_effect(2) == kReceipt ||
                       current.record.bank_effect(3) == kReceipt;
  for (int property = 1; property <= kListItemCount; ++property) {
    const int32_t share = current.allocation[property].amount;
    // Properties without a share take no line and are not counted.
    if (share == 0) continue;
    run.out.add_allocation_line(run.lines, property, share, receipt);
    run.pages.count(1);
    if (!run.pages.full_after_allocation_line()) continue;
    if (!end_page(run)) return false;
    // The transaction goes on over the page break, so the new page gets its header at once instead
    // of waiting for the next transaction.
    add_header(run);
  }
  run.out.add(kDottedLine);
  run.out.add("\r\n");
  run.pages.count(1);
  return true;
}

// The listing from `first` to the last transaction; false after a failure was shown.
bool print_listing(ListingRun& run, uint32_t first) {
  App& app = run.app;
  TransactionReader reader(app.years.files);
  CurrentTransaction& current = app.journal.current;
  // The end is fixed before the loop starts. A first number beyond it lists nothing and still
  // returns true.
  const uint32_t last = last_transaction(app);
  for (uint32_t number = first; number <= last; ++number) {
    // Keys are looked at between transactions only, so a stopped listing ends with a complete one.
    // The text gathered so far still goes out after the loop, and the stop counts as a normal end.
    if (key_waiting(app.screen)) {
      acknowledge_key(app.screen);
      break;
    }
    // The header is added when a transaction is about to follow, not when a page ends, so a page
    // filled by the last transaction is not followed by one with nothing but a header.
    if (run.pages.header_due()) add_header(run);
    if (!reader.read(number, current)) break;
    // The shares must be loaded before add_allocations goes through them.
    if (current.record.allocated()) reader.load_allocation(current);
    run.out.add_block(number);
    run.pages.count(TransactionPages::kBlockLines);
    if (lists_allocations(current.record, run.allocations) && !add_allocations(run, number))
      return false;
    // Tested after the allocations, so a block and its shares are counted together before the page
    // is ended here.
    if (run.pages.full_after_block() && !end_page(run)) return false;
    // Outside manual paper change this is where a long listing is handed on in parts; the rest
    // goes out at the final flush.
    if (!run.out.flush_when_full()) return false;
  }
  return run.out.flush();
}

}  // namespace

void run_transaction_print(App& app, uint32_t first, PaperMode mode, bool allocations) {
  Screen& screen = app.screen;
  close_report_file(app);
  ReportWriter out(app, mode);
  if (out.to_file()) {
    const DataFileSet& files = app.years.files;
    const std::string name =
        report_file_name(files.prefix, files.year_two_digits, app.reports.selection.property,
                         transaction_print_extension(allocations));
    clear_rows(screen, 1, 16);
    clear_rows(screen, 20, 23);
    put_text_centred(screen, "The Print Transactions Print File is Named \"" + name + "\"", 9);
    // The file has to exist before the first flush, which writes to it. If it cannot be created,
    // the run ends before any listing.
    if (!create_output_file(app, app.reports.print_file, name, kMessageRow)) return;
  }
  hide_cursor(screen);
  // The printer message is put up before the printer gets its first text and is replaced once that
  // text has been accepted. For a file there is no wake-up text, so the next message follows
  // directly.
  show_message(screen, kMessageRow, kPrinterNotFunctioning);
  if (!out.to_file() && !out.write(kReportPrinterWakeUp)) return;
  show_message(screen, kMessageRow, kNowPrinting);
  ListingRun run(app, out, mode, allocations);
  if (!print_listing(run, first)) return;
  // A file is closed off by finish_output_file, while the printer gets a last form feed to push
  // out the final sheet.
  if (out.to_file()) {
    if (!finish_output_file(app, app.reports.print_file, kMessageRow)) return;
  } else if (!out.write("\f")) {
    return;
  }
  show_message(screen, kMessageRow, "Printing Complete");
  app.screen.last_key = read_key(screen);
  if (app.screen.last_key == key::kExtended) read_scan_code(app);
  // A command chosen with the closing key takes precedence; the main menu is only the default.
  if (!leaving(app)) app.commands.pending = pending::kMainMenu;
}

void print_transactions(App& app) {
  enum class Stage { first, paper, allocations };
  // The answers live outside the loop, so stepping back and forward again keeps them.
  PaperMode mode = PaperMode::auto_change;
  bool allocations = true;
  uint32_t first = 0;
  Stage stage = Stage::first;
  draw_print_screen(app, mode, allocations);
  while (!leaving(app)) {
    Step step = Step::next;
    switch (stage) {
      case Stage::first:
        step = choose_first(app, first);
        if (step == Step::next) stage = Stage::paper;
        break;
      case Stage::paper:
        step = choose_paper(app, mode, allocations);
        if (step == Step::next) stage = Stage::allocations;
        if (step == Step::back) {
          // The number question wrote to rows that the choice help has since overwritten, so the
          // whole screen is drawn again before it is asked.
          draw_print_screen(app, mode, allocations);
          stage = Stage::first;
        }
        break;
      case Stage::allocations:
        step = choose_allocations(app, mode, allocations);
        if (step == Step::next) {
          run_transaction_print(app, first, mode, allocations);
          // The run ends the command whether it succeeded or failed; the questions are not asked
          // again.
          return;
        }
        if (step == Step::back) {
          draw_print_screen(app, mode, allocations);
          stage = Stage::paper;
        }
        break;
    }
  }
}

}  // namespace morvane
