/*
 * Builds the rows of the balance screens as fixed-width text, with money_text supplying the amount
 * in each of them. Names and dates are padded to set widths first, so amounts line up from row to
 * row.
 */
#include "balances/balance_lines.h"

#include "journal/money.h"

namespace morvane {
namespace {

constexpr std::size_t kStatementDateWidth = 8;
constexpr std::size_t kPropertyNumberWidth = 5;
constexpr std::size_t kPropertyAmountAt = 46;

// Only lengthens: text already over the width comes back whole, so a caller needing an exact width
// must cut it too.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

std::string money_text(int64_t cents, uint8_t currency) {
  return static_cast<char>(currency) + format_total(cents);
}

std::string statement_row_text(StatementDate date, std::string_view year_two_digits,
                               bool month_first, int64_t cleared, uint8_t currency) {
  if (date.month == 0) return "";
  const std::string month = std::to_string(date.month);
  const std::string day = std::to_string(date.day);
  std::string text = (month_first ? month + "/" + day : day + "/" + month) + "/";
  text += year_two_digits;
  // A damaged date of three-digit numbers is cut to the column's width.
  text = padded(std::move(text), kStatementDateWidth).substr(0, kStatementDateWidth);
  return text + "  " + money_text(cleared, currency);
}

std::string property_row_text(const ListImage& properties, int property, int64_t balance,
                              uint8_t currency) {
  const bool named = item_in_use(properties, property);
  std::string text = padded(std::to_string(property), kPropertyNumberWidth);
  if (named) text += padded(item_name_to_nul(properties, property), kItemNameSize);
  text = padded(std::move(text), kPropertyAmountAt);
  // The blanks take the place of the currency symbol and amount, keeping the row at 46 + 1 + 13 =
  // 60 characters. An unnamed property with a balance other than zero still shows its amount.
  if (balance == 0 && !named) return text + std::string(1 + kAmountWidth, ' ');
  return text + money_text(balance, currency);
}

std::string all_properties_text(int64_t total, uint8_t currency) {
  return "Balance of All Receipts Less All Disbursements " + money_text(total, currency);
}

}  // namespace morvane
