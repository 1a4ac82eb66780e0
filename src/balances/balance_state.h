// State of the balance screens.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lists/list_state.h"

namespace morvane {

inline constexpr int kStatementSlots = 16;  // statement numbers 0-15

// The results of the bank balance pass, kept until the next one.
struct BankBalances {
  // Bank 1-3 at index 0-2.
  std::array<int32_t, kBankCount> current{};
  // Per bank, indexed by statement number: after the pass entries 1-14 hold
  // the running sums of statements 1..s; 0 (not cleared) and 15 stand apart.
  std::array<std::array<int32_t, kStatementSlots>, kBankCount> cleared{};
  // How many records the pass took one at a time against the limit, rather
  // than in blocks too far from it to matter (what the benchmarks check).
  uint32_t records_checked = 0;

  int32_t balance(int bank) const { return current[bank - 1]; }
  int32_t cleared_balance(int bank, int statement) const { return cleared[bank - 1][statement]; }
};

// One amount of one property on one day, 8 bytes: the amount as the file
// holds it and its direction, so that a payment of the most negative amount
// still counts exactly.
struct BalanceEntry {
  int32_t amount = 0;
  uint8_t property = 0;
  int8_t sign = 1;  // -1 for a payment
  uint16_t day = 0;
  int64_t value() const { return sign * int64_t{amount}; }
  bool operator==(const BalanceEntry&) const = default;
};

// The interest allocation's work memory: the year's entries sorted by day
// and the records they come from, kept from one run to the next so that a
// run reuses the memory of the last, and released at the main menu.
struct InterestWork {
  std::vector<BalanceEntry> entries;
  // The journal records that give entries, in file order and sorted by day:
  // a record's own entry, or for an allocation property 0 (which names no
  // property) and the first record of its chain in place of the amount.
  std::vector<BalanceEntry> file_order;
  std::vector<BalanceEntry> records;
  void release() { *this = InterestWork{}; }
};

struct BalanceState {
  BankBalances banks;
  // The journal as the bank balance pass last read it, kept for its memory
  // so that a pass reads into pages it has used before.
  std::vector<uint8_t> journal_bytes;
  InterestWork interest;
};

}  // namespace morvane
