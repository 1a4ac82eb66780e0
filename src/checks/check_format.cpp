/*
 * Keeps the layout of a check form as rows of line, column and item, converts it to and from the
 * bytes stored with the property list, and picks the format that prints. Rows are numbered from 1
 * throughout. The editing functions change one row or field and hold it within its range; whether
 * the row then fits beside its neighbours is judged separately by check_row. That test treats the
 * form as one run of print positions, so it relies on the rows standing in printing order.
 */
#include "checks/check_format.h"

#include <algorithm>

#include "lists/list_file.h"

namespace morvane {
namespace {

// The stored bytes are three single values, then three bytes a row, then the spare bytes up to the
// end: row 1 starts at byte 3, row 2 at byte 6.
constexpr int kRowsAt = 3;
constexpr int kSpareAt = kRowsAt + 3 * kCheckRows;

// A width of 0 makes an item take no room in check_row's tests, as the blank item and the two bank
// numbers do.
struct ItemInfo {
  std::string_view name;
  int width;
};

// Widths are what the item prints at most: the property name is 40
// characters, "Property No. " and three digits (or "Multi Properties") 16,
// "Account - " and the 40-character name 50.
constexpr std::array<ItemInfo, 17> kItems = {{
    {"                ", 0},
    {"DATE            ", 8},
    {"COMMENT         ", 79},
    {"ALPHA DOLLARS   ", 79},
    {"NUMERAL DOLLARS ", 10},
    {"PAYEE NAME      ", 40},
    {"TRANSACTION #   ", 20},
    {"CHECK NUMBER    ", 14},
    {"1ST LINE ADDRESS", 40},
    {"2ND LINE ADDRESS", 40},
    {"3RD LINE ADDRESS", 40},
    {"ACCOUNT NAME    ", 50},
    {"PROPERTY NAME   ", 40},
    {"ACCOUNT NUMBER  ", 16},
    {"PROPERTY NUMBER ", 16},
    {"BANK MAGNETIC # ", 0},
    {"BANK CLEARING # ", 0},
}};

// The rows are listed by line and then column, the order check_row expects; those after the
// fifteenth keep their default. The in_use mark makes user_format_prints answer no for this
// format.
CheckFormat make_standard() {
  using namespace check_item;
  CheckFormat format;
  format.in_use = kStandardFormatInUse;
  format.lines = 42;
  const std::array<CheckRow, 15> rows = {{
      {1, 9, kPayeeName},
      {2, 9, kAddressLine1},
      {3, 9, kAddressLine2},
      {4, 9, kAddressLine3},
      {6, 1, kPropertyName},
      {7, 1, kDate},
      {7, 46, kTransactionNumber},
      {7, 69, kNumeralDollars},
      {8, 1, kComment},
      {14, 40, kTransactionNumber},
      {17, 1, kAlphaDollars},
      {20, 52, kDate},
      {20, 69, kNumeralDollars},
      {22, 7, kPayeeName},
      {26, 1, kPropertyName},
  }};
  std::copy(rows.begin(), rows.end(), format.rows.begin());
  return format;
}

// A row's place on the form, counted in print positions from the top.
int start_of(const CheckRow& row) {
  return kCheckColumns * row.line + row.column;
}
// The first position after the item: one of width 8 at column 52 ends at 60, so the next may start
// at column 60 of the same line.
int end_of(const CheckRow& row) {
  return start_of(row) + check_item_width(row.item);
}

}  // namespace

CheckFormatBytes encode(const CheckFormat& format) {
  CheckFormatBytes bytes{};
  bytes[0] = format.in_use;
  bytes[1] = format.lines;
  bytes[2] = format.reserved;
  for (int k = 1; k <= kCheckRows; ++k) {
    const CheckRow& row = format.row(k);
    const auto at = static_cast<std::size_t>(kRowsAt + 3 * (k - 1));
    bytes[at] = row.line;
    bytes[at + 1] = row.column;
    bytes[at + 2] = row.item;
  }
  // The spare bytes are carried through unchanged, so reading a format and storing it again does
  // not lose them.
  std::copy(format.spare.begin(), format.spare.end(), bytes.begin() + kSpareAt);
  return bytes;
}

CheckFormat decode_check_format(std::span<const uint8_t, kCheckFormatSize> bytes) {
  CheckFormat format;
  format.in_use = bytes[0];
  format.lines = bytes[1];
  format.reserved = bytes[2];
  for (int k = 1; k <= kCheckRows; ++k) {
    const auto at = static_cast<std::size_t>(kRowsAt + 3 * (k - 1));
    format.row(k) = {bytes[at], bytes[at + 1], bytes[at + 2]};
  }
  std::copy(bytes.begin() + kSpareAt, bytes.end(), format.spare.begin());
  return format;
}

CheckFormat stored_check_format(const ListImage& properties) {
  static_assert(kCheckFormatSize == kCheckLayoutSize);
  const auto layout = check_layout(properties);
  return decode_check_format(layout);
}

void store_check_format(ListImage& properties, const CheckFormat& format) {
  set_check_layout(properties, encode(format));
}

const CheckFormat& standard_check_format() {
  static const CheckFormat standard = make_standard();
  return standard;
}

// A stored format with no lines has not been set up, so the standard one prints even when the
// stored one is marked for use.
bool user_format_prints(const CheckFormat& stored) {
  return stored.in_use != kStandardFormatInUse && stored.lines != 0;
}

// Returns a reference to `stored` itself or to the shared standard format, so `stored` must live
// as long as the result is used.
const CheckFormat& printing_format(const CheckFormat& stored) {
  return user_format_prints(stored) ? stored : standard_check_format();
}

// Item numbers come from stored bytes and may lie outside the table; such a number is shown as the
// blank item, and check_item_width gives it no width.
std::string_view check_item_name(uint8_t item) {
  return item < kItems.size() ? kItems[item].name : kItems[0].name;
}

int check_item_width(uint8_t item) {
  return item < kItems.size() ? kItems[item].width : 0;
}

void fill_unset_format(CheckFormat& format) {
  if (format.lines == 0) overwrite_with_standard(format);
}

void overwrite_with_standard(CheckFormat& format) {
  // Saved across the copy because the standard format brings its own mark, which would otherwise
  // change which format is chosen for printing.
  const uint8_t in_use = format.in_use;
  format = standard_check_format();
  format.in_use = in_use;
}

int highest_line_in_use(const CheckFormat& format) {
  int highest = 0;
  for (const CheckRow& row : format.rows) highest = std::max<int>(highest, row.line);
  return highest;
}

LinesVerdict lower_lines(CheckFormat& format) {
  if (format.lines <= 1) return LinesVerdict::at_least_one;
  if (format.lines - 1 < highest_line_in_use(format)) return LinesVerdict::row_beyond;
  --format.lines;
  return LinesVerdict::lowered;
}

void raise_lines(CheckFormat& format) {
  if (format.lines < kMaxCheckLines) ++format.lines;
}

// The first test that fails decides the message, so limits of the form come before overlaps. Only
// the direct neighbours are compared, and a blank row after this one is passed over because its
// position means nothing.
RowVerdict check_row(const CheckFormat& format, int k) {
  const CheckRow& row = format.row(k);
  if (row.line > format.lines) return RowVerdict::line_too_high;
  if (row.column + check_item_width(row.item) > kCheckColumns) return RowVerdict::past_last_column;
  if (k < kCheckRows && format.row(k + 1).filled() && start_of(format.row(k + 1)) < end_of(row))
    return RowVerdict::overruns_next;
  if (row.filled()) {
    if (k > 1 && end_of(format.row(k - 1)) > start_of(row)) return RowVerdict::overruns_previous;
    return RowVerdict::accepted;
  }
  // A blank row is the end of the list only when no filled row follows: with row 4 blank and row 6
  // filled, row 4 must be filled or deleted.
  for (int later = k; later <= kCheckRows; ++later) {
    if (format.row(later).filled()) return RowVerdict::fill_or_delete;
  }
  return RowVerdict::finished;
}

std::string_view row_verdict_message(RowVerdict verdict) {
  switch (verdict) {
    case RowVerdict::line_too_high:
      return "Line Is Greater than Maximum Lines Designated for Check";
    case RowVerdict::past_last_column:
      return "At this Column the Item to Be Printed Would Print Over the End of the Check";
    case RowVerdict::overruns_next:
      return "Cannot Make This Entry Because It Will Overrun the Next One";
    case RowVerdict::overruns_previous:
      return "Cannot Make This Entry Because It Will Overrun the Previous One";
    case RowVerdict::fill_or_delete:
      return "This Line Must Either Be Filled In or Deleted";
    case RowVerdict::accepted:
    case RowVerdict::finished:
      break;
  }
  return "";
}

void insert_row(CheckFormat& format, int k) {
  // Copied from the back because the ranges overlap towards the end. What the last row held is
  // lost.
  std::copy_backward(format.rows.begin() + (k - 1), format.rows.end() - 1, format.rows.end());
  format.row(k) = {};
}

void delete_row(CheckFormat& format, int k) {
  // For the last row this copies nothing, and only the clearing below takes effect.
  std::copy(format.rows.begin() + k, format.rows.end(), format.rows.begin() + (k - 1));
  format.row(kCheckRows) = {};
}

void raise_field(CheckFormat& format, int k, RowField field) {
  CheckRow& row = format.row(k);
  switch (field) {
    case RowField::line:
      // Bounded by this format's own lines, not by kMaxCheckLines, so a row cannot be raised off
      // its form.
      if (row.line < format.lines) ++row.line;
      break;
    case RowField::column:
      if (row.column < kCheckColumns) ++row.column;
      break;
    case RowField::item:
      if (row.item < check_item::kLastOffered) ++row.item;
      break;
  }
}

namespace {

// The digits typed so far followed by `digit`; a number past `high` is
// refused and ends the run.
DigitResult type_digit(uint8_t& value, int low, int high, int& typed, int digit,
                       std::string_view too_high_message, std::string_view too_low_message) {
  // A negative `typed` means that no digits are pending. With a limit of 42, typing 4 and 2 sets
  // 42; a further 1 would make 421, which is refused and leaves 42 in place, and the next digit
  // starts a new number.
  const int number = (typed < 0 ? 0 : typed * 10) + digit;
  if (number > high) {
    typed = -1;
    return {DigitVerdict::too_high, too_high_message};
  }
  typed = number;
  // Too small so far, yet more digits may mend it: with a lower limit of 26, a 3 is held while the
  // old value stays, and a 0 after it sets 30.
  if (number < low) return {DigitVerdict::held, too_low_message};
  value = static_cast<uint8_t>(number);
  return {DigitVerdict::set, {}};
}

}  // namespace

// Meant for the line and the column: a field other than the line is typed into the column. A 0
// typed first is held without a message.
DigitResult type_field_digit(CheckFormat& format, int k, RowField field, int& typed, int digit) {
  CheckRow& row = format.row(k);
  if (field == RowField::line) {
    return type_digit(row.line, 1, format.lines, typed, digit,
                      row_verdict_message(RowVerdict::line_too_high), {});
  }
  return type_digit(row.column, 1, kCheckColumns, typed, digit,
                    row_verdict_message(RowVerdict::past_last_column), {});
}

DigitResult type_lines_digit(CheckFormat& format, int& typed, int digit) {
  // Fewer lines than a row prints on would run every check past its form.
  DigitResult result =
      type_digit(format.lines, std::max(1, highest_line_in_use(format)), kMaxCheckLines, typed,
                 digit, {}, row_verdict_message(RowVerdict::line_too_high));
  // A leading 0 is only the start of a number.
  if (typed == 0) result.message = {};
  return result;
}

void lower_field(CheckFormat& format, int k, RowField field) {
  CheckRow& row = format.row(k);
  uint8_t& value = field == RowField::line     ? row.line
                   : field == RowField::column ? row.column
                                               : row.item;
  // A value of 1 or 0 stays as it is, so lowering neither blanks a field nor wraps a 0 round to
  // 255.
  if (value > 1) --value;
}

}  // namespace morvane
