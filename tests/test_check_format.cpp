// Check formats: the 72-byte record in the property list, the standard
// format, and the rules the setup applies to the number of lines and rows.
#include <gtest/gtest.h>

#include "checks/check_format.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

using namespace check_item;

// Fills the rows from row 1 on in the order given and leaves the others as a new CheckFormat has
// them, so a test that needs row 22 sets it afterwards through row(22). Nothing bounds the copy:
// the list must not hold more rows than the format has.
CheckFormat user_format(uint8_t lines, std::initializer_list<CheckRow> rows) {
  CheckFormat format;
  format.in_use = kUserFormatInUse;
  format.lines = lines;
  std::copy(rows.begin(), rows.end(), format.rows.begin());
  return format;
}

// The record starts at byte 251 of the list: the format byte, the number of lines, a zero byte, 22
// rows of three bytes (line, column, item), then the three spare bytes. Row k starts at 3 + 3 * (k
// - 1), so row 22 is at 66 to 68 and the spare bytes at 69 to 71, which makes 72.
TEST(CheckFormat, RecordBytesInThePropertyList) {
  CheckFormat format = user_format(30, {{1, 9, kPayeeName}, {30, 70, kNumeralDollars}});
  format.row(22) = {5, 6, kDate};
  format.spare = {7, 8, 9};
  ListImage properties{};
  make_blank_list(properties);
  properties[323] = 0xAB;  // past the record: not the format's
  store_check_format(properties, format);
  const std::vector<uint8_t> bytes(properties.begin() + 251, properties.begin() + 323);
  std::vector<uint8_t> expected(72, 0);
  expected[0] = 1;
  expected[1] = 30;
  for (auto [at, value] : {std::pair{3, 1},
                           {4, 9},
                           {5, 5},
                           {6, 30},
                           {7, 70},
                           {8, 4},
                           {66, 5},
                           {67, 6},
                           {68, 1},
                           {69, 7},
                           {70, 8},
                           {71, 9}})
    expected[static_cast<std::size_t>(at)] = static_cast<uint8_t>(value);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(properties[323], 0xAB);
  // The byte just before the record must keep its value too; a store that began one byte early
  // would change it.
  EXPECT_EQ(properties[250], 250);
  EXPECT_EQ(stored_check_format(properties), format);
}

// The user's format prints only when its format byte says it is in use and it has been set up;
// otherwise the standard one prints in its place.
TEST(CheckFormat, WhichFormatPrints) {
  const CheckFormat& standard = standard_check_format();
  EXPECT_EQ(standard.in_use, kStandardFormatInUse);
  EXPECT_EQ(standard.lines, 42);
  EXPECT_EQ(standard.row(15), (CheckRow{26, 1, kPropertyName}));
  EXPECT_FALSE(standard.row(16).filled());

  const CheckFormat user = user_format(10, {{1, 0, kDate}});
  EXPECT_EQ(printing_format(user), user);
  CheckFormat not_in_use = user;
  not_in_use.in_use = kStandardFormatInUse;
  EXPECT_EQ(printing_format(not_in_use), standard);
  // In use but never set up (a zero record with only the format byte).
  CheckFormat never_set_up;
  never_set_up.in_use = kUserFormatInUse;
  EXPECT_EQ(printing_format(never_set_up), standard);
  EXPECT_EQ(printing_format(CheckFormat{}), standard);
}

// fill_unset_format acts only on a format that was never set up, while overwrite_with_standard
// replaces the rows of one that was. Neither changes the format byte, so choosing the format stays
// separate from filling it.
TEST(CheckFormat, TheStandardRowsReplaceOthersButNotTheFormatByte) {
  CheckFormat format;
  format.in_use = kUserFormatInUse;
  fill_unset_format(format);
  EXPECT_EQ(format.rows, standard_check_format().rows);
  EXPECT_EQ(format.lines, 42);
  EXPECT_EQ(format.in_use, kUserFormatInUse);

  CheckFormat set_up = user_format(12, {{2, 3, kDate}});
  fill_unset_format(set_up);
  EXPECT_EQ(set_up, user_format(12, {{2, 3, kDate}}));
  overwrite_with_standard(set_up);
  EXPECT_EQ(set_up.rows, standard_check_format().rows);
  EXPECT_EQ(set_up.in_use, kUserFormatInUse);
}

TEST(CheckFormat, NumberOfLinesBetweenTheHighestRowAndEighty) {
  CheckFormat format = user_format(2, {});
  EXPECT_EQ(lower_lines(format), LinesVerdict::lowered);
  EXPECT_EQ(lower_lines(format), LinesVerdict::at_least_one);
  EXPECT_EQ(format.lines, 1);
  // From 1 line, 79 presses reach 80 and the other 21 must change nothing.
  for (int press = 0; press < 100; ++press) raise_lines(format);
  EXPECT_EQ(format.lines, 80);

  // Not below a line a row prints on, wherever the row stands.
  format = user_format(21, {{3, 1, kDate}});
  // Rows 2 to 21 stay empty, so a search for the highest line that ended at the first empty row
  // would find 3 and let the count drop below 20.
  format.row(22) = {20, 1, kDate};
  EXPECT_EQ(lower_lines(format), LinesVerdict::lowered);
  EXPECT_EQ(lower_lines(format), LinesVerdict::row_beyond);
  EXPECT_EQ(format.lines, 20);
  EXPECT_EQ(highest_line_in_use(format), 20);
}

