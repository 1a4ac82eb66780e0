// The interest allocation by average daily balance on the fullest year the
// files can hold: 9,999 transactions, every fourth allocated, with 65,285
// shares in all (the most the breakdown numbering holds), over the whole
// year. BM_InterestFloorReadFiles reads the same two files and nothing
// else; the reading and sorting step is measured against it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "balances/interest.h"
#include "balances/interest_screen.h"
#include "bench_year.h"
#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "platform/printer.h"
#include "platform/scripted_console.h"

namespace morvane {
namespace {

constexpr uint32_t kTransactions = 9999;
constexpr uint32_t kShares = kMaxChainStart;  // 65,285
constexpr DayRange kWholeYear{1, 365};

void append(std::vector<uint8_t>& bytes, const auto& encoded) {
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
}

// Receipts and payments of 0.01-999.99 on every day of the year; the
// allocated ones share out kShares records as evenly as they go.
YearBytes generate_year() {
  std::mt19937 random(1991);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const uint32_t chains = kTransactions / 4;
  YearBytes year;
  year.breakdown.assign(kBreakdownRecordSize, ' ');
  uint32_t next_breakdown = 1;
  uint32_t chain = 0;
  for (uint32_t n = 1; n <= kTransactions; ++n) {
    JournalRecord record;
    const bool payment = between(0, 2) == 0;
    record.flags = static_cast<uint8_t>(((payment ? kDisbursement : kReceipt) << 2) |
                                        (kNotUsed << 4) | (kNotUsed << 6));
    record.amount = between(1, 99'999);
    record.month = static_cast<uint8_t>(between(1, 12));
    record.day = static_cast<uint8_t>(between(1, 28));
    record.property = static_cast<uint16_t>(between(1, kListItemCount));
    if (n % 4 == 0) {
      const uint32_t shares = kShares / chains + (chain < kShares % chains ? 1 : 0);
      ++chain;
      const int first_property = between(1, kListItemCount - static_cast<int>(shares) + 1);
      record.property = static_cast<uint16_t>(kAllocationBase + next_breakdown);
      int32_t left = record.amount;
      for (uint32_t i = 0; i < shares; ++i) {
        const bool last = i + 1 == shares;
        const int32_t share = last ? left : left / static_cast<int32_t>(shares - i);
        left -= share;
        append(year.breakdown,
               encode(BreakdownRecord{static_cast<uint16_t>(last ? 0 : next_breakdown + 1),
                                      static_cast<uint8_t>(first_property + static_cast<int>(i)), 0,
                                      share}));
        ++next_breakdown;
      }
    }
    append(year.journal, encode(record));
  }
  return year;
}

// A whole program state over the generated year's files.
struct InterestYear : BenchYearFiles {
  InterestYear() : BenchYearFiles(generate_year()) {
    DataFileSet& files = app.years.files;
    files.year = 1991;
    files.year_two_digits = "91";
    files.leap_year = false;
  }
};

InterestYear& interest_year() {
  static InterestYear year;
  return year;
}

void BM_InterestFloorReadFiles(benchmark::State& state) {
  DataFileSet& files = interest_year().app.years.files;
  for (auto _ : state) {
    const std::vector<uint8_t> journal = read_journal_file(files.journal);
    const BreakdownImage breakdown(read_breakdown_file(files.breakdown));
    benchmark::DoNotOptimize(journal.data());
    benchmark::DoNotOptimize(breakdown.record_count());
  }
}
BENCHMARK(BM_InterestFloorReadFiles);

// The reading and sorting step: the same files read, every entry of the
// year made and sorted by day, in the work memory a run keeps for the next.
void BM_InterestReadAndSort(benchmark::State& state) {
  App& app = interest_year().app;
  InterestWork& work = app.balances.interest;
  for (auto _ : state) {
    read_balance_entries(app.years.files, kTransactions + 1, work);
    benchmark::DoNotOptimize(work.entries.data());
  }
  state.counters["entries"] = static_cast<double>(work.entries.size());
}
BENCHMARK(BM_InterestReadAndSort);

// Everything from reading to the settled shares, over the whole year.
void BM_InterestAllocationFullYear(benchmark::State& state) {
  App& app = interest_year().app;
  InterestWork& work = app.balances.interest;
  for (auto _ : state) {
    read_balance_entries(app.years.files, kTransactions + 1, work);
    const InterestResult result = allocate_interest(work, kWholeYear, 123'456);
    benchmark::DoNotOptimize(result.shares.total);
  }
}
BENCHMARK(BM_InterestAllocationFullYear);

// The screen as the user meets it: the period 1/1 to 12/31 typed, the
// calculation, and Display Allocations.
void BM_InterestScreenFullYear(benchmark::State& state) {
  InterestYear& year = interest_year();
  App& app = year.app;
  HeldTransaction held;
  held.record.amount = 123'456;
  held.record.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
  held.record.property = kAllocationBase + 1;
  held.number = kTransactions + 1;
  for (auto _ : state) {
    year.console.type("1{Enter}1{Enter}12{Enter}31{Enter}{Enter}");
    allocate_by_average_balance(app, held);
    benchmark::DoNotOptimize(app.journal.current.allocation.total());
  }
}
BENCHMARK(BM_InterestScreenFullYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
