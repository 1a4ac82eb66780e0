// Importing a bank's statement of 2,000 lines against a full year of 9,999
// transactions: the CSV read and the matching together, and the OFX read
// through libofx on its own (it starts a parser over a file each time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/statement_file.h"
#include "reconcile/statement_import.h"
#include "reports/working_set.h"
#include "support/generated_year.h"

namespace morvane {
namespace {

constexpr int kYear = 1991;
constexpr std::size_t kLines = 2000;

// The CSV and OFX texts are filled in the same loop, so they describe the same lines. The whole
// working set is kept beside them because the matching runs against the full year, not just the
// entries used here.
struct StatementBench {
  TransactionWorkingSet set;
  std::string csv = "Date,Amount,Check Number,Description\n";
  std::string ofx;

  StatementBench() {
    const testing::GeneratedYear year = testing::generate_year({9999, 20000, 1991});
    set = load_all_transactions(year.journal, 10000);
    std::string transactions;
    std::size_t lines = 0;
    for (const WorkingEntry& entry : set.entries) {
      // A cap: the loop also ends if the entries run out first. Skipped entries do not advance the
      // count, which also drives the dates, check numbers and ids below.
      if (lines == kLines) break;
      const JournalRecord& record = entry.record;
      const uint8_t effect = record.bank_effect(1);
      if (record.deleted() || (effect != kReceipt && effect != kDisbursement)) continue;
      // Days up to 28 exist in every month, so the shifted dates stay valid, February included.
      if (record.month < 1 || record.month > 11 || record.day < 1 || record.day > 28) continue;
      // Money paid out turns negative. Widening before the negation keeps even the lowest 32-bit
      // amount from overflowing.
      const int64_t cents = effect == kReceipt ? record.amount : -int64_t{record.amount};
      // Posted a day or two after the books, every tenth line a check.
      const int day = std::min(record.day + static_cast<int>(lines % 3), 28);
      char amount[32];
      // The sign is written apart from the digits because -5 / 100 is 0 and would lose it; this
      // way -5 cents gives -0.05.
      std::snprintf(amount, sizeof amount, "%s%lld.%02lld", cents < 0 ? "-" : "",
                    static_cast<long long>(std::llabs(cents) / 100),
                    static_cast<long long>(std::llabs(cents) % 100));
      const std::string check = lines % 10 == 0 ? std::to_string(1000 + lines) : "";
      csv += std::to_string(record.month) + "/" + std::to_string(day) + "/" +
             std::to_string(kYear) + "," + amount + "," + check + ",ITEM\n";
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", kYear, record.month, day);
      transactions += std::string("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>") + date + "<TRNAMT>" +
                      amount + "<FITID>" + std::to_string(lines) +
                      (check.empty() ? "" : "<CHECKNUM>" + check) + "<NAME>ITEM</STMTTRN>\n";
      ++lines;
    }
    ofx =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
        "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
        "<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
        "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING"
        "</BANKACCTFROM><BANKTRANLIST><DTSTART>19910101<DTEND>19911231\n" +
        transactions +
        "</BANKTRANLIST><LEDGERBAL><BALAMT>0.00<DTASOF>19911231</LEDGERBAL></STMTRS>"
        "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  }
};

// Built once, before either timed loop starts.
const StatementBench& bench_data() {
  static const StatementBench data;
  return data;
}

void BM_StatementImportCsvReadAndMatch(benchmark::State& state) {
  const StatementBench& data = bench_data();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.csv.data()),
                                       data.csv.size());
  std::size_t matched = 0;
  for (auto _ : state) {
    const StatementFile file = read_statement_csv(bytes, true);
    const StatementMatch match =
        match_statement(file.accounts.at(0).lines, data.set.entries, kYear, 1, 12, {kYear, 12, 31});
    // Reported after the loop, so a run that stops finding matches shows up in the counter.
    matched = match.to_clear.size();
    benchmark::DoNotOptimize(matched);
  }
  state.counters["lines"] = static_cast<double>(kLines);
  state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_StatementImportCsvReadAndMatch)->Unit(benchmark::kMillisecond);

void BM_StatementImportOfxRead(benchmark::State& state) {
  const StatementBench& data = bench_data();
  const auto path = std::filesystem::temp_directory_path() / "morvane_bench_statement.ofx";
  // The temporary stream closes at the end of this statement, so the text is fully written before
  // the first read.
  std::ofstream(path, std::ios::binary) << data.ofx;
  std::size_t lines = 0;
  for (auto _ : state) {
    const OfxReading reading = read_ofx_file(path.string());
    // A reading without accounts reports 0 lines rather than touching a missing first element.
    lines = reading.accounts.empty() ? 0 : reading.accounts.front().lines.size();
    benchmark::DoNotOptimize(lines);
  }
  std::filesystem::remove(path);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_StatementImportOfxRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
