// The list choice and the reconciliation list: the third and fourth
// screens of the reconciliation chain.
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/balance_check.h"
#include "journal/dates.h"
#include "journal/money.h"
#include "journal/storage.h"
#include "reconcile/reconcile_list.h"
#include "reconcile/reconcile_screen.h"
#include "reconcile/statement_dates.h"
#include "reconcile/statement_import_screen.h"
#include "reports/report_output.h"
#include "reports/selected_screen.h"
#include "reports/working_set.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kTitleRow = 20;
constexpr int kPrinterMessageRow = 17;
constexpr int kEmptyMessageRow = 11;
constexpr int kImportKeyRow = 18;
// Under the list: where its search began, and the list's question.
constexpr int kSearchStartRow = 19;
constexpr char kImportKeyHelp[] = "F7 = Import Bank Statement";

// Alt+1 ... Alt+4 print the lists.
constexpr uint8_t kAltOne = 120;
constexpr uint8_t kAltFour = 123;

void show_list_kind_help(Screen& screen) {
  put_text(screen,
           "\"1\" = Uncleared Items        F8 = Sort        \"2\" = Items Cleared This Statement",
           21, 0);
  put_text(screen,
           "\"3\" = Uncleared Items & Items Cleared This Statement             \"4\" = All Items",
           22, 0);
  put_text(screen,
           "\"ALT\" & #1, 2, 3, or 4 - To Printer     ESC = Go Back in Prog    F10 = Main Menu", 23,
           0);
}

void show_list_keys_help(Screen& screen) {
  put_text(screen,
           "\"*\" = Enters Stmt Date     F6 = Erase Ck#   PgDn = Down a Page   \"-\" = Up a Line",
           21, 0);
  put_text(screen,
           "F1 = Enters \"-NO-\"   F4 = Show Bank Balance   PgUp = Up a Page   \"+\" = Dn a Line",
           22, 0);
  put_text(screen,
           "Key in Check #, \"Enter\" Records    F9 = Correct Trans   ESC = Go Back in Program", 23,
           0);
}

// What the lists show of the chosen bank and statement.
struct ListContext {
  // Borrowed from the app, so changes to the working set show through, while bank, statement and
  // kind are copies taken when the context is made.
  const TransactionWorkingSet& set;
  int bank;
  int statement;
  ReconcileList kind;

  bool listed(uint32_t position) const {
    return on_reconcile_list(set.at(position - 1).record, bank, statement, kind);
  }
  // The returned function holds this context's address, so the context must outlive it. The
  // callers keep the context in a local until the page search is over.
  ListedAt predicate() const {
    return [this](uint32_t position) { return listed(position); };
  }
  uint32_t count() const { return static_cast<uint32_t>(set.size()); }
};

// The kind comes from state.list, so that has to be set before the context is built, as run_print
// and take_list_kind do.
ListContext context_of(App& app) {
  const ReconcileState& state = app.reconcile;
  return {app.reports.working_set, state.bank, state.statement, state.list};
}

std::string list_title(const App& app) {
  const ReconcileState& state = app.reconcile;
  const StatementDate date =
      statement_date(app.lists.of(kAccountList), state.bank, state.statement);
  return reconcile_title(bank_display_name(app.lists.of(kPayorPayeeList), state.bank), state.bank,
                         state.statement, compact_date_text(date, app.settings.month_first),
                         app.years.files.year_two_digits);
}

std::string cleared_text(const App& app, const JournalRecord& record) {
  const int mark = record.cleared_statement(app.reconcile.bank);
  StatementDate date;
  // A mark outside the bank's statements keeps the default date. For mark 0 the text is not shown
  // at all, since reconcile_line puts kNotClearedText there.
  if (mark >= 1 && mark <= kStatementsPerBank)
    date = statement_date(app.lists.of(kAccountList), app.reconcile.bank, mark);
  return statement_date_text(date, app.settings.month_first);
}

