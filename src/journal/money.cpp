/*
 * Turns signed cents into column text and edit text, turns typed cells back into cents, and judges
 * each key typed into an amount field. No state is kept: one scan of the field goes with the
 * cursor and key to the verdict function, and the cells are parsed when the verdict is enter. The
 * key rules only limit where characters go, so the parser checks signs and digit counts for
 * itself.
 */
#include "journal/money.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/pc_keyboard.h"

namespace morvane {
namespace {

uint64_t magnitude(int32_t cents) {
  // Widened before the absolute value is taken, because -2147483648 has no positive counterpart in
  // 32 bits.
  return static_cast<uint64_t>(std::abs(int64_t{cents}));
}

// The digits of |cents| with a point before the last two and at least one
// digit before the point.
std::string plain_digits(int32_t cents) {
  std::string digits = std::to_string(magnitude(cents));
  // Padding to three digits leaves one for the front of the point: 5 becomes 005, then 0.05.
  if (digits.size() < 3) digits = std::string(3 - digits.size(), '0') + digits;
  return digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
}

}  // namespace

std::string format_total(int64_t cents) {
  if (cents == 0) return "         0.00";
  // Filled from the right: two decimals, the point, then digits in groups of three.
  std::array<char, 32> text;
  // The spaces left of the figure become its padding. The longest 64-bit value takes 26 cells: 19
  // digits, five commas, the point and a sign.
  text.fill(' ');
  std::size_t at = text.size();
  // Negated as unsigned, since the lowest 64-bit value would overflow in a signed negation.
  uint64_t rest = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  int placed = 0;
  // `placed` counts digits only. For 123456 the point goes in after two digits and a comma after
  // five, giving 1,234.56.
  while (placed < 3 || rest > 0) {
    if (placed == 2) {
      text[--at] = '.';
    } else if (placed > 2 && (placed - 2) % 3 == 0) {
      text[--at] = ',';
    }
    text[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    ++placed;
  }
  if (cents < 0) text[--at] = '-';
  const std::size_t length = text.size() - at;
  if (length > static_cast<std::size_t>(kAmountWidth)) return std::string(kAmountWidth, '*');
  return std::string(text.end() - kAmountWidth, text.end());
}

std::string format_amount(int32_t cents) {
  return format_total(cents);
}

std::string amount_edit_text(int32_t cents) {
  if (cents == 0) return "";
  std::string text = cents < 0 ? "-" : "";
  text += plain_digits(cents);
  return text;
}

std::optional<int32_t> parse_amount(std::string_view cells) {
  std::string digits;
  bool negative = false;
  bool point = false;
  int integer_digits = 0;
  int decimals = 0;
  const std::size_t count = std::min(cells.size(), static_cast<std::size_t>(kAmountParsedCells));
  for (std::size_t at = 0; at < count; ++at) {
    auto ch = static_cast<uint8_t>(cells[at]);
    if (ch < 32) break;
    // Spaces count for nothing even between digits: "1 2" reads as 12.
    if (ch == ' ') continue;
    if (ch == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (ch == '-') {
      if (negative || !digits.empty() || point) return std::nullopt;
      negative = true;
      continue;
    }
    if (!is_digit_key(ch)) return std::nullopt;
    if (point) {
      ++decimals;
    } else {
      ++integer_digits;
    }
    digits.push_back(static_cast<char>(ch));
  }
  // Checked before the conversion: at most nine digits remain, so the value fits 32 bits.
  if (integer_digits > kAmountIntegerDigits || decimals > 2) return std::nullopt;
  int64_t value = 0;
  for (char digit : digits) value = value * 10 + (digit - '0');
  // Brings the value to cents: "3.4" gives 34, then 340, and "3" gives 300. Cells without digits
  // give 0.
  for (int scale = decimals; scale < 2; ++scale) value *= 10;
  return static_cast<int32_t>(negative ? -value : value);
}

AmountFieldScan scan_amount_field(std::string_view cells) {
  AmountFieldScan scan;
  const std::size_t count = std::min(cells.size(), static_cast<std::size_t>(kAmountScannedCells));
  for (std::size_t at = 0; at < count; ++at) {
    if (cells[at] == '.' && scan.point < 0) scan.point = static_cast<int>(at);
    if (cells[at] == '-') scan.minus = true;
  }
  return scan;
}

KeyVerdict amount_key_verdict(const AmountFieldScan& scan, int cursor, uint8_t key) {
  // Tested before the position rules, so these keys work wherever the cursor stands.
  if (key == key::kExtended || key == key::kBackspace || key == key::kEsc) return KeyVerdict::pass;
  if (is_enter_key(key)) return KeyVerdict::enter;
  const bool has_point = scan.point >= 0;
  // At most two decimals.
  if (has_point && cursor > scan.point + 2) return KeyVerdict::refuse;
  // At most seven integer digits: the place after them takes only the point.
  const int integer_end = scan.minus ? kAmountIntegerDigits + 1 : kAmountIntegerDigits;
  // Digits fill positions 0-6, or 1-7 behind a sign, which makes this place 7 or 8. With an
  // earlier point the place may hold a decimal, so the rule is skipped.
  if ((!has_point || scan.point == integer_end) && cursor == integer_end) {
    return key == '.' ? KeyVerdict::accept : KeyVerdict::refuse;
  }
  // The sign is not typed over.
  if (scan.minus && cursor == 0) return key == ' ' ? KeyVerdict::accept : KeyVerdict::refuse;
  if (key == ' ' || is_digit_key(key)) return KeyVerdict::accept;
  if (key == '-') return cursor == 0 ? KeyVerdict::accept : KeyVerdict::refuse;
  if (key == '.')
    return !has_point || cursor == scan.point ? KeyVerdict::accept : KeyVerdict::refuse;
  return KeyVerdict::refuse;
}

}  // namespace morvane
