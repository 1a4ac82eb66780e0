/*
 * Turns a table of account totals into the text rows of a spreadsheet import file and builds the
 * names of report files. lotus_file_lines puts out two title rows and a row of column headings,
 * then the receipt accounts and the disbursement accounts, each group under its own heading. Both
 * groups go through add_section, which chooses the accounts and sets their order. Nothing is
 * written to disk here; the caller gets the rows as strings.
 */
#include "reports/lotus_file.h"

#include <algorithm>

#include "journal/records.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

constexpr char kAllProperties[] = "TRANSACTIONS WITH ALL PROPERTIES";

std::string three_digits(int number) {
  // The clamp holds the text to three digits at most, so the count of zeros below cannot wrap: 7
  // gives two zeros and "007".
  std::string digits = std::to_string(std::clamp(number, 0, 999));
  return std::string(3 - digits.size(), '0') + digits;
}

// Looks at each month by itself rather than at a sum: an account with 100.00 in one month and
// -100.00 in the next still gets its row.
bool any_month_counted(const MonthTotals& table, int account, int first, int last) {
  for (int month = first; month <= last; ++month) {
    if (table[month][account] != 0) return true;
  }
  return false;
}

void add_section(std::vector<std::string>& lines, const LotusFileInput& input,
                 const MonthTotals& table, const ListImage& accounts, uint8_t type) {
  // Rows follow the places of the list, not the account numbers. A place holding 0 has no account
  // and is passed over.
  const auto by_place = items_by_place(accounts);
  for (int place = 1; place <= kAccountCount; ++place) {
    const int account = by_place[place];
    if (account == 0 || account_kind(accounts, account) != type) continue;
    if (!any_month_counted(table, account, input.first_month, input.last_month)) continue;
    std::string line = lotus_text(item_name_to_nul(accounts, account)) + ",";
    if (input.year_totals) {
      int64_t year = 0;
      // The year column adds all twelve months, whatever first and last month were given.
      for (int month = 1; month <= kMonthCount; ++month) year += table[month][account];
      line += lotus_number(year);
    } else {
      for (int month = input.first_month; month <= input.last_month; ++month) {
        if (month != input.first_month) line += ",";
        line += lotus_number(table[month][account]);
      }
    }
    lines.push_back(std::move(line));
  }
}

}  // namespace

std::string report_file_name(std::string_view prefix, std::string_view year_two_digits,
                             int property, std::string_view extension) {
  // A prefix shorter than four characters gives an empty stem; without the test the unsigned
  // subtraction would wrap.
  std::string_view stem = prefix.substr(0, prefix.size() >= 4 ? prefix.size() - 4 : 0);
  return std::string(stem) + std::string(year_two_digits) + three_digits(property) +
         std::string(extension);
}

std::string lotus_number(int64_t cents) {
  // Negating in unsigned arithmetic keeps the lowest 64-bit value from overflowing.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string digits = std::to_string(size);
  // At least three digits are needed to leave one before the point: -7 becomes "007", then "0.07",
  // and gets its sign last as "-0.07".
  if (digits.size() < 3) digits = std::string(3 - digits.size(), '0') + digits;
  digits.insert(digits.size() - 2, ".");
  return cents < 0 ? "-" + digits : digits;
}

std::string lotus_text(std::string_view text) {
  std::string cell(text);
  std::replace(cell.begin(), cell.end(), '"', '\'');
  return "\"" + cell + "\"";
}

std::vector<std::string> lotus_file_lines(const LotusFileInput& input, const MonthTotals& table,
                                          const ListImage& accounts) {
  std::vector<std::string> lines;
  std::string first = "YEAR " + std::string(input.year);
  if (input.property != 0) first += "   Property No. " + std::to_string(input.property);
  lines.push_back(lotus_text(first));
  lines.push_back(lotus_text(input.heading));
  // The blank first cell stands above the account names, so each month name falls over its own
  // column of amounts.
  std::string months = "\" \", ";
  if (input.year_totals) {
    months += "\"YEAR TOTALS\"";
  } else {
    for (int month = input.first_month; month <= input.last_month; ++month) {
      if (month != input.first_month) months += ",";
      months += lotus_text(long_month_name(month));
    }
  }
  lines.push_back(std::move(months));
  lines.push_back("\"_____ RECEIPTS\"");
  add_section(lines, input, table, accounts, kReceiptAccount);
  lines.push_back("\"_____ DISBURSEMENTS\"");
  add_section(lines, input, table, accounts, kDisbursementAccount);
  return lines;
}

std::string lotus_heading(const ListImage& properties, int property) {
  if (property < 1 || property > kListItemCount) return kAllProperties;
  return item_name_to_nul(properties, property);
}

}  // namespace morvane
