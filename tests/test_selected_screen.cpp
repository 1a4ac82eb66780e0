// Read/Print Selected Transactions and the Delinquency Report driven from
// the main menu with a key script: what the screens show, what is printed
// and what the report file holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "journal/listing_block.h"
#include "reports/selected_output.h"
#include "reports/selected_report.h"
#include "support/golden.h"
#include "test_entry_helpers.h"
#include "test_report_helpers.h"

namespace morvane {
namespace {

using testing::breakdown_bytes;
using testing::EntryWorld;
using testing::golden;
using testing::journal_bytes;
using testing::Kind;
using testing::repeated;
using testing::report_record;
using testing::with_lists;

constexpr char kReportFile[] = "C:\\MVN93000.RSL";

// A year with named lists and a few transactions:
// 1 receipt 250.50 Jan 5 from SMITH for MAIN STREET, RENT, with a comment;
// 2 disbursement 100.00 Feb 1 to a special payor/payee, allocated 30.00 to
//   MAIN STREET and 70.00 to OAK AVENUE, REPAIRS;
// 3 transfer 500.00 Mar 7 from bank 1 to bank 2.
struct ReportWorld : EntryWorld {
  // The constructor fills the lists, the records and the side files they refer to, but not the
  // journal, which run() builds. Names are given to just a few numbers, so a test can use any
  // other number, such as property 7, as one without a name.
  ReportWorld() {
    name(kPropertyList, 3, "MAIN STREET");
    name(kPropertyList, 4, "OAK AVENUE");
    name(kPayorPayeeList, 1, "SMITH");
    name(kAccountList, 2, "RENT");
    name(kAccountList, 5, "REPAIRS");
    JournalRecord rent = with_lists(report_record(Kind::receipt, 25050, 1, 5), 3, 1, 2);
    rent.check_number = 101;
    rent.comment_link = 2;
    // The property field holds kAllocationBase + 1 instead of a property number, which leads to
    // breakdown record 1. That record gives 30.00 to property 3 and links to record 2, which gives
    // 70.00 to property 4 and ends the chain with link 0. The shares add up to the 100.00 of the
    // transaction.
    JournalRecord repair = with_lists(report_record(Kind::disbursement, 10000, 2, 1),
                                      kAllocationBase + 1, kSpecialPayorPayee, 5);
    repair.special_link = 2;
    records = {rent, repair, report_record(Kind::transfer, 50000, 3, 7)};
    breakdown = breakdown_bytes({{2, 3, 3000}, {0, 4, 7000}});
    special = text_file("ACME PLUMBING", kSpecialRecordSize);
    comment = text_file("JANUARY RENT", kCommentRecordSize);
  }
  // Builds two records of the given size: a blank one, then the text, padded with blanks or cut to
  // fit. The text is therefore record 2, which is why comment_link and special_link are both 2 in
  // the constructor.
  static std::vector<uint8_t> text_file(std::string text, std::size_t size) {
    std::vector<uint8_t> bytes(size, ' ');
    text.resize(size, ' ');
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
  }
  // Hides EntryWorld::run so that the journal is built from records at the last moment. A test can
  // replace records after construction, while a journal set directly would be overwritten here.
  std::optional<int> run(std::string_view keys) {
    journal = journal_bytes(records);
    return EntryWorld::run(keys);
  }
  std::string report_file() const { return file_text(h.file("C/MVN93000.RSL")); }
  static std::string file_text(const std::filesystem::path& path) {
    auto bytes = testing::read_bytes(path);
    return {bytes.begin(), bytes.end()};
  }
  // Position gives the transaction number, counted from 1: the rent is 1, the repair 2 and the
  // transfer 3. Change the list before run(), since later changes do not reach the journal of that
  // run.
  std::vector<JournalRecord> records;
};

// A fresh world run through `keys` from start-up: each check point of a
// test types the whole script up to it.
template <typename World = ReportWorld>
std::unique_ptr<World> after(const std::string& keys,
                             const std::function<void(World&)>& set_up = {}) {
  auto world = std::make_unique<World>();
  // This runs after the constructor and before run() builds the journal, so it can replace the
  // records or arrange for the drives or the printer to fail. The status of run() is dropped: the
  // tests look at the screen, the printer output and the files left once the keys are used up.
  if (set_up) set_up(*world);
  world->run(keys);
  return world;
}

// Steps 1-8 with the choices given; every other step takes what it shows.
struct Choices {
  // An empty string adds no keys, so the step gets just its Enter. The fields stand in the order
  // of the steps, and callers rely on that order too, because designated initializers must follow
  // the declaration.
  std::string months = "";
  std::string kind = "";
  std::string property = "";
  std::string payor = "";
  std::string account = "";
  std::string view = "";
  std::string output = "";
  std::string sequence = "";
};
// The g opens the screen from the main menu, then eight Enters close the eight steps. With
// property set to 3 the script is g{Enter}{Enter}3 followed by six more Enters. A step added to
// the screen needs its field and its Enter at the same place here, or later choices land in the
// wrong step.
std::string walk(const Choices& c) {
  return "g" + c.months + "{Enter}" + c.kind + "{Enter}" + c.property + "{Enter}" + c.payor +
         "{Enter}" + c.account + "{Enter}" + c.view + "{Enter}" + c.output + "{Enter}" +
         c.sequence + "{Enter}";
}

TEST(SelectedScreen, SelectionScreenAndItsSteps) {
  // Right moves from ALL to JAN, and the two Ctrl+Rights stretch the group over FEB to MAR. Items
  // are four columns apart from column 15, so JAN, FEB and MAR start at 19, 23 and 27, and APR at
  // 31.
  const std::string group = "g{Right}{Ctrl+Right}{Ctrl+Right}";
  auto w = after(group);
  EXPECT_EQ(w->shown(0), "MORVANE                 READ/PRINT SELECTED TRANSACTIONS");
  EXPECT_EQ(w->shown(2), "               ALL JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC");
  // JAN-MAR marked: three items in reverse, ALL and APR not.
  for (int col : {19, 23, 27}) EXPECT_EQ(w->h.attribute(2, col), kReverseAttribute) << col;
  for (int col : {15, 31}) EXPECT_NE(w->h.attribute(2, col), kReverseAttribute) << col;
  EXPECT_EQ(w->shown(6), "Property(s):      Transactions with All Properties Shown");
  EXPECT_EQ(w->shown(21).substr(60), "ESC = To Prior Field");
  EXPECT_EQ(w->shown(22).substr(57), "\"Enter\" = To Next Field");
  w = after(group + "{Enter}");
  EXPECT_EQ(w->h.app.reports.selection.first_month, 1);
  EXPECT_EQ(w->h.app.reports.selection.last_month, 3);
  // A group ends when the cursor comes back onto its start; Ctrl+Right on ALL does nothing.
  w = after(group + "{Left}{Left}{Left}{Ctrl+Right}");
  // Of the three Lefts, two bring the cursor from MAR back to JAN, which ends the group, and the
  // third moves it to ALL. Had the Ctrl+Right then started a new group, JAN at column 19 would be
  // in reverse as well.
  EXPECT_EQ(w->h.attribute(2, 15), kReverseAttribute);
  EXPECT_NE(w->h.attribute(2, 19), kReverseAttribute);
  // A single month, a kind, then a property without a name is refused.
  const std::string april = "g{Right}{Right}{Right}{Right}{Enter}{Right}{Right}{Enter}";
  w = after(april + "7{Enter}");
  // The world names properties 3 and 4 only, so 7 is refused and the prompt stays on the property
  // step. row() is compared with its frame bars and all its blanks, which also pins where the
  // message is centred.
  EXPECT_EQ(w->h.row(19),
            "║                  No Property Assigned to the Number Entered                  ║");
  EXPECT_EQ(w->h.attribute(4, 40), kReverseAttribute) << "Disbursements Only";
  EXPECT_EQ(w->shown(21).substr(0, 48), "Key in Property Number or F1 to Select from List");
  EXPECT_EQ(w->h.app.reports.selection.first_month, 4);
  EXPECT_EQ(w->h.app.reports.selection.last_month, 4);
  // 300 is taken as all properties without a message; '*' selects the specials.
  w = after(april + "300{Enter}*");
  // Zero stands for all properties in the selection. The empty framed row that follows shows that
  // 300 was turned into 0 without a message, unlike the 7 above.
  EXPECT_EQ(w->h.app.reports.selection.property, 0);
  EXPECT_EQ(w->h.row(19),
            "║                                                                              ║");
  EXPECT_EQ(w->shown(8), "Payor/Payee: *    Special Payors or Payees Only Listed");
  w = after(april + "300{Enter}*{Enter}300{Enter}");
  EXPECT_EQ(w->h.app.reports.selection.payor_payee, kSpecialPayorPayee);
  // A number squeezed into one byte would keep 300 - 256 = 44 and silently select account 44. The
  // test wants 0, all accounts, as for the property.
  EXPECT_EQ(w->h.app.reports.selection.account, 0) << "300 never becomes 44";
  EXPECT_EQ(w->shown(21).substr(0, 23), "\x1b or \x1a = Select an Item");
  // Esc steps back one step at a time and finally leaves for the menu.
  w = after(april + "300{Enter}*{Enter}300{Enter}" + repeated("{Esc}", 5));
  // The script has closed five steps and stands on the sixth, the view. Five Escs go back over
  // account, payor, property and kind to the months, and the sixth, tried next, leaves for the
  // menu.
  EXPECT_EQ(w->shown(21).substr(0, 23), "\x1b or \x1a = Select a Month");
  w = after(april + "300{Enter}*{Enter}300{Enter}" + repeated("{Esc}", 6));
  EXPECT_EQ(testing::screen_title(w->h), "MAIN MENU");
}

TEST(SelectedScreen, PickerAndArrowsFillThePropertyField) {
  // Two Enters pass the months and the kind, so F1 is typed in the property field. D, the fourth
  // letter, then picks property 4, and Up in the field steps from 4 to the name at 3.
  auto w = after("g{Enter}{Enter}{F1}");
  EXPECT_EQ(testing::screen_title(w->h), "READ/PRINT TRANS. (PROPERTY SEARCH)");
  w = after("g{Enter}{Enter}{F1}D");
  EXPECT_EQ(testing::screen_title(w->h), "READ/PRINT SELECTED TRANSACTIONS");
  EXPECT_EQ(w->shown(6), "Property(s): 4    OAK AVENUE");
  w = after("g{Enter}{Enter}{F1}D{Up}");
  EXPECT_EQ(w->shown(6), "Property(s): 3    MAIN STREET");
}

// The full view of a selected property: the allocated disbursement shows
// that property's share and name, and the totals add the share.
TEST(SelectedScreen, FullViewOfAPropertyKeepsTheShare) {
  // The 100.00 disbursement is allocated, so under property 3 it must show and add 30.00. A total
  // of 100.00 would mean that the share was lost, and no disbursement at all would mean that the
  // allocation was not searched for the property.
  auto w = after(walk({.property = "3"}));
  EXPECT_EQ(w->shown(1), column_heading());
  EXPECT_EQ(w->shown(3), "1/5/93    Ck#101   Receive in Bank 1              $       250.50");
  EXPECT_EQ(w->shown(7), "Comment: JANUARY RENT");
  EXPECT_EQ(w->shown(9),
            "2/1/93    Ck#      Disburse From Bank 1                           $        30.00");
  EXPECT_EQ(w->shown(10), "Transaction 2        Payor/Payee: (SPC) ACME PLUMBING");
  EXPECT_EQ(w->shown(11).substr(0, 27), "Property: (*  ) MAIN STREET");
  EXPECT_EQ(w->shown(11).substr(65), "  (Allocation)");
  EXPECT_EQ(w->shown(21),
            "Total Receipts $       250.50                 Total Disbursements $        30.00");
}

// Pages step by the blocks drawn; each transaction is counted once, and the
// totals are shown only while the pages have been seen in order.
TEST(SelectedScreen, FullViewPagesCountEachTransactionOnce) {
  // Amounts of 1.00 to 7.00 make the running total tell which transactions were counted. Pages of
  // three give 1 + 2 + 3 = 6.00, then 6.00 + 4 + 5 + 6 = 21.00, then 28.00 with the seventh.
  // Counting one twice or leaving one out would give another sum.
  auto seven = [](ReportWorld& w) {
    w.records.clear();
    for (int n = 1; n <= 7; ++n)
      w.records.push_back(report_record(Kind::receipt, n * 100, 1, static_cast<uint8_t>(n)));
  };
  const std::string shown = walk({});
  // A block takes six rows: the first starts on row 3 and the second on row 9. The expected
  // transaction numbers and totals below all rest on three blocks a page, so this check fails
  // first if the layout changes.
  EXPECT_EQ(full_page_capacity(), 3);
  auto w = after<ReportWorld>(shown, seven);
  EXPECT_EQ(w->shown(21).substr(15, 14), "$         6.00");
  w = after<ReportWorld>(shown + "{Enter}", seven);
  EXPECT_EQ(w->shown(4).substr(0, 13), "Transaction 4");
  EXPECT_EQ(w->shown(21).substr(15, 14), "$        21.00");
  w = after<ReportWorld>(shown + "{Enter}{PgDn}", seven);
  EXPECT_EQ(w->shown(4).substr(0, 13), "Transaction 7");
  EXPECT_EQ(w->shown(21).substr(15, 14), "$        28.00");
  // Transaction 7 fills the block that starts on row 3, so row 9, where a second block would
  // start, has to be empty. Blocks left over from the page before would show up here.
  EXPECT_EQ(w->shown(9), "") << "the last page holds one block";
  // Past the end: "Search Complete", then the totals give way to the notice.
  w = after<ReportWorld>(shown + "{Enter}{PgDn}{Enter}", seven);
  EXPECT_EQ(w->shown(22), std::string(33, ' ') + "Search Complete");
  w = after<ReportWorld>(shown + "{Enter}{PgDn}{Enter}x", seven);
  EXPECT_EQ(w->h.text(21, 0, 80), kFirstPassOnlyLine);
  // Stepping back and forth never adds a transaction twice.
  w = after<ReportWorld>(shown + "{Down}{Up}", seven);
  EXPECT_EQ(w->h.text(21, 0, 80), kFirstPassOnlyLine);
  // PgUp goes back a whole page; Esc returns to the sequence step.
  w = after<ReportWorld>(shown + "{Enter}{PgDn}{PgUp}", seven);
  // The third page starts at transaction 7, so going back a page of three lands on 4, the start of
  // the second page.
  EXPECT_EQ(w->shown(4).substr(0, 13), "Transaction 4");
  w = after<ReportWorld>(shown + "{Esc}", seven);
  EXPECT_EQ(w->shown(21).substr(0, 51), "To Change Sequence of Transactions, Press F8 or 'Y'");
}

TEST(SelectedScreen, OneLineViewsAndSwitchingBetweenThem) {
  // One Right in the view step goes from the full view to the one-line view by name. Here all
  // properties are selected, so the disbursement counts with its whole 100.00, not with the 30.00
  // share of property 3.
  const std::string names = walk({.view = "{Right}"});
  auto w = after(names);
  EXPECT_EQ(w->shown(2), std::string(20, ' ') + "Name");
  EXPECT_EQ(w->h.text(3, 0, 50), "1    01/05 (1) SMITH" + std::string(30, ' '));
  EXPECT_EQ(w->h.text(4, 0, 50), "2    02/01 (SPC) ACME PLUMBING" + std::string(20, ' '));
  EXPECT_EQ(w->shown(20),
            "Total Receipts $       250.50                 Total Disbursements $       100.00");
  w = after(names + "{Alt+P}");
  EXPECT_EQ(w->shown(2), std::string(20, ' ') + "Property");
  // The allocated disbursement has no single property to name, so the property column carries this
  // text instead. After the switch of view the totals give way to the notice, as they do after
  // stepping back in the full view.
  EXPECT_EQ(w->h.text(4, 11, 37), "      Allocated To Several Properties");
  EXPECT_EQ(w->h.text(20, 0, 80), kFirstPassOnlyLine);
  w = after(names + "{Down}{Down}");
  EXPECT_EQ(w->shown(21), std::string(33, ' ') + "Search Complete");
  // A transfer stands in both columns.
  w = after(walk({.kind = "{Right}{Right}{Right}", .view = "{Right}{Right}{Right}"}));
  // Three Rights in the kind step leave transfers alone. The row still begins with 3, the
  // transaction's number in the journal, although it is the first one listed, and the 500.00
  // stands once as money in and once as money out.
  EXPECT_EQ(w->h.text(3, 0, 80), "3    03/07       This is a Bank Transfer" + std::string(10, ' ') +
                                     " $       500.00 $       500.00");
}

TEST(SelectedScreen, SortsFromTheSequenceStep) {
  // Seven Enters pass the steps before the sequence, and Y there opens the list of sorts. The
  // script stops without a closing Enter, so the sort screen is still up when the test looks at
  // it.
  const std::string sorting = "g" + repeated("{Enter}", 7) + "Y";
  auto w = after(sorting);
  EXPECT_EQ(w->shown(16).substr(72), "YES");
  EXPECT_EQ(w->h.text(5, 24, 32), "By Dollar Amount         Press 5");
  w = after(sorting + "5");
  EXPECT_EQ(w->h.text(6, 32, 16), "Sorting Complete");
  w = after(sorting + "59");
  EXPECT_EQ(w->h.text(14, 32, 16), "Sorting Complete");
  // With disbursements alone selected, the sorted list still has to keep to the selection and
  // start with 2/1/93. The next case takes all kinds, where journal order would put the receipt of
  // 1/5/93 first and sorting by amount puts the 100.00 before it.
  w = after(walk({.kind = "{Right}{Right}", .sequence = "Y5"}));
  EXPECT_EQ(w->shown(3).substr(0, 8), "2/1/93  ");
  w = after(walk({.sequence = "Y5"}));
  EXPECT_EQ(w->shown(3).substr(0, 8), "2/1/93  ") << "100.00 before 250.50";
}

// Printed and filed reports against golden files.
TEST(SelectedScreen, PrintedAndFiledReports) {
  const std::string printing = walk({.output = "{Right}"});
  auto w = after(printing);
  EXPECT_NE(w->shown(12).find(kPrintingCompletePrompt), std::string::npos);
  const std::string printed = w->h.printer.output;
  EXPECT_EQ(printed, golden("selected_full_auto.prn", printed));
  // The output opens with the wake-up bytes, a backspace and a carriage return, and must close
  // with a form feed so that the last sheet leaves the printer. These two checks hold apart from
  // the golden file, so they also catch a golden file stored with wrong ends.
  EXPECT_TRUE(printed.starts_with("\x08\rYEAR 1993     TRANSACTIONS FROM ALL PROPERTIES"));
  EXPECT_TRUE(printed.ends_with("Total Disbursements $       100.00\r\x0c"));
  // Esc goes back to the sequence step.
  w = after(printing + "{Esc}");
  EXPECT_EQ(w->shown(21).substr(0, 51), "To Change Sequence of Transactions, Press F8 or 'Y'");

  w = after(walk({.property = "3", .output = "{Right}{Right}{Right}"}));
  // The name is built from the year and the property: 93 and 003 here, 000 when all properties are
  // selected. The extension follows the view, RSL for the full view and RSA for the accounts view
  // further down.
  EXPECT_NE(w->shown(9).find("The Read/Print/Select Print File is Named \"C:\\MVN93003.RSL\""),
            std::string::npos);
  const std::string filed = w->file_text(w->h.file("C/MVN93003.RSL"));
  EXPECT_EQ(filed, golden("selected_property_file.rsl", filed));
  EXPECT_EQ(filed.find('\x0c'), std::string::npos) << "no sheets in a file";
  EXPECT_TRUE(w->h.printer.output.empty());

  w = after(walk({.view = "{Right}{Right}{Right}", .output = "{Right}{Right}{Right}"}));
  const std::string accounts = w->file_text(w->h.file("C/MVN93000.RSA"));
  EXPECT_EQ(accounts, golden("selected_accounts_file.rsa", accounts));
}

// Counts the line feeds of each sheet, where a sheet ends with a carriage return and a form feed.
// The search resumes two bytes on, past that pair. Text after the last pair is not counted, and
// output without any pair gives an empty list.
std::vector<std::size_t> lines_per_sheet(const std::string& printed) {
  std::vector<std::size_t> sheets;
  std::size_t from = 0;
  for (std::size_t at; (at = printed.find("\r\x0c", from)) != std::string::npos; from = at + 2) {
    sheets.push_back(static_cast<std::size_t>(std::count(
        printed.begin() + static_cast<long>(from), printed.begin() + static_cast<long>(at), '\n')));
  }
  return sheets;
}

// Auto paper change: 59 lines a sheet in a one-line view, 8 and then 9
// transactions a sheet in the full view.
TEST(SelectedScreen, PaperChangeCounts) {
  // The 120 receipts spread over the sheets as 51 + 59 + 10. The last sheet counts 11 lines, not
  // 12, because the totals line ends with the carriage return and form feed of the sheet and has
  // no line feed.
  auto w = after<ReportWorld>(walk({.view = "{Right}", .output = "{Right}"}), [](ReportWorld& r) {
    r.records.assign(120, report_record(Kind::receipt, 100, 1, 1));
  });
  // The heading's 8 lines and 51 transactions, 59 more, the last 10, the
  // dotted line and the totals.
  EXPECT_EQ(lines_per_sheet(w->h.printer.output), (std::vector<std::size_t>{59, 59, 11}));

  // Twenty transactions go 8 on the first sheet, which also carries the heading, and 9 on the
  // second. That leaves 3 for a third, so both sheet ends searched for below come from paper
  // changes and not from the end of the report.
  w = after<ReportWorld>(walk({.output = "{Right}"}), [](ReportWorld& r) {
    r.records.assign(20, report_record(Kind::receipt, 100, 1, 1));
  });
  const std::string printed = w->h.printer.output;
  // Counts the blocks that start at or after a and before b, by a phrase that stands once in each
  // receipt's block. When find() runs out it returns npos, which is not less than b, so the loop
  // ends even if b is npos itself.
  auto blocks_between = [&](std::size_t a, std::size_t b) {
    std::size_t count = 0;
    for (std::size_t at = printed.find("Receive in Bank", a); at < b;
         at = printed.find("Receive in Bank", at + 1))
      ++count;
    return count;
  };
  const std::size_t first_end = printed.find("\r\x0c");
  ASSERT_NE(first_end, std::string::npos);
  const std::size_t second_end = printed.find("\r\x0c", first_end + 2);
  EXPECT_EQ(blocks_between(0, first_end), 8u);
  EXPECT_EQ(blocks_between(first_end, second_end), 9u);
  const std::string dotted = std::string(kDottedLine) + "\r\n";
  EXPECT_EQ(printed.compare(first_end + 2, dotted.size(), dotted), 0);
}

TEST(SelectedScreen, ManualPaperChangeAndStopping) {
  // The first sheet holds 8 transactions, so ten receipts are enough to bring up the paper prompt
  // once. With 8 or fewer the keys typed after the poll would go to another prompt.
  auto ten = [](ReportWorld& r) { r.records.assign(10, report_record(Kind::receipt, 100, 1, 1)); };
  const std::string manual = walk({.output = "{Right}{Right}"});
  auto w = after<ReportWorld>(manual, ten);
  EXPECT_NE(w->shown(12).find("Change Paper and Press a Letter Key to Resume (or ESC to Quit)"),
            std::string::npos);
  // The key is typed only once the prompt waits for it.
  w = after<ReportWorld>(manual + "{Poll 100}x", ten);
  EXPECT_NE(w->shown(12).find(kPrintingCompletePrompt), std::string::npos);
  EXPECT_NE(w->h.printer.output.find("Total Receipts"), std::string::npos);
  // Esc at the paper prompt stops the report but still leads to the completion prompt. Just the
  // missing totals tell a stopped report from a whole one, so the test looks for them in the
  // output and not on the screen.
  w = after<ReportWorld>(manual + "{Poll 100}{Esc}", ten);
  EXPECT_NE(w->shown(12).find(kPrintingCompletePrompt), std::string::npos);
  EXPECT_EQ(w->h.printer.output.find("Total Receipts"), std::string::npos)
      << "a stopped report has no totals";
  w = after<ReportWorld>(manual + "{Poll 100}{Esc}x", ten);
  // A letter at the completion prompt leaves for the main menu, while Esc there goes back to the
  // sequence step, as the printed report's test shows.
  EXPECT_EQ(testing::screen_title(w->h), "MAIN MENU");
}

TEST(SelectedScreen, ReportFileFailuresAreShownAndNeverCompleted) {
  const std::string filing = walk({.output = "{Right}{Right}{Right}"});
  // The report file is there already and may not be written, so creating it fails before anything
  // is printed. The name must be the one used for all properties, since the walk selects no
  // property.
  auto denied = [](ReportWorld& r) {
    r.h.drives.deny_access_to(".RSL", Drives::Denied::writing);
    testing::write_bytes(r.h.file("C/MVN93000.RSL"), {'o', 'l', 'd'});
  };
  auto w = after<ReportWorld>(filing, denied);
  const std::string cannot = "Cannot Create Report File C:\\MVN93000.RSL - Press Any Key";
  // The frame leaves 78 columns and the message takes 57. The 21 blanks left over are split 11
  // before and 10 after.
  EXPECT_EQ(w->h.row(19), "║" + std::string(11, ' ') + cannot + std::string(10, ' ') + "║")
      << "in the step's frame";
  EXPECT_EQ(w->shown(12).find("Cannot Create"), std::string::npos);
  w = after<ReportWorld>(filing + "x", denied);
  EXPECT_EQ(w->shown(21).substr(0, 51), "To Change Sequence of Transactions, Press F8 or 'Y'");
  EXPECT_EQ(w->shown(21).substr(60), "ESC = To Prior Field");
  EXPECT_EQ(w->shown(22).substr(57), "\"Enter\" = To Next Field");

  // Here the file can be created and the failure comes while writing. The message therefore stands
  // on row 12, in the place of the completion prompt, and not on row 19 as for a file that cannot
  // be created.
  auto full_disk = [](ReportWorld& r) { r.h.drives.fail_writes_to(".RSL"); };
  w = after<ReportWorld>(filing, full_disk);
  EXPECT_NE(w->shown(12).find("Error Writing C:\\MVN93000.RSL"), std::string::npos);
  EXPECT_EQ(w->shown(12).find("Printing Complete"), std::string::npos);
  w = after<ReportWorld>(filing + "x", full_disk);
  EXPECT_EQ(w->shown(21).substr(0, 51), "To Change Sequence of Transactions, Press F8 or 'Y'");
}

TEST(SelectedScreen, PrinterThatStopsIsReported) {
  const std::string printing = walk({.output = "{Right}"});
  // The wake-up bytes, the heading and one block go out, then no more.
  auto stops = [](ReportWorld& r) { r.h.printer.failing_write = 4; };
  // The fourth write is the block of the second transaction, so the printer stops in the middle of
  // the report. Any key at the message returns to the sequence step, where another output can be
  // chosen.
  auto w = after<ReportWorld>(printing, stops);
  EXPECT_NE(w->shown(12).find("Printer is Not Functioning"), std::string::npos);
  EXPECT_EQ(w->shown(12).find("Printing Complete"), std::string::npos);
  w = after<ReportWorld>(printing + "x", stops);
  EXPECT_EQ(w->shown(21).substr(0, 51), "To Change Sequence of Transactions, Press F8 or 'Y'");
}

// Delinquency -----------------------------------------------------------------

struct DelinquencyScreenWorld : ReportWorld {
  // Gives 15 payors or payees the bytes 2 and 3, the same numbers as the account and property that
  // the test picks, so all 15 are listed even if they paid nothing. Number 1 loses the name SMITH
  // that the base world gave it.
  DelinquencyScreenWorld() {
    for (int p = 1; p <= 15; ++p) {
      name(kPayorPayeeList, p, "TENANT " + std::to_string(p));
      set_item_byte_40(list(kPayorPayeeList), p, 2);
      set_item_byte_41(list(kPayorPayeeList), p, 3);
    }
    // Payor 1 pays 500.00 in each month. Payor 20 is not among the 15, so its 200.00 in February
    // belongs on the line for other payors, and January has nothing for that line.
    records = {
        with_lists(report_record(Kind::receipt, 50000, 1, 3), 3, 1, 2),
        with_lists(report_record(Kind::receipt, 50000, 2, 3), 3, 1, 2),
        with_lists(report_record(Kind::receipt, 20000, 2, 3), 3, 20, 2),
    };
  }
};

TEST(DelinquencyScreen, EntryReportAndMonths) {
  using World = DelinquencyScreenWorld;
  auto w = after<World>("j");
  EXPECT_EQ(testing::screen_title(w->h), "DELINQUENCY REPORT");
  EXPECT_EQ(w->shown(6).substr(27), "Property for Which Report is Made:");
  EXPECT_EQ(w->shown(8).substr(24), "Transactions with All Properties Shown");
  w = after<World>("j251{Enter}");
  EXPECT_NE(w->shown(18).find("Property Number Cannot Exceed 250"), std::string::npos);
  // F6 drops the refused 251 so that 3 can be typed in its place. The second Enter then leaves the
  // account empty, which is refused too: the property may stay empty for all, the account may not.
  w = after<World>("j251{F6}3{Enter}{Enter}");
  EXPECT_NE(w->shown(18).find("Must Enter an Account Number"), std::string::npos);
  const std::string chosen = "j3{Enter}2{Enter}";
  w = after<World>(chosen);
  EXPECT_EQ(w->shown(14).substr(0, 12), "NOTE: This R");
  w = after<World>(chosen + "x");
  EXPECT_EQ(w->shown(1), std::string(26, ' ') + "Property No. 3 - MAIN STREET");
  EXPECT_EQ(w->shown(2), std::string(30, ' ') + "Account No. 2 - RENT");
  EXPECT_EQ(w->shown(4), "      Payor/Payee" + std::string(30, ' ') + "  JANUARY" +
                             std::string(7, ' ') + " FEBRUARY");
  EXPECT_EQ(w->shown(5), "TENANT 1" + std::string(35, ' ') + "       500.00   " + "       500.00");
  // Tenants fill rows 5 to 18, fourteen of them, so the fifteenth, the others line and the totals
  // go to a second page. The list has to be longer than 14 for this prompt to appear.
  EXPECT_EQ(w->shown(18).substr(0, 9), "TENANT 14");
  EXPECT_EQ(w->shown(22).substr(49), "\"Enter\" = See Remainder of List");
  w = after<World>(chosen + "x{Enter}");
  EXPECT_EQ(w->shown(5).substr(0, 9), "TENANT 15");
  EXPECT_EQ(w->shown(6),
            "Other Payor/Payees" + std::string(25, ' ') + "         0.00   " + "       200.00");
  // The totals add the others line to the tenants: 500.00 + 0.00 for January and 500.00 + 200.00
  // for February.
  EXPECT_EQ(w->shown(7), "                 Totals" + std::string(20, ' ') + "       500.00   " +
                             "       700.00");
  // January: blanks for the month before, no others line.
  w = after<World>(chosen + "x{Left}{Enter}");
  // The month chosen stands in the right column, at 63, and the month before it at 47. January has
  // no month before it in the year, so its left heading is blank.
  EXPECT_EQ(w->shown(4).substr(47), std::string(16, ' ') + "  JANUARY");
  EXPECT_EQ(w->shown(5).substr(0, 9), "TENANT 15");
  EXPECT_EQ(w->shown(6).substr(0, 23), "                 Totals");
  // Enter at the end leaves for the main menu; Esc goes back to the account.
  w = after<World>(chosen + "x{Left}{Enter}{Enter}");
  EXPECT_EQ(testing::screen_title(w->h), "MAIN MENU");
  w = after<World>(chosen + "x{Esc}");
  EXPECT_EQ(w->shown(20).substr(0, 52), "Enter Number or Press F1 = Select Account for Report");
}

}  // namespace
}  // namespace morvane
