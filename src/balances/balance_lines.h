// The texts of the bank and property balance screens, as plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_file.h"

namespace morvane {

// The currency symbol and the 13-character money text.
std::string money_text(int64_t cents, uint8_t currency);

// One bank's row for a statement: its date without leading zeros (month
// first or day first, and the two-digit year), padded to 8, two blanks and
// the cleared balance: 24 characters. Empty for a row without a statement.
std::string statement_row_text(StatementDate date, std::string_view year_two_digits,
                               bool month_first, int64_t cleared, uint8_t currency);

// One row of the property balances (60 characters, shown from column 15):
// the number in 5 columns, the name, and from column 46 the balance; a zero
// balance shows as 0.00 for a named property and as blanks for one without
// a name.
std::string property_row_text(const ListImage& properties, int property, int64_t balance,
                              uint8_t currency);
// Row 1 of the property balances: the total of all properties.
std::string all_properties_text(int64_t total, uint8_t currency);

}  // namespace morvane
