// 1,000 transactions entered through the storage layer onto a fresh year's
// files, each with a comment: as written before the change log, and as the
// program writes them now, each rehearsed, logged before its writes and
// completed after them. The logged run must stay within twice the other.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "changelog/change_log_writer.h"
#include "journal/journal_state.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "platform/files.h"
#include "years/year_state.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTransactions = 1000;

// A fresh year in a scratch folder: an empty journal, one filler record in
// the special, comment and breakdown files.
struct EntryYear {
  EntryYear()
      : dir(fs::temp_directory_path() /
            ("morvane-bench-entry-" + std::to_string(std::random_device{}()))),
        drives(dir.string(), [](const std::string&) -> std::optional<std::string> { return {}; }) {
    fs::create_directories(dir / "D");
    files.journal = made("D:\\MVN1991J", 0);
    files.special = made("D:\\MVN1991S", kSpecialRecordSize);
    files.comment = made("D:\\MVN1991C", kCommentRecordSize);
    files.breakdown = made("D:\\MVN1991B", kBreakdownRecordSize);
    files.next_special = files.next_comment = 2;
    files.prefix = "D:\\MVN1991";
    files.year = 1991;
  }
  ~EntryYear() {
    files.journal.close();
    files.special.close();
    files.comment.close();
    files.breakdown.close();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  File made(const std::string& name, int filler) {
    File file = drives.open(name, OpenMode::create_truncate);
    const std::string blanks(static_cast<std::size_t>(filler), ' ');
    if (filler > 0) file.write_at(0, blanks.data(), blanks.size());
    file.commit();
    return file;
  }
  // Receipt n of 12.34 from payor/payee 3 with its comment.
  CurrentTransaction receipt(uint32_t n) const {
    CurrentTransaction current;
    JournalRecord& record = current.record;
    record.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
    record.amount = 1234 + static_cast<int32_t>(n);
    record.month = 1;
    record.day = 5;
    record.payor_payee = 3;
    record.comment_link = static_cast<uint16_t>(files.next_comment);
    current.comment = "RENT " + std::to_string(n);
    return current;
  }

  fs::path dir;
  Drives drives;
  DataFileSet files;
};

void BM_Enter1000TransactionsUnlogged(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto year = std::make_unique<EntryYear>();
    state.ResumeTiming();
    for (uint32_t n = 1; n <= kTransactions; ++n) {
      CurrentTransaction current = year->receipt(n);
      if (write_transaction_to(year->files, current, n).failure != WriteFailure::none) {
        state.SkipWithError("a write failed");
        return;
      }
    }
    state.PauseTiming();
    year.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Enter1000TransactionsUnlogged)->Unit(benchmark::kMillisecond);

void BM_Enter1000TransactionsLogged(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto year = std::make_unique<EntryYear>();
    ChangeLogWriter log;
    if (!open_year_change_log(log, year->drives, year->files.prefix, 1991,
                              {"bench", [] { return int64_t{0}; }})) {
      state.SkipWithError("the log cannot be opened");
      return;
    }
    state.ResumeTiming();
    for (uint32_t n = 1; n <= kTransactions; ++n) {
      CurrentTransaction current = year->receipt(n);
      if (logged_write_transaction_to(&log, year->files, current, n, ChangeAction::entered)
              .failure != WriteFailure::none) {
        state.SkipWithError("a write failed");
        return;
      }
    }
    state.PauseTiming();
    log.close();
    year.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Enter1000TransactionsLogged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
