// Print Transactions over the fullest year the numbering holds: 9,999
// transactions, every one with a comment and one in ten with a special
// payor/payee, and 65,285 allocated shares, every share listed. The whole
// run from transaction 1 with allocations goes to a printer that is a file,
// as $MORVANE_PRINTER names one, and as a File Only print file; each is
// measured against writing the same bytes to a file in the same run (the
// print file's floor commits them, as the run commits its file). A run
// should stay within three times its floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "platform/printer.h"
#include "platform/scripted_console.h"
#include "reports/print_transactions.h"
#include "reports/transaction_print.h"
#include "support/generated_year.h"

namespace morvane {
namespace {

constexpr uint32_t kTransactions = 9999;
constexpr uint32_t kShares = 65'285;
// The key that acknowledges "Printing Complete"; the run's polls never see it.
constexpr char kAcknowledge[] = "{Poll 1000000}x";

std::filesystem::path unique_temp_dir() {
  std::random_device entropy;
  auto dir = std::filesystem::temp_directory_path() /
             ("morvane-bench-print-" + std::to_string(entropy()) + std::to_string(entropy()));
  std::filesystem::create_directories(dir);
  return dir;
}

template <std::size_t N>
void append(std::vector<uint8_t>& file, const std::array<uint8_t, N>& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  ::close(fd);
}

// Drive D's 1991 with the generated journal and breakdown, a comment on
// every transaction, special names on every tenth and every list entry named.
struct PrintYear {
  PrintYear()
      : dir(unique_temp_dir()),
        drives(dir.string(), [](const std::string&) -> std::optional<std::string> { return {}; }),
        printer_path(dir / "PRN.TXT"),
        printer(open_system_printer(dir.string(), printer_path.c_str())),
        app(Platform{console, drives, *printer, clock, Settings{}}) {
    std::filesystem::create_directories(dir / "D");
    testing::GeneratedYear year = testing::generate_year({kTransactions, kShares, 1991});
    std::vector<uint8_t> journal;
    std::vector<uint8_t> special;
    std::vector<uint8_t> comment;
    for (uint32_t n = 1; n <= kTransactions; ++n) {
      JournalRecord record = decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
          year.journal.data() + journal_offset(n), kJournalRecordSize));
      record.check_number = static_cast<uint16_t>(n);
      record.payor_payee = static_cast<uint8_t>(n % kListItemCount + 1);
      record.account = static_cast<uint8_t>(n * 7 % kListItemCount + 1);
      std::string text = "RENT FOR UNIT " + std::to_string(n) + " AS AGREED";
      text.resize(kCommentRecordSize, ' ');
      comment.insert(comment.end(), text.begin(), text.end());
      record.comment_link = static_cast<uint16_t>(n);
      if (n % 10 == 0) {
        std::string name = "SPECIAL PAYOR " + std::to_string(n);
        name.resize(kSpecialRecordSize, ' ');
        special.insert(special.end(), name.begin(), name.end());
        record.payor_payee = kSpecialPayorPayee;
        record.special_link = static_cast<uint16_t>(special.size() / kSpecialRecordSize);
      }
      append(journal, encode(record));
    }
    write_file(dir / "D" / "MVN1991J", journal);
    write_file(dir / "D" / "MVN1991B", year.breakdown);
    write_file(dir / "D" / "MVN1991S", special);
    write_file(dir / "D" / "MVN1991C", comment);

    for (ListImage& list : app.lists.images) {
      make_blank_list(list);
      for (int item = 1; item <= kListItemCount; ++item)
        set_item_name(list, item, "NAME OF ENTRY NUMBER " + std::to_string(item) + " IN FULL");
    }
    DataFileSet& files = app.years.files;
    files.prefix = "D:\\MVN1991";
    files.year = 1991;
    files.year_text = "1991";
    files.year_two_digits = "91";
    files.journal = drives.open("D:\\MVN1991J", OpenMode::read_write);
    files.breakdown = drives.open("D:\\MVN1991B", OpenMode::read_write);
    files.special = drives.open("D:\\MVN1991S", OpenMode::read_write);
    files.comment = drives.open("D:\\MVN1991C", OpenMode::read_write);
    files.next_journal = kTransactions + 1;
    files.next_breakdown = static_cast<uint32_t>(year.breakdown.size() / kBreakdownRecordSize);
    files.next_special = static_cast<uint32_t>(special.size() / kSpecialRecordSize) + 1;
    files.next_comment = kTransactions + 1;
  }
  ~PrintYear() {
    app.reports.print_file.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  PrintYear(const PrintYear&) = delete;
  PrintYear& operator=(const PrintYear&) = delete;

  // One whole run; the printer's file starts empty, as the floor's does.
  void print(PaperMode mode) {
    write_file(printer_path, {});
    console.type(kAcknowledge);
    run_transaction_print(app, 1, mode, true);
    app.printer.end_job();
    app.commands.pending = 0;
  }

  std::filesystem::path dir;
  ScriptedConsole console;
  Drives drives;
  std::filesystem::path printer_path;
  std::unique_ptr<Printer> printer;
  FixedClock clock{{1991, 12, 31, 2}};
  App app;
};

PrintYear& print_year() {
  static PrintYear year;
  return year;
}

std::vector<uint8_t> printed_bytes(PaperMode mode) {
  PrintYear& year = print_year();
  year.print(mode);
  const std::filesystem::path file =
      mode == PaperMode::file_only ? year.dir / "D" / "MVN91000.PTW" : year.printer_path;
  std::vector<uint8_t> bytes(std::filesystem::file_size(file));
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    bytes.clear();
  if (fd >= 0) ::close(fd);
  return bytes;
}

void per_transaction(benchmark::State& state, std::size_t bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransactions);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The bytes the run prints, written whole to a file made empty first.
void write_floor(benchmark::State& state, PaperMode mode, bool commit) {
  const std::vector<uint8_t> bytes = printed_bytes(mode);
  if (bytes.empty()) state.SkipWithError("nothing printed");
  const std::filesystem::path file = print_year().dir / "floor.txt";
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (commit && ::fsync(fd) != 0)) {
      state.SkipWithError("write failed");
    }
    if (fd >= 0) ::close(fd);
  }
  per_transaction(state, bytes.size());
}

void print_run(benchmark::State& state, PaperMode mode) {
  PrintYear& year = print_year();
  const std::size_t size = printed_bytes(mode).size();
  for (auto _ : state) year.print(mode);
  if (year.console.screen_text().find("Printing Complete") == std::string::npos)
    state.SkipWithError("the run did not complete");
  per_transaction(state, size);
}

void BM_PrintFloorWriteSameBytes(benchmark::State& state) {
  write_floor(state, PaperMode::auto_change, false);
}
BENCHMARK(BM_PrintFloorWriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_PrintTransactionsToPrinterFile(benchmark::State& state) {
  print_run(state, PaperMode::auto_change);
}
BENCHMARK(BM_PrintTransactionsToPrinterFile)->Unit(benchmark::kMillisecond);

void BM_PrintFileFloorWriteAndCommitSameBytes(benchmark::State& state) {
  write_floor(state, PaperMode::file_only, true);
}
BENCHMARK(BM_PrintFileFloorWriteAndCommitSameBytes)->Unit(benchmark::kMillisecond);

void BM_PrintTransactionsToPrintFile(benchmark::State& state) {
  print_run(state, PaperMode::file_only);
}
BENCHMARK(BM_PrintTransactionsToPrintFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
