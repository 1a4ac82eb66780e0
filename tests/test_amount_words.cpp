// A check's amount in words.
#include <gtest/gtest.h>

#include "checks/amount_words.h"
#include "platform/settings.h"

namespace morvane {
namespace {

// Pins the exact text amount_in_words returns for an amount in cents and a currency sign. A table
// of dollar amounts covers the wording, a few pound amounts show that the sign changes only the
// unit's name, and the last test fixes the accepted range and the length limit.
TEST(AmountInWords, Amounts) {
  struct Case {
    int32_t cents;
    const char* words;
  };
  // Cents are written as a plain number with no leading zero: 10105 is 101 dollars and 5 cents, so
  // it ends in "5 CENTS", not "05".
  const Case cases[] = {
      {123456, "ONE THOUSAND TWO HUNDRED THIRTY FOUR DOLLARS AND 56 CENTS"},
      {10105, "ONE HUNDRED ONE DOLLARS AND 5 CENTS"},
      {2000000, "TWENTY THOUSAND DOLLARS NO CENTS"},
      // The singular unit is for 1.00 to 1.99 only.
      {100, "ONE DOLLAR NO CENTS"},
      {199, "ONE DOLLAR AND 99 CENTS"},
      {200, "TWO DOLLARS NO CENTS"},
      {100100, "ONE THOUSAND ONE DOLLARS NO CENTS"},
      {10199, "ONE HUNDRED ONE DOLLARS AND 99 CENTS"},
      // Below 1.00: no number before the unit, no AND.
      {75, "DOLLARS 75 CENTS"},
      {1, "DOLLARS 1 CENTS"},
      {0, "DOLLARS NO CENTS"},
      // Nothing left for the units after the hundreds or thousands.
      {10000, "ONE HUNDRED DOLLARS NO CENTS"},
      {100050, "ONE THOUSAND DOLLARS AND 50 CENTS"},
      {9999999, "NINETY NINE THOUSAND NINE HUNDRED NINETY NINE DOLLARS AND 99 CENTS"},
      {2500, "TWENTY FIVE DOLLARS NO CENTS"},
      {4000, "FORTY DOLLARS NO CENTS"},
      {1900, "NINETEEN DOLLARS NO CENTS"},
      {2100, "TWENTY ONE DOLLARS NO CENTS"},
      {1100000, "ELEVEN THOUSAND DOLLARS NO CENTS"},
  };
  for (const Case& c : cases) EXPECT_EQ(amount_in_words(c.cents, '$'), c.words) << c.cents;
}

TEST(AmountInWords, PoundSign) {
  EXPECT_EQ(amount_in_words(100, kPoundSign), "ONE POUND NO CENTS");
  EXPECT_EQ(amount_in_words(250, kPoundSign), "TWO POUNDS AND 50 CENTS");
  EXPECT_EQ(amount_in_words(30, kPoundSign), "POUNDS 30 CENTS");
}

TEST(AmountInWords, OnlyCheckAmountsAndNeverLongerThanALine) {
  // 9999999 is the largest amount with words; one cent more, like a negative amount, gives an
  // empty string.
  EXPECT_EQ(amount_in_words(10000000, '$'), "");
  EXPECT_EQ(amount_in_words(-1, '$'), "");
  std::size_t longest = 0;
  // Adding 77 keeps two-digit cents and the AND in play for each whole amount, up to 9999977,
  // still within range.
  for (int32_t units = 0; units <= 99999; ++units) {
    longest = std::max(longest, amount_in_words(units * 100 + 77, kPoundSign).size());
  }
  EXPECT_LE(longest, 79u);
}

}  // namespace
}  // namespace morvane
