/*
 * Leads the user through allocating a held transaction's amount by average daily balance. A period
 * is entered field by field and turned into day numbers, then the journal and breakdown files are
 * read and the shares are worked out. Until the shares are taken, each way out puts the held
 * transaction back as it was. Once taken, they stand in the current transaction whatever is chosen
 * next, and the report is printed from there. The period lives in the journal state rather than in
 * locals, and a pending command in the app state tells the caller that a global key ended the
 * dialogue.
 */
#include "balances/interest_screen.h"

#include <functional>
#include <new>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/interest.h"
#include "journal/breakdown_chain.h"
#include "journal/dates.h"
#include "journal/money.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kTotalRow = 1;
constexpr int kTotalSymbolColumn = 18;
constexpr int kTotalAmountColumn = 19;
constexpr int kMessageRow = 17;
constexpr int kClearedRow = 20;
constexpr int kMemoryMessageRow = 21;
constexpr int kHelpRow = 22;
constexpr int kPrintRow = 23;
constexpr int kPrintStateWidth = 31;
constexpr int kPeriodFields = 4;
constexpr int kFirstDisplayRow = 9;
constexpr int kSecondDisplayRow = 11;
constexpr int kChoiceBarColumn = 28;
constexpr int kChoiceBarWidth = 24;
constexpr char kNotFunctioning[] = "Printer is Not Functioning";
// Moves the print position without printing a character, so it can test whether the printer
// accepts output before the report starts.
constexpr char kReportWakeUp[] = "\x08\r";
constexpr char kPageEnd[] = "\r\f";

// The four period fields in screen order: the beginning date on row 9, the
// ending date on row 11, each as the date order has it.
struct PeriodField {
  // The row and first column of a two-cell field.
  int row;
  int col;
  bool beginning;
  bool month;
};

// Index 0-1 is the beginning date and 2-3 the ending date, the even index being the left part at
// column 47. The left part is the month exactly when the order is month first: index 3 with
// day-first order gives row 11, column 50, ending, month.
PeriodField period_field(int index, bool month_first) {
  const bool first_of_date = index % 2 == 0;
  return {index < 2 ? 9 : 11, first_of_date ? 47 : 50, index < 2, first_of_date == month_first};
}

// The beginning date is the repeat screen's new date, the ending date the
// entry screen's last date: a period entered here is proposed there.
uint8_t& period_value(App& app, const PeriodField& field) {
  // The reference leads straight into the journal state, so a value accepted or cleared stays
  // changed even if the period is then abandoned; put_back does not touch these four.
  JournalState& journal = app.journal;
  if (field.beginning) return field.month ? journal.new_month : journal.new_day;
  return field.month ? journal.last_month : journal.last_day;
}

PeriodDates period_dates(const App& app) {
  const JournalState& journal = app.journal;
  return {journal.new_month, journal.new_day, journal.last_month, journal.last_day};
}

std::string money_text(const App& app, int32_t cents) {
  return std::string(1, static_cast<char>(app.settings.currency)) + format_amount(cents);
}

// Makes the current transaction the held one again. The record goes in before unpack_bank_effects
// is called, so that the call works on the held record and not on the one being replaced.
void put_back(App& app, const HeldTransaction& held) {
  CurrentTransaction& current = app.journal.current;
  current.record = held.record;
  unpack_bank_effects(current);
  current.allocation = held.allocation;
  current.comment = held.comment;
  current.comment_marked = held.comment_marked;
}

// The shares as the allocation's amounts; everything else of the table is
// the held one, so no record number or link of another chain can stay.
void take_shares(App& app, const HeldTransaction& held, const Shares& shares,
                 const std::string& comment) {
  // Has to come first: run later, it would overwrite the new amounts and comment with the held
  // ones.
  put_back(app, held);
  CurrentTransaction& current = app.journal.current;
  // Zero shares are written too, so no amount of the earlier allocation survives for a property
  // that now gets nothing.
  for (int p = 1; p <= kListItemCount; ++p) current.allocation[p].amount = shares.share[p];
  current.comment = comment;
  current.comment_marked = true;
  app.journal.entry.interest_allocated = true;
}

void draw_period_frame(App& app, int32_t amount) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  put_text(screen, "Transaction Total ", kTotalRow, 0);
  put_text(screen, money_text(app, amount), kTotalRow, kTotalSymbolColumn);
  box_message_row(screen, kMessageRow);
}

