// Money: signed 32-bit cents, shown in a 13-character column, typed into
// amount fields. The formatting, parsing and key rules are plain functions;
// money_fields.h applies them to the text field on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr int kAmountWidth = 13;
// Amounts typed on screens stay within this size (9,999,999.99).
inline constexpr int32_t kLargestAmount = 999'999'999;
inline constexpr int kAmountIntegerDigits = 7;
// The cells of an amount field that the key rules look at and that are parsed.
inline constexpr int kAmountScannedCells = 11;
inline constexpr int kAmountParsedCells = 14;

// Right-aligned in 13 characters, thousands commas, "         0.00" for 0.
// The few amounts that need more room (-10,000,000.00 and below, which only
// a damaged file or an unchecked balance gives) show as 13 asterisks.
std::string format_amount(int32_t cents);
// The same for a 64-bit total: a figure that needs more than 13 characters
// shows as 13 asterisks.
std::string format_total(int64_t cents);
// The digits as typed while the field is edited: 3.45, 0.05, -0.50; "" for 0.
std::string amount_edit_text(int32_t cents);

// Parses the cells of an amount field: a point and its place, spaces
// skipped, the text ending at the first cell below 32. Fails for more than
// seven integer digits, more than two decimals, or a sign that is not first.
std::optional<int32_t> parse_amount(std::string_view cells);

// Where the point and minus sign stand in the first 11 cells of the field.
struct AmountFieldScan {
  int point = -1;  // field position of the point, -1 for none
  bool minus = false;
};
AmountFieldScan scan_amount_field(std::string_view cells);

enum class KeyVerdict { pass, accept, refuse, enter };
// What the amount filter does with `key` (from read_field_key) with the
// cursor at field position `cursor`.
KeyVerdict amount_key_verdict(const AmountFieldScan& scan, int cursor, uint8_t key);

}  // namespace morvane
