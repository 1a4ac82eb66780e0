// The amount of a check in words, as a check is written by hand: thousands,
// hundreds, the rest below one hundred, the currency unit and the cents in
// figures ("ONE THOUSAND TWO HUNDRED THIRTY FOUR DOLLARS AND 56 CENTS").
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

// The largest amount a check is printed for: 99,999.99.
inline constexpr int32_t kLargestCheckAmount = 9'999'999;

// `cents` from 0 to 99,999.99; the unit is POUND with the pound sign as the
// currency symbol, DOLLAR otherwise. Other amounts give "".
std::string amount_in_words(int32_t cents, uint8_t currency);

}  // namespace morvane
