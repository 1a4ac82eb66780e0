// The texts of the selected-transaction reports: file names, headings, the
// one-line views, the totals and the sheets of a printout.
#include <gtest/gtest.h>

#include "journal/listing_block.h"
#include "lists/list_file.h"
#include "reports/delinquency.h"
#include "reports/selected_report.h"
#include "test_report_helpers.h"

namespace morvane {
namespace {

using testing::breakdown_bytes;
using testing::journal_bytes;
using testing::Kind;
using testing::report_record;
using testing::with_lists;

// Every list is made blank before the names go in, so all other items are empty. Item 250 has a
// NUL inside its name, and the explicit length of 5 is what keeps the CD behind it.
ListState sample_lists() {
  ListState lists;
  for (auto& image : lists.images) make_blank_list(image);
  set_item_name(lists.of(kPayorPayeeList), 4, "SMITH REALTY");
  set_item_name(lists.of(kPayorPayeeList), 250, std::string("AB\0CD", 5));
  set_item_name(lists.of(kPropertyList), 12, "ELM STREET");
  set_item_name(lists.of(kAccountList), 2, "RENT");
  return lists;
}

TEST(SelectedReport, FileNames) {
  // The folder is kept and the name is rebuilt from the last two digits of the year and the report
  // number in three digits, so 2005 and 12 give 05012. The last letter of the extension tells the
  // view, which keeps the four views of one report number in separate files.
  EXPECT_EQ(report_file_name("A:\\MVN\\MVN1991", 1991, 0, ReportView::full),
            "A:\\MVN\\MVN91000.RSL");
  EXPECT_EQ(report_file_name("B:\\MVN1991", 1991, 5, ReportView::property), "B:\\MVN91005.RSP");
  EXPECT_EQ(report_file_name("C:\\MVN2005", 2005, 250, ReportView::payor_payee),
            "C:\\MVN05250.RSN");
  EXPECT_EQ(report_file_name("C:\\MVN2005", 2005, 12, ReportView::account), "C:\\MVN05012.RSA");
}

TEST(SelectedReport, MonthsAndHeadings) {
  // The full range and a single month have wordings of their own; other ranges name both ends.
  EXPECT_EQ(months_text(1, 12), "All Months");
  EXPECT_EQ(months_text(1, 3), "January thru March");
  EXPECT_EQ(months_text(5, 5), "Only May");

  const ListState lists = sample_lists();
  ReportHeadingFacts facts;
  facts.year_line = "YEAR 1991";
  facts.property = 12;
  facts.payor_payee = 4;
  facts.account = 2;
  facts.first_month = 1;
  facts.last_month = 3;
  const std::string dotted(kDottedLine);
  // List names on the payor/payee and account lines are padded to 40 characters: SMITH REALTY has
  // 12 and gets 28 spaces, RENT has 4 and gets 36. The property name is not padded. The lone line
  // feed after the first line leaves a blank line.
  EXPECT_EQ(report_heading(facts, lists),
            "YEAR 1991     Property No. 12 - ELM STREET\n\r\n"
            "January thru March\r\n"
            "Receipts and Disbursements\r\n"
            "Only Payor/Payee No. 4 - SMITH REALTY" +
                std::string(28, ' ') +
                "\r\n"
                "Only Account No. 2 - RENT" +
                std::string(36, ' ') + "\r\n" + std::string(51, ' ') +
                "     Receipts   Disbursements\r\n" + dotted + "\r\n");
  // Bank transfers leave out the payor/payee and account lines and keep
  // the heading's line count.
  facts = {"YEAR 1991", 1, 12, SelectedKind::transfers, 0, kSpecialPayorPayee, 2};
  // The two extra line feeds stand for the two lines left out, so this heading has 8 line feeds
  // like the full one. The sheet counts below rely on 8 heading lines. Property 0 selects all
  // properties.
  EXPECT_EQ(report_heading(facts, lists),
            "YEAR 1991     TRANSACTIONS FROM ALL PROPERTIES\n\r\nAll Months\r\n"
            "Bank Transfers Only\n\n\r\n" +
                column_heading() + "\r\n" + dotted + "\r\n");
  // The same payor/payee choice that transfers ignored shows again once the kind is receipts.
  facts.kind = SelectedKind::receipts;
  EXPECT_NE(report_heading(facts, lists).find("Receipts Only\r\nSpecial Payor/Payees Only\r\n"),
            std::string::npos);
  // A name is written up to its first NUL, padded: no NUL reaches the printer.
  facts.payor_payee = 250;
  const std::string heading = report_heading(facts, lists);
  EXPECT_EQ(heading.find('\0'), std::string::npos);
  EXPECT_NE(heading.find("No. 250 - AB" + std::string(38, ' ') + "\r\n"), std::string::npos);
  EXPECT_EQ(column_heading().size(), 80u);
}

std::string to_column_50(std::string text) {
  text.resize(50, ' ');
  return text;
}

TEST(SelectedReport, OneLineViews) {
  const ListState lists = sample_lists();
  // Special links count from 1, so the blank first record is link 1 and the name added after it is
  // link 2, the one used below.
  std::vector<uint8_t> special(kSpecialRecordSize, ' ');
  std::string name = "ONE-OFF PLUMBER WITH A NAME MUCH LONGER";
  name.resize(kSpecialRecordSize, ' ');
  special.insert(special.end(), name.begin(), name.end());
  const SpecialNames specials(special);

  const WorkingEntry receipt{with_lists(report_record(Kind::receipt, 123456, 3, 5), 12, 4, 2), 7};
  // A property number above the allocation base stands for a transaction shared among several
  // properties, so the property view prints a fixed text instead of a list name.
  WorkingEntry spc{with_lists(report_record(Kind::disbursement, -500, 11, 30), kAllocationBase + 1,
                              kSpecialPayorPayee, 2),
                   1234};
  spc.record.special_link = 2;
  const WorkingEntry transfer{report_record(Kind::transfer, 500000, 12, 31), 9999};
  // The flag puts the month before the day: March 5 prints as 03/05 with it and as 05/03 without.
  const ReportLineSettings dollars{true, '$'};
  const std::string receipt_amount = " $     1,234.56" + std::string(15, ' ');
  struct Case {
    const WorkingEntry* entry;
    ReportView view;
    ReportLineSettings settings;
    std::string line;
  };
  // A line is 50 columns of text and two amounts of 15 each, 80 in all. After the 17 columns of
  // number, date and code, a special name has 33 left, so the long one is cut after MUCH and its
  // space. A transfer fills both amount columns.
  const std::vector<Case> cases = {
      {&receipt, ReportView::payor_payee, dollars,
       to_column_50("7    03/05 (4) SMITH REALTY") + receipt_amount},
      {&receipt,
       ReportView::property,
       {false, '$'},
       to_column_50("7    05/03 (12) ELM STREET") + receipt_amount},
      {&receipt, ReportView::account, dollars,
       to_column_50("7    03/05 (2) RENT") + receipt_amount},
      {&spc, ReportView::payor_payee, dollars,
       "1234 11/30 (SPC) ONE-OFF PLUMBER WITH A NAME MUCH " + std::string(15, ' ') +
           " $        -5.00"},
      {&spc, ReportView::property, dollars,
       "1234 11/30       Allocated To Several Properties      " + std::string(11, ' ') +
           " $        -5.00"},
      {&transfer, ReportView::account, dollars,
       "9999 12/31       This is a Bank Transfer" + std::string(10, ' ') + " $     5,000.00" +
           " $     5,000.00"},
  };
  for (const Case& c : cases) {
    const std::string line = format_report_line(*c.entry, c.view, lists, specials, c.settings);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.size(), 80u);
  }
  // The disbursement column stands under its heading.
  const std::string heading = column_heading();
  const std::string spc_line =
      format_report_line(spc, ReportView::account, lists, specials, dollars);
  // Both sides are the column just after the last character, so the amount has to end exactly
  // where the word above it ends.
  EXPECT_EQ(heading.rfind("Disbursements") + 13, spc_line.find_last_not_of(' ') + 1);
  // A special link that names no record gives a blank name.
  spc.record.special_link = 0;
  EXPECT_EQ(
      format_report_line(spc, ReportView::payor_payee, lists, specials, dollars).substr(0, 50),
      "1234 11/30 (SPC) " + std::string(33, ' '));
}

TEST(SelectedReport, TotalsIn64BitsAndTheirLine) {
  ReportTotals totals;
  const JournalRecord big = report_record(Kind::receipt, 999'999'999, 1, 1);
  // Three of these amounts make 2,999,999,997, more than a 32-bit integer holds. The transfer then
  // adds its 100 to both totals. Amounts are in cents, so the receipts print as 30,000,000.97,
  // which just fills the 13 columns.
  for (int i = 0; i < 3; ++i) totals.add(big);
  totals.add(report_record(Kind::transfer, 100, 1, 1));
  EXPECT_EQ(totals.receipts, 2'999'999'997 + 100);
  EXPECT_EQ(totals.disbursements, 100);
  EXPECT_EQ(totals_line(totals, '$'),
            "Total Receipts $30,000,000.97                 Total Disbursements $         1.00");
  EXPECT_EQ(totals_line(ReportTotals{}, '$'),
            "Total Receipts $         0.00                 Total Disbursements $         0.00");
  // This sum needs 17 characters, so the 13 columns are filled with asterisks and the line keeps
  // its layout.
  totals.receipts = int64_t{INT32_MAX} * 1000;
  EXPECT_EQ(totals_line(totals, '$').substr(15, 14), "$*************");
}

// Which printed items end a sheet.
std::vector<int> sheet_ends(ReportView view, bool changes_paper, int items) {
  // The counter remembers its place on the sheet, so each run needs a new one and has to count
  // once for each item.
  SheetCounter counter(view, changes_paper);
  std::vector<int> ends;
  for (int item = 1; item <= items; ++item) {
    if (counter.count()) ends.push_back(item);
  }
  return ends;
}

TEST(SelectedReport, SheetsOfAPrintout) {
  // Full view: 8 transactions on the first sheet, 9 on every further one.
  EXPECT_EQ(sheet_ends(ReportView::full, true, 30), (std::vector<int>{8, 17, 26}));
  // One-line views: 51 lines under the 8 heading lines, then 59 a sheet.
  EXPECT_EQ(sheet_ends(ReportView::account, true, 200), (std::vector<int>{51, 110, 169}));
  // A report file has no sheets.
  EXPECT_TRUE(sheet_ends(ReportView::full, false, 30).empty());
  EXPECT_TRUE(sheet_ends(ReportView::property, false, 200).empty());
}

// Delinquency -----------------------------------------------------------------

struct DelinquencyWorld {
  DelinquencyWorld() {
    // Byte 40 of an item holds the account and byte 41 the property a tenant is designated for.
    // Tenants 1 to 15 belong to account 2 and property 3, tenant 16 to property 4, and item 20 to
    // account 9, so it falls outside every table made here.
    make_blank_list(payors);
    for (int p = 1; p <= 16; ++p) {
      set_item_name(payors, p, "TENANT " + std::to_string(p));
      set_item_byte_40(payors, p, 2);
      set_item_byte_41(payors, p, static_cast<uint8_t>(p <= 15 ? 3 : 4));
    }
    set_item_name(payors, 20, "NOT DESIGNATED");
    set_item_byte_40(payors, 20, 9);
  }
  DelinquencyTable table(int property, int account) const {
    // The journal is encoded again on each call, so changes made to the records after adding them,
    // such as the deleted bit, count.
    const std::vector<uint8_t> journal = journal_bytes(records);
    return delinquency_table(journal, static_cast<uint32_t>(records.size() + 1),
                             BreakdownImage(breakdown), payors, property, account);
  }
  void add(Kind kind, int32_t amount, uint8_t month, uint16_t property, uint8_t payor,
           uint8_t account = 2) {
    records.push_back(with_lists(report_record(kind, amount, month, 1), property, payor, account));
  }
  ListImage payors{};
  std::vector<JournalRecord> records;
  // The two shares form one chain: record 1 gives 400.00 to property 3 and leads to record 2,
  // which gives 600.00 to property 4 and ends the chain with 0.
  std::vector<uint8_t> breakdown = breakdown_bytes({{2, 3, 40000}, {0, 4, 60000}});
};

TEST(Delinquency, TableForAnAccountAndAProperty) {
  DelinquencyWorld w;
  w.add(Kind::receipt, 50000, 1, 3, 1);                     // tenant 1, January
  w.add(Kind::receipt, 50000, 2, 3, 1);                     // tenant 1, February
  w.add(Kind::receipt, 100000, 2, kAllocationBase + 1, 2);  // tenant 2, shared 400.00 / 600.00
  w.add(Kind::receipt, 7000, 2, 3, 20);                     // not designated
  w.add(Kind::receipt, 1000, 2, 3, kSpecialPayorPayee);     // special
  w.add(Kind::receipt, 9000, 2, 0, 3);                      // no property
  w.add(Kind::receipt, 5000, 2, 3, 3, 9);                   // another account
  w.add(Kind::transfer, 5000, 2, 0, 0);
  w.add(Kind::receipt, 5000, 14, 3, 3);  // a damaged month
  w.add(Kind::receipt, 5000, 3, 3, 3);
  // This marks the record added just before. If it counted, the highest month would be 3.
  w.records.back().flags |= kDeletedBit;

  const DelinquencyTable mine = w.table(3, 2);
  EXPECT_TRUE(mine.designated[1] && mine.designated[15]);
  EXPECT_FALSE(mine.designated[16] || mine.designated[20]);
  EXPECT_EQ(mine.highest_month, 2);
  // Slot 0 of a month holds the total of all payors. For property 3 it takes only the 40000 share
  // of tenant 2's receipt, which makes 98000.
  EXPECT_EQ(mine.months[2][0], 50000 + 40000 + 7000 + 1000) << "property 0 is not property 3";
  EXPECT_EQ(mine.months[2][2], 40000);
  const DelinquencyTable all = w.table(0, 2);
  EXPECT_TRUE(all.designated[16]);
  // Property 0 takes in every property, so the shared receipt counts in full and the one without a
  // property counts too.
  EXPECT_EQ(all.months[2][0], 50000 + 100000 + 7000 + 1000 + 9000);
  EXPECT_EQ(w.table(4, 2).months[2][2], 60000);
  // The highest month does not fall below 1, even when no receipt matches.
  EXPECT_EQ(w.table(5, 2).highest_month, 1) << "no share, nothing counted";

  // February against January: the others' difference, the totals.
  const DelinquencyLines february = delinquency_lines(mine, w.payors, 2);
  ASSERT_EQ(february.payors.size(), 15u) << "more than 14 designated";
  EXPECT_EQ(february.payors[0],
            "TENANT 1" + std::string(35, ' ') + "       500.00" + "   " + "       500.00");
  // This is tenant 3, whose four receipts all drop out: one has no property, one another account,
  // one a damaged month, and one is deleted.
  EXPECT_EQ(february.payors[2].substr(43), "         0.00            0.00");
  // What the designated tenants leave of the total goes here: 980.00 - 500.00 - 400.00 = 80.00,
  // the receipts of item 20 and the special payor. January's 500.00 is all tenant 1's, so nothing
  // is left.
  EXPECT_EQ(february.others,
            "Other Payor/Payees" + std::string(25, ' ') + "         0.00   " + "        80.00");
  EXPECT_EQ(february.totals, "                 Totals" + std::string(20, ' ') + "       500.00   " +
                                 "       980.00");
  // January: a blank column before it and no others line for it.
  const DelinquencyLines january = delinquency_lines(mine, w.payors, 1);
  EXPECT_EQ(january.payors[0].substr(43), std::string(13, ' ') + "   " + "       500.00");
  EXPECT_TRUE(january.others.empty());
  // Month 0, the one before January, gives blanks as wide as SEPTEMBER, the longest name.
  EXPECT_EQ(long_month_name(0), std::string(9, ' '));
  EXPECT_EQ(long_month_name(9), "SEPTEMBER");
}

}  // namespace
}  // namespace morvane