std::string name_of(const App& app, const JournalRecord& record, const SpecialNames& specials) {
  // The special number is tested before the range check, because its name is found by link among
  // the special names and not in the payor and payee list. Other numbers outside 1 to
  // kListItemCount give an empty name, which reconcile_line pads to blanks.
  if (record.payor_payee == kSpecialPayorPayee) return specials.name(record.special_link);
  if (record.payor_payee < 1 || record.payor_payee > kListItemCount) return "";
  return item_name_text(app.lists.of(kPayorPayeeList), record.payor_payee);
}

// Callers load the names once and pass them down, so drawing or printing a line does not read the
// file again.
SpecialNames read_special_names(App& app) {
  return SpecialNames(
      read_records_at(app.years.files.special, 0, kSpecialRecordSize, std::size_t{kMaxTextRecord}));
}

// The page, the printer and a row redrawn after a change all get their text here, so the three
// agree.
std::string line_of(const App& app, const WorkingEntry& entry, const SpecialNames& specials) {
  return reconcile_line(entry.record, entry.number, app.reconcile.bank,
                        cleared_text(app, entry.record), name_of(app, entry.record, specials),
                        app.settings.month_first);
}

// ---- Printing ----

// A printer that does not take a write: the message, a key, and back to the
// list choice (or where F10, F5 and F4 send).
bool printed(App& app, std::string_view text) {
  if (app.printer.write(text.data(), text.size())) return true;
  show_message(app.screen, kPrinterMessageRow, kPrinterNotFunctioning);
  app.screen.last_key = acknowledge_key(app.screen);
  map_global_key(app);
  // The list choice is the fallback: a destination that map_global_key has already set is kept.
  // Callers must return at once on false, since the next screen is decided by then.
  if (app.commands.pending == pending::kNone) app.commands.pending = pending::kReconcileListChoice;
  return false;
}

// The paper change between sheets; false when a global key left the list.
bool wait_for_paper(App& app) {
  Screen& screen = app.screen;
  put_text(screen, "Press Any Key to Restart Printer     ", 23, 0);
  set_attributes(screen, 23, 0, 33, attribute_of(screen, Attribute::heading));
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  set_attributes(screen, 23, 0, 80, attribute_of(screen, Attribute::normal));
  show_list_kind_help(screen);
  // An ordinary key resumes printing. An extended key has a second code that must be read too, and
  // printing still resumes unless that code set a pending command.
  if (got != key::kExtended) return true;
  read_scan_code(app);
  return app.commands.pending == pending::kNone;
}

// A key pressed while printing stops the run after the current item.
bool stop_requested(Screen& screen) {
  if (!key_waiting(screen)) return false;
  // An extended key comes as two codes. The second is read and dropped, so that it is not taken
  // for a key of its own afterwards; a global key therefore just stops the printout here.
  if (read_key(screen) == key::kExtended) read_key(screen);
  return true;
}

void run_print(App& app, ReconcileList kind) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  // Set before context_of is called below, which takes the kind from here. The page start and
  // first row are reset as well, so no place in an earlier list is carried over.
  state.list = kind;
  state.page_start = 1;
  state.first_shown = 0;
  hide_cursor(screen);
  clear_row_inner(screen, 18);
  // The message stands on the screen while the wake-up bytes are being written and is wiped once
  // the printer has taken them.
  show_message(screen, kPrinterMessageRow, kPrinterNotFunctioning);
  if (!printed(app, kReportPrinterWakeUp)) return;
  clear_row_inner(screen, kPrinterMessageRow);
  const std::string heading = reconcile_print_heading(app.years.files.year_text, list_title(app),
                                                      kind, app.settings.currency);
  if (!printed(app, heading)) return;
  const ListContext list = context_of(app);
  const SpecialNames specials = read_special_names(app);
  ReconcileSheets sheets;
  for (uint32_t position = 1; position <= list.count(); ++position) {
    if (!list.listed(position)) continue;
    // Asked before each listed item, so a line already begun is finished. The break leads to the
    // closing sheet end below, unlike a failed write or a global key at the paper change, which
    // return with the next screen already pending.
    if (stop_requested(screen)) break;
    // The separator goes before an item, not after it, so the last item is followed by the sheet
    // end alone. With 53 items on the first sheet and 59 on later ones, the 54th and the 113th
    // listed items start new sheets.
    if (sheets.sheet_ends()) {
      if (!printed(app, kSheetEnd)) return;
      if (!wait_for_paper(app)) return;
    } else if (!printed(app, kItemLineBreak)) {
      return;
    }
    if (!printed(app, line_of(app, list.set.at(position - 1), specials))) return;
    sheets.count();
  }
  if (!printed(app, kSheetEnd)) return;
  app.commands.pending = pending::kReconcileListChoice;
}

