#include "tool/balance_report.h"

#include "journal/listing_block.h"
#include "journal/money.h"
#include "lists/list_file.h"
#include "platform/cp437.h"
#include "tool/export_lines.h"

namespace morvane {
namespace {

std::string money_text(int64_t cents, const Settings& settings) {
  return utf8_of(settings.currency) + format_total(cents);
}

std::string trimmed_bank_name(const YearData& data, int bank) {
  std::string name = bank_name(data.lists.of(kPayorPayeeList), bank);
  name.resize(std::min(name.find('\0'), name.size()));
  name.erase(name.find_last_not_of(' ') + 1);
  return utf8_text(name);
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

YearBalances year_balances(const YearData& data) {
  YearBalances balances;
  balances.banks = bank_balances_of(data.of(DataFile::journal), [&](const BalanceBreach& breach) {
    balances.breaches.push_back(breach);
  });
  return balances;
}

std::string balances_text(const YearData& data, const YearBalances& balances,
                          const Settings& settings) {
  const std::string year_two_digits = std::to_string(data.year).substr(2, 2);
  const ListImage& accounts = data.lists.of(kAccountList);
  std::string out = "YEAR " + std::to_string(data.year) + "\n";
  for (int bank = 1; bank <= kBankCount; ++bank) {
    out += "\nBank Account " + std::to_string(bank);
    const std::string name = trimmed_bank_name(data, bank);
    if (!name.empty()) out += "  " + name;
    out += "\n  Current Balance     " + money_text(balances.banks.balance(bank), settings) + "\n";
    for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
      const StatementDate date = statement_date(accounts, bank, statement);
      if (date.month == 0) continue;
      out += "  Statement " + padded(std::to_string(statement), 3) +
             padded(listing_date(date.month, date.day, settings.month_first, year_two_digits), 8) +
             "  " + money_text(balances.banks.cleared_balance(bank, statement), settings) + "\n";
    }
  }
  return out;
}

std::string balances_json(const YearData& data, const YearBalances& balances) {
  const ListImage& accounts = data.lists.of(kAccountList);
  std::string out = "{\"year\": " + std::to_string(data.year) + ",\n \"banks\": [";
  for (int bank = 1; bank <= kBankCount; ++bank) {
    out += bank == 1 ? "\n  " : ",\n  ";
    out += "{\"bank\": " + std::to_string(bank) +
           ", \"name\": " + json_string(trimmed_bank_name(data, bank)) +
           ", \"balance\": " + plain_amount_text(balances.banks.balance(bank)) +
           ", \"statements\": [";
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
  for (std::size_t i = 0; i < balances.breaches.size(); ++i) {
    const BalanceBreach& breach = balances.breaches[i];
    out += i == 0 ? "" : ", ";
    out += "{\"transaction\": " + std::to_string(breach.transaction) +
           ", \"bank\": " + std::to_string(breach.bank) +
           ", \"direction\": " + (breach.upwards ? "\"above\"" : "\"below\"") + "}";
  }
  out += "]\n}\n";
  return out;
}

}  // namespace morvane
