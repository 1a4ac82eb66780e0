// Account totals: the journal pass, the month bar, the report's columns and
// lines, its screen pages and the spreadsheet import file.
#include <gtest/gtest.h>

#include <random>

#include "journal/money.h"
#include "reports/account_totals.h"
#include "reports/lotus_file.h"
#include "support/golden.h"
#include "test_totals_fixture.h"

namespace morvane {
namespace {

using testing::golden;
using testing::Totals;

// Runs the pass under test on the fixture's journal, breakdown file and account list. Property 0
// counts the transactions of all properties; another number limits the pass to that property.
TotalsPass count(const Totals& t, int property) {
  return count_account_totals(t.journal(), t.breakdown_image(), t.lists.of(kAccountList), property);
}

// The table is indexed by month, then account. January's account 1 gets 10000 + 2500 = 12500
// although the second receipt names property 7, because property 0 takes both.
TEST(AccountTotalsPass, CountsByMonthAndAccountLeavingOutDeletedAndTransfers) {
  Totals t;
  t.receipt(10000, 1, 1);
  t.receipt(2500, 1, 1, 7);
  // The fixture returns a reference to the record it stored, so setting the flag here changes the
  // journal that the pass reads.
  t.receipt(999, 3, 2).flags |= kDeletedBit;
  t.transfer(777777, 4);
  t.disbursement(-50, 2, 5);
  TotalsPass pass = count(t, 0);
  EXPECT_EQ(pass.fault, TotalsFault::none);
  EXPECT_EQ(pass.table[1][1], 12500);
  EXPECT_EQ(pass.table[2][5], -50);
  EXPECT_EQ(pass.table[3][2], 0) << "deleted";
  EXPECT_EQ(pass.latest_month, 2) << "the transfer and the deleted receipt count for no month";
}

// An allocated transaction counts in full for property 0 but by its share for a chosen property.
// The February receipt of 9000 gives 2000 to property 3 and 7000 to property 7, and January for
// property 0 is 10000 + 4000 + 3000 = 17000.
TEST(AccountTotalsPass, ChosenPropertyCountsItsOwnAndItsShareOnly) {
  Totals t;
  t.receipt(10000, 1, 1, 3);
  t.receipt(4000, 1, 1, 7);
  t.receipt(3000, 1, 1, 0);  // no property: belongs to no single property's report
  t.allocated(t.receipt(9000, 2, 1, 0), {{3, 2000}, {7, 7000}});
  // Property 3 has a share of 0 here, so its February repairs must stay 0 while property 7 gets
  // the full 600.
  t.allocated(t.disbursement(600, 2, 5, 0), {{7, 600}, {3, 0}});
  struct Case {
    int property;
    int64_t january;
    int64_t february_rent;
    int64_t february_repairs;
  } cases[] = {
      {0, 17000, 9000, 600},
      {3, 10000, 2000, 0},
      {7, 4000, 7000, 600},
      {4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TotalsPass pass = count(t, c.property);
    EXPECT_EQ(pass.table[1][1], c.january) << c.property;
    EXPECT_EQ(pass.table[2][1], c.february_rent) << c.property;
    EXPECT_EQ(pass.table[2][5], c.february_repairs) << c.property;
  }
  EXPECT_EQ(count(t, 3).latest_month, 2);
  EXPECT_EQ(count(t, 4).latest_month, 0) << "property 4 has no transaction";
}

// The months 0, 13 and 255 and the accounts 251 and 255 lie outside the table, and the two changed
// flag bytes name no single kind of transaction. Such records are passed over without a fault,
// unlike those of the consistency test below.
TEST(AccountTotalsPass, DamagedRecordsAreLeftOut) {
  Totals t;
  t.receipt(100, 0, 1);
  t.receipt(200, 13, 1);
  t.receipt(300, 255, 1);
  t.receipt(400, 1, 251);
  t.receipt(500, 1, 255);
  JournalRecord& no_kind = t.receipt(600, 1, 1);
  no_kind.flags = 0;  // bank codes 0: no receipt, disbursement or transfer
  JournalRecord& two_receipts = t.receipt(700, 1, 1);
  // Each bank has a two-bit code, at bits 2, 4 and 6. Two banks both receiving is not a
  // combination a single transaction can have.
  two_receipts.flags = static_cast<uint8_t>((kReceipt << 2) | (kReceipt << 4) | (kNotUsed << 6));
  t.allocated(t.receipt(800, 1, 1, 0), {{3, 800}});
  // The record's own amount is still good, so property 0 counts the 800. The share of property 3
  // can be found only through the chain, so it stays 0.
  t.records.back().property = 65535;  // a chain past the end of the breakdown file
  // A good record after all the damaged ones shows that the pass went on to the end. It is also
  // the one that makes December the latest month.
  t.receipt(1, 12, 1);
  for (int property : {0, 3}) {
    TotalsPass pass = count(t, property);
    EXPECT_EQ(pass.fault, TotalsFault::none) << property;
    EXPECT_EQ(pass.table[1][1], property == 0 ? 800 : 0) << property;
    EXPECT_EQ(pass.table[12][1], 1) << property;
    EXPECT_EQ(pass.latest_month, 12) << property;
  }
}

// The faulty record stands between two good ones, so the fault must name transaction 2, counted
// from 1. Accounts 1 and 2 take receipts, 5 takes disbursements and 9 is erased; account 0 is
// reported as erased too.
TEST(AccountTotalsPass, ConsistencyFaultsStopThePass) {
  struct Case {
    const char* what;
    bool receipt;
    uint8_t account;
    TotalsFault fault;
  } cases[] = {
      {"receipt on a disbursement account", true, 5, TotalsFault::receipt_on_disbursement_account},
      {"disbursement on a receipt account", false, 2, TotalsFault::disbursement_on_receipt_account},
      {"an erased account", true, 9, TotalsFault::erased_account},
      {"no account", false, 0, TotalsFault::erased_account},
  };
  for (const Case& c : cases) {
    Totals t;
    t.receipt(100, 1, 1);
    if (c.receipt) {
      t.receipt(100, 2, c.account);
    } else {
      t.disbursement(100, 2, c.account);
    }
    t.receipt(100, 3, 1);
    TotalsPass pass = count(t, 0);
    EXPECT_EQ(pass.fault, c.fault) << c.what;
    EXPECT_EQ(pass.fault_transaction, 2u) << c.what;
    EXPECT_EQ(pass.fault_account, c.account) << c.what;
  }
}

// Sums past 21,474,836.47 neither wrap nor lose a cent.
TEST(AccountTotalsPass, SumsAreSixtyFourBits) {
  // Thirty receipts of 999,999,999 cents make 29,999,999,970, far past 32 bits. The disbursement
  // is negative, so subtracting it raises the net to 30,999,999,969.
  Totals t;
  for (int i = 0; i < 30; ++i) t.receipt(999'999'999, 6, 1);
  t.disbursement(-999'999'999, 6, 5);
  TotalsPass pass = count(t, 0);
  EXPECT_EQ(pass.table[6][1], int64_t{29'999'999'970});
  MonthRange june{1, 6, false};
  TotalsReport report = totals_report(pass.table, t.lists.of(kAccountList), june);
  EXPECT_EQ(report.net, int64_t{29'999'999'970} + 999'999'999);
  EXPECT_EQ(format_total(2'147'483'648), "21,474,836.48");
  // This amount fills the 13 characters of a total exactly. The net would need 14, as
  // 309,999,999.69, so the report shows stars, while the import file has no such width and writes
  // it out.
  EXPECT_EQ(format_total(9'999'999'999), "99,999,999.99");
  EXPECT_EQ(format_total(-999'999'999), "-9,999,999.99");
  EXPECT_EQ(format_total(report.net), std::string(13, '*'));
  EXPECT_EQ(lotus_number(report.net), "309999999.69");
}

// A generated year against an independent sum of the same records.
TEST(AccountTotalsPass, GeneratedFullYearMatchesAnIndependentSum) {
  Totals t;
  // Accounts 10 to 29 take receipts and 30 to 59 disbursements. The loop below picks the kind of
  // transaction by the same limit of 30, so no consistency fault can stop the pass early.
  for (int account = 10; account < 60; ++account)
    t.account(account, "ACCOUNT " + std::to_string(account), account < 30 ? 'R' : 'D');
  // The fixed seed repeats the same year on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(1991);
  std::uniform_int_distribution<int> month(1, 12), account(10, 59), property(1, 9), kind(0, 9),
      amount(-999'999'999, 999'999'999);
  MonthTotals all{};
  MonthTotals of_3{};
  for (int n = 0; n < static_cast<int>(kMaxTransactions); ++n) {
    const auto m = static_cast<uint8_t>(month(random));
    const auto a = static_cast<uint8_t>(account(random));
    const int32_t cents = amount(random);
    // Of the ten values, 0 makes a transfer, 1 a deleted record and 2 an allocated one; the other
    // seven leave a plain transaction.
    const int what = kind(random);
    if (what == 0) {
      t.transfer(cents, m);
      continue;
    }
    JournalRecord& record =
        a < 30 ? t.receipt(cents, m, a, static_cast<uint16_t>(property(random)))
               : t.disbursement(cents, m, a, static_cast<uint16_t>(property(random)));
    if (what == 1) {
      record.flags |= kDeletedBit;
      continue;
    }
    if (what == 2) {
      // The division drops the remainder, and property 7 takes whatever is left, so the shares add
      // up to the amount: 100 splits into 33 and 67, -100 into -33 and -67.
      const int32_t share = cents / 3;
      t.allocated(record, {{7, cents - share}, {3, share}});
      of_3[m][a] += share;
    } else if (record.property == 3) {
      of_3[m][a] += cents;
    }
    all[m][a] += cents;
  }
  // Comparing whole tables also catches an amount that landed in a cell no record names.
  EXPECT_EQ(count(t, 0).table, all);
  EXPECT_EQ(count(t, 3).table, of_3);
}

// A bar holds the month reached, the first month of a group or pair, and whether it is a
// comparison. {4, 0, false} means January to April, {7, 5, false} means May to July and {2, 1,
// true} sets January beside February. A month of 0 is ALL.
TEST(MonthBar, KeysAndTheMonthsTheyChoose) {
  using K = MonthKey;
  struct Case {
    const char* what;
    std::vector<K> keys;
    // When false, the plus key is ignored, as for an import file.
    bool comparisons;
    MonthBar bar;
    MonthRange months;  // with March the latest month counted
  } cases[] = {
      {"ALL is January to the latest month", {}, true, {0, 0, false}, {1, 3, false}},
      {"a last month",
       {K::right, K::right, K::right, K::right},
       true,
       {4, 0, false},
       {1, 4, false}},
      {"right stops at December",
       std::vector<K>(14, K::right),
       true,
       {12, 0, false},
       {1, 12, false}},
      {"left stops at ALL", {K::right, K::left, K::left}, true, {0, 0, false}, {1, 3, false}},
      {"a middle group from ALL",
       {K::ctrl_right, K::ctrl_right},
       true,
       {3, 1, false},
       {1, 3, false}},
      {"a middle group from May",
       {K::right, K::right, K::right, K::right, K::right, K::ctrl_right, K::ctrl_right},
       true,
       {7, 5, false},
       {5, 7, false}},
      {"right does not move a group",
       {K::right, K::right, K::ctrl_right, K::right},
       true,
       {3, 2, false},
       {2, 3, false}},
      {"left onto the group's first month ends it",
       {K::right, K::ctrl_right, K::left},
       true,
       {1, 0, false},
       {1, 1, false}},
      {"comparison of January and February", {K::plus}, true, {2, 1, true}, {1, 2, true}},
      {"the comparison moves as a pair",
       {K::plus, K::plus, K::plus},
       true,
       {4, 3, true},
       {3, 4, true}},
      {"the pair stops at November and December",
       std::vector<K>(15, K::plus),
       true,
       {12, 11, true},
       {11, 12, true}},
      {"minus moves the pair back", {K::plus, K::plus, K::minus}, true, {2, 1, true}, {1, 2, true}},
      {"minus on January ends the comparison",
       {K::plus, K::minus},
       true,
       {0, 0, false},
       {1, 3, false}},
      {"arrows do not move a comparison",
       {K::plus, K::right, K::left, K::ctrl_right},
       true,
       {2, 1, true},
       {1, 2, true}},
      {"no comparison in an import file", {K::plus}, false, {0, 0, false}, {1, 3, false}},
  };
  for (const Case& c : cases) {
    // A fresh bar for each case starts at ALL, so the keys of one case cannot affect the next.
    MonthBar bar;
    for (K key : c.keys) move_month_bar(bar, key, c.comparisons);
    EXPECT_EQ(bar, c.bar) << c.what;
    EXPECT_EQ(months_of(bar, 3), c.months) << c.what;
  }
  // ALL with nothing counted is still January, never month 0.
  EXPECT_EQ(months_of(MonthBar{}, 0), (MonthRange{1, 1, false}));
}

// In a range, the first column is the last month alone and the second the sum of the range; in a
// comparison, the columns are the two months. For February to March, RENT shows 4000 and 2000 +
// 4000 = 6000.
TEST(AccountTotalsReport, ColumnsZeroAccountsAndTheNetFromJanuary) {
  Totals t;
  t.receipt(1000, 1, 1);
  t.receipt(2000, 2, 1);
  t.receipt(4000, 3, 1);
  t.receipt(500, 1, 2);  // LATE FEES: only in January
  t.disbursement(300, 3, 5);
  t.disbursement(-50, 2, 6);
  const TotalsPass pass = count(t, 0);
  const ListImage& accounts = t.lists.of(kAccountList);

  TotalsReport range = totals_report(pass.table, accounts, {2, 3, false});
  ASSERT_EQ(range.receipts.lines.size(), 1u) << "LATE FEES is 0 in both columns";
  EXPECT_EQ(range.receipts.lines[0].name, "RENT");
  EXPECT_EQ(range.receipts.lines[0].first, 4000);
  EXPECT_EQ(range.receipts.lines[0].second, 6000);
  ASSERT_EQ(range.disbursements.lines.size(), 2u);
  EXPECT_EQ(range.disbursements.second, 250);
  // Receipts from January are 1000 + 2000 + 4000 + 500 = 7500, which includes the LATE FEES that
  // have no line in this range. Disbursements are 300 - 50 = 250.
  EXPECT_EQ(range.net, 7500 - 250) << "from January, though the range starts in February";

  TotalsReport comparison = totals_report(pass.table, accounts, {2, 3, true});
  EXPECT_EQ(comparison.receipts.lines[0].first, 2000);
  EXPECT_EQ(comparison.receipts.lines[0].second, 4000);
  EXPECT_EQ(comparison.disbursements.first, -50);
  EXPECT_EQ(comparison.disbursements.second, 300);
}

// The same table is printed as a range and as a comparison into one text, so the golden file
// covers both headings and both meanings of the columns.
TEST(AccountTotalsReport, LinesAndPrintedHeaderGolden) {
  Totals t;
  t.receipt(123456, 1, 1);
  t.receipt(-50, 2, 2);
  t.disbursement(99999, 2, 6);
  const TotalsPass pass = count(t, 0);
  std::string printed;
  for (MonthRange months : {MonthRange{1, 2, false}, MonthRange{1, 2, true}}) {
    TotalsReport report = totals_report(pass.table, t.lists.of(kAccountList), months);
    // The heading names property 3 although the table counts all properties. The two are separate
    // inputs, and nothing here ties them together.
    printed += printed_totals_header("1991", totals_heading(t.lists.of(kPropertyList), 3), months);
    for (const ReportLine& line : totals_report_lines(report, months.last, '$'))
      printed += line.text + "\r\n";
  }
  EXPECT_EQ(printed, golden("account_totals.prn", printed));
  // An amount under one dollar keeps its zero before the point, and the minus sign stands directly
  // before it.
  EXPECT_EQ(account_total_line({2, "LATE FEES", 0, -50}, '$'),
            "2     LATE FEES                                   $         0.00  $        -0.50");
  EXPECT_EQ(month_heading({1, 2, false}), " FEBRUARY     JAN thru FEB");
  EXPECT_EQ(month_heading({2, 3, true}), " FEBRUARY           MARCH");
  EXPECT_EQ(totals_heading(t.lists.of(kPropertyList), 0), "TRANSACTIONS WITH ALL PROPERTIES");
}

// No page puts a line on rows 22-23: a title, a total or the net line that
// would reach them begins the next page instead.
TEST(AccountTotalsReport, ScreenPagesKeepClearOfTheHelpRows) {
  // Eighteen receipt accounts and 22 disbursement accounts all have an amount. The fixture's own
  // accounts have none, so they get no line and do not disturb the counts below.
  Totals t;
  for (int account = 10; account < 28; ++account) {
    t.account(account, "ACCOUNT " + std::to_string(account), 'R');
    t.receipt(100, 1, static_cast<uint8_t>(account));
  }
  for (int account = 30; account < 52; ++account) {
    t.account(account, "EXPENSE " + std::to_string(account), 'D');
    t.disbursement(100, 1, static_cast<uint8_t>(account));
  }
  TotalsReport report = totals_report(count(t, 0).table, t.lists.of(kAccountList), {1, 1, false});
  const auto lines = totals_report_lines(report, 1, '$');
  // In order: the receipts title, 18 accounts and total, then the disbursements title, 22 accounts
  // and total, then the net line, 45 in all.
  ASSERT_EQ(lines.size(), 1u + 18 + 1 + 1 + 22 + 1 + 1);
  const auto pages = screen_pages(lines, 20);
  // Page 1 is filled by 1 + 18 + 1 lines and page 2 by the title and 19 accounts. Page 3 has the
  // continuation title, the last 3 accounts, the total and the net line.
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& page : pages) EXPECT_LE(page.size(), 20u);
  // Page 1: the title and 18 accounts, then the total; page 2 goes on
  // straight into the disbursements.
  EXPECT_EQ(pages[0].back().role, LineRole::total);
  EXPECT_EQ(pages[1][0].text, "DISBURSEMENTS");
  EXPECT_EQ(pages[2][0].text, "DISBURSEMENTS-CONTINUED");
  EXPECT_EQ(pages[2].back().role, LineRole::net);
  std::size_t shown = 0;
  for (const auto& page : pages) shown += page.size();
  EXPECT_EQ(shown, lines.size() + 1) << "one continuation title";

  // One more receipt account: the receipts total itself moves to page 2.
  t.account(28, "ACCOUNT 28", 'R');
  // With 19 accounts the title and accounts already fill 20 lines. The total needs a continuation
  // title above it on page 2, so that it never stands without its section's name.
  t.receipt(100, 1, 28);
  report = totals_report(count(t, 0).table, t.lists.of(kAccountList), {1, 1, false});
  const auto more = screen_pages(totals_report_lines(report, 1, '$'), 20);
  EXPECT_EQ(more[0].back().role, LineRole::account);
  EXPECT_EQ(more[1][0].text, "RECEIPTS-CONTINUED");
  EXPECT_EQ(more[1][1].role, LineRole::total);
}

// Amounts in an import file have no commas or padding. -5 cents must give -0.05: its whole part is
// 0 and cannot carry the sign. The last number is one past the largest signed 32-bit value.
TEST(LotusFile, NumbersTextsAndFileNames) {
  struct NumberCase {
    int64_t cents;
    const char* text;
  } numbers[] = {{0, "0.00"},
                 {5, "0.05"},
                 {-5, "-0.05"},
                 {-50, "-0.50"},
                 {-105, "-1.05"},
                 {123456, "1234.56"},
                 {int64_t{2'147'483'648}, "21474836.48"}};
  for (const NumberCase& c : numbers) EXPECT_EQ(lotus_number(c.cents), c.text);
  // Double quotes enclose a text in the file, so those inside a name become single ones.
  EXPECT_EQ(lotus_text("OAK \"THE\" AVENUE"), "\"OAK 'THE' AVENUE\"");
  // The file goes beside the year's directory, not into it. Its name has two digits of the year
  // and three of the property, with 000 for all properties.
  EXPECT_EQ(report_file_name("C:\\MVN1991", "91", 0, ".PRN"), "C:\\MVN91000.PRN");
  EXPECT_EQ(report_file_name("D:\\MVN\\MVN1991", "91", 7, ".PRN"), "D:\\MVN\\MVN91007.PRN");
  EXPECT_EQ(report_file_name("C:\\MVN2026", "26", 250, ".PTW"), "C:\\MVN26250.PTW");
}

TEST(LotusFile, MonthlyAndYearTotalsGolden) {
  Totals t;
  t.receipt(123456, 1, 1, 7);
  t.receipt(-50, 3, 1, 7);
  t.receipt(700, 1, 2, 7);  // LATE FEES: January only
  t.disbursement(2500, 3, 5, 7);
  // Renames the fixture's account 6, so that an account name with quotes goes through the file as
  // well as a property name.
  t.account(6, "TAX \"STATE\"", 'D');
  t.disbursement(100, 2, 6, 7);
  t.disbursement(-100, 3, 6, 7);  // TAX: nets to 0 over the year
  const TotalsPass pass = count(t, 7);
  const ListImage& accounts = t.lists.of(kAccountList);
  const std::string heading = lotus_heading(t.lists.of(kPropertyList), 7);
  auto file = [&](const LotusFileInput& input) {
    std::string text;
    // The lines come without endings; the CR LF is added here so that the text compares with the
    // golden file.
    for (const std::string& line : lotus_file_lines(input, pass.table, accounts))
      text += line + "\r\n";
    return text;
  };
  // The first file covers February to March, the second the year's totals, which need no months.
  std::string both = file({false, "1991", 7, heading, 2, 3}) + file({true, "1991", 7, heading});
  EXPECT_EQ(both, golden("lotus_import.prn", both));

  // The table is still property 7's; only the number and heading say all properties. With equal
  // first and last months the file has one month column instead of two.
  const auto march = lotus_file_lines(
      {false, "1991", 0, lotus_heading(t.lists.of(kPropertyList), 0), 3, 3}, pass.table, accounts);
  const std::vector<std::string> expected = {
      "\"YEAR 1991\"",        "\"TRANSACTIONS WITH ALL PROPERTIES\"",
      "\" \", \"    MARCH\"", "\"_____ RECEIPTS\"",
      "\"RENT\",-0.50",       "\"_____ DISBURSEMENTS\"",
      "\"REPAIRS\",25.00",    "\"TAX 'STATE'\",-1.00",
  };
  EXPECT_EQ(march, expected) << "one month column; LATE FEES left out in March";
  // The heading itself keeps its double quotes, since they are changed only when a line of the
  // file is made.
  EXPECT_EQ(heading, "OAK \"THE\" AVENUE");
}

}  // namespace
}  // namespace morvane