void show_period_field(App& app, const PeriodField& field) {
  Screen& screen = app.screen;
  const uint8_t value = period_value(app, field);
  std::string cells = value == 0 ? std::string() : std::to_string(value);
  // Filling up to two cells with NUL wipes the second digit of a longer value, as when 12 becomes
  // 7. A leading NUL is also how edit_period_field knows an empty field.
  cells.resize(2, '\0');
  use_attribute(screen, Attribute::name_line);
  put_text(screen, cells, field.row, field.col);
  use_attribute(screen, Attribute::normal);
}

void draw_period_prompt(App& app) {
  Screen& screen = app.screen;
  put_text(screen, "ESC = Backup a Field", kHelpRow, 60);
  use_attribute(screen, Attribute::prompt);
  put_text_centred(screen, "Enter Period for Calculation of Daily Average Balances of Properties",
                   5);
  put_text_centred(screen, "(Usually the Same as Period in Which Interest was Earned)", 6);
  use_attribute(screen, Attribute::normal);
  // Starting at columns 32 and 35 puts both slashes at column 49, between the cells 47-48 and
  // 50-51 that period_field gives.
  put_text(screen, "Beginning Date   /  ", kFirstDisplayRow, 32);
  put_text(screen, "Ending Date   /  ", kSecondDisplayRow, 35);
  for (int i = 0; i < kPeriodFields; ++i) {
    show_period_field(app, period_field(i, app.settings.month_first));
  }
}

enum class FieldExit { next, back, global };

// Runs one field until it is accepted or left. Typed digits live on the screen alone until Enter
// finds them valid; leaving by Esc or a global key drops them and keeps the stored value.
FieldExit edit_period_field(App& app, const PeriodField& field) {
  Screen& screen = app.screen;
  show_period_field(app, field);
  set_field(screen, field.row, field.col, field.col + 1);
  const std::string shown = text_at(screen, field.row, field.col, 2);
  screen.field.cursor = screen.field.first;
  // The end column stands after the digits shown, never past the last cell.
  screen.field.end = static_cast<uint8_t>(field.col + (shown[0] != '\0' ? 1 : 0));
  bool insert_mode = false;
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    if (got == key::kEsc) return FieldExit::back;
    if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      // Tested before the scan code is used, since reading it can leave a global command pending,
      // and then the field must end.
      if (app.commands.pending != pending::kNone) return FieldExit::global;
      if (scan == key::kF6) {
        field_clear(screen, kReverseAttribute);
        // The stored value goes as well as the cells, so going back and returning shows an empty
        // field.
        period_value(app, field) = 0;
      } else if (scan == key::kLeft || scan == key::kRight) {
        edit_field(screen, FieldKey::scan(scan), insert_mode);
      }
      continue;
    }
    if (is_enter_key(got)) {
      // Refused or taken, the next digits are typed over the whole field.
      screen.field.cursor = screen.field.first;
      const int value = two_digit_value(text_at(screen, field.row, field.col, 2));
      const JournalState& journal = app.journal;
      // The parts of this same date stored so far; the day is checked against its month in
      // whichever field comes second. Month first, 2 is taken and then 30 refused; day first, 31
      // is taken and then 4 refused, until Esc leads back to the day.
      const int month = field.beginning ? journal.new_month : journal.last_month;
      const int day = field.beginning ? journal.new_day : journal.last_day;
      if (!period_part_fits(field.month, value, month, day, app.settings.month_first,
                            app.years.files.leap_year)) {
        continue;
      }
      period_value(app, field) = static_cast<uint8_t>(value);
      show_period_field(app, field);
      return FieldExit::next;
    }
    if (got == key::kBackspace || got == ' ' || is_digit_key(got)) {
      edit_field(screen, FieldKey::typed(got), insert_mode, Typing::overwrite);
    }
  }
}

// The caller treats the last two alike, as no period; the pending command is what tells them
// apart.
enum class PeriodExit { entered, backed_out, global };

// The four fields in order; Esc on the first leaves without a period.
PeriodExit enter_period(App& app) {
  // The index rises by an accepted field alone, and after Esc the later fields must be accepted
  // again. So reaching the end means that both dates exist in the year.
  int index = 0;
  while (index < kPeriodFields) {
    switch (edit_period_field(app, period_field(index, app.settings.month_first))) {
      case FieldExit::next:
        ++index;
        break;
      case FieldExit::back:
        if (index == 0) return PeriodExit::backed_out;
        --index;
        break;
      case FieldExit::global:
        return PeriodExit::global;
    }
  }
  return PeriodExit::entered;
}

