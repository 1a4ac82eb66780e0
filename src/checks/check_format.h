// Check formats: where each item of a check is printed (line, column), the
// fixed standard format and the year's user format, kept as 72 bytes in the
// property list's header; and the rules the setup screen applies to a row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "lists/list_state.h"

namespace morvane {

inline constexpr int kCheckFormatSize = 72;
inline constexpr int kCheckRows = 22;
inline constexpr int kMaxCheckLines = 80;
// Print positions of a line: 0-79.
inline constexpr int kCheckColumns = 80;
inline constexpr int kCheckItemNameWidth = 16;

namespace check_item {
enum Code : uint8_t {
  kNone = 0,
  kDate = 1,
  kComment = 2,
  kAlphaDollars = 3,
  kNumeralDollars = 4,
  kPayeeName = 5,
  kTransactionNumber = 6,
  kCheckNumber = 7,
  kAddressLine1 = 8,
  kAddressLine2 = 9,
  kAddressLine3 = 10,
  kAccountName = 11,
  kPropertyName = 12,
  kAccountNumber = 13,
  kPropertyNumber = 14,
  // Named but never offered by the setup and printing nothing.
  kBankMagnetic = 15,
  kBankClearing = 16,
};
// The setup offers items 1 to this.
inline constexpr uint8_t kLastOffered = kPropertyNumber;
}  // namespace check_item

// Byte 0 of the record: which format prints.
inline constexpr uint8_t kStandardFormatInUse = 0;
inline constexpr uint8_t kUserFormatInUse = 1;

// One row: the line (1 to the number of lines; 0 = empty row), the column
// (0-based print position) and the item printed there.
struct CheckRow {
  uint8_t line = 0;
  uint8_t column = 0;
  uint8_t item = 0;
  bool filled() const { return line > 0; }
  bool operator==(const CheckRow&) const = default;
};

struct CheckFormat {
  uint8_t in_use = kStandardFormatInUse;
  uint8_t lines = 0;  // lines of one check; 0 = the user format was never set up
  uint8_t reserved = 0;
  std::array<CheckRow, kCheckRows> rows{};  // rows[0] is row 1
  std::array<uint8_t, 3> spare{};
  bool operator==(const CheckFormat&) const = default;

  CheckRow& row(int k) { return rows[static_cast<std::size_t>(k - 1)]; }
  const CheckRow& row(int k) const { return rows[static_cast<std::size_t>(k - 1)]; }
};

using CheckFormatBytes = std::array<uint8_t, kCheckFormatSize>;
CheckFormatBytes encode(const CheckFormat& format);
CheckFormat decode_check_format(std::span<const uint8_t, kCheckFormatSize> bytes);

// The record stored in the property list image.
CheckFormat stored_check_format(const ListImage& properties);
void store_check_format(ListImage& properties, const CheckFormat& format);

// 42 lines, fifteen rows; format byte 0.
const CheckFormat& standard_check_format();

// The format that prints: the user format when it is in use and set up,
// otherwise the standard one.
bool user_format_prints(const CheckFormat& stored);
const CheckFormat& printing_format(const CheckFormat& stored);

// The item's name as the setup lists it, 16 characters; blanks for codes
// without a name.
std::string_view check_item_name(uint8_t item);
// How many print positions the item's text can take: what the overrun
// rules measure a new row by.
int check_item_width(uint8_t item);

// The working copy as the setup shows it: a format never set up shows the
// standard rows, keeping its own format byte.
void fill_unset_format(CheckFormat& format);
// The standard rows and number of lines over `format`, its format byte kept.
void overwrite_with_standard(CheckFormat& format);

// The highest line a filled row uses; 0 when no row is filled.
int highest_line_in_use(const CheckFormat& format);
// Whether the number of lines may go one lower: not below 1, nor below a
// line a row prints on.
enum class LinesVerdict { lowered, at_least_one, row_beyond };
LinesVerdict lower_lines(CheckFormat& format);
void raise_lines(CheckFormat& format);

// What Enter on the item field of row k (1-22) finds.
enum class RowVerdict {
  accepted,       // a filled row that fits: go on to the next row
  finished,       // this row and every one after it are empty: the rows are done
  line_too_high,  // its line is past the check's last line
  past_last_column,
  overruns_next,
  overruns_previous,
  fill_or_delete,  // an empty row with a filled one after it
};
RowVerdict check_row(const CheckFormat& format, int k);
// The message of a refusal; "" for accepted and finished.
std::string_view row_verdict_message(RowVerdict verdict);

// Ins: rows k-21 move down one place (row 22 is lost) and row k is empty.
void insert_row(CheckFormat& format, int k);
// Del: rows k+1-22 move up one place and row 22 is empty.
void delete_row(CheckFormat& format, int k);

// The `+` and `-` of the three fields of a row.
enum class RowField : uint8_t { line, column, item };
void raise_field(CheckFormat& format, int k, RowField field);
void lower_field(CheckFormat& format, int k, RowField field);

// Digits typed on a number: the digits typed one after another make the
// number (`typed`, -1 before the first digit of a run), which the number
// takes when it lies within the limits `+` and `-` keep it in.
enum class DigitVerdict {
  set,   // the number took the digits typed
  held,  // too small so far (a leading 0, or fewer lines than a row uses): kept for the next digit
  too_high,  // past the upper limit: refused, and the next digit begins a new number
};
struct DigitResult {
  DigitVerdict verdict = DigitVerdict::set;
  // The refusal's message, as Enter or `-` gives it; empty when the
  // refusal has none.
  std::string_view message;
};
// A digit on the line (1 to the number of lines) or column (1-80) of row k.
DigitResult type_field_digit(CheckFormat& format, int k, RowField field, int& typed, int digit);
// A digit on the number of lines: 1-80 and never below a line a row uses.
DigitResult type_lines_digit(CheckFormat& format, int& typed, int digit);

}  // namespace morvane
