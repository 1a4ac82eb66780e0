#include "balances/bank_balances.h"

#include <array>

#include "journal/records.h"

namespace morvane {
namespace {

bool within_quick_bound(int32_t value) {
  return value >= -kQuickPassBound && value <= kQuickPassBound;
}

// Two's-complement addition as 32-bit cents wrap: only a damaged file or an
// unchecked bank at 0 can come near it, and it must not be undefined.
int32_t wrapping_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapping_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

std::optional<bool> limit_passed(int32_t balance, int32_t amount, int sign) {
  if (within_quick_bound(balance) && within_quick_bound(amount)) return std::nullopt;
  const int64_t after = int64_t{balance} + sign * int64_t{amount};
  if (balance > 0 && after > kBalanceUpperLimit) return true;
  if (balance < 0 && after < kBalanceLowerLimit) return false;
  return std::nullopt;
}

}  // namespace

std::optional<BalanceBreach> add_to_bank_balances(BankBalances& balances, uint8_t flags,
                                                  uint16_t cleared_statements, int32_t amount,
                                                  uint32_t n) {
  for (int b = 0; b < kBankCount; ++b) {
    const int code = bank_effect_in(flags, b + 1);
    // A bank the transaction does not touch can pass no limit.
    if (code != kReceipt && code != kDisbursement) continue;
    int32_t& balance = balances.current[b];
    const int sign = code == kReceipt ? 1 : -1;
    if (auto upwards = limit_passed(balance, amount, sign)) {
      return BalanceBreach{n, b + 1, *upwards};
    }
    int32_t& cleared = balances.cleared[b][statement_in(cleared_statements, b + 1)];
    if (code == kReceipt) {
      balance = wrapping_add(balance, amount);
      cleared = wrapping_add(cleared, amount);
    } else {
      balance = wrapping_sub(balance, amount);
      cleared = wrapping_sub(cleared, amount);
    }
  }
  return std::nullopt;
}

void finish_cleared_sums(BankBalances& balances) {
  for (auto& bank : balances.cleared) {
    for (int s = 1; s <= 13; ++s) bank[s + 1] = wrapping_add(bank[s + 1], bank[s]);
  }
}

namespace {

// For each flags byte, the direction of the amount in banks 1-3: receipt
// in, disbursement out, anything else (and a deleted record) untouched.
struct Directions {
  std::array<int8_t, kBankCount> bank;
};

constexpr std::array<Directions, 256> make_directions() {
  std::array<Directions, 256> table{};
  for (int flags = 0; flags < 256; ++flags) {
    if ((flags & kDeletedBit) != 0) continue;
    for (int b = 0; b < kBankCount; ++b) {
      const int code = bank_effect_in(static_cast<uint8_t>(flags), b + 1);
      table[flags].bank[b] = static_cast<int8_t>(code == kReceipt        ? 1
                                                 : code == kDisbursement ? -1
                                                                         : 0);
    }
  }
  return table;
}
constexpr std::array<Directions, 256> kDirections = make_directions();

uint32_t magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Below this no balance and no amount can reach the limit together: a
// power of two under the quick-pass bound, so one test covers all four.
constexpr uint32_t kFastBound = uint32_t{1} << 28;
static_assert(kFastBound <= uint32_t{kQuickPassBound});
// A block of records whose amounts all lie below kBlockAmountBound, taken
// from balances below kFastBound, cannot reach the limit anywhere inside it.
constexpr std::size_t kBlockRecords = 32;
constexpr uint32_t kBlockAmountBound = uint32_t{1} << 24;
static_assert(uint64_t{kFastBound} + kBlockRecords * uint64_t{kBlockAmountBound} <=
              uint64_t{kBalanceUpperLimit});
static_assert(kPassBlockRecords % kBlockRecords == 0);

int32_t amount_of(const uint8_t* record) {
  return get_i32(record + kJournalAmountAt);
}
uint16_t statements_of(const uint8_t* record) {
  return get_u16(record + kJournalStatementsAt);
}

bool block_amounts_small(const uint8_t* block) {
  uint32_t amounts = 0;
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kBlockRecords; ++k) {
    amounts |= magnitude(amount_of(block + k * kJournalRecordSize));
  }
  return amounts < kBlockAmountBound;
}

void add_cleared(BankBalances& balances, int bank, int statement, int32_t change) {
  int32_t& entry = balances.cleared[bank][statement];
  entry = wrapping_add(entry, change);
}

}  // namespace