// A beginning after the ending: F9 or Esc enters the period again; a global
// key leaves. False when a command is pending.
bool wait_for_period_again(App& app) {
  Screen& screen = app.screen;
  show_message(screen, kMessageRow, kPeriodReversedMessage);
  while (true) {
    const uint8_t got = read_key(screen);
    bool again = got == key::kEsc;
    if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      if (app.commands.pending != pending::kNone) return false;
      again = scan == key::kF9;
    }
    if (again) {
      clear_row_inner(screen, kMessageRow);
      return true;
    }
  }
}

// The period, entered until it runs forwards. False when there is none.
bool choose_period(App& app, DayRange& range) {
  while (true) {
    draw_period_prompt(app);
    if (enter_period(app) != PeriodExit::entered) return false;
    const PeriodDates dates = period_dates(app);
    const bool leap = app.years.files.leap_year;
    // Both dates are counted in the open year with the leap flag the entries also use, so they
    // compare directly. In a common year 1 January to 31 March is 1 to 90.
    range = {day_of_year(dates.begin_month, dates.begin_day, leap),
             day_of_year(dates.end_month, dates.end_day, leap)};
    clear_rows(app.screen, kClearedRow, kClearedRow);
    // Equal dates pass as a period of one day. A reversed one must not, because the averages are
    // divided by the number of days.
    if (range.first <= range.last) return true;
    if (!wait_for_period_again(app)) return false;
  }
}

void refuse(App& app, int row, const char* message) {
  show_message(app.screen, row, message);
  acknowledge_key(app.screen);
}

// An empty result means that memory ran out and the user has been told. An amount that cannot be
// split still comes back as a result, with the reason in its outcome for the caller to test.
std::optional<InterestResult> compute(App& app, const HeldTransaction& held, DayRange range) {
  show_message(app.screen, kMessageRow,
               "Now Reading and Sorting Data, and Calculating Average Daily Balances");
  // Kept in the app state so that the room its lists have grown to serves the next calculation.
  InterestWork& work = app.balances.interest;
  try {
    // The held transaction's own record is left out, so that an entry already in the journal does
    // not weigh on the averages used to split it. Records count from 1, so a number of 0 would
    // leave out none.
    read_balance_entries(app.years.files, held.number, work);
    return allocate_interest(work, range, held.record.amount);
  } catch (const std::bad_alloc&) {
    refuse(app, kMemoryMessageRow, "No more Memory Available");
    return std::nullopt;
  }
}

void show_print_state(Screen& screen, std::string_view text) {
  // Cleared first because a shorter text, such as "Now Printing List" after the notice of failure,
  // would leave the old tail standing.
  clear_window(screen, kPrintRow, kPrintRow, 0, kPrintStateWidth - 1);
  put_text(screen, text, kPrintRow, 0);
}

// The paper-change prompt: Enter goes on, F8 ends the page first; F10, F5
// and F4 leave their command for later and the prompt still waits.
void wait_for_paper(App& app, const std::function<bool(std::string_view)>& out) {
  Screen& screen = app.screen;
  put_text(screen, "If Printer Has No Paper Feeder, Change Paper and Press Enter, Else Press F8",
           kPrintRow, 0);
  while (true) {
    const uint8_t got = read_key(screen);
    if (got == key::kEnter) break;
    if (got != key::kExtended) continue;
    if (read_scan_code(app) == key::kF8) {
      // The result can be ignored here: a failed write is remembered by the caller's function, and
      // its loop then stops.
      out(kPageEnd);
      break;
    }
  }
  // The prompt is longer than the 31 cells show_print_state clears, so the whole row goes.
  clear_rows(screen, kPrintRow, kPrintRow);
  put_text(screen, "Now Printing List", kPrintRow, 0);
}

