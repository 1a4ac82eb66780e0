/*
 * Turns typed date and check-number cells into numbers, judges a month or a day against the part
 * already entered, and words the line that offers today's date. Nothing is kept between calls, so
 * the caller passes the other date part and the leap-year flag each time. Cells without a leading
 * number read as 0, a value check_date_part accepts for neither part.
 */
#include "journal/dates.h"

#include <algorithm>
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

int two_digit_value(std::string_view cells) {
  int value = 0;
  std::size_t at = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 2);
  while (at < count && static_cast<uint8_t>(cells[at]) <= 32) ++at;
  for (; at < count && is_digit_key(static_cast<uint8_t>(cells[at])); ++at)
    value = value * 10 + (cells[at] - '0');
  return value;
}

// Blanks are skipped wherever they stand, unlike in two_digit_value: "1 2" reads as 12. Four cells
// cap the value at 9999, so the cast loses nothing.
uint16_t check_number_value(std::string_view cells) {
  int value = 0;
  const std::size_t count = std::min<std::size_t>(cells.size(), 4);
  for (std::size_t at = 0; at < count; ++at) {
    auto ch = static_cast<uint8_t>(cells[at]);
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
    // With the day typed first, 31 and then month 4 ends here as not_a_valid_date, because April
    // has 30 days; month 13 gives the same.
    return month_first ? DateOutcome::refused : DateOutcome::not_a_valid_date;
  }
  // With the day typed first the month is not known yet, so anything up to 31 passes and the month
  // check settles the pair.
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
