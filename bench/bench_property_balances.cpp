// The property balance pass on the fullest year the numbering holds: 9,999
// transactions and 65,285 allocated shares. Its floor reads the same two
// files and sums their amount fields, measured in the same run; the pass
// should stay within three times the faster floor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "balances/property_pass.h"
#include "bench_year.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "platform/files.h"
#include "support/generated_year.h"
#include "years/year_state.h"

namespace morvane {
namespace {

constexpr uint32_t kTransactions = 9999;
constexpr uint32_t kShares = 65'285;

struct FullYear : BenchYearFiles {
  FullYear() : BenchYearFiles(year_bytes()) {}
  static YearBytes year_bytes() {
    testing::GeneratedYear year = testing::generate_year({kTransactions, kShares, 1991});
    return {std::move(year.journal), std::move(year.breakdown)};
  }
  DataFileSet& files = app.years.files;
};

FullYear& full_year() {
  static FullYear year;
  return year;
}

void per_transaction(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransactions);
}

[[gnu::noinline]] int64_t sum_amounts(const std::vector<uint8_t>& bytes, std::size_t size,
                                      std::size_t amount_at) {
  int64_t sum = 0;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    sum += get_i32(bytes.data() + at + amount_at);
  }
  return sum;
}

// Both files read whole into new buffers, as a pass that held them would.
void BM_PropertyFloorReadWholeAndSum(benchmark::State& state) {
  DataFileSet& files = full_year().files;
  for (auto _ : state) {
    const std::vector<uint8_t> journal = read_journal_file(files.journal);
    const std::vector<uint8_t> breakdown = read_breakdown_file(files.breakdown);
    benchmark::DoNotOptimize(sum_amounts(journal, kJournalRecordSize, kJournalAmountAt) +
                             sum_amounts(breakdown, kBreakdownRecordSize, kBreakdownAmountAt));
  }
  per_transaction(state);
}
BENCHMARK(BM_PropertyFloorReadWholeAndSum);

// Both files read into buffers kept across runs: no fresh pages to map.
void BM_PropertyFloorReadIntoKeptBuffersAndSum(benchmark::State& state) {
  DataFileSet& files = full_year().files;
  std::vector<uint8_t> journal(static_cast<std::size_t>(files.journal.length()));
  std::vector<uint8_t> breakdown(static_cast<std::size_t>(files.breakdown.length()));
  for (auto _ : state) {
    if (!files.journal.read_at(0, journal.data(), journal.size()) ||
        !files.breakdown.read_at(0, breakdown.data(), breakdown.size())) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(sum_amounts(journal, kJournalRecordSize, kJournalAmountAt) +
                             sum_amounts(breakdown, kBreakdownRecordSize, kBreakdownAmountAt));
  }
  per_transaction(state);
}
BENCHMARK(BM_PropertyFloorReadIntoKeptBuffersAndSum);

void BM_ComputePropertyBalances(benchmark::State& state) {
  DataFileSet& files = full_year().files;
  for (auto _ : state) benchmark::DoNotOptimize(compute_property_balances(files));
  per_transaction(state);
}
BENCHMARK(BM_ComputePropertyBalances);

}  // namespace
}  // namespace morvane