// Each printout is a job of its own, however it ended.
void print_list(App& app, ReconcileList kind) {
  // The run returns from several places; ending the job out here covers them all.
  run_print(app, kind);
  app.printer.end_job();
}

// ---- The list choice ----

void sort_list(App& app, SortOrder order) {
  Screen& screen = app.screen;
  // The sort key's character picks the row of the menu line to write on: '5' gives row 6 and '7'
  // gives row 10. The original order has its own row, 14.
  const int row = order == SortOrder::original ? 14 : 6 + 2 * (static_cast<char>(order) - '5');
  if (order != SortOrder::original) {
    use_attribute(screen, Attribute::blink);
    put_text_centred(screen, "     Sorting    ", row);
    use_attribute(screen, Attribute::normal);
    // Stops the prompt on row 19 from blinking while the sort runs; the last line of the function
    // sets it blinking again.
    set_attributes(screen, 19, 20, 40, attribute_of(screen, Attribute::normal));
  }
  // The special names matter to the sort by name alone, so the file is not read for the other
  // orders.
  const SpecialNames specials =
      order == SortOrder::by_name ? read_special_names(app) : SpecialNames();
  // Reorders the shared working set itself, so lists shown and printed after this follow the new
  // order.
  sort_working_set(app.reports.working_set, order, app.lists.of(kPayorPayeeList), specials);
  put_text_centred(screen, "Sorting Complete", row);
  set_attributes(screen, 19, 20, 40, attribute_of(screen, Attribute::blink));
}

void take_list_kind(App& app, ReconcileList kind) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  state.list = kind;
  // A newly chosen list starts at its first position. A first_shown of 0 tells draw_page to record
  // the first row it shows.
  state.page_start = 1;
  state.first_shown = 0;
  use_attribute(screen, Attribute::heading);
  // The column heading and the help rows are drawn once, here: draw_page repaints rows 2 to 19 and
  // leaves these standing for every page.
  put_text(screen, reconcile_heading(app.settings.currency), 1, 0);
  use_attribute(screen, Attribute::normal);
  show_list_keys_help(screen);
  app.commands.pending = pending::kReconcileList;
}

void list_choice_keys(App& app) {
  Screen& screen = app.screen;
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got >= '1' && got <= '4') {
      // The digit is the kind's number: '3' becomes 3, uncleared items together with those of this
      // statement.
      take_list_kind(app, static_cast<ReconcileList>(got - '0'));
      return;
    }
    if (is_sort_key(got)) {
      show_sort_menu(app);
      sort_list(app, static_cast<SortOrder>(got));
      continue;
    }
    if (got == key::kEsc) {
      app.commands.pending = pending::kReconcileStatementDates;
      return;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    // A global key has set its destination by now, so it is obeyed before the scan codes of this
    // screen are looked at.
    if (app.commands.pending != pending::kNone) return;
    if (scan == key::kF8) show_sort_menu(app);
    if (scan == key::kF7) {
      import_bank_statement(app, list_title(app));
      return;
    }
    if (scan >= kAltOne && scan <= kAltFour) {
      // The four scan codes run in sequence: 122 is Alt+3 and gives 122 - 120 + 1 = 3, the same
      // kind as the plain key.
      print_list(app, static_cast<ReconcileList>(scan - kAltOne + 1));
      return;
    }
  }
}

// ---- The list ----