// A row's text ends at its column plus the item's width, which may be 80 at most: a date is 8
// wide, so column 72 fits and 73 ends at 81. Text may touch its neighbour on the same line but not
// run into it: a name from 0 ends at 40, over a date at 39.
TEST(CheckFormat, RowRules) {
  struct Case {
    const char* what;
    CheckFormat format;
    int k;
    RowVerdict verdict;
  };
  const Case cases[] = {
      {"fits", user_format(10, {{1, 0, kDate}, {1, 8, kDate}}), 1, RowVerdict::accepted},
      {"line past the last", user_format(10, {{11, 0, kDate}}), 1, RowVerdict::line_too_high},
      {"ends at column 80", user_format(10, {{1, 72, kDate}}), 1, RowVerdict::accepted},
      {"ends past column 80", user_format(10, {{1, 73, kDate}}), 1, RowVerdict::past_last_column},
      // The property name prints 40 characters, the property number 16.
      {"property name fits", user_format(10, {{1, 40, kPropertyName}}), 1, RowVerdict::accepted},
      {"property name past 80", user_format(10, {{1, 41, kPropertyName}}), 1,
       RowVerdict::past_last_column},
      {"property number past 80", user_format(10, {{1, 65, kPropertyNumber}}), 1,
       RowVerdict::past_last_column},
      {"account name past 80", user_format(10, {{1, 31, kAccountName}}), 1,
       RowVerdict::past_last_column},
      {"over the next", user_format(10, {{1, 0, kPropertyName}, {1, 39, kDate}}), 1,
       RowVerdict::overruns_next},
      {"over the next number", user_format(10, {{1, 0, kPropertyNumber}, {1, 15, kDate}}), 1,
       RowVerdict::overruns_next},
      {"up to the next", user_format(10, {{1, 1, kComment}, {2, 0, kDate}}), 1,
       RowVerdict::accepted},
      {"over the previous", user_format(10, {{1, 0, kPropertyName}, {1, 39, kDate}}), 2,
       RowVerdict::overruns_previous},
      {"empty then filled", user_format(10, {{1, 0, kDate}, {}, {3, 0, kDate}}), 2,
       RowVerdict::fill_or_delete},
      {"empty to the end", user_format(10, {{1, 0, kDate}}), 2, RowVerdict::finished},
      {"last row",
       [] {
         // Row 22 has no row after it to be compared with, and its line, 10, equals the number of
         // lines, which is still allowed.
         CheckFormat format = user_format(10, {});
         format.row(22) = {10, 0, kDate};
         return format;
       }(),
       22, RowVerdict::accepted},
  };
  for (const Case& c : cases) EXPECT_EQ(check_row(c.format, c.k), c.verdict) << c.what;
  // Every row of the standard format passes.
  const CheckFormat& standard = standard_check_format();
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(check_row(standard, k), RowVerdict::accepted) << k;
  EXPECT_EQ(check_row(standard, 16), RowVerdict::finished);
  EXPECT_EQ(row_verdict_message(RowVerdict::line_too_high),
            "Line Is Greater than Maximum Lines Designated for Check");
}

TEST(CheckFormat, InsertAndDeleteRows) {
  CheckFormat format = user_format(40, {});
  // Each row's line is its own number, so after a shift the line tells where the row came from.
  for (int k = 1; k <= kCheckRows; ++k) format.row(k) = {static_cast<uint8_t>(k), 0, kDate};
  insert_row(format, 22);  // only row 22's old contents go
  EXPECT_FALSE(format.row(22).filled());
  EXPECT_EQ(format.row(21).line, 21);

  // Rows 1 to 21 move down one and the empty row 22 drops off, so no filled row is lost here.
  insert_row(format, 1);
  EXPECT_FALSE(format.row(1).filled());
  EXPECT_EQ(format.row(2).line, 1);
  EXPECT_EQ(format.row(22).line, 21);

  // The rows below move up one, which undoes the insert, and row 22 is left empty.
  delete_row(format, 1);
  EXPECT_EQ(format.row(1).line, 1);
  EXPECT_EQ(format.row(21).line, 21);
  EXPECT_FALSE(format.row(22).filled());
}

// The presses outnumber the steps between the column's limits, so it must stop at 80 and at 1
// without wrapping round. The line stops at the format's own number of lines, here 3. Only each
// field's range is kept: a property number at column 80 would still be refused by check_row.
TEST(CheckFormat, PlusAndMinusOnARow) {
  CheckFormat format = user_format(3, {});
  for (int press = 0; press < 90; ++press) {
    raise_field(format, 1, RowField::line);
    raise_field(format, 1, RowField::column);
    raise_field(format, 1, RowField::item);
  }
  EXPECT_EQ(format.row(1), (CheckRow{3, 80, kPropertyNumber}));
  for (int press = 0; press < 90; ++press) {
    lower_field(format, 1, RowField::line);
    lower_field(format, 1, RowField::column);
    lower_field(format, 1, RowField::item);
  }
  EXPECT_EQ(format.row(1), (CheckRow{1, 1, kDate}));
  EXPECT_EQ(check_item_name(kPropertyNumber), "PROPERTY NUMBER ");
  // An item code with no name gives blanks of the same 16-character width as a padded name.
  EXPECT_EQ(check_item_name(200), std::string(16, ' '));
}

}  // namespace
}  // namespace morvane
