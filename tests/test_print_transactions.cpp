// Print Transactions from the main menu: the first transaction, the paper
// and allocation choices, the printed list with its allocations and page
// ends, the print file, and every failure shown.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands.h"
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
      {"a block", [](Drives& d) { d.fail_write(".PTW", 5); },
       "Error Writing C:\\MVN26000.PTW - Press Any Key"},
      {"the commit", [](Drives& d) { d.fail_commit(".PTW", 1); },
       "Error Writing C:\\MVN26000.PTW - Press Any Key"},
  };
  for (const Case& c : cases) {
    Harness h(std::string(kFromFirst) + "{Right}{Right}{Enter}{Enter}");
    testing::write_totals_year(h.dir.path(), year_with(6));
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