void print_report(App& app, const InterestResult& result) {
  Screen& screen = app.screen;
  bool printing = true;
  // After the first failed write nothing more is sent and each call returns false. The lines below
  // can therefore go out unchecked, and the last call tells whether the whole report got through.
  auto out = [&](std::string_view text) {
    if (printing) printing = app.printer.write(text.data(), text.size());
    return printing;
  };
  use_attribute(screen, Attribute::blink);
  // Stands while the first write is tried, and gives way once the printer has taken it.
  put_text(screen, kNotFunctioning, kPrintRow, 0);
  use_attribute(screen, Attribute::normal);
  if (out(kReportWakeUp)) show_print_state(screen, "Now Printing List");

  const ReportSettings settings{app.settings.currency, app.years.files.year_two_digits};
  // Supplies the title and comment lines, so take_shares must have run before the report.
  const CurrentTransaction& current = app.journal.current;
  out(report_title_line(current, app.lists, settings));
  out(report_comment_line(current.comment));
  out(kReportHeadingLine);
  out(report_total_line(result.averages[0], settings));
  // Lines follow the places of the property list, not the property numbers; a place holding 0 has
  // no property.
  const auto items = items_by_place(app.lists.of(kPropertyList));
  ReportPage page;
  for (int place = 1; place <= kListItemCount && printing; ++place) {
    const int p = items[place];
    if (p == 0 || result.shares.share[p] == 0) continue;
    out(report_property_line(app.lists, p, result.averages[p], result.shares.share[p], settings));
    // The page counter runs from 6 to 58, so the prompt comes after the 52nd property line, the
    // 104th and so on, even if no line follows.
    if (printing && page.count_line()) wait_for_paper(app, out);
  }
  if (out(kPageEnd)) {
    show_print_state(screen, "Printing of List Complete");
  } else {
    use_attribute(screen, Attribute::error);
    show_print_state(screen, kNotFunctioning);
    use_attribute(screen, Attribute::normal);
  }
}

enum class Choice { display, print, global };

Choice choose_after_calculation(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 6, 11);
  // The period's "ESC = Backup a Field" reaches one column further.
  clear_rows(screen, kHelpRow, kHelpRow);
  put_text(screen, "Enter = Choose Highlighted Item", kHelpRow, 48);
  clear_rows(screen, kClearedRow, kClearedRow);
  put_text(screen, std::string(glyph::kUp) + " = Move Highlight Up", 20, 0);
  put_text(screen, std::string(glyph::kDown) + " = Move Highlight Down", 21, 0);
  use_attribute(screen, Attribute::prompt);
  put_text_centred(screen, "Calculations Complete", 6);
  put_text_centred(screen, "Display Allocations", 9);
  put_text_centred(screen, "Print Allocation Report", 11);
  use_attribute(screen, Attribute::normal);
  // The row of the bar is itself the choice: 9 displays, 11 prints.
  int row = kFirstDisplayRow;
  while (true) {
    // Painted again on each pass; its 24 cells cover the longer choice, which has 23 characters.
    set_attributes(screen, row, kChoiceBarColumn, kChoiceBarWidth, kReverseAttribute);
    hide_cursor(screen);
    const uint8_t got = read_key(screen);
    if (got == key::kEnter) return row == kFirstDisplayRow ? Choice::display : Choice::print;
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (app.commands.pending != pending::kNone) return Choice::global;
    // Up and Down name a fixed row each instead of stepping, so the bar stops at the ends and
    // other keys leave it where it is.
    const int moved = scan == key::kUp     ? kFirstDisplayRow
                      : scan == key::kDown ? kSecondDisplayRow
                                           : row;
    if (moved == row) continue;
    // The old row gets its prompt colour back before the row changes, or both choices would look
    // highlighted.
    set_attributes(screen, row, kChoiceBarColumn, kChoiceBarWidth,
                   attribute_of(screen, Attribute::prompt));
    row = moved;
  }
}

}  // namespace

// Reads both files whole on each call. A failure to get memory passes through to compute, which
// reports it.
void read_balance_entries(DataFileSet& files, uint32_t skipped, InterestWork& work) {
  const std::vector<uint8_t> journal = read_journal_file(files.journal);
  const BreakdownImage breakdown(read_breakdown_file(files.breakdown));
  balance_entries(journal, breakdown, skipped, files.leap_year, work);
}

void allocate_by_average_balance(App& app, const HeldTransaction& held) {
  draw_period_frame(app, held.record.amount);
  DayRange range;
  if (!choose_period(app, range)) {
    put_back(app, held);
    return;
  }
  const std::optional<InterestResult> result = compute(app, held, range);
  if (!result) {
    put_back(app, held);
    return;
  }
  if (result->shares.outcome != ShareOutcome::settled) {
    refuse(app, kMessageRow,
           result->shares.outcome == ShareOutcome::zero_average ? kZeroAverageMessage
                                                                : kAveragesUnusableMessage);
    put_back(app, held);
    return;
  }
  // The dates are read back from the journal state, which still holds the period just calculated.
  const std::string comment = interest_comment(period_dates(app), app.settings.month_first,
                                               app.years.files.year_two_digits);
  // Done before the choice is offered, because the report prints the comment from the current
  // transaction.
  take_shares(app, held, result->shares, comment);
  show_message(app.screen, kMessageRow, comment);
  // Display and a global key both simply return, with the shares left in place for the caller.
  if (choose_after_calculation(app) == Choice::print) print_report(app, *result);
}

}  // namespace morvane
