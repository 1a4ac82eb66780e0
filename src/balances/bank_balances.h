// The bank balance pass: one sequential read of the journal giving the three
// current balances and the cleared balance per bank and statement, guarding
// the balance limit of 9,999,999.99 either way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "balances/balance_state.h"

namespace morvane {

inline constexpr int32_t kBalanceUpperLimit = 999'999'999;
inline constexpr int32_t kBalanceLowerLimit = -999'999'999;
// Within this bound a balance and an amount cannot pass the limit together.
inline constexpr int32_t kQuickPassBound = 499'999'999;

struct BalanceBreach {
  uint32_t transaction = 0;  // place in the journal file, deleted records counted
  int bank = 0;
  bool upwards = false;
  bool operator==(const BalanceBreach&) const = default;
};

// Adds journal record n (its flags, clearing word and amount) to the
// balances, bank by bank. A breach stops the record at that bank: the banks
// before it keep the amount, it and the banks after it do not.
std::optional<BalanceBreach> add_to_bank_balances(BankBalances& balances, uint8_t flags,
                                                  uint16_t cleared_statements, int32_t amount,
                                                  uint32_t n);
// Turns cleared entries 1-14 into running sums.
void finish_cleared_sums(BankBalances& balances);

using BreachHandler = std::function<void(const BalanceBreach&)>;
// Records a journal pass that reads in blocks (the property balances) reads
// at a time; the bank balance pass reads the journal whole.
inline constexpr std::size_t kPassBlockRecords = 2048;
// Adds whole journal records (24 bytes each, the first of them number
// `first`; a trailing part record is ignored) to the balances, leaving the
// cleared entries unsummed.
void add_journal_records(BankBalances& balances, std::span<const uint8_t> records, uint32_t first,
                         const BreachHandler& on_breach);
// The whole pass over journal bytes held in memory.
BankBalances bank_balances_of(std::span<const uint8_t> journal, const BreachHandler& on_breach);

std::string breach_message(const BalanceBreach& breach, uint8_t currency);

}  // namespace morvane