void put_reverse(Screen& screen, std::string_view text, int row, int col) {
  // The current attribute is put back afterwards, so corner texts can be written between other
  // drawing without changing its colours.
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kReverseAttribute;
  put_text(screen, text, row, col);
  screen.current_attribute = saved;
}

struct ShownPage {
  ListPage page;
  int index = 0;  // the current row, from 0 (row 3)

  int row() const { return kFirstListRow + index; }
  // Needs a page with at least one row. show_reconciliation_list sees to that by sending empty
  // pages to empty_page_keys.
  uint32_t position() const { return page.positions[static_cast<std::size_t>(index)]; }
};

ShownPage draw_page(App& app, const SpecialNames& specials) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  clear_rows(screen, 2, 19);
  set_attributes_long(screen, 2, 0, 18 * 80, attribute_of(screen, Attribute::menu_panel));
  use_attribute(screen, Attribute::error);
  put_text_centred(screen, "Current Search Began at Index No. " + std::to_string(state.page_start),
                   kSearchStartRow);
  const ListContext list = context_of(app);
  ShownPage shown{reconcile_page(state.page_start, list.count(), list.predicate())};
  state.next_position = shown.page.next_position;
  if (state.first_shown == 0 && !shown.page.positions.empty())
    state.first_shown = shown.page.positions.front();
  use_attribute(screen, Attribute::menu_panel);
  int row = kFirstListRow;
  for (uint32_t position : shown.page.positions)
    put_text(screen, line_of(app, list.set.at(position - 1), specials), row++, 0);
  use_attribute(screen, Attribute::normal);
  return shown;
}

// Goes from a place in the sorted order to the stored entry: position 1 reads sequence[0], and if
// that holds 7 the result is entries[7]. The reference is writable, so change_row can update the
// working set in place.
WorkingEntry& entry_at(App& app, uint32_t position) {
  TransactionWorkingSet& set = app.reports.working_set;
  return set.entries[set.sequence[position - 1]];
}

void set_check_field(App& app, const ShownPage& shown) {
  Screen& screen = app.screen;
  const int row = shown.row();
  set_field(screen, row, kCheckColumn, kCheckColumn + kCheckWidth - 1);
  std::string cells = text_at(screen, row, kCheckColumn, kCheckWidth);
  // The length 2 is given so that the NUL belongs to the set of characters to skip; without it the
  // text would end at the blank.
  const auto last = cells.find_last_not_of(std::string_view(" \0", 2));
  const int typed = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  screen.field.cursor = static_cast<uint8_t>(kCheckColumn);
  // The end is the cell after the typed text, held inside the field: "12" gives column 29, an
  // empty field 27, and a full "1234" the last column, 30.
  screen.field.end = static_cast<uint8_t>(kCheckColumn + std::min(typed, kCheckWidth - 1));
  set_attributes(screen, row, kCheckColumn, kCheckWidth, kReverseAttribute);
}

// Works on the row that `shown` points to now, so it must be called before the index is changed.
void leave_check_field(App& app, const ShownPage& shown) {
  set_attributes(app.screen, shown.row(), kCheckColumn, kCheckWidth,
                 attribute_of(app.screen, Attribute::menu_panel));
}

enum class RowMove : uint8_t { stayed, moved, new_page };

RowMove move_down(App& app, ShownPage& shown) {
  const ReconcileState& state = app.reconcile;
  // Row 18 is reached on a full page alone. When positions remain after it, the next page is asked
  // for even though none of them may be listed; empty_page_keys deals with that case.
  if (shown.row() == kLastListRow &&
      has_next_page(state.next_position, static_cast<uint32_t>(app.reports.working_set.size()))) {
    app.reconcile.page_start = state.next_position;
    return RowMove::new_page;
  }
  // The last row of a page that leads no further: the cursor stays, and the caller simply waits
  // for the next key.
  if (static_cast<std::size_t>(shown.index + 1) >= shown.page.positions.size())
    return RowMove::stayed;
  leave_check_field(app, shown);
  ++shown.index;
  set_check_field(app, shown);
  return RowMove::moved;
}

