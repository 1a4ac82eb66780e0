// Dates: a month and a day of the active year, typed in the order the date
// setting gives; today's date for F7. Plain rules first, then the key
// filters that apply them to the text field on screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace morvane {

struct App;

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

// Key filters on the current text field (see money.h for the contract).
// Date: Enter stores the part into the current record and the last month or day.
uint8_t date_key_filter(App& app, int field);
// Check number: Enter stores the four cells' value into `check_number`.
uint8_t check_number_key_filter(App& app);
// Text: letters upper-cased; Enter copies the field into the special name
// (setting its mark) or the comment.
enum class TextTarget { special_name, comment };
uint8_t text_key_filter(App& app, TextTarget target);

// F7: shows today's date line on the message row and waits for a key. A
// second F7 puts today's month and day into the current record and returns
// true; F10, F5 and F4 act through map_global_key; other keys are dropped.
bool offer_todays_date(App& app);

}  // namespace morvane
