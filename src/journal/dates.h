// Dates: a month and a day of the active year, typed in the order the date
// setting gives; today's date for F7; the calendar's arithmetic (leap years,
// days of the year, days between dates) for everything that counts days.
// Plain rules; transaction_fields applies them to the text field on screen.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace morvane {

inline constexpr int kDateMessageRow = 17;
inline constexpr char kInvalidDateMessage[] = "Not a Valid Date";

// Days of months 1-12: row 0 common years, row 1 leap years (index 0 unused).
inline constexpr std::array<std::array<uint8_t, 13>, 2> kDaysInMonth = {{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};
// 0 for a month outside 1-12.
int days_in_month(int month, bool leap_year);

// The Gregorian rule (every year the program keeps is one of 1960-2086,
// where it is every fourth year; a bank statement may name any year).
constexpr bool is_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of the year before month 1-12 in a common year (index 0 unused).
inline constexpr std::array<int, 13> kDaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                         181, 212, 243, 273, 304, 334};
// The day's number in the year, 1 January being 1; a month outside 1-12
// adds nothing to the day, so a damaged record's date stays in its place.
constexpr int day_of_year(int month, int day, bool leap_year) {
  if (month < 1 || month > 12) return day;
  return day + kDaysBeforeMonth[static_cast<std::size_t>(month)] + (leap_year && month > 2 ? 1 : 0);
}

// A date of any year, for distances between dates.
struct CivilDay {
  int64_t year = 0;  // any year a day number reaches
  int month = 0;
  int day = 0;
  bool operator==(const CivilDay&) const = default;
};
// Days since 1970-01-01 (proleptic Gregorian); defined for every month and
// day value, so a damaged record's date still gives a number.
int64_t civil_day_number(const CivilDay& date);
// The date of a day number.
CivilDay civil_day_of(int64_t day_number);

// A month and day of a year; ordered month first.
struct MonthDay {
  uint8_t month = 0;
  uint8_t day = 0;
  auto operator<=>(const MonthDay&) const = default;
};
// "M/D" (or "D/M" with day-first dates), one or two digits each, of a date
// the year has; nothing for any other text. Every date the command-line
// tool takes is read by it.
std::optional<MonthDay> parse_month_day(std::string_view text, bool month_first, bool leap_year);

// Two cells read as a number: leading blanks skipped, digits up to the
// first other character; blanks give 0.
int two_digit_value(std::string_view cells);
// The check-number cells: blanks skipped, the digits read as a number.
uint16_t check_number_value(std::string_view cells);

// The two date fields: field 1 is the month with month-first order, the day
// with day-first order; field 2 the other.
enum class DateOutcome { month_accepted, day_accepted, refused, not_a_valid_date };
DateOutcome check_date_part(int field, bool month_first, int value, int month, int day,
                            bool leap_year);

// "Today is Saturday, January 5, 1991 - 1/5/1991 - F7 to Enter This Date".
std::string todays_date_line(const CalendarDate& today, bool month_first);

}  // namespace morvane
