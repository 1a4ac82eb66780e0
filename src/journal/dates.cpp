#include "journal/dates.h"

#include <algorithm>

#include "app/app.h"
#include "app/main_menu.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

bool is_enter(uint8_t key) {
  return key == key::kEnter || key == key::kEnterOnBlank;
}
bool is_digit(uint8_t key) {
  return key >= '0' && key <= '9';
}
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
    if (passes_to_editor(got) || is_enter(got) || got == ' ' || is_digit(got)) return got;
  }
}

template <typename T>
const char* name_in(const T& names, int index) {
  return index >= 0 && index < static_cast<int>(names.size()) ? names[index] : "";
}

}  // namespace

int days_in_month(int month, bool leap_year) {
  if (month < 1 || month > 12) return 0;
  return kDaysInMonth[leap_year ? 1 : 0][month];
}

int two_digit_value(std::string_view cells) {
  int value = 0;
  std::size_t at = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 2);
  while (at < count && static_cast<uint8_t>(cells[at]) <= 32) ++at;
  for (; at < count && is_digit(static_cast<uint8_t>(cells[at])); ++at)
    value = value * 10 + (cells[at] - '0');
  return value;
}

uint16_t check_number_value(std::string_view cells) {
  int value = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 4);
  for (std::size_t at = 0; at < count; ++at) {
    auto ch = static_cast<uint8_t>(cells[at]);
    if (ch <= 32) continue;
    if (!is_digit(ch)) break;
    value = value * 10 + (ch - '0');
  }
  return static_cast<uint16_t>(value);
}

DateOutcome check_date_part(int field, bool month_first, int value, int month, int day,
                            bool leap_year) {
  const bool is_month = (field == 1) == month_first;
  if (is_month) {
    // Day first: the day is already in and must fit the month.
    const bool fits =
        value >= 1 && value <= 12 && (month_first || day <= days_in_month(value, leap_year));
    if (fits) return DateOutcome::month_accepted;
    return month_first ? DateOutcome::refused : DateOutcome::not_a_valid_date;
  }
  const int longest = month_first ? days_in_month(month, leap_year) : 31;
  return value >= 1 && value <= longest ? DateOutcome::day_accepted : DateOutcome::refused;
}

std::string todays_date_line(const CalendarDate& today, bool month_first) {
  const std::string day = std::to_string(today.day);
  const std::string month = std::to_string(today.month);
  const std::string year = std::to_string(today.year);
  const std::string month_name = name_in(kMonthNames, today.month);
  std::string line = "Today is " + std::string(name_in(kWeekdayNames, today.weekday)) + ", ";
  line += month_first ? month_name + " " + day + ", " : day + " " + month_name + " ";
  line += year + " - ";
  line += month_first ? month + "/" + day : day + "/" + month;
  line += "/" + year + " - F7 to Enter This Date";
  return line;
}

uint8_t date_key_filter(App& app, int field) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  JournalRecord& record = journal.current.record;
  while (true) {
    uint8_t got = read_digit_key(screen);
    if (!is_enter(got)) return got;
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
  if (!is_enter(got)) return got;
  app.journal.current.record.check_number = check_number_value(current_field_cells(screen, 4));
  screen.last_key = key::kEnter;
  return key::kEnter;
}

uint8_t text_key_filter(App& app, TextTarget target) {
  Screen& screen = app.screen;
  uint8_t got = read_field_key(screen);
  if (!is_enter(got)) return got;
  const TextField& field = screen.field;
  const std::string cells = text_at(screen, field.row, field.first, field.last - field.first + 1);
  // The text ends at the first empty (code 0) cell.
  auto end = std::find_if(cells.begin(), cells.end(),
                          [](char ch) { return static_cast<uint8_t>(ch) < 32; });
  std::string text(cells.begin(), end);
  for (char& ch : text) ch = static_cast<char>(upper_case_key(static_cast<uint8_t>(ch)));
  const bool marked = !field_is_blank(screen);
  CurrentTransaction& current = app.journal.current;
  if (target == TextTarget::special_name) {
    current.special_name = text.substr(0, kSpecialNameLength);
    current.special_marked = marked;
  } else {
    current.comment = text.substr(0, kCommentLength);
    current.comment_marked = marked;
  }
  return got;
}

bool offer_todays_date(App& app) {
  Screen& screen = app.screen;
  app.journal.today = app.clock.today();
  show_message(screen, kDateMessageRow,
               todays_date_line(app.journal.today, app.settings.month_first));
  uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kExtended) {
    got = read_key(screen);
    screen.last_key = got;
    if (got == key::kF7) {
      JournalRecord& record = app.journal.current.record;
      record.month = static_cast<uint8_t>(app.journal.today.month);
      record.day = static_cast<uint8_t>(app.journal.today.day);
      clear_row_inner(screen, kDateMessageRow);
      return true;
    }
    map_global_key(app);
  }
  clear_row_inner(screen, kDateMessageRow);
  return false;
}

}  // namespace morvane
