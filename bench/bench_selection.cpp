// The selected-transaction reports on a full generated year: 9,999
// transactions, a quarter of them allocated over 2-30 properties, one in
// ten to a special payor/payee. The selection over the whole journal (all
// properties, and one property, which looks up every allocated share), from
// memory and from the files as the screen reads them; and each of the five
// sorts on the 9,999 entries, each from the journal order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "platform/files.h"
#include "reports/working_set.h"

namespace morvane {
namespace {

constexpr uint32_t kTransactions = 9999;
// Plain records can carry this property, and so can allocated ones. A run of 15 shares starting at
// 110 covers 110 to 124 and so includes 120, while a run starting at 121 or above misses it.
constexpr int kSelectedProperty = 120;

struct Year {
  std::vector<uint8_t> journal;
  std::vector<uint8_t> breakdown;
  std::vector<uint8_t> special;
  ListImage payors{};
};

// Each draw takes from one generator with a fixed seed, so the year repeats from run to run with
// the same standard library. Adding, removing or reordering a draw changes everything generated
// after it.
Year generate_year() {
  std::mt19937 random(1991);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Year year;
  make_blank_list(year.payors);
  for (int p = 1; p <= kListItemCount; ++p) {
    set_item_name(year.payors, p, "PAYOR " + std::to_string(between(0, 99999)));
  }
  // Both images open with a blank record, but their numbering differs. Breakdown records count
  // from 0, so the first share is number 1; special records count from 1, so the blank is number 1
  // and the first name is number 2. The journal has no such record: transaction 1 sits at offset
  // 0.
  year.breakdown.assign(kBreakdownRecordSize, ' ');
  year.special.assign(kSpecialRecordSize, ' ');
  uint32_t next_breakdown = 1;
  uint32_t next_special = 2;
  for (uint32_t n = 1; n <= kTransactions; ++n) {
    JournalRecord record;
    const int bank = between(1, 3);
    std::array<uint8_t, 3> codes{kNotUsed, kNotUsed, kNotUsed};
    codes[static_cast<std::size_t>(bank - 1)] = between(0, 1) == 0 ? kReceipt : kDisbursement;
    // Bank 1's code goes to bits 2-3, bank 2's to bits 4-5 and bank 3's to bits 6-7. Bits 0-1 stay
    // clear.
    record.flags = static_cast<uint8_t>((codes[0] << 2) | (codes[1] << 4) | (codes[2] << 6));
    record.amount = between(-99'999, 99'999);
    record.month = static_cast<uint8_t>(between(1, 12));
    record.day = static_cast<uint8_t>(between(1, 28));
    record.check_number = static_cast<uint16_t>(between(0, 9999));
    record.payor_payee = static_cast<uint8_t>(between(1, 250));
    record.account = static_cast<uint8_t>(between(1, 250));
    record.property = static_cast<uint16_t>(between(1, 250));
    // Overrides the payor drawn above. This happens 999 times, so the links run from 2 to 1000.
    // Every twentieth transaction is also allocated below.
    if (n % 10 == 0) {
      record.payor_payee = kSpecialPayorPayee;
      record.special_link = static_cast<uint16_t>(next_special++);
      std::string name = "SPECIAL " + std::to_string(between(0, 99999));
      // Padding to the full record size keeps later names at the offsets their links imply.
      name.resize(kSpecialRecordSize, ' ');
      year.special.insert(year.special.end(), name.begin(), name.end());
    }
    if (n % 4 == 0) {
      const int shares = between(2, 30);
      const int first_property = between(100, 130);
      // Must come before the loop, which advances next_breakdown: the record has to point at its
      // first share.
      record.property = static_cast<uint16_t>(kAllocationBase + next_breakdown);
      for (int i = 0; i < shares; ++i) {
        const bool last = i + 1 == shares;
        // Each share links to the one after it, and 0 ends the chain. Three shares starting at
        // number 1 link to 2, 3 and 0, and the next chain starts at 4. The highest property is 130
        // + 29 = 159, which still fits its byte.
        BreakdownRecord part{static_cast<uint16_t>(last ? 0 : next_breakdown + 1),
                             static_cast<uint8_t>(first_property + i), 0, between(1, 999)};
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

// Generated on the first call and then shared. The benchmarks call it ahead of their loops, so
// generation is not timed.
const Year& year() {
  static const Year generated = generate_year();
  return generated;
}

TransactionFilter all_of_the_year(int property) {
  TransactionFilter filter;
  filter.property = property;
  return filter;
}

void BM_SelectAllProperties(benchmark::State& state) {
  const Year& y = year();
  // Built outside the loop, so the time covers the selection and the release of its result, but
  // not the making of this image.
  const BreakdownImage breakdown(y.breakdown);
  for (auto _ : state) {
    TransactionWorkingSet set =
        select_transactions(y.journal, kTransactions + 1, breakdown, all_of_the_year(0));
    benchmark::DoNotOptimize(set.sequence.data());
  }
}
BENCHMARK(BM_SelectAllProperties)->Unit(benchmark::kMillisecond);

void BM_SelectOneProperty(benchmark::State& state) {
  const Year& y = year();
  const BreakdownImage breakdown(y.breakdown);
  for (auto _ : state) {
    TransactionWorkingSet set = select_transactions(y.journal, kTransactions + 1, breakdown,
                                                    all_of_the_year(kSelectedProperty));
    benchmark::DoNotOptimize(set.sequence.data());
  }
}
BENCHMARK(BM_SelectOneProperty)->Unit(benchmark::kMillisecond);

// As the screen does it: the journal and the breakdown file read, then the selection.
void BM_SelectOnePropertyFromFiles(benchmark::State& state) {
  const Year& y = year();
  std::random_device entropy;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("morvane-bench-select-" + std::to_string(entropy()));
  std::filesystem::create_directories(dir);
  Drives drives(dir.string(), [](const std::string&) -> std::optional<std::string> { return {}; });
  File journal = drives.open("D:\\MVN1991J", OpenMode::create_truncate);
  File breakdown = drives.open("D:\\MVN1991B", OpenMode::create_truncate);
  journal.write_at(0, y.journal.data(), y.journal.size());
  breakdown.write_at(0, y.breakdown.data(), y.breakdown.size());
  for (auto _ : state) {
    // Both reads sit inside the loop, so each iteration pays for them as well as for the
    // selection.
    const BreakdownImage image(read_breakdown_file(breakdown));
    TransactionWorkingSet set = select_transactions(read_journal_file(journal), kTransactions + 1,
                                                    image, all_of_the_year(kSelectedProperty));
    benchmark::DoNotOptimize(set.sequence.data());
  }
  journal.close();
  breakdown.close();
  // With an error code passed in, a failed removal of the scratch folder is ignored instead of
  // throwing.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_SelectOnePropertyFromFiles)->Unit(benchmark::kMillisecond);

// One sort from the journal order of all 9,999 entries; the special names
// are read into memory once per sort, as the screen does.
void BM_Sort(benchmark::State& state) {
  const Year& y = year();
  // Arguments 0 to 4 become the keys '5' to '9', and the label shows that key.
  const auto order = static_cast<SortOrder>('5' + state.range(0));
  const TransactionWorkingSet loaded = load_all_transactions(y.journal, kTransactions + 1);
  TransactionWorkingSet set = loaded;
  for (auto _ : state) {
    // Without this reset, each iteration after the first would sort a sequence already in order.
    // Restoring the sequence alone is enough only while the sort leaves the entries themselves
    // untouched.
    set.sequence = loaded.sequence;
    const SpecialNames specials(order == SortOrder::by_name ? y.special : std::vector<uint8_t>{});
    sort_working_set(set, order, y.payors, specials);
    benchmark::DoNotOptimize(set.sequence.data());
  }
  state.SetLabel(std::string("key ") + static_cast<char>(order));
}
BENCHMARK(BM_Sort)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
