/*
 * Filters the keys of the transaction entry fields and moves accepted field contents from the
 * screen into the current transaction. Each filter reads keys until one is fit to hand back,
 * leaving digits, spaces and editing keys to the field editor. For dates, check numbers and texts,
 * Enter is returned only after the value is stored, so a caller that sees it can rely on the
 * record. List numbers are not stored here: their filter only limits the keys, and
 * read_field_number interprets the cells.
 */
#include "journal/transaction_fields.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/dates.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// These keys bypass the character checks, so the operator can still edit or leave a field that
// refuses other input.
bool passes_to_editor(uint8_t key) {
  return key == key::kExtended || key == key::kBackspace || key == key::kEsc;
}

std::string current_field_cells(const Screen& screen, int count) {
  return text_at(screen, screen.field.row, screen.field.first, count);
}

// Digits and Space for the editor, Enter for the caller; others are refused.
uint8_t read_digit_key(Screen& screen) {
  while (true) {
    uint8_t got = read_field_key(screen);
    if (passes_to_editor(got) || is_enter_key(got) || got == ' ' || is_digit_key(got)) return got;
  }
}

}  // namespace

// Enter comes back only for an accepted month or day; after a refusal the loop reads on with the
// field still open. The accepted part goes into the record, where the check of the other part
// finds it, and into the journal's last month or day.
uint8_t date_key_filter(App& app, int field) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  JournalRecord& record = journal.current.record;
  while (true) {
    uint8_t got = read_digit_key(screen);
    if (!is_enter_key(got)) return got;
    // Refused or taken, the next digits are typed over the whole field.
    screen.field.cursor = screen.field.first;
    const int value = two_digit_value(current_field_cells(screen, 2));
    switch (check_date_part(field, app.settings.month_first, value, record.month, record.day,
                            app.years.files.leap_year)) {
      case DateOutcome::month_accepted:
        record.month = journal.last_month = static_cast<uint8_t>(value);
        screen.last_key = key::kEnter;
        return key::kEnter;
      case DateOutcome::day_accepted:
        record.day = journal.last_day = static_cast<uint8_t>(value);
        screen.last_key = key::kEnter;
        return key::kEnter;
      case DateOutcome::not_a_valid_date:
        show_message(screen, kDateMessageRow, kInvalidDateMessage);
        break;
      case DateOutcome::refused:
        break;
    }
  }
}

uint8_t check_number_key_filter(App& app) {
  Screen& screen = app.screen;
  uint8_t got = read_digit_key(screen);
  if (!is_enter_key(got)) return got;
  // Nothing is refused here: whatever number the four cells yield is stored.
  app.journal.current.record.check_number = check_number_value(current_field_cells(screen, 4));
  screen.last_key = key::kEnter;
  return key::kEnter;
}

void copy_text_field(App& app, TextTarget target) {
  Screen& screen = app.screen;
  const TextField& field = screen.field;
  // The field's last column is inclusive, hence the + 1.
  const std::string cells = text_at(screen, field.row, field.first, field.last - field.first + 1);
  // The text ends at the first empty (code 0) cell. The cells are taken as
  // they are: typed letters were upper-cased as they were typed, and a text
  // the program wrote itself (the interest allocation's comment) keeps its case.
  auto end = std::find_if(cells.begin(), cells.end(),
                          [](char ch) { return static_cast<uint8_t>(ch) < 32; });
  const std::string text(cells.begin(), end);
  const bool marked = !field_is_blank(screen);
  CurrentTransaction& current = app.journal.current;
  if (target == TextTarget::special_name) {
    current.special_name = text.substr(0, kSpecialNameLength);
    current.special_marked = marked;
  } else {
    current.comment = text.substr(0, kCommentLength);
    current.comment_marked = marked;
  }
}

// The text is copied on Enter alone, so leaving with Esc keeps the transaction's earlier text.
uint8_t text_key_filter(App& app, TextTarget target) {
  uint8_t got = read_field_key(app.screen);
  if (is_enter_key(got)) copy_text_field(app, target);
  return got;
}

uint8_t list_number_key_filter(App& app, bool star_allowed) {
  while (true) {
    uint8_t got = read_field_key(app.screen);
    if (passes_to_editor(got) || is_enter_key(got) || got == ' ' || is_digit_key(got)) return got;
    if (got == '*' && star_allowed) return got;
  }
}

bool offer_todays_date(App& app) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  journal.today = app.clock.today();
  show_message(screen, kDateMessageRow, todays_date_line(journal.today, app.settings.month_first));
  uint8_t got = read_key(screen);
  screen.last_key = got;
  // The scan code is read only after an extended key, as it is that key's second half; for a plain
  // key, reading it would take a further code.
  if (got == key::kExtended && read_scan_code(app) == key::kF7) {
    // Today may be a date the active year does not have (29 February).
    if (days_in_month(journal.today.month, app.years.files.leap_year) < journal.today.day) {
      show_message(screen, kDateMessageRow, kInvalidDateMessage);
      return false;
    }
    JournalRecord& record = journal.current.record;
    record.month = journal.last_month = static_cast<uint8_t>(journal.today.month);
    record.day = journal.last_day = static_cast<uint8_t>(journal.today.day);
    clear_row_inner(screen, kDateMessageRow);
    return true;
  }
  clear_row_inner(screen, kDateMessageRow);
  return false;
}

// A star stands for a number the program supplies: for kind 5 the record's own payor/payee, for
// kind 7 its existing chain or, without one, the breakdown file's next number. Nothing is claimed
// by asking, since app is const. For other kinds a star has no special meaning and the cells are
// read as a number.
int read_field_number(const App& app, int kind) {
  const Screen& screen = app.screen;
  const TextField& field = screen.field;
  const std::string cells = text_at(screen, field.row, field.first, 3);
  const bool star = cells.find('*') != std::string::npos;
  const JournalRecord& record = app.journal.current.record;
  if (star && kind == 5) return record.payor_payee;
  if (star && kind == 7) {
    return record.allocated() ? record.property : static_cast<int>(app.years.files.next_breakdown);
  }
  return read_number_at(screen, field.row, field.first);
}

}  // namespace morvane
