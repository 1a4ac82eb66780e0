// The journal passes every balance screen runs when it opens, on a full
// generated year: 9,999 transactions, a quarter of them allocated over 2-30
// properties. The floor is the least such a pass can cost: reading the same
// journal file and summing its amount field. It is measured in several forms
// in the same run (the summing loop as the compiler vectorises it and with
// vectorisation off, the file read whole or into a kept buffer), and the
// report compares every pass with the fastest of them (bench_main.cpp).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "balances/balance_check.h"
#include "balances/bank_balances.h"
#include "bench_year.h"
#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "platform/printer.h"
#include "platform/scripted_console.h"

namespace morvane {
namespace {

constexpr uint32_t kTransactions = 9999;
constexpr uint32_t kOpeningReceipts = 3;
constexpr int32_t kOpeningBalance = 990'000'000;  // 9,900,000.00

// Amounts stay below 1,000.00 so no bank comes near its limit. A year with
// high balances begins with an opening receipt of 9,900,000.00 into each
// bank, less than a block's amounts below the limit, so that the pass
// checks every record against it; each later transaction then takes money
// out of a bank above its opening balance and puts it into one below, so
// that every balance stays near 9,900,000.00 and none passes the limit.
YearBytes generate_year(bool high_balances) {
  std::mt19937 random(1991);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  YearBytes year;
  year.breakdown.assign(kBreakdownRecordSize, ' ');
  uint32_t next_breakdown = 1;
  std::array<int64_t, 3> balances{};
  for (uint32_t n = 1; n <= kTransactions; ++n) {
    JournalRecord record;
    if (high_balances && n <= kOpeningReceipts) {
      std::array<uint8_t, 3> codes{kNotUsed, kNotUsed, kNotUsed};
      codes[n - 1] = kReceipt;
      record.flags = static_cast<uint8_t>((codes[0] << 2) | (codes[1] << 4) | (codes[2] << 6));
      record.amount = kOpeningBalance;
      record.month = 1;
      record.day = 1;
      balances[n - 1] = kOpeningBalance;
      auto bytes = encode(record);
      year.journal.insert(year.journal.end(), bytes.begin(), bytes.end());
      continue;
    }
    const int kind = between(0, 9);
    const int bank = between(1, 3);
    std::array<uint8_t, 3> codes{kNotUsed, kNotUsed, kNotUsed};
    const bool deleted = between(0, 99) == 0;
    record.cleared_statements =
        static_cast<uint16_t>(between(0, 14) | (between(0, 14) << 4) | (between(0, 14) << 8));
    const int amount = between(1, 99'999);
    if (kind == 0) {
      int from = bank - 1;
      int to = bank % 3;
      if (high_balances && balances[from] < balances[to]) std::swap(from, to);
      codes[from] = kDisbursement;
      codes[to] = kReceipt;
      if (!deleted) {
        balances[from] -= amount;
        balances[to] += amount;
      }
    } else {
      bool receipt = kind <= 5;
      if (high_balances) receipt = balances[bank - 1] < kOpeningBalance;
      codes[bank - 1] = receipt ? kReceipt : kDisbursement;
      if (!deleted) balances[bank - 1] += receipt ? amount : -amount;
    }
    record.flags = static_cast<uint8_t>((codes[0] << 2) | (codes[1] << 4) | (codes[2] << 6));
    if (deleted) record.flags |= kDeletedBit;
    record.amount = amount;
    record.month = static_cast<uint8_t>(between(1, 12));
    record.day = static_cast<uint8_t>(between(1, 28));
    record.payor_payee = static_cast<uint8_t>(between(1, 250));
    record.account = static_cast<uint8_t>(between(1, 250));
    record.property = static_cast<uint16_t>(between(1, 250));
    if (kind != 0 && n % 4 == 0) {
      const int shares = between(2, 30);
      const int first_property = between(1, 250 - shares + 1);
      record.property = static_cast<uint16_t>(kAllocationBase + next_breakdown);
      int32_t left = record.amount;
      for (int i = 0; i < shares; ++i) {
        const bool last = i + 1 == shares;
        const int32_t share = last ? left : left / (shares - i);
        left -= share;
        BreakdownRecord part{static_cast<uint16_t>(last ? 0 : next_breakdown + 1),
                             static_cast<uint8_t>(first_property + i), 0, share};
        auto bytes = encode(part);
        year.breakdown.insert(year.breakdown.end(), bytes.begin(), bytes.end());
        ++next_breakdown;
      }
    }
    auto bytes = encode(record);
    year.journal.insert(year.journal.end(), bytes.begin(), bytes.end());
  }
  return year;
}

// A whole program state over the generated year's files.
struct BenchYear : BenchYearFiles {
  explicit BenchYear(bool high_balances) : BenchYearFiles(generate_year(high_balances)) {}
};

BenchYear& bench_year() {
  static BenchYear year(false);
  return year;
}

BenchYear& high_balance_year() {
  static BenchYear year(true);
  return year;
}

void per_record(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransactions);
}

int32_t amount_at(const uint8_t* record) {
  return get_i32(record + kJournalAmountAt);
}

// The summing loop as the build's flags compile it (vectorised at -O2/-O3
// with this compiler), and the same loop kept scalar: at -O3 the vectorised
// form spills to the stack and is the slower one, so both are measured.
[[gnu::noinline]] int64_t sum_amounts(const uint8_t* bytes, std::size_t size) {
  int64_t sum = 0;
  for (std::size_t at = 0; at + kJournalRecordSize <= size; at += kJournalRecordSize) {
    sum += amount_at(bytes + at);
  }
  return sum;
}
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::noinline, gnu::optimize("no-tree-vectorize")]]
#else
[[gnu::noinline]]
#endif
int64_t
sum_amounts_scalar(const uint8_t* bytes, std::size_t size) {
  int64_t sum = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
  for (std::size_t at = 0; at + kJournalRecordSize <= size; at += kJournalRecordSize) {
    sum += amount_at(bytes + at);
  }
  return sum;
}

