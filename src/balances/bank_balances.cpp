#include "balances/bank_balances.h"

#include <algorithm>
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

// A block of records is added up without looking at the limit when no
// balance can reach it inside the block (see add_journal_records).
constexpr std::size_t kBlockRecords = 256;
static_assert(kPassBlockRecords % kBlockRecords == 0);

// A block's amounts are first summed per bank, direction and statement
// number, in one flat table, and folded into the balances after the block.
enum Direction : uint8_t { kUntouched, kIn, kOut, kDirections };
constexpr int kBankSums = kDirections * kStatementSlots;

// For each flags byte, where in the block sums the amount of banks 1-3 goes
// (statement 0): receipt in, disbursement out, anything else and a deleted
// record untouched.
using SumRows = std::array<uint8_t, kBankCount>;
constexpr std::array<SumRows, 256> make_sum_rows() {
  std::array<SumRows, 256> table{};
  for (int flags = 0; flags < 256; ++flags) {
    for (int b = 0; b < kBankCount; ++b) {
      const int code = bank_effect_in(static_cast<uint8_t>(flags), b + 1);
      Direction direction = code == kReceipt ? kIn : code == kDisbursement ? kOut : kUntouched;
      if ((flags & kDeletedBit) != 0) direction = kUntouched;
      table[flags][b] = static_cast<uint8_t>(b * kBankSums + direction * kStatementSlots);
    }
  }
  return table;
}
constexpr std::array<SumRows, 256> kSumRows = make_sum_rows();

// The same three places in one word, a byte each, for one load per record.
constexpr std::array<uint32_t, 256> make_packed_rows() {
  std::array<uint32_t, 256> table{};
  for (int flags = 0; flags < 256; ++flags) {
    const SumRows& rows = kSumRows[static_cast<std::size_t>(flags)];
    table[static_cast<std::size_t>(flags)] =
        uint32_t{rows[0]} | (uint32_t{rows[1]} << 8) | (uint32_t{rows[2]} << 16);
  }
  return table;
}
constexpr std::array<uint32_t, 256> kPackedRows = make_packed_rows();

// The first eight bytes of a record, little-endian: the flags, the clearing
// word and the amount, which the passes read together (the compiler makes
// one load of them).
static_assert(kJournalFlagsAt == 0 && kJournalStatementsAt == 2 && kJournalAmountAt == 4);
[[gnu::always_inline]] inline uint64_t record_head(const uint8_t* record) {
  return uint64_t{static_cast<uint32_t>(get_i32(record))} |
         (uint64_t{static_cast<uint32_t>(get_i32(record + 4))} << 32);
}

// Adds a record's amount to its three places in a block's sums: each
// bank's direction row (untouched for a bank it does not touch) at the
// bank's statement number.
template <typename Sums>
[[gnu::always_inline]] inline void add_to_sums(Sums& sums, uint64_t head) {
  const uint32_t rows = kPackedRows[head & 0xFF];
  const auto statements = static_cast<uint32_t>(head >> 16);
  const auto amount = static_cast<uint32_t>(head >> 32);
  sums[(rows & 0xFF) + (statements & 0x0F)] += amount;
  sums[((rows >> 8) & 0xFF) + ((statements >> 4) & 0x0F)] += amount;
  sums[((rows >> 16) & 0xFF) + ((statements >> 8) & 0x0F)] += amount;
}

uint32_t magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

int32_t amount_of(const uint8_t* record) {
  return get_i32(record + kJournalAmountAt);
}
uint16_t statements_of(const uint8_t* record) {
  return get_u16(record + kJournalStatementsAt);
}

// While every balance stays within the limit by more than `reach`, no
// amount of at most `reach` (nor several adding up to it) can pass it.
bool far_from_limit(const BankBalances& balances, uint64_t reach) {
  const auto& c = balances.current;
  const uint32_t largest = std::max({magnitude(c[0]), magnitude(c[1]), magnitude(c[2])});
  return largest + reach <= uint64_t{kBalanceUpperLimit};
}

// A block's amounts summed per bank, direction and statement, and how far
// the balances can move within it: the sum of its amounts' sizes (deleted
// records included, which only errs on the safe side). The sums are a local
// table, so the compiler need not assume that adding to them changes the
// journal bytes; one loop does both, as a separate loop for the reach would
// be vectorised into something slower.
struct BlockSums {
  std::array<uint32_t, kBankCount * kBankSums> sums{};
  uint64_t reach = 0;
};

BlockSums sum_block(const uint8_t* block) {
  BlockSums block_sums;
  auto& sums = block_sums.sums;
  uint64_t reach = 0;
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kBlockRecords; ++k) {
    const uint64_t head = record_head(block + k * kJournalRecordSize);
    reach += magnitude(static_cast<int32_t>(head >> 32));
    add_to_sums(sums, head);
  }
  block_sums.reach = reach;
  return block_sums;
}