// Keys already waiting are thrown away first, so a held key does not run back through several
// pages. From position 1 the start stays 1 and the same page is drawn again.
void page_up(App& app) {
  ReconcileState& state = app.reconcile;
  while (key_waiting(app.screen)) read_key(app.screen);
  const ListContext list = context_of(app);
  state.page_start = previous_page_start(state.page_start, list.predicate());
}

RowMove move_up(App& app, ShownPage& shown) {
  // From the top row this goes to the page before, where the cursor starts on the top row again,
  // not on the bottom one.
  if (shown.index == 0) {
    page_up(app);
    return RowMove::new_page;
  }
  leave_check_field(app, shown);
  --shown.index;
  set_check_field(app, shown);
  return RowMove::moved;
}

// A change to the row's transaction: the record is read again from the
// journal, changed (`change` says whether it did), written back and copied
// into the working set. False when the write failed (the failure shown, the
// main menu pending).
template <typename Change>
bool change_row(App& app, ShownPage& shown, const SpecialNames& specials, Change&& change) {
  WorkingEntry& entry = entry_at(app, shown.position());
  // A record that cannot be read leaves the row as it was and the list open; false is kept for a
  // failed write.
  if (!read_journal_record(app, entry.number)) return true;
  JournalRecord& record = app.journal.current.record;
  if (!change(record)) return true;
  if (!rewrite_journal_record(app, entry.number)) return false;
  // Copied after the journal write has succeeded, so the working set does not run ahead of the
  // file. The page's positions are not searched again: an item cleared on the list of uncleared
  // items keeps its row until the page is next drawn.
  entry.record = record;
  use_attribute(app.screen, Attribute::menu_panel);
  put_text(app.screen, line_of(app, entry, specials), shown.row(), 0);
  use_attribute(app.screen, Attribute::normal);
  // The redrawn line has covered the highlighted check number, so the field is set up again from
  // the new text.
  set_check_field(app, shown);
  return true;
}

// The number is taken from the screen cells, which are the sole store of what was typed. It has to
// be read before change_row draws the line again.
uint16_t typed_check_number(const Screen& screen) {
  return check_number_value(text_at(screen, screen.field.row, kCheckColumn, kCheckWidth));
}

void show_cleared_balance(App& app) {
  compute_bank_balances(app);
  const ReconcileState& state = app.reconcile;
  put_reverse(app.screen, std::string(1, static_cast<char>(app.settings.currency)), 24, 0);
  put_reverse(app.screen,
              format_amount(app.balances.banks.cleared_balance(state.bank, state.statement)), 24,
              1);
}

void show_sum_corner(App& app, const ShownPage& shown) {
  Screen& screen = app.screen;
  RunningSum& sum = app.reconcile.sum;
  const WorkingEntry& entry = entry_at(app, shown.position());
  // This runs before every key, so a row reached by Alt+B is added here, not where the key is
  // handled. Starting on 500 and moving to a row of 250 shows 750; if the cursor could not move,
  // the number is unchanged and nothing is added.
  add_row_to_sum(sum, entry.number, entry.record.amount);
  if (sum.on) {
    put_reverse(screen, std::string(1, static_cast<char>(app.settings.currency)), 24, 66);
    put_reverse(screen, format_total(sum.cents), 24, 67);
  } else {
    put_reverse(screen, "          ALT/B", 24, 64);
  }
}

// F1 on an item cleared on an earlier statement undoes that statement's
// work, and F1 is the key a newcomer tries for help: asked first. An item
// cleared on this statement is un-marked at once, as '*' marked it.
bool unclearing_confirmed(App& app, const ShownPage& shown) {
  const ReconcileState& state = app.reconcile;
  const int mark = entry_at(app, shown.position()).record.cleared_statement(state.bank);
  if (mark == 0 || mark == state.statement) return true;
  return ask_yes_no(
      app.screen, {kSearchStartRow, QuestionEdges::framed},
      "Item Cleared on Statement " + std::to_string(mark) + " - Un-Clear Anyway? (Y/N)");
}

