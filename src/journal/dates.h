// Dates: a month and a day of the active year, typed in the order the date
// setting gives; today's date for F7. Plain rules; date_fields.h applies
// them to the text field on screen.
#pragma once

#include <array>
#include <cstdint>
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
