/*
 * Converts between dates, day numbers and typed text without drawing or keeping any state. Day
 * numbers pass through 400-year eras that start on 1 March, and the two conversions must share the
 * same offsets to stay inverse. parse_month_day and check_date_part take month lengths from
 * days_in_month, whose 0 for an impossible month leaves no day that fits. The cell readers only
 * yield a number; check_date_part then judges it by the date order in use.
 */
#include "journal/dates.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/pc_keyboard.h"

namespace morvane {
namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

template <typename T>
const char* name_in(const T& names, int index) {
  return index >= 0 && index < static_cast<int>(names.size()) ? names[index] : "";
}

}  // namespace

int days_in_month(int month, bool leap_year) {
  if (month < 1 || month > 12) return 0;
  return kDaysInMonth[leap_year ? 1 : 0][month];
}

int64_t civil_day_number(const CivilDay& date) {
  // Years counted from March, so that February ends the year.
  const int64_t y = int64_t{date.year} - (date.month <= 2 ? 1 : 0);
  // Integer division rounds toward zero, so years below 0 are shifted by 399 first: year -1 gives
  // (-1 - 399) / 400 = -1, which keeps year_of_era within 0-399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t m = date.month;
  // Counts March as 0 and February as 11, then takes the days before that month: March 0, April
  // 155 / 5 = 31, May 308 / 5 = 61.
  const int64_t into_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + into_year;
  // The last constant makes 1970-01-01 day 0: it lies in year 1969 counted from March, era 4, so
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

CivilDay civil_day_of(int64_t day_number) {
  // The inverse of civil_day_number, in the same March-based eras.
  const int64_t z = day_number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t into_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * into_year + 2) / 153;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, static_cast<int>(month),
          static_cast<int>(into_year - (153 * shifted_month + 2) / 5 + 1)};
}

std::optional<MonthDay> parse_month_day(std::string_view text, bool month_first, bool leap_year) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    // Two characters at most, so the second slash of "1/2/3" fails here and that of "1/2/" fails
    // the end test below.
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  const std::optional<int> first = number(text.substr(0, slash));
  const std::optional<int> second = number(text.substr(slash + 1));
  if (!first || !second) return std::nullopt;
  const int month = month_first ? *first : *second;
  const int day = month_first ? *second : *first;
  if (day < 1 || day > days_in_month(month, leap_year)) return std::nullopt;
  return MonthDay{static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

int two_digit_value(std::string_view cells) {
  int value = 0;
  std::size_t at = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 2);
  while (at < count && static_cast<uint8_t>(cells[at]) <= 32) ++at;
  for (; at < count && is_digit_key(static_cast<uint8_t>(cells[at])); ++at)
    value = value * 10 + (cells[at] - '0');
  return value;
}

uint16_t check_number_value(std::string_view cells) {
  int value = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 4);
  for (std::size_t at = 0; at < count; ++at) {
    auto ch = static_cast<uint8_t>(cells[at]);
    // A blank is passed over even between digits, so "1 2" reads 12. Four cells reach 9999 at
    // most, which fits 16 bits.
    if (ch <= 32) continue;
    if (!is_digit_key(ch)) break;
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
  // With the month typed first, a month of 0 has length 0 and refuses every day. With the day
  // first the month may not be in yet, so 31 passes here and month 4 is turned down afterwards.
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

}  // namespace morvane
