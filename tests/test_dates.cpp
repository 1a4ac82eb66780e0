/*
 * Checks date arithmetic and entry-screen key handling at two levels. The first tests call pure
 * functions with tables of values and expected results. The later ones build a simulated screen
 * and key script, run one filter through run_step, then compare the returned key with what landed
 * in the journal record. Month-first or day-first order comes from the settings, so the same field
 * position can mean a month in one test and a day in another.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/commands.h"
#include "journal/dates.h"
#include "journal/transaction_fields.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace morvane {
namespace {

using testing::Harness;

TEST(DaysInMonth, CommonAndLeapYears) {
  const int common[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(days_in_month(month, false), common[month - 1]) << month;
    EXPECT_EQ(days_in_month(month, true), month == 2 ? 29 : common[month - 1]) << month;
  }
  // Month numbers outside 1 to 12 give 0 days, so a caller comparing a day with the limit finds
  // that none fits.
  EXPECT_EQ(days_in_month(0, false), 0);
  EXPECT_EQ(days_in_month(13, true), 0);
}

// Day numbers from 1970-01-01 and back, across the century rules, and the
// day of each date the calendar has from 1600 to 2400 after the one before.
TEST(CivilDays, NumbersAndDatesEachTheOthersInverse) {
  struct Case {
    CivilDay date;
    int64_t number;
  };
  // Days before 1970 count downward from -1. For 2000-02-29, thirty years of 365 days make 10950,
  // the leap days of 1972 to 1996 add 7, and 31 + 28 days into the year add 59, giving 11016. The
  // 1900 and 2100 rows start in March, just past a February that has no 29th.
  const Case cases[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017}, {{1900, 3, 1}, -25508},  {{1600, 2, 29}, -135081},
      {{2100, 3, 1}, 47541}, {{2023, 11, 14}, 19675}, {{0, 3, 1}, -719468},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(civil_day_number(c.date), c.number) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(civil_day_of(c.number), c.date) << c.number;
  }
  // 1900 and 2100 divide by 4 but not by 400, so they are common years, while 1600 and 2000 are
  // leap years.
  for (int year : {1900, 2100, 1991, 2086}) EXPECT_FALSE(is_leap_year(year)) << year;
  for (int year : {1600, 2000, 1960, 2084}) EXPECT_TRUE(is_leap_year(year)) << year;
  // Only this starting number comes from the function under test; after it the count rises by one
  // per calendar day, so a skipped or repeated day shows up as a mismatch.
  int64_t number = civil_day_number({1600, 1, 1});
  for (int year = 1600; year <= 2400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= days_in_month(month, is_leap_year(year)); ++day) {
        // ASSERT ends the test at the first mismatch; with EXPECT, one slip could print a failure
        // for each of the remaining days, up to about 292,000.
        ASSERT_EQ(civil_day_number({year, month, day}), number) << year << "-" << month;
        ASSERT_EQ(civil_day_of(number), (CivilDay{year, month, day})) << number;
        ++number;
      }
    }
  }
}

TEST(CheckDatePart, BothOrdersInLeapAndCommonYears) {
  using O = DateOutcome;
  // The field is the position on screen, 1 or 2, not month or day. In position 2, month or day
  // holds the part already accepted from position 1, and 0 stands for a part not yet entered.
  struct Case {
    int field;
    bool month_first;
    int value, month, day;
    bool leap;
    DateOutcome outcome;
  } cases[] = {
      // Month first: month 1-12, then a day that fits it.
      {1, true, 12, 0, 0, false, O::month_accepted},
      {1, true, 13, 0, 0, false, O::refused},
      {1, true, 0, 0, 0, false, O::refused},
      {2, true, 29, 2, 0, false, O::refused},
      {2, true, 29, 2, 0, true, O::day_accepted},
      {2, true, 31, 4, 0, false, O::refused},
      {2, true, 31, 12, 0, false, O::day_accepted},
      {2, true, 1, 0, 0, false, O::refused},
      // Day first: any day 1-31, then a month it fits.
      {1, false, 31, 0, 0, false, O::day_accepted},
      {1, false, 32, 0, 0, false, O::refused},
      {2, false, 2, 0, 29, false, O::not_a_valid_date},
      {2, false, 2, 0, 29, true, O::month_accepted},
      {2, false, 4, 0, 31, true, O::not_a_valid_date},
      {2, false, 13, 0, 1, true, O::not_a_valid_date},
      {2, false, 0, 0, 1, true, O::not_a_valid_date},
      {2, false, 1, 0, 31, false, O::month_accepted},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_date_part(c.field, c.month_first, c.value, c.month, c.day, c.leap), c.outcome)
        << "field " << c.field << " month_first " << c.month_first << " value " << c.value;
  }
}

// Blanks and NULs are skipped rather than read as digits: "4 " is 4, not 40, and "1 23" closes up
// to 123. A field with no digits gives 0.
TEST(FieldNumbers, TwoDigitAndCheckNumberReadings) {
  EXPECT_EQ(two_digit_value("12"), 12);
  EXPECT_EQ(two_digit_value(" 7"), 7);
  // The explicit length is needed because a string built from the bare literal would stop at the
  // first NUL and be empty.
  EXPECT_EQ(two_digit_value(std::string("\0\0", 2)), 0);
  EXPECT_EQ(two_digit_value("4 "), 4);
  EXPECT_EQ(check_number_value(std::string("\0\0\0\0", 4)), 0);
  EXPECT_EQ(check_number_value("    "), 0);
  EXPECT_EQ(check_number_value("1 23"), 123);
  EXPECT_EQ(check_number_value("9999"), 9999);
  EXPECT_EQ(check_number_value(std::string("42\0\0", 4)), 42);
}

TEST(TodaysDateLine, InBothOrders) {
  // The fourth member is the weekday counted from Sunday as 0, so 6 is Saturday here and 0 is
  // Sunday below.
  CalendarDate saturday{1991, 1, 5, 6};
  EXPECT_EQ(todays_date_line(saturday, true),
            "Today is Saturday, January 5, 1991 - 1/5/1991 - F7 to Enter This Date");
  EXPECT_EQ(todays_date_line(saturday, false),
            "Today is Saturday, 5 January 1991 - 5/1/1991 - F7 to Enter This Date");
  EXPECT_EQ(todays_date_line({2000, 12, 31, 0}, true),
            "Today is Sunday, December 31, 2000 - 12/31/2000 - F7 to Enter This Date");
}

// A field on the entry screen holding `text`, cursor at its start.
struct EntryField {
  // The field must be set before field_clear, which takes no position of its own. The text is
  // written in the reverse attribute like the cleared cells, then the plain attribute is put back
  // so later output does not inherit it.
  EntryField(std::string_view keys, int row, int first, int last, std::string_view text,
             Settings settings = {})
      : h(keys, {1991, 1, 5, 6}, settings) {
    set_field(h.app.screen, row, first, last);
    field_clear(h.app.screen, kReverseAttribute);
    h.app.screen.current_attribute = kReverseAttribute;
    put_text(h.app.screen, text, row, first);
    h.app.screen.current_attribute = kPlainAttribute;
  }
  Harness h;
};

TEST(DateKeyFilter, StoresThePartAndTheLastDate) {
  EntryField month("{Enter}", 7, 10, 11, "11");
  uint8_t got = 0;
  // Position 1 is the month under the default settings; in the day-first half below the same
  // argument stores a day.
  month.h.run_step([&](App& app) { got = date_key_filter(app, 1); });
  EXPECT_EQ(got, key::kEnter);
  EXPECT_EQ(month.h.app.journal.current.record.month, 11);
  EXPECT_EQ(month.h.app.journal.last_month, 11);

  EntryField day("x{Enter}", 7, 13, 14, "30", Settings{false, '$'});
  day.h.run_step([&](App& app) { got = date_key_filter(app, 1); });
  EXPECT_EQ(got, key::kEnter) << "a letter is refused, Enter goes on";
  EXPECT_EQ(day.h.app.journal.current.record.day, 30);
  EXPECT_EQ(day.h.app.journal.last_day, 30);
}

TEST(DateKeyFilter, FebruaryTwentyNinthInACommonYear) {
  // Month first: refused silently; the next key is the one returned.
  EntryField month_first("{Enter}5", 7, 13, 14, "29");
  // The month is planted directly, standing in for an accepted first position, because the filter
  // judges the day against the record. Enter on 29 is swallowed and the filter reads on, so '5'
  // comes back and the day stays 0.
  month_first.h.app.journal.current.record.month = 2;
  uint8_t got = 0;
  month_first.h.run_step([&](App& app) { got = date_key_filter(app, 2); });
  EXPECT_EQ(got, '5');
  EXPECT_EQ(month_first.h.app.journal.current.record.day, 0);
  EXPECT_EQ(month_first.h.console.beeps(), 0);

  // Day first: day 29 is in, then month 2 shows the message.
  EntryField day_first("{Enter}", 7, 13, 14, " 2", Settings{false, '$'});
  day_first.h.app.journal.current.record.day = 29;
  // The script holds nothing after Enter, so a false result shows that the filter did not return
  // after putting up its message.
  EXPECT_FALSE(day_first.h.run_step([&](App& app) { date_key_filter(app, 2); }));
  EXPECT_EQ(day_first.h.text(17, 32, 16), "Not a Valid Date");
  EXPECT_EQ(day_first.h.app.journal.current.record.month, 0);

  // The same in a leap year is accepted.
  EntryField leap("{Enter}", 7, 13, 14, " 2", Settings{false, '$'});
  // The leap flag is taken from the open year's files, not from the harness date, which stays in
  // 1991.
  leap.h.app.years.files.leap_year = true;
  leap.h.app.journal.current.record.day = 29;
  leap.h.run_step([&](App& app) { got = date_key_filter(app, 2); });
  EXPECT_EQ(got, key::kEnter);
  EXPECT_EQ(leap.h.app.journal.current.record.month, 2);
}

TEST(CheckNumberKeyFilter, BlankGivesZeroAndDigitsTheirValue) {
  EntryField blank("{Enter}", 7, 55, 58, "");
  // The planted 77 makes the check meaningful: a 0 afterwards proves the filter wrote the blank
  // field's value instead of leaving the record alone.
  blank.h.app.journal.current.record.check_number = 77;
  uint8_t got = 0;
  blank.h.run_step([&](App& app) { got = check_number_key_filter(app); });
  EXPECT_EQ(got, key::kEnter);
  EXPECT_EQ(blank.h.app.journal.current.record.check_number, 0);

  EntryField typed("-{Enter}", 7, 55, 58, "1024");
  typed.h.run_step([&](App& app) { got = check_number_key_filter(app); });
  EXPECT_EQ(got, key::kEnter);
  EXPECT_EQ(typed.h.app.journal.current.record.check_number, 1024);
}

TEST(TextKeyFilter, UpperCasesAndCopiesTheField) {
  EntryField comment("a", 15, 9, 78, "");
  uint8_t got = 0;
  comment.h.run_step([&](App& app) { got = text_key_filter(app, TextTarget::comment); });
  EXPECT_EQ(got, 'A');

  // The field spans 70 cells, yet the stored comment is just the three letters, without the blanks
  // after them.
  EntryField typed("{Enter}", 15, 9, 78, "ABC");
  typed.h.run_step([&](App& app) { got = text_key_filter(app, TextTarget::comment); });
  EXPECT_EQ(got, key::kEnter);
  EXPECT_EQ(typed.h.app.journal.current.comment, "ABC");
  EXPECT_TRUE(typed.h.app.journal.current.comment_marked);

  // Cells the program wrote in mixed case are copied as they are.
  EntryField written("{Enter}", 15, 9, 78, "Allocation by Average Daily Balances");
  written.h.run_step([&](App& app) { got = text_key_filter(app, TextTarget::comment); });
  EXPECT_EQ(written.h.app.journal.current.comment, "Allocation by Average Daily Balances");

  // Enter on an empty field returns its own key code, so callers can tell it from Enter after
  // text. The mark is set beforehand to show that it gets cleared.
  EntryField special("{Enter}", 9, 19, 58, "");
  special.h.app.journal.current.special_marked = true;
  special.h.run_step([&](App& app) { got = text_key_filter(app, TextTarget::special_name); });
  EXPECT_EQ(got, key::kEnterOnBlank);
  EXPECT_EQ(special.h.app.journal.current.special_name, "");
  EXPECT_FALSE(special.h.app.journal.current.special_marked);
}

TEST(TodaysDate, SecondF7EntersTodayOtherKeysAreDropped) {
  struct Case {
    const char* keys;
    bool entered;
    uint8_t pending;
  } cases[] = {
      {"{F7}", true, pending::kNone},      {"x", false, pending::kNone},
      {"{F1}", false, pending::kNone},     {"{F10}", false, pending::kMainMenu},
      {"{F4}", false, pending::kBalances},
  };
  for (const auto& c : cases) {
    // A new harness for each case keeps a pending command or an entered date from carrying over to
    // the next.
    Harness h(c.keys, {1991, 1, 5, 6});
    bool entered = false;
    h.run_step([&](App& app) { entered = offer_todays_date(app); });
    EXPECT_EQ(entered, c.entered) << c.keys;
    EXPECT_EQ(h.app.commands.pending, c.pending) << c.keys;
    EXPECT_EQ(h.app.journal.current.record.month, c.entered ? 1 : 0) << c.keys;
    EXPECT_EQ(h.app.journal.current.record.day, c.entered ? 5 : 0) << c.keys;
    EXPECT_EQ(h.text(17, 1, 10), "          ") << "the line is cleared";
  }
  // With no keys to read, the offer is still waiting when the step ends, which leaves its line on
  // the screen to be examined.
  Harness waiting("", {1991, 1, 5, 6});
  waiting.run_step([](App& app) { offer_todays_date(app); });
  EXPECT_NE(waiting.row(17).find("Today is Saturday, January 5, 1991 - 1/5/1991"),
            std::string::npos);
}

}  // namespace
}  // namespace morvane