// Cleared entries hold part of the amounts only and may wrap; the balances
// stay within the limit, so their sums come out exact.
void add_block_sums(BankBalances& balances, const BlockSums& block_sums) {
  const auto& sums = block_sums.sums;
  for (int b = 0; b < kBankCount; ++b) {
    uint32_t balance = static_cast<uint32_t>(balances.current[b]);
    for (int s = 0; s < kStatementSlots; ++s) {
      const uint32_t net = sums[b * kBankSums + kIn * kStatementSlots + s] -
                           sums[b * kBankSums + kOut * kStatementSlots + s];
      balances.cleared[b][s] = wrapping_add(balances.cleared[b][s], static_cast<int32_t>(net));
      balance += net;
    }
    balances.current[b] = static_cast<int32_t>(balance);
  }
}

// One record by the exact bank-by-bank rule, kept out of the checked loop.
[[gnu::noinline]] void add_record_exactly(BankBalances& balances, const uint8_t* record, uint32_t n,
                                          const BreachHandler& on_breach) {
  if ((record[kJournalFlagsAt] & kDeletedBit) != 0) return;
  auto breach = add_to_bank_balances(balances, record[kJournalFlagsAt], statements_of(record),
                                     amount_of(record), n);
  if (breach && on_breach) on_breach(*breach);
}

// How far the balance furthest from zero is from the limit (negative once
// a balance is past it). Both limits are the same distance from zero.
static_assert(kBalanceLowerLimit == -kBalanceUpperLimit);
int64_t distance_to_limit(const BankBalances& balances) {
  const auto& c = balances.current;
  const uint32_t largest = std::max({magnitude(c[0]), magnitude(c[1]), magnitude(c[2])});
  return int64_t{kBalanceUpperLimit} - int64_t{largest};
}

// Records near the limit, each checked against it. `distance` never
// exceeds any balance's distance from the limit: a record moves a balance
// by its amount's size at most, so a record whose amount is within it can
// pass no limit, and the distance shrinks by that size. Such records are
// summed as a block's are, in a local table; a record whose amount is not
// within it has the table folded into the balances, the distance measured
// again, and when it still is not within, goes through the exact
// bank-by-bank rule. Returns the sum of the amounts' sizes.
uint64_t add_records_checked(BankBalances& balances, const uint8_t* records, std::size_t count,
                             uint32_t first, const BreachHandler& on_breach) {
  BlockSums sums;
  // The sizes summed as the distance is used up: what it was at the last
  // measure less what is left, added up at each measure.
  uint64_t reach = 0;
  int64_t distance = distance_to_limit(balances);
  int64_t measured = distance;
  const uint8_t* const end = records + count * kJournalRecordSize;
#pragma GCC unroll 8
  for (const uint8_t* record = records; record != end; record += kJournalRecordSize) {
    const uint64_t head = record_head(record);
    const int64_t size = magnitude(static_cast<int32_t>(head >> 32));
    if (size > distance) [[unlikely]] {
      add_block_sums(balances, sums);
      sums.sums = {};
      reach += static_cast<uint64_t>(measured - distance);
      distance = distance_to_limit(balances);
      measured = distance;
      if (size > distance) {
        const auto k = static_cast<uint32_t>((record - records) / kJournalRecordSize);
        add_record_exactly(balances, record, first + k, on_breach);
        reach += static_cast<uint64_t>(size);
        distance = distance_to_limit(balances);
        measured = distance;
        continue;
      }
    }
    distance -= size;
    add_to_sums(sums.sums, head);
  }
  add_block_sums(balances, sums);
  balances.records_checked += static_cast<uint32_t>(count);
  return reach + static_cast<uint64_t>(measured - distance);
}

}  // namespace

void add_journal_records(BankBalances& balances, std::span<const uint8_t> records_bytes,
                         uint32_t first, const BreachHandler& on_breach) {
  const std::size_t count = records_bytes.size() / kJournalRecordSize;
  const uint8_t* records = records_bytes.data();
  std::size_t i = 0;
  // Balances near the limit mostly stay near it: after a block checked
  // record by record, the next is checked too while the balances are still
  // within that block's reach of the limit, without its block sums made.
  bool near_limit = false;
  for (; i + kBlockRecords <= count; i += kBlockRecords) {
    const uint8_t* block = records + i * kJournalRecordSize;
    if (!near_limit) {
      const BlockSums sums = sum_block(block);
      if (far_from_limit(balances, sums.reach)) {
        add_block_sums(balances, sums);
        continue;
      }
    }
    const uint64_t reach = add_records_checked(balances, block, kBlockRecords,
                                               static_cast<uint32_t>(first + i), on_breach);
    near_limit = !far_from_limit(balances, reach);
  }
  add_records_checked(balances, records + i * kJournalRecordSize, count - i,
                      static_cast<uint32_t>(first + i), on_breach);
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
