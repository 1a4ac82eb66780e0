// The account totals screen driven from the main menu: the property, kind
// and month stages, the report on the screen and the printer, the import
// file, and every failure shown.
#include <gtest/gtest.h>

#include <functional>

#include "app/startup.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "test_totals_fixture.h"

namespace morvane {
namespace {

using testing::Harness;
using testing::Totals;

using testing::kTotalsYear;

// Reads a file from the host directory that stands for drive C. The bytes are not converted, so
// the CR LF endings can be compared.
std::string file_text(const Harness& h, const std::string& name) {
  auto bytes = testing::read_bytes(h.file("C") / name);
  return {bytes.begin(), bytes.end()};
}

// Each row is searched on its own, so a text running on from one row to the next is not found.
bool screen_shows(const Harness& h, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (h.row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The net through February is 1234.56 - 0.50 - 999.99 = 234.07, which the screen and printer tests
// expect. Only the -0.50 on LATE FEES belongs to property 7, and the latest month is February.
Totals small_year() {
  Totals t;
  t.receipt(123456, 1, 1);
  t.receipt(-50, 2, 2, 7);
  t.disbursement(99999, 2, 6);
  return t;
}

// The opening screen, then the account totals from the menu.
constexpr char kToTotals[] = "xi";

TEST(AccountTotalsScreen, PropertyStage) {
  // The keys are fixed when the harness is made, and the year's files must be in its directory
  // before run. To look at another stage, a test makes a new harness with other keys.
  Harness h(std::string(kToTotals) + "5{Enter}");
  testing::write_totals_year(h.dir.path(), small_year());
  h.run();
  EXPECT_EQ(h.text(0, 25, 30), "READ/PRINT/FILE ACCOUNT TOTALS");
  EXPECT_EQ(h.row(2).substr(0, 18), "Property(s): 5   -");
  // Property 5 has no name in the list, so Enter is refused and the screen still asks for a number
  // on row 21.
  EXPECT_EQ(h.text(2, 19, 40), "No Property Assigned to this Number     ");
  EXPECT_EQ(h.text(6, 24, 33), "READ ACCOUNT TOTALS ON THE SCREEN");
  EXPECT_EQ(h.text(12, 17, 46), "CREATE LOTUS 123 IMPORT FILE YEAR TOTALS ONLY ");
  EXPECT_EQ(h.text(21, 0, 48), "Key in Property Number or F1 to Select from List");

  Harness chosen(std::string(kToTotals) + "{Bksp}3{Enter}");
  testing::write_totals_year(chosen.dir.path(), small_year());
  chosen.run();
  // The name is padded to the 40 cells of its field, which clears whatever the field showed
  // before.
  EXPECT_EQ(chosen.text(2, 18, 40), "ELM STREET" + std::string(30, ' '));
  EXPECT_EQ(chosen.attribute(2, 18), 0x70);
  EXPECT_EQ(chosen.app.reports.selection.property, 3);
  EXPECT_EQ(chosen.attribute(6, 17), 0x70) << "the kind bar on the first kind";

  Harness all(std::string(kToTotals) + "{Down}{Down}{F6}{Enter}");
  testing::write_totals_year(all.dir.path(), small_year());
  all.run();
  EXPECT_EQ(all.text(2, 18, 39), "Transactions with All Properties Shown ");
  // Property 0 is the stored value for all properties, the same number the journal pass takes.
  EXPECT_EQ(all.app.reports.selection.property, 0);
}

// The three Enters accept all properties, the report on the screen and the months of ALL. Nothing
// was received for RENT in February, so its first column is 0.00 and its January amount appears
// only in the second.
TEST(AccountTotalsScreen, ReportOnTheScreen) {
  Harness h(std::string(kToTotals) + "{Enter}{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), small_year());
  h.run();
  EXPECT_EQ(h.text(1, 0, 32), "TRANSACTIONS WITH ALL PROPERTIES");
  EXPECT_EQ(h.text(1, 54, 26), " FEBRUARY     JAN thru FEB") << "ALL runs to the latest month";
  EXPECT_EQ(h.text(2, 0, 8), "RECEIPTS");
  EXPECT_EQ(h.attribute(2, 0), h.app.screen.attributes[2]);
  EXPECT_EQ(h.row(3),
            "1     RENT                                        $         0.00  $     1,234.56");
  EXPECT_EQ(h.text(4, 0, 15), "2     LATE FEES");
  EXPECT_EQ(h.text(6, 0, 13), "DISBURSEMENTS");
  // Rows 2 to 8 hold two sections, each with its title, accounts and total, so the net line falls
  // on row 9.
  EXPECT_EQ(h.row(9).substr(0, 57), "Receipts less Disbursements thru  FEBRUARY $       234.07");
  EXPECT_EQ(h.text(23, 0, 16), "PgDn = Scroll   ");
}

TEST(AccountTotalsScreen, PagesWaitBeforeTheHelpRowsAndMonthsMoveAtTheEnd) {
  Totals t;
  // Nineteen accounts and their title fill rows 2 to 21, the 20 lines of a page. The further
  // receipt in March gives the arrows at the end of the report later months to reach.
  for (int account = 10; account < 29; ++account) {
    t.account(account, "ACCOUNT " + std::to_string(account), 'R');
    t.receipt(100, 1, static_cast<uint8_t>(account));
  }
  t.receipt(100, 3, 10);
  // Right moves the month bar from ALL to January, so the March receipt is not yet counted.
  Harness h(std::string(kToTotals) + "{Enter}{Enter}{Right}{Enter}");
  testing::write_totals_year(h.dir.path(), t);
  h.run();
  EXPECT_EQ(h.text(21, 0, 10), "28    ACCO");
  EXPECT_EQ(h.row(22), std::string(80, ' ')) << "the total waits for the next page";
  // Going on: the second page starts with the continued section and its total.
  Harness next(std::string(kToTotals) + "{Enter}{Enter}{Right}{Enter}{PgDn}");
  testing::write_totals_year(next.dir.path(), t);
  next.run();
  EXPECT_EQ(next.text(2, 0, 18), "RECEIPTS-CONTINUED");
  EXPECT_EQ(next.text(3, 33, 14), "Total Receipts");
  EXPECT_EQ(next.text(1, 54, 26), "  JANUARY     JAN thru JAN");
  // At the end, the right arrow counts again through February and March.
  Harness later(std::string(kToTotals) + "{Enter}{Enter}{Right}{Enter}{PgDn}{Right}{Right}");
  testing::write_totals_year(later.dir.path(), t);
  later.run();
  EXPECT_EQ(later.text(1, 54, 26), "    MARCH     JAN thru MAR");
  EXPECT_EQ(later.row(3).substr(50), "$         1.00  $         2.00");
}

TEST(AccountTotalsScreen, ComparisonOfTwoMonths) {
  Totals t = small_year();
  // Without this receipt, March would have nothing to show in the second column.
  t.receipt(300, 3, 1);
  // The first plus compares January with February and the second moves the pair to February and
  // March. The minus in the next run is pressed on the finished report and moves the pair back.
  Harness h(std::string(kToTotals) + "{Enter}{Enter}++{Enter}");
  testing::write_totals_year(h.dir.path(), t);
  h.run();
  EXPECT_EQ(h.text(1, 54, 25), " FEBRUARY           MARCH");
  EXPECT_EQ(h.row(3).substr(50), "$         0.00  $         3.00");
  EXPECT_EQ(h.text(23, 16, 6), "+ or -");
  Harness back(std::string(kToTotals) + "{Enter}{Enter}++{Enter}-");
  testing::write_totals_year(back.dir.path(), t);
  back.run();
  EXPECT_EQ(back.text(1, 54, 25), "  JANUARY        FEBRUARY");
}

TEST(AccountTotalsScreen, PrintedReport) {
  // Down chooses the second kind, the printer; the last Enter accepts ALL as the months.
  Harness h(std::string(kToTotals) + "{Enter}{Down}{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), small_year());
  h.run();
  const std::string& out = h.printer.output;
  EXPECT_TRUE(out.starts_with("\x08\rYEAR 2026    TRANSACTIONS WITH ALL PROPERTIES\n\r\n"));
  EXPECT_NE(out.find("\r\nRECEIPTS\r\n1     RENT "), std::string::npos);
  EXPECT_TRUE(out.ends_with("\r\nReceipts less Disbursements thru  FEBRUARY $       234.07\f"))
      << "the form feed straight after the net line";
  EXPECT_TRUE(screen_shows(h, "Printing Complete"));
}

TEST(AccountTotalsScreen, PrinterThatFailsIsReportedWithoutCompletion) {
  testing::FailingPrinterRun run(std::string(kToTotals) + "{Enter}{Down}{Enter}{Enter}",
                                 small_year());
  run.run();
  // Comparing the position checks that the message starts in column 27, not merely that it is on
  // row 17.
  EXPECT_EQ(run.console.row_text(17).find("Printer is Not Functioning"), 27u);
  EXPECT_FALSE(run.shows("Printing Complete"));
}

// The monthly file needs one more Enter than the file of year totals, which has no month stage.
// The names carry 26 for the year and then the property, 000 or 007.
TEST(AccountTotalsScreen, ImportFiles) {
  struct Case {
    const char* keys;
    const char* name;
    const char* month_line;
  } cases[] = {
      {"{Enter}{Down}{Down}{Enter}{Enter}", "MVN26000.PRN", "\" \", \"  JANUARY\",\" FEBRUARY\""},
      {"7{Enter}{Down}{Down}{Down}{Enter}", "MVN26007.PRN", "\" \", \"YEAR TOTALS\""},
  };
  for (const Case& c : cases) {
    Harness h(std::string(kToTotals) + c.keys);
    testing::write_totals_year(h.dir.path(), small_year());
    h.run();
    EXPECT_TRUE(screen_shows(
        h, "Now Making a Lotus123 Import File Named \"C:\\" + std::string(c.name) + "\""))
        << c.name;
    EXPECT_TRUE(screen_shows(h, "File Complete - Press Any Key to Return to Main Menu"));
    const std::string text = file_text(h, c.name);
    EXPECT_NE(text.find(c.month_line), std::string::npos) << text;
  }
  Harness h(std::string(kToTotals) + "7{Enter}{Down}{Down}{Down}{Enter}");
  testing::write_totals_year(h.dir.path(), small_year());
  h.run();
  // For property 7 only LATE FEES has an amount, so RENT gets no line. The disbursements title is
  // written even with no account under it.
  EXPECT_EQ(file_text(h, "MVN26007.PRN"),
            "\"YEAR 2026   Property No. 7\"\r\n\"OAK 'THE' AVENUE\"\r\n\" \", \"YEAR "
            "TOTALS\"\r\n\"_____ RECEIPTS\"\r\n\"LATE FEES\",-0.50\r\n\"_____ "
            "DISBURSEMENTS\"\r\n");
}

// An old file that refuses writing fails when the file is created; the other faults come while its
// lines are written or when it is committed, and share one message. None of them may end in the
// completion message.
TEST(AccountTotalsScreen, ImportFileThatCannotBeMadeOrWritten) {
  struct Case {
    const char* what;
    std::function<void(Drives&)> fault;
    const char* message;
  } cases[] = {
      {"an old file that may not be written",
       [](Drives& d) {
         testing::write_bytes(*d.host_path("C:\\MVN26000.PRN"), {'o', 'l', 'd'});
         d.deny_access_to(".PRN", Drives::Denied::writing);
       },
       "Cannot Create File C:\\MVN26000.PRN - Press Any Key"},
      {"every write short", [](Drives& d) { d.fail_writes_to(".PRN"); },
       "Error Writing C:\\MVN26000.PRN - Press Any Key"},
      {"the third line", [](Drives& d) { d.fail_write(".PRN", 3); },
       "Error Writing C:\\MVN26000.PRN - Press Any Key"},
      {"the commit", [](Drives& d) { d.fail_commit(".PRN", 1); },
       "Error Writing C:\\MVN26000.PRN - Press Any Key"},
  };
  for (const Case& c : cases) {
    Harness h(std::string(kToTotals) + "{Enter}{Down}{Down}{Enter}{Enter}");
    testing::write_totals_year(h.dir.path(), small_year());
    // The fault is set after the year's files are in place and before the program starts, and it
    // names .PRN, so the failure falls on the import file.
    c.fault(h.drives);
    h.run();
    EXPECT_TRUE(screen_shows(h, c.message)) << c.what;
    EXPECT_FALSE(screen_shows(h, "File Complete")) << c.what;
    // A key goes back to the main menu.
    Harness after(std::string(kToTotals) + "{Enter}{Down}{Down}{Enter}{Enter}x");
    testing::write_totals_year(after.dir.path(), small_year());
    c.fault(after.drives);
    after.run();
    EXPECT_TRUE(screen_shows(after, "MAIN MENU")) << c.what;
  }
}

// The first transaction is good and the second is not, so the message must name number 2. Account
// 5 takes disbursements, account 1 receipts, and account 9 is erased.
TEST(AccountTotalsScreen, TransactionsThatMustBeCorrected) {
  struct Case {
    bool receipt;
    uint8_t account;
    int row;
    const char* message;
    const char* second;
  } cases[] = {
      {true, 5, 10, "Transaction 2 is a Receipt Assigned to a Disbursement Account",
       "This Must be Corrected Before a Report May be Made"},
      {false, 1, 10, "Transaction 2 is a Disbursement Assigned to a Receipt Account",
       "This Must be Corrected Before a Report May be Made"},
      {true, 9, 10, "Transaction No. 2 Refers to Account No. 9",
       "As This Account Has Been Erased, A Correction Must Be Made"},
  };
  for (const Case& c : cases) {
    Totals t;
    t.receipt(100, 1, 1);
    if (c.receipt) {
      t.receipt(100, 1, c.account);
    } else {
      t.disbursement(100, 1, c.account);
    }
    Harness h(std::string(kToTotals) + "{Enter}{Enter}{Enter}");
    testing::write_totals_year(h.dir.path(), t);
    h.run();
    EXPECT_TRUE(screen_shows(h, c.message)) << c.message;
    EXPECT_TRUE(screen_shows(h, c.second)) << c.message;
    // The search respects case: the messages say Receipt, so RECEIPTS could only come from a
    // report that was begun in spite of the fault.
    EXPECT_FALSE(screen_shows(h, "RECEIPTS")) << c.message;
  }
}

// An empty journal stops the report with its own message. The next test has a transaction, though
// none for the chosen property, and there the report is made.
TEST(AccountTotalsScreen, NoTransactions) {
  Harness h(std::string(kToTotals) + "{Enter}{Enter}{Enter}");
  testing::write_totals_year(h.dir.path(), Totals{});
  h.run();
  EXPECT_EQ(h.text(13, 5, 63), "No Report May be Made Because No Transactions Have Been Entered");
  EXPECT_EQ(h.text(15, 27, 25), "For This Year - Data Base");
}

// A named property with no transactions yet: ALL still ends in January.
TEST(AccountTotalsScreen, AllWithNothingCountedEndsInJanuary) {
  Harness h(std::string(kToTotals) + "7{Enter}{Enter}{Enter}");
  Totals t;
  t.receipt(100, 5, 1, 3);
  testing::write_totals_year(h.dir.path(), t);
  h.run();
  EXPECT_EQ(h.text(1, 54, 26), "  JANUARY     JAN thru JAN");
  EXPECT_EQ(h.app.reports.selection.last_month, 1);
  EXPECT_EQ(h.text(2, 0, 8), "RECEIPTS");
  // Accounts without an amount get no line, so the total follows directly under the title.
  EXPECT_EQ(h.text(3, 33, 14), "Total Receipts");
}

}  // namespace
}  // namespace morvane