using SumForm = int64_t (*)(const uint8_t*, std::size_t);

// The journal read whole into a new buffer.
void floor_read_whole(benchmark::State& state, SumForm sum_form) {
  File& journal = bench_year().app.years.files.journal;
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = read_journal_file(journal);
    benchmark::DoNotOptimize(sum_form(bytes.data(), bytes.size()));
  }
  per_record(state);
}

// The journal read as the bank balance pass reads it: block by block into
// one buffer.
void floor_read_in_blocks(benchmark::State& state, SumForm sum_form) {
  File& journal = bench_year().app.years.files.journal;
  std::vector<uint8_t> block(kPassBlockRecords * kJournalRecordSize);
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t n = 1; n <= kTransactions;) {
      const std::size_t got =
          read_records_into(journal, journal_offset(n), kJournalRecordSize, block);
      sum += sum_form(block.data(), got * kJournalRecordSize);
      if (got < kPassBlockRecords) break;
      n += static_cast<uint32_t>(got);
    }
    benchmark::DoNotOptimize(sum);
  }
  per_record(state);
}

// The journal read into one buffer kept across runs: no fresh pages to map.
void floor_read_into_kept_buffer(benchmark::State& state, SumForm sum_form) {
  File& journal = bench_year().app.years.files.journal;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(journal.length()));
  for (auto _ : state) {
    if (!journal.read_at(0, bytes.data(), bytes.size())) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum_form(bytes.data(), bytes.size()));
  }
  per_record(state);
}

void BM_FloorReadAndSumVectorised(benchmark::State& state) {
  floor_read_whole(state, sum_amounts);
}
BENCHMARK(BM_FloorReadAndSumVectorised);

void BM_FloorReadAndSumScalar(benchmark::State& state) {
  floor_read_whole(state, sum_amounts_scalar);
}
BENCHMARK(BM_FloorReadAndSumScalar);

void BM_FloorReadInBlocksAndSumScalar(benchmark::State& state) {
  floor_read_in_blocks(state, sum_amounts_scalar);
}
BENCHMARK(BM_FloorReadInBlocksAndSumScalar);

void BM_FloorReadIntoKeptBufferAndSumScalar(benchmark::State& state) {
  floor_read_into_kept_buffer(state, sum_amounts_scalar);
}
BENCHMARK(BM_FloorReadIntoKeptBufferAndSumScalar);

void BM_ComputeBankBalances(benchmark::State& state) {
  App& app = bench_year().app;
  for (auto _ : state) {
    compute_bank_balances(app);
    benchmark::DoNotOptimize(app.balances.banks);
  }
  per_record(state);
}
BENCHMARK(BM_ComputeBankBalances);

// Every balance within a block's amounts of the limit: each record is
// checked against it, one at a time.
void BM_ComputeBankBalancesHighBalances(benchmark::State& state) {
  App& app = high_balance_year().app;
  for (auto _ : state) {
    compute_bank_balances(app);
    benchmark::DoNotOptimize(app.balances.banks);
  }
  if (app.balances.banks.records_checked != kTransactions) {
    state.SkipWithError("the pass did not check every record against the limit");
  }
  per_record(state);
}
BENCHMARK(BM_ComputeBankBalancesHighBalances);

// Every property's balance: each record's amount, or each share of its
// allocation chain, in the direction of its bank effect.
void BM_PropertyBalancePass(benchmark::State& state) {
  DataFileSet& files = bench_year().app.years.files;
  for (auto _ : state) {
    const std::vector<uint8_t> journal = read_journal_file(files.journal);
    const BreakdownImage breakdown(read_breakdown_file(files.breakdown));
    std::array<int64_t, kListItemCount + 1> balances{};
    for (std::size_t at = 0; at + kJournalRecordSize <= journal.size(); at += kJournalRecordSize) {
      const JournalRecord record = decode_journal_record(
          std::span<const uint8_t, kJournalRecordSize>(journal.data() + at, kJournalRecordSize));
      if (record.deleted()) continue;
      const int codes = record.bank_effect(1) + record.bank_effect(2) + record.bank_effect(3);
      if (codes == 6) continue;  // a transfer belongs to no property
      const int sign = codes == 7 ? 1 : -1;
      if (!record.allocated()) {
        if (record.property >= 1 && record.property <= kListItemCount) {
          balances[record.property] += sign * int64_t{record.amount};
        }
        continue;
      }
      walk_allocation_chain(
          record.first_breakdown(), [&](uint32_t r) { return breakdown.at(r); },
          [&](uint32_t, const BreakdownRecord& share) {
            if (share.property >= 1 && share.property <= kListItemCount) {
              balances[share.property] += sign * int64_t{share.amount};
            }
          });
    }
    benchmark::DoNotOptimize(balances);
  }
  per_record(state);
}
BENCHMARK(BM_PropertyBalancePass);

}  // namespace
}  // namespace morvane
