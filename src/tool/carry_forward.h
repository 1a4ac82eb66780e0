// Opening a year with the closing balances of another: the opening
// transactions worked out from the closing year's journal, and the records
// they take in the new year's files, laid out as the storage lays out a
// recorded transaction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "balances/property_balances.h"
#include "journal/dates.h"
#include "journal/journal_state.h"
#include "lists/list_state.h"
#include "years/year_data.h"

namespace morvane {

// The comment every opening transaction carries, in upper case as the
// comment field stores every letter.
inline constexpr char kOpeningBalanceComment[] = "OPENING BALANCE";
// "BALANCE FORWARD FROM 1991".
std::string balance_forward_name(int from_year);

// The closing year's balances split by bank: for bank b (1-3, index 0-2),
// entry 0 is every receipt less every disbursement of that bank, entry p
// that of property p. Transfers and deleted records count nowhere.
struct BankPropertyBalances {
  std::array<PropertyBalances, kBankCount> banks;
  // Receipts or disbursements that name more than one bank: their property
  // figures belong to no one bank.
  uint32_t unsplit_records = 0;
};
BankPropertyBalances bank_property_balances(const YearData& data);

// The next record numbers of the new year's special, comment and
// breakdown files, which the opening transactions' records are given.
struct OpeningRecordNumbers {
  uint32_t special = 0;
  uint32_t comment = 0;
  uint32_t breakdown = 0;
};

struct CarryForwardRequest {
  int to_year = 0;
  int account = 0;
  MonthDay date{1, 1};
  OpeningRecordNumbers next;
};

// Each opening transaction as the entry screen hands it to the storage: the
// record packed, its links given, and its allocation table holding every
// share (no breakdown record written yet).
struct CarryForwardPlan {
  std::vector<CurrentTransaction> transactions;
  std::string refusal;  // why the balances cannot be carried; empty when they can
};
// For each bank with money in it, a receipt allocated over the properties
// by what each holds in that bank (a property with nothing there gets no
// share); the money of that bank that no property holds (property 0) as a
// receipt of its own on property 0; and transfers between the banks for
// what transfers moved beyond the properties' shares. Refused when the
// closing year's balances passed the limit, cannot be split by bank, or a
// figure or record number cannot be written.
CarryForwardPlan plan_carry_forward(const YearData& from, const CarryForwardRequest& request);

// One record an opening transaction writes: in the file with letter `file`
// ('J', 'S', 'C' or 'B'), its number and byte offset there.
struct PlacedRecord {
  char file = kJournalLetter;
  uint32_t record = 0;
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};
// The records of the transactions numbered from 1, in the order the storage
// writes each one: special name, comment, breakdown chain (new records in
// property order at the next numbers, each linked to the next), journal
// record.
std::vector<PlacedRecord> opening_records(const std::vector<CurrentTransaction>& transactions);

// The transactions as --dry-run prints them: one line each, its shares
// under it.
std::string opening_transactions_text(const std::vector<CurrentTransaction>& transactions,
                                      int to_year);

}  // namespace morvane
