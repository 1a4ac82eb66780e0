/*
 * Works out the bank and property balances of one year from data held in memory and renders them
 * as readable text or as JSON. year_balances runs first, and its result goes with the same
 * YearData to balances_text or balances_json, which look up names and statement dates there and
 * compute no balances themselves. Both outputs take their properties from listed_properties, so
 * they show the same ones in the same order.
 */
#include "tool/balance_report.h"

#include <algorithm>

#include "balances/balance_lines.h"
#include "journal/money.h"
#include "journal/plain_texts.h"
#include "journal/transaction_names.h"
#include "lists/list_file.h"
#include "platform/cp437.h"

namespace morvane {
namespace {

// Cuts at the first NUL, then drops trailing spaces. Without a NUL, find gives npos and min keeps
// the full size; for a name of spaces only, npos + 1 wraps to 0 and erase empties it, which
// balances_text relies on to leave the name out.
std::string trimmed_bank_name(const YearData& data, int bank) {
  std::string name = bank_name(data.lists.of(kPayorPayeeList), bank);
  name.resize(std::min(name.find('\0'), name.size()));
  name.erase(name.find_last_not_of(' ') + 1);
  return utf8_text(name);
}

}  // namespace

// The returned reader holds a reference to the vector, not a copy. Each call copies whole records
// starting at record `first` and returns how many: with 10.5 records in the file, `first` 8 and
// room for 4, the 2.5 left give 2. A start at or past the end gives 0.
BreakdownBlocks breakdown_blocks_of(const std::vector<uint8_t>& breakdown) {
  return BreakdownBlocks([&breakdown](uint32_t first, std::span<uint8_t> into) {
    // Widened before multiplying, so that the product is not worked out in 32 bits where size_t is
    // larger.
    const std::size_t offset = std::size_t{first} * kBreakdownRecordSize;
    if (offset >= breakdown.size()) return std::size_t{0};
    const std::size_t count =
        std::min(into.size(), breakdown.size() - offset) / kBreakdownRecordSize;
    std::copy_n(breakdown.begin() + static_cast<std::ptrdiff_t>(offset),
                count * kBreakdownRecordSize, into.begin());
    return count;
  });
}

YearBalances year_balances(const YearData& data) {
  YearBalances balances;
  // The callback adds to `balances.breaches` while the pass is still running, so the breaches
  // stand in the order they were met.
  balances.banks = bank_balances_of(data.of(DataFile::journal), [&](const BalanceBreach& breach) {
    balances.breaches.push_back(breach);
  });
  BreakdownBlocks blocks = breakdown_blocks_of(data.of(DataFile::breakdown));
  // The property pass needs the journal and the breakdown records together, the latter fetched
  // block by block through `blocks`.
  add_property_records(balances.properties, data.of(DataFile::journal), blocks);
  return balances;
}

std::vector<int> listed_properties(const YearData& data, const PropertyBalances& balances) {
  const ListImage& properties = data.lists.of(kPropertyList);
  std::vector<int> listed;
  for (int place = 1; place <= kListItemCount; ++place) {
    const int property = item_at_place(properties, place);
    if (property == 0) continue;
    // A property no longer in use is still listed while its balance is not zero, so its money does
    // not vanish from the report.
    if (item_in_use(properties, property) || balances.of(property) != 0) listed.push_back(property);
  }
  return listed;
}

std::string balances_text(const YearData& data, const YearBalances& balances,
                          const Settings& settings) {
  // Takes the third and fourth digits, 1994 giving "94", so the year must be written with four
  // digits.
  const std::string year_two_digits = std::to_string(data.year).substr(2, 2);
  const ListImage& accounts = data.lists.of(kAccountList);
  std::string out = "YEAR " + std::to_string(data.year) + "\n";
  for (int bank = 1; bank <= kBankCount; ++bank) {
    out += "\nBank Account " + std::to_string(bank);
    const std::string name = trimmed_bank_name(data, bank);
    if (!name.empty()) out += "  " + name;
    out += "\n  Current Balance           " +
           money_text(balances.banks.balance(bank), settings.currency) + "\n";
    for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
      const std::string row = statement_row_text(
          statement_date(accounts, bank, statement), year_two_digits, settings.month_first,
          balances.banks.cleared_balance(bank, statement), settings.currency);
      // An empty row text marks a statement with nothing to show, and its label is left out with
      // it.
      if (row.empty()) continue;
      std::string label = "  Statement " + std::to_string(statement);
      // Padding to 16 keeps the rows aligned whether the statement number has one digit or two.
      label.resize(16, ' ');
      out += label + row + "\n";
    }
  }
  out += "\n" + all_properties_text(balances.properties.all(), settings.currency) + "\n\n";
  out += "Property                                      Balance\n";
  const ListImage& properties = data.lists.of(kPropertyList);
  for (int property : listed_properties(data, balances.properties)) {
    std::string row = property_row_text(properties, property, balances.properties.of(property),
                                        settings.currency);
    // Trailing padding is removed so that no line ends in spaces.
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  if (balances.properties.any_negative()) {
    out += "\nThere is a Property With a Negative Balance\n";
  }
  return utf8_text(out, true);
}

// Needs no Settings: amounts go through plain_amount_text and stand unquoted, and dates through
// iso_date, so neither the currency nor the day and month order affects the output. Names pass
// through json_string, which makes them quoted strings.
std::string balances_json(const YearData& data, const YearBalances& balances) {
  const ListImage& accounts = data.lists.of(kAccountList);
  std::string out = "{\"year\": " + std::to_string(data.year) + ",\n \"banks\": [";
  for (int bank = 1; bank <= kBankCount; ++bank) {
    // No bank is skipped, so the number alone tells whether a comma is due.
    out += bank == 1 ? "\n  " : ",\n  ";
    out += "{\"bank\": " + std::to_string(bank) +
           ", \"name\": " + json_string(trimmed_bank_name(data, bank)) +
           ", \"balance\": " + plain_amount_text(balances.banks.balance(bank)) +
           ", \"statements\": [";
    // Undated statements are skipped, so the first one written need not be number 1. If 1 has no
    // date and 2 has, a test on the number would put a comma before the first entry.
    bool first = true;
    for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
      const StatementDate date = statement_date(accounts, bank, statement);
      if (date.month == 0) continue;
      out += first ? "" : ", ";
      first = false;
      out +=
          "{\"statement\": " + std::to_string(statement) +
          ", \"date\": " + json_string(iso_date(data.year, data.leap_year, date.month, date.day)) +
          ", \"cleared\": " + plain_amount_text(balances.banks.cleared_balance(bank, statement)) +
          "}";
    }
    out += "]}";
  }
  out += "\n ],\n \"breaches\": [";
  // With no breaches the loop adds nothing and the array stays an empty pair of brackets, so the
  // key is present either way.
  for (std::size_t i = 0; i < balances.breaches.size(); ++i) {
    const BalanceBreach& breach = balances.breaches[i];
    out += i == 0 ? "" : ", ";
    out += "{\"transaction\": " + std::to_string(breach.transaction) +
           ", \"bank\": " + std::to_string(breach.bank) +
           ", \"direction\": " + (breach.upwards ? "\"above\"" : "\"below\"") + "}";
  }
  out += "],\n \"properties\": {\"all\": " + plain_amount_text(balances.properties.all()) +
         ", \"each\": [";
  bool first = true;
  for (int property : listed_properties(data, balances.properties)) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"property\": " + std::to_string(property) + ", \"name\": " +
           json_string(utf8_text(list_entry_name(data.lists, kPropertyList, property))) +
           ", \"balance\": " + plain_amount_text(balances.properties.of(property)) + "}";
  }
  out += "]}\n}\n";
  return out;
}

}  // namespace morvane