void add_journal_records(BankBalances& balances, std::span<const uint8_t> records_bytes,
                         uint32_t first, const BreachHandler& on_breach) {
  // The running balances stay in locals (registers) for the whole block.
  int32_t bank1 = balances.current[0], bank2 = balances.current[1], bank3 = balances.current[2];
  auto balances_small = [&] {
    return (magnitude(bank1) | magnitude(bank2) | magnitude(bank3)) < kFastBound;
  };
  // A record that cannot reach the limit: every bank without a branch on its code.
  auto apply = [&](const uint8_t* record) {
    const Directions& d = kDirections[record[kJournalFlagsAt]];
    const uint16_t statements = statements_of(record);
    const int32_t amount = amount_of(record);
    const int32_t change1 = d.bank[0] * amount;
    const int32_t change2 = d.bank[1] * amount;
    const int32_t change3 = d.bank[2] * amount;
    bank1 += change1;
    bank2 += change2;
    bank3 += change3;
    add_cleared(balances, 0, statement_in(statements, 1), change1);
    add_cleared(balances, 1, statement_in(statements, 2), change2);
    add_cleared(balances, 2, statement_in(statements, 3), change3);
  };
  // One record by the quick pass, or else by the exact bank-by-bank rule.
  auto step = [&](const uint8_t* record, std::size_t n) {
    const uint8_t flags = record[kJournalFlagsAt];
    const int32_t amount = amount_of(record);
    if (magnitude(amount) < kFastBound && balances_small()) {
      apply(record);
      return;
    }
    if ((flags & kDeletedBit) != 0) return;
    balances.current = {bank1, bank2, bank3};
    auto breach = add_to_bank_balances(balances, flags, statements_of(record), amount,
                                       static_cast<uint32_t>(n));
    bank1 = balances.current[0];
    bank2 = balances.current[1];
    bank3 = balances.current[2];
    if (breach && on_breach) on_breach(*breach);
  };

  const std::size_t count = records_bytes.size() / kJournalRecordSize;
  const uint8_t* records = records_bytes.data();
  std::size_t i = 0;
  for (; i + kBlockRecords <= count; i += kBlockRecords) {
    const uint8_t* block = records + i * kJournalRecordSize;
    if (block_amounts_small(block) && balances_small()) {
#pragma GCC unroll 8
      for (std::size_t k = 0; k < kBlockRecords; ++k) apply(block + k * kJournalRecordSize);
    } else {
      for (std::size_t k = 0; k < kBlockRecords; ++k)
        step(block + k * kJournalRecordSize, first + i + k);
    }
  }
  for (; i < count; ++i) step(records + i * kJournalRecordSize, first + i);
  balances.current = {bank1, bank2, bank3};
}

BankBalances bank_balances_of(std::span<const uint8_t> journal, const BreachHandler& on_breach) {
  BankBalances balances;
  add_journal_records(balances, journal, 1, on_breach);
  finish_cleared_sums(balances);
  return balances;
}

std::string breach_message(const BalanceBreach& breach, uint8_t currency) {
  std::string text = "After Transaction " + std::to_string(breach.transaction) + " Bank Account " +
                     std::to_string(breach.bank);
  const std::string symbol(1, static_cast<char>(currency));
  return text + (breach.upwards ? " exceeds " + symbol + "9,999,999.00"
                                : " is less than " + symbol + "-9,999,999.00");
}

}  // namespace morvane
