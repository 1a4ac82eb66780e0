// Print Transactions from the main menu: the first transaction, the paper
// and allocation choices, the printed list with its allocations and page
// ends, the print file, and every failure shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/startup.h"
#include "journal/listing_block.h"
#include "reports/transaction_print.h"
#include "support/golden.h"
#include "support/harness.h"
#include "test_totals_fixture.h"

namespace morvane {
namespace {

using testing::golden;
using testing::Harness;
using testing::Totals;

// The opening screen, Print Transactions, transaction 1 shown and taken.
constexpr char kFromFirst[] = "xf1{Enter}{Enter}";
// A key the run's polls do not see (it polls before every transaction),
// read only when the program waits: after the run, or at a page end.
constexpr char kLaterKey[] = "{Poll 10000}";

Totals year_with(int transactions) {
  Totals t;
  for (int n = 0; n < transactions; ++n) t.receipt(100 * (n + 1), 1, 1);
  return t;
}

std::string file_text(const Harness& h, const std::string& name) {
  auto bytes = testing::read_bytes(h.file("C") / name);
  return {bytes.begin(), bytes.end()};
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool screen_shows(const Harness& h, const std::string& text) {
  return h.console.screen_text().find(text) != std::string::npos;
}

TEST(PrintTransactions, Screen) {
  Harness h("xf2{Enter}");
  testing::write_totals_year(h.dir.path(), year_with(3));
  h.run();
  EXPECT_EQ(h.text(0, 31, 18), "PRINT TRANSACTIONS");
  EXPECT_EQ(h.text(2, 5, 32), "First Transaction to be Printed:");
  EXPECT_EQ(h.text(6, 0, 16), std::string("Transaction 2\0\0\0", 16));
  EXPECT_EQ(h.text(5, 0, 6), "1/5/26") << "transaction 2 shown from row 5";
  EXPECT_EQ(h.row(12),
            "Print Auto Paper Change     Print Manual Paper Change                  File Only");
  EXPECT_EQ(h.attribute(12, 0), 0x70);
  EXPECT_EQ(h.attribute(12, 28), h.app.screen.attributes[0]);
  EXPECT_EQ(h.attribute(14, 15), 0x70);
  EXPECT_TRUE(h.row(20).starts_with("To Display a Transaction - Enter Transaction Number"));

  Harness choices("xf2{Enter}{Enter}{Right}{Right}{Right}{Enter}{Right}");
  testing::write_totals_year(choices.dir.path(), year_with(3));
  choices.run();
  EXPECT_EQ(choices.attribute(12, 71), 0x70) << "File Only, the highlight stops there";
  EXPECT_EQ(choices.attribute(12, 28), choices.app.screen.attributes[0]);
  EXPECT_EQ(choices.attribute(14, 41), 0x70);
  EXPECT_EQ(choices.attribute(14, 15), choices.app.screen.attributes[0]);
  EXPECT_TRUE(
      choices.row(20).starts_with("\xe2\x86\x90 or \xe2\x86\x92 = Move Highlight for Print "
                                  "Allocation Choice"));
}

// Allocated receipts and disbursements with their shares in their own
// columns, a deleted transaction, and a transfer that never lists one.
TEST(PrintTransactions, PrintedListGolden) {
  Totals t;
  t.allocated(t.receipt(10000, 1, 1, 0), {{3, 2500}, {7, 7500}});
  t.allocated(t.disbursement(-4000, 2, 5, 0), {{7, -1000}, {3, 0}, {4, -3000}});
  t.receipt(555, 2, 1).flags |= kDeletedBit;
  t.allocated(t.transfer(90000, 3), {{3, 90000}});
  t.receipt(1, 12, 2, 7);
  Harness h(std::string(kFromFirst) + "{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), t);
  h.run();
  const std::string& out = h.printer.output;
  EXPECT_EQ(out, golden("print_transactions.prn", out));
  EXPECT_NE(out.find("Transaction 3    Has Been Deleted"), std::string::npos);
  EXPECT_EQ(out.find("Allocations In Transaction 4"), std::string::npos) << "a transfer";
  EXPECT_NE(out.find("\r\nProp 7   OAK \"THE\" AVENUE" + std::string(25, ' ') + "$        75.00" +
                     std::string(16, ' ') + "\r\n"),
            std::string::npos)
      << "a receipt's share in the receipts column";
  EXPECT_NE(out.find("\r\nProp 4   " + std::string(41 + 16, ' ') + "$       -30.00\r\n"),
            std::string::npos)
      << "a disbursement's share in the disbursements column";
  EXPECT_EQ(out.find("Prop 3   ELM STREET" + std::string(31, ' ') + std::string(16, ' ') +
                     "$         0.00"),
            std::string::npos)
      << "a share of 0 is not listed";
  EXPECT_TRUE(
      out.starts_with("\x08\rYEAR 2026       List of All Transactions - Showing "
                      "Allocations\n\r\n\t"));
  EXPECT_TRUE(out.ends_with(std::string(kDottedLine) + "\r\n\f"));
  EXPECT_TRUE(screen_shows(h, "Printing Complete"));
  EXPECT_EQ(h.app.commands.pending, pending::kNone) << "back at the main menu, which waits";
}

TEST(PrintTransactions, PagesEndAfterFiftyThreeLinesAndManualPaperWaits) {
  Harness h(std::string(kFromFirst) + "{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), year_with(20));
  h.run();
  const std::string& out = h.printer.output;
  EXPECT_EQ(count_of(out, "List of All Transactions"), 3) << "pages of 9, 9 and 2 blocks";
  EXPECT_EQ(count_of(out, "\r\f"), 2);
  const auto second_page = out.find("\r\fYEAR 2026");
  ASSERT_NE(second_page, std::string::npos);
  EXPECT_EQ(count_of(out.substr(0, second_page), "Comment:"), 9);

  // Manual paper change: one key per page end; without a second key the
  // program waits at the second page end.
  Harness manual(std::string(kFromFirst) + "{Right}{Enter}{Enter}" + kLaterKey + "{Enter}");
  testing::write_totals_year(manual.dir.path(), year_with(20));
  manual.run();
  EXPECT_TRUE(screen_shows(manual, "Change Paper and Press \"Enter\" to Continue Printing"));
  EXPECT_EQ(count_of(manual.printer.output, "\r\f"), 2);
  EXPECT_EQ(count_of(manual.printer.output, "Comment:"), 18);
}

// The header of a print file is written once, however long the file: 50
// transactions run well past a count that an 8-bit counter would wrap.
TEST(PrintTransactions, FileOnlyHasOneHeaderAndIsClosedAtTheEnd) {
  Harness h(std::string(kFromFirst) + "{Right}{Right}{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), year_with(50));
  h.run();
  EXPECT_TRUE(screen_shows(h, "The Print Transactions Print File is Named \"C:\\MVN26000.PTW\""));
  EXPECT_TRUE(screen_shows(h, "Printing Complete"));
  EXPECT_FALSE(h.app.reports.print_file.is_open());
  const std::string text = file_text(h, "MVN26000.PTW");
  EXPECT_EQ(count_of(text, "List of All Transactions"), 1);
  EXPECT_EQ(count_of(text, "Comment:"), 50);
  EXPECT_EQ(text.find('\f'), std::string::npos);
  EXPECT_TRUE(text.starts_with("YEAR 2026")) << "no printer bytes in the file";
  EXPECT_TRUE(h.printer.output.empty());
}

// A second File Only run, without allocations and for the property the
// report selection holds, finds the first file closed and whole.
TEST(PrintTransactions, SecondFileOnlyRunAndTheFileNames) {
  Harness h(std::string(kFromFirst) + "{Right}{Right}{Enter}{Enter}" + kLaterKey + "x" +
            "f1{Enter}{Enter}{Right}{Right}{Enter}{Right}{Enter}");
  testing::write_totals_year(h.dir.path(), year_with(12));
  h.app.reports.selection.property = 7;
  h.run();
  const std::string first = file_text(h, "MVN26007.PTW");
  const std::string second = file_text(h, "MVN26007.PTO");
  EXPECT_EQ(count_of(first, "Comment:"), 12);
  EXPECT_EQ(count_of(second, "Comment:"), 12);
  EXPECT_NE(second.find("Not Showing Allocations"), std::string::npos);
  EXPECT_FALSE(h.app.reports.print_file.is_open());
}

TEST(PrintTransactions, AKeyStopsTheRun) {
  Harness h(std::string(kFromFirst) + "{Enter}{Enter}{Poll 3}x");
  testing::write_totals_year(h.dir.path(), year_with(8));
  h.run();
  EXPECT_EQ(count_of(h.printer.output, "Comment:"), 3);
  EXPECT_TRUE(h.printer.output.ends_with("\r\n\f")) << "the form feed is still written";
  EXPECT_TRUE(screen_shows(h, "Printing Complete"));
}

TEST(PrintTransactions, FailuresAreShownWithoutCompletion) {
  struct Case {
    const char* what;
    std::function<void(Drives&)> fault;
    const char* message;
  } cases[] = {
      {"an old file that may not be written",
       [](Drives& d) {
         testing::write_bytes(*d.host_path("C:\\MVN26000.PTW"), {'o', 'l', 'd'});
         d.deny_access_to(".PTW", Drives::Denied::writing);
       },
       "Cannot Create File C:\\MVN26000.PTW - Press Any Key"},
      {"the header", [](Drives& d) { d.fail_write(".PTW", 1); },
       "Error Writing C:\\MVN26000.PTW - Press Any Key"},
      {"a later block", [](Drives& d) { d.fail_write(".PTW", 2); },
       "Error Writing C:\\MVN26000.PTW - Press Any Key"},
      {"the commit", [](Drives& d) { d.fail_commit(".PTW", 1); },
       "Error Writing C:\\MVN26000.PTW - Press Any Key"},
  };
  for (const Case& c : cases) {
    Harness h(std::string(kFromFirst) + "{Right}{Right}{Enter}{Enter}");
    // Enough blocks for the file to be written in more than one write.
    testing::write_totals_year(h.dir.path(), year_with(150));
    c.fault(h.drives);
    h.run();
    EXPECT_TRUE(screen_shows(h, c.message)) << c.what;
    EXPECT_FALSE(screen_shows(h, "Printing Complete")) << c.what;
    EXPECT_FALSE(h.app.reports.print_file.is_open()) << c.what;
  }

  testing::FailingPrinterRun printer(std::string(kFromFirst) + "{Enter}{Enter}", year_with(3));
  printer.run();
  EXPECT_TRUE(printer.shows("Printer is Not Functioning"));
  EXPECT_FALSE(printer.shows("Printing Complete"));
}

// A symbolic link planted at a report's name is refused as a file that
// cannot be made, and what it names (or would name) is left as it was.
TEST(PrintTransactions, APlantedLinkAtTheFileNameLeavesItsTargetAlone) {
  for (const bool dangling : {false, true}) {
    Harness h(std::string(kFromFirst) + "{Right}{Right}{Enter}{Enter}");
    testing::write_totals_year(h.dir.path(), year_with(3));
    const auto target = h.file("precious");
    if (!dangling) testing::write_bytes(target, {'k', 'e', 'p', 't'});
    std::filesystem::create_symlink(target, h.file("C") / "MVN26000.PTW");
    h.run();
    EXPECT_TRUE(screen_shows(h, "Cannot Create File C:\\MVN26000.PTW - Press Any Key")) << dangling;
    EXPECT_FALSE(screen_shows(h, "Printing Complete")) << dangling;
    if (dangling) {
      EXPECT_FALSE(std::filesystem::exists(target)) << "not made through the link";
    } else {
      EXPECT_EQ(testing::read_bytes(target), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    }
  }
  // Every report file is opened the same way.
  Harness h;
  const auto target = h.file("precious");
  testing::write_bytes(target, {'k', 'e', 'p', 't'});
  std::filesystem::create_directories(h.file("C"));
  for (const char* name : {"MVN26000.PTO", "MVN93000.RSN", "MVN26007.PRN"}) {
    std::filesystem::create_symlink(target, h.file("C") / name);
    EXPECT_FALSE(h.drives.open(std::string("C:\\") + name, OpenMode::create_truncate).is_open())
        << name;
  }
  EXPECT_EQ(testing::read_bytes(target), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
  // A file of its own is still emptied.
  testing::write_bytes(h.file("C") / "MVN26000.PTW", {'o', 'l', 'd'});
  File own = h.drives.open("C:\\MVN26000.PTW", OpenMode::create_truncate);
  EXPECT_TRUE(own.is_open());
  EXPECT_EQ(own.length(), 0);
}

// The program from start-up on a printer made for the test, which may watch
// the console.
struct PrinterRun {
  using Make = std::function<std::unique_ptr<Printer>(const ScriptedConsole&)>;
  PrinterRun(std::string_view script, const Totals& t, const Make& make)
      : console(script),
        drives(dir.path().string(),
               [](const std::string&) -> std::optional<std::string> { return std::nullopt; }),
        clock({testing::kTotalsYear, 12, 20, 0}),
        printer(make(console)),
        app(Platform{console, drives, *printer, clock, Settings{}}) {
    testing::write_totals_year(dir.path(), t);
  }
  void run() {
    try {
      run_program(app);
    } catch (const ScriptExhausted&) {
    }
  }
  bool shows(const std::string& text) const {
    return console.screen_text().find(text) != std::string::npos;
  }

  testing::TempDir dir;
  ScriptedConsole console;
  Drives drives;
  FixedClock clock;
  std::unique_ptr<Printer> printer;
  App app;
};

// Counts the writes it is handed.
struct CountingPrinter : MemoryPrinter {
  using Printer::write;
  bool write(const void* data, std::size_t count) override {
    ++writes;
    return MemoryPrinter::write(data, count);
  }
  int writes = 0;
};

// The list goes out a transaction at a time and in few writes, never a write
// a line.
TEST(PrintTransactions, TheListGoesOutInFewWrites) {
  Totals t = year_with(30);
  for (int n = 0; n < 10; ++n) t.allocated(t.receipt(300, 2, 1, 0), {{3, 100}, {7, 100}, {9, 100}});
  CountingPrinter* device = nullptr;
  PrinterRun run(std::string(kFromFirst) + "{Enter}{Enter}", t, [&](const ScriptedConsole&) {
    auto made = std::make_unique<CountingPrinter>();
    device = made.get();
    return made;
  });
  run.run();
  EXPECT_TRUE(run.shows("Printing Complete"));
  EXPECT_EQ(count_of(device->output, "Comment:"), 40);
  EXPECT_EQ(count_of(device->output, "Allocations In Transaction"), 10);
  EXPECT_LE(device->writes, 3) << "the wake-up bytes, the list, the form feed";
}

// A printer that is not ready at first: every write waits once, and the
// message row is kept as the terminal showed it while it waited.
class NotReadyPrinter : public MemoryPrinter {
 public:
  explicit NotReadyPrinter(const ScriptedConsole& console) : console_(console) {}
  using Printer::write;
  bool write_waiting(const void* data, std::size_t count,
                     const KeepWaiting& keep_waiting) override {
    if (!keep_waiting()) return false;
    shown_while_waiting.push_back(console_.presented_row_text(18));
    return write(data, count);
  }
  std::vector<std::string> shown_while_waiting;

 private:
  const ScriptedConsole& console_;
};

TEST(PrintTransactions, TheNoticeIsSeenWhileThePrinterIsNotReady) {
  NotReadyPrinter* device = nullptr;
  PrinterRun run(std::string(kFromFirst) + "{Enter}{Enter}" + kLaterKey + "x", year_with(12),
                 [&](const ScriptedConsole& console) {
                   auto made = std::make_unique<NotReadyPrinter>(console);
                   device = made.get();
                   return made;
                 });
  run.run();
  EXPECT_TRUE(run.shows("MAIN MENU"));
  ASSERT_GE(device->shown_while_waiting.size(), 2u);
  EXPECT_NE(device->shown_while_waiting[0].find("Printer is Not Functioning"), std::string::npos)
      << "the wake-up bytes wait under the notice";
  EXPECT_NE(device->shown_while_waiting[1].find("Now Printing - Press Any Key to Stop Printing"),
            std::string::npos);
  EXPECT_EQ(count_of(device->output, "Comment:"), 12);
}

// A FIFO for a printer, and a reader that comes only if the program waits
// in open() for one: it takes the bytes so that the run can go on, and tells.
struct Spool {
  Spool() : fifo((dir.path() / "lp0").string()) {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    rescue = std::thread([this] {
      for (int wait = 0; wait < 500 && !done; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done) return;
      rescued = true;
      const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      char bytes[4096];
      while (!done) {
        if (::read(reader, bytes, sizeof bytes) <= 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ::close(reader);
    });
  }
  ~Spool() {
    done = true;
    rescue.join();
  }
  testing::TempDir dir;
  std::string fifo;
  std::atomic<bool> done{false};
  std::atomic<bool> rescued{false};
  std::thread rescue;
};

// With no reader on the printer's FIFO the run waits under "Printer is Not
// Functioning" without ever blocking; Esc or F10 gives it up as a printer
// that stops taking output does.
TEST(PrintTransactions, EscOrF10GivesUpAFifoPrinterWithoutAReader) {
  for (const char* key : {"{Esc}", "{F10}"}) {
    Spool spool;
    PrinterRun run(std::string(kFromFirst) + "{Enter}{Enter}" + key, year_with(3),
                   [&](const ScriptedConsole&) {
                     return open_system_printer(spool.dir.path().string(), spool.fifo.c_str());
                   });
    run.run();
    spool.done = true;
    EXPECT_FALSE(spool.rescued) << key << ": never held up in open()";
    EXPECT_TRUE(run.shows("Printer is Not Functioning")) << key;
    EXPECT_FALSE(run.shows("Printing Complete")) << key;
  }
}

// The open is tried again while the run waits: a reader that comes later
// gets the whole run.
TEST(PrintTransactions, AFifoPrinterWhoseReaderComesLaterGetsTheWholeRun) {
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    char bytes[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!got.ends_with('\f') && std::chrono::steady_clock::now() < deadline) {
      const ssize_t count = ::read(fd, bytes, sizeof bytes);
      if (count > 0) {
        got.append(bytes, static_cast<std::size_t>(count));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ::close(fd);
  });
  PrinterRun run(std::string(kFromFirst) + "{Enter}{Enter}" + kLaterKey + "x", year_with(200),
                 [&](const ScriptedConsole&) {
                   return open_system_printer(dir.path().string(), fifo.c_str());
                 });
  run.run();
  reader.join();
  EXPECT_TRUE(run.shows("MAIN MENU"));
  EXPECT_TRUE(got.starts_with("\x08\rYEAR 2026"));
  EXPECT_EQ(count_of(got, "Comment:"), 200);
  EXPECT_TRUE(got.ends_with("\r\n\f"));
}

TEST(TransactionPrint, PageCountAndLines) {
  TransactionPages file(PaperMode::file_only);
  file.count(4);
  for (int block = 0; block < 60; ++block) file.count(6);
  EXPECT_FALSE(file.full_after_block());
  EXPECT_FALSE(file.header_due());
  EXPECT_EQ(file.lines(), 364) << "no wrap";
  TransactionPages paper(PaperMode::auto_change);
  EXPECT_TRUE(paper.header_due());
  paper.count(4 + 8 * 6);
  EXPECT_FALSE(paper.full_after_block()) << "52 lines";
  paper.count(6);
  EXPECT_TRUE(paper.full_after_block());
  EXPECT_EQ(transaction_print_extension(true), ".PTW");
  EXPECT_EQ(transaction_print_extension(false), ".PTO");
  JournalRecord transfer = testing::journal_record(100, kReceipt, kDisbursement);
  transfer.property = kAllocationBase + 1;
  EXPECT_FALSE(lists_allocations(transfer, true));
  JournalRecord receipt = testing::journal_record(100, kReceipt);
  receipt.property = kAllocationBase + 1;
  EXPECT_TRUE(lists_allocations(receipt, true));
  EXPECT_FALSE(lists_allocations(receipt, false));
}

}  // namespace
}  // namespace morvane