// What a key leads to: wait for the next one on the same page, draw a page anew from page_start,
// or leave the list with a command pending.
enum class ListStep : uint8_t { next_key, redraw, leave };

ListStep after_move(RowMove move) {
  return move == RowMove::new_page ? ListStep::redraw : ListStep::next_key;
}

ListStep list_scan_key(App& app, ShownPage& shown, uint8_t scan, const SpecialNames& specials) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  bool insert_mode = true;
  switch (scan) {
    case key::kLeft:
    case key::kRight:
    case key::kDel:
      edit_field(screen, FieldKey::scan(scan), insert_mode);
      return ListStep::next_key;
    case key::kDown:
      return after_move(move_down(app, shown));
    case key::kUp:
      return after_move(move_up(app, shown));
    case key::kPgDn:
      if (!has_next_page(state.next_position,
                         static_cast<uint32_t>(app.reports.working_set.size())))
        return ListStep::next_key;
      state.page_start = state.next_position;
      return ListStep::redraw;
    case key::kPgUp:
      page_up(app);
      return ListStep::redraw;
    case key::kF1: {
      if (!unclearing_confirmed(app, shown)) return ListStep::next_key;
      const uint16_t check = typed_check_number(screen);
      if (!change_row(app, shown, specials, [&](JournalRecord& record) {
            record.check_number = check;
            record.cleared_statements =
                with_cleared_statement(record.cleared_statements, state.bank, 0);
            return true;
          }))
        return ListStep::leave;
      return after_move(move_down(app, shown));
    }
    case key::kF6:
      field_clear(screen, kReverseAttribute);
      if (!change_row(app, shown, specials, [](JournalRecord& record) {
            record.check_number = 0;
            return true;
          }))
        return ListStep::leave;
      return ListStep::next_key;
    case key::kF9:
      app.commands.remembered_transaction = entry_at(app, shown.position()).number;
      app.commands.pending = pending::kCorrectTransaction;
      state.return_mark = true;
      return ListStep::leave;
    default:
      break;
  }
  if (scan == alt_letter_scan_code('A')) {
    show_cleared_balance(app);
    return app.commands.pending == pending::kNone ? ListStep::next_key : ListStep::leave;
  }
  if (scan == alt_letter_scan_code('B')) {
    const WorkingEntry& entry = entry_at(app, shown.position());
    start_running_sum(state.sum, entry.number, entry.record.amount);
    return after_move(move_down(app, shown));
  }
  return ListStep::next_key;
}

ListStep list_typed_key(App& app, ShownPage& shown, uint8_t got, const SpecialNames& specials) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  bool insert_mode = true;
  if (is_digit_key(got) || got == ' ') {
    field_insert(screen, got);
    return ListStep::next_key;
  }
  if (got == key::kBackspace) {
    edit_field(screen, FieldKey::typed(got), insert_mode);
    return ListStep::next_key;
  }
  if (got == key::kEnter || got == '*') {
    const uint16_t check = typed_check_number(screen);
    const bool clearing = got == '*';
    if (!change_row(app, shown, specials, [&](JournalRecord& record) {
          // An item cleared already, on whichever statement, is left as it is.
          if (clearing && !clear_on_statement(record, state.bank, state.statement)) return false;
          record.check_number = check;
          return true;
        }))
      return ListStep::leave;
    return after_move(move_down(app, shown));
  }
  if (got == '+') return after_move(move_down(app, shown));
  if (got == '-') return after_move(move_up(app, shown));
  if (got == key::kEsc) {
    app.commands.pending = pending::kReconcileListChoice;
    return ListStep::leave;
  }
  return ListStep::next_key;
}

