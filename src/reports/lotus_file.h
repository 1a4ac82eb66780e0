// The spreadsheet import file of the account totals, and the names of the
// report files: text cells in double quotes, numbers bare, commas between
// cells, one spreadsheet row per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_state.h"
#include "reports/account_totals.h"

namespace morvane {

// A report file of the active year: the data-file prefix (D:\MVN\MVN1991)
// less its four-digit year, the two-digit year, the property with leading
// zeros to three digits and the extension: D:\MVN\MVN91007.PRN.
std::string report_file_name(std::string_view prefix, std::string_view year_two_digits,
                             int property, std::string_view extension);

// 0.00, 0.05, -1.05, 123456789012.34: no symbol, no separators, the exact value.
std::string lotus_number(int64_t cents);

// A text cell: the text in double quotes, a double quote in it written as a
// single quote so that it cannot end the cell early.
std::string lotus_text(std::string_view text);

// What the file is made of.
struct LotusFileInput {
  bool year_totals = false;  // one column of January-December totals
  std::string_view year;     // "1991"
  int property = 0;          // 0 = all properties
  std::string_view heading;  // the property's name or "TRANSACTIONS WITH ALL PROPERTIES"
  int first_month = 1;
  int last_month = 12;
};

// The lines of the file, without their CR LF.
std::vector<std::string> lotus_file_lines(const LotusFileInput& input, const MonthTotals& table,
                                          const ListImage& accounts);

// The heading of line 2: the property's name up to its first NUL, or the
// all-properties text.
std::string lotus_heading(const ListImage& properties, int property);

}  // namespace morvane
