/*
 * Splits a check amount into thousands, hundreds and units, spells each through number_words and
 * leaves the cents in figures; each part is subtracted from `rest` before the next is taken.
 */
#include "checks/amount_words.h"

#include <array>
#include <string_view>

#include "platform/settings.h"

namespace morvane {
namespace {

// 1-20, then the tens from thirty (index 21) to ninety (index 27).
constexpr std::array<std::string_view, 28> kNumberWords = {
    "",         "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",     "SIX",
    "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",   "THIRTEEN",
    "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN", "TWENTY",
    "THIRTY",   "FORTY",   "FIFTY",   "SIXTY",     "SEVENTY",  "EIGHTY",   "NINETY"};

// 1-99 in words: TWENTY ONE, FORTY.
std::string number_words(int n) {
  if (n <= 20) return std::string(kNumberWords[static_cast<std::size_t>(n)]);
  // Index 20 is TWENTY and each further ten is one more: 47 gives 20 + 27 / 10 = 22, FORTY, then
  // SEVEN.
  std::string words(kNumberWords[static_cast<std::size_t>(20 + (n - 20) / 10)]);
  if (n % 10 != 0) {
    words += ' ';
    words += kNumberWords[static_cast<std::size_t>(n % 10)];
  }
  return words;
}

}  // namespace

std::string amount_in_words(int32_t cents, uint8_t currency) {
  if (cents < 0 || cents > kLargestCheckAmount) return "";
  const std::string unit = currency == kPoundSign ? "POUND" : "DOLLAR";
  std::string words;
  int rest = cents;
  // At most 99, because larger amounts were turned away above, so number_words stays within its
  // table.
  if (int thousands = cents / 100'000; thousands > 0) {
    words += number_words(thousands) + " THOUSAND ";
    rest -= 100'000 * thousands;
  }
  if (int hundreds = rest / 10'000; hundreds > 0) {
    words += number_words(hundreds) + " HUNDRED ";
    rest -= 10'000 * hundreds;
  }
  const int units = rest / 100;
  if (units == 1) {
    // Only 1.00 to 1.99 is a single unit; 1,001.00 is ONE THOUSAND ONE DOLLARS.
    words += "ONE " + unit + (cents < 200 ? " " : "S ");
  } else if (units == 0) {
    words += unit + "S ";
  } else {
    words += number_words(units) + " " + unit + "S ";
  }
  rest -= 100 * units;
  // Below 1.00 no number stands before the unit, so AND is left out: 50 gives DOLLARS 50 CENTS,
  // 150 gives ONE DOLLAR AND 50 CENTS.
  if (rest > 0 && cents >= 100) words += "AND ";
  words += rest > 0 ? std::to_string(rest) + " CENTS" : "NO CENTS";
  return words;
}

}  // namespace morvane