// The keys of a page with rows; false when the list is left.
bool edit_rows(App& app, ShownPage& shown, const SpecialNames& specials) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  set_check_field(app, shown);
  bool balance_shown = false;
  while (true) {
    show_field_cursor(screen);
    show_sum_corner(app, shown);
    // The label would cover the balance, which starts in the same corner, so it is held back until
    // another key is pressed.
    if (!balance_shown) put_reverse(screen, "ALT/A         ", 24, 0);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    const uint8_t scan = got == key::kExtended ? read_scan_code(app) : 0;
    // A global key ends the list before the key can reach the row's own handling.
    if (app.commands.pending != pending::kNone) return false;
    show_bottom_line(screen, app.years.files.bottom_line);
    const bool extended = got == key::kExtended;
    balance_shown = extended && scan == alt_letter_scan_code('A');
    // Any key but Alt+B ends the sum, arrow keys included. This is done before the key is handled,
    // so the next Alt+B starts afresh from its own row.
    if (!(extended && scan == alt_letter_scan_code('B'))) state.sum.on = false;
    const ListStep step = extended ? list_scan_key(app, shown, scan, specials)
                                   : list_typed_key(app, shown, got, specials);
    if (step == ListStep::leave || app.commands.pending != pending::kNone) return false;
    // True makes show_reconciliation_list draw the page at the new page_start and come back here
    // with the cursor on its first row.
    if (step == ListStep::redraw) return true;
  }
}

// A page without rows: PgUp back, Esc on the first page, or a global key.
bool empty_page_keys(App& app) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  // A later page can be empty when positions were left but none of them is listed. Esc leaves from
  // the first page alone, and PgUp works on the later ones alone, as the two messages say.
  const bool first_page = state.page_start <= 1;
  use_attribute(screen, Attribute::name_line);
  put_text_centred(
      screen,
      first_page ? "No Such Transaction This Bank Account, Press ESC to Go Back or F10 to Exit"
                 : "No Transaction on This Page, Press PgUp to Go Back or F10 to Exit",
      kEmptyMessageRow);
  use_attribute(screen, Attribute::normal);
  hide_cursor(screen);
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc && first_page) {
      app.commands.pending = pending::kReconcileListChoice;
      return false;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (app.commands.pending != pending::kNone) return false;
    if (scan == key::kPgUp && !first_page) {
      page_up(app);
      return true;
    }
  }
}

}  // namespace

void choose_list_kind(App& app) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  put_text_centred(screen, list_title(app), kTitleRow);
  set_attributes(screen, kTitleRow, 0, 80, kReverseAttribute);
  show_list_kind_help(screen);
  // Without transactions there is nothing to list, sort or print, so after one key the main menu
  // follows and the choice is not offered.
  if (app.reports.working_set.empty()) {
    put_text(screen, "The Journal File Does Not Contain Any Transactions", 10, 10);
    acknowledge_key(screen);
    app.commands.pending = pending::kMainMenu;
    return;
  }
  // The three help rows are full: the import's key stands above them.
  put_text_centred(screen, kImportKeyHelp, kImportKeyRow);
  use_attribute(screen, Attribute::blink);
  put_text_centred(screen, "Key In A Choice", 19);
  use_attribute(screen, Attribute::normal);
  const auto kind = static_cast<int>(state.list);
  // Coming back to a list already chosen skips the question, but take_list_kind starts it at
  // position 1 again. The flag is cleared on both paths, so it works for one visit.
  if (state.resume && kind >= 1 && kind <= 4) {
    state.resume = false;
    take_list_kind(app, state.list);
    return;
  }
  state.resume = false;
  list_choice_keys(app);
}

void show_reconciliation_list(App& app) {
  Screen& screen = app.screen;
  // A sum left on from an earlier visit would otherwise take in the first row shown.
  app.reconcile.sum = {};
  put_reverse(screen, "ALT/A", 24, 0);
  const SpecialNames specials = read_special_names(app);
  while (true) {
    // Each turn draws from the current state, so paging needs no more than a new page_start and a
    // return of true.
    ShownPage shown = draw_page(app, specials);
    const bool more =
        shown.page.positions.empty() ? empty_page_keys(app) : edit_rows(app, shown, specials);
    if (!more) return;
  }
}

}  // namespace morvane
