// State of the balance screens.
#pragma once

#include <array>
#include <cstdint>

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

  int32_t balance(int bank) const { return current[bank - 1]; }
  int32_t cleared_balance(int bank, int statement) const { return cleared[bank - 1][statement]; }
};

struct BalanceState {
  BankBalances banks;
};

}  // namespace morvane
