// A bank's statement imported into the reconciliation: the CSV and date and
// amount readings, the matching, and OFX and CSV files imported through the
// screens from the list choice's F7.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "journal/money.h"
#include "reconcile/reconcile_list.h"
#include "reconcile/statement_import.h"
#include "test_entry_helpers.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;

// A literal passed here is measured up to its first NUL, and its bytes are carried over unchanged,
// so a byte order mark at the start reaches the reader.
std::vector<uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(StatementImport, DatesAndAmountsAsBanksWriteThem) {
  struct DateCase {
    const char* text;
    // This settles only the order of the slash form: "2/3/1993" is February 3 when true and March
    // 2 when false, while "1993-02-03" reads as February 3 even with false.
    bool month_first;
    std::optional<CivilDay> date;
  };
  // Two-digit years land on both sides of 2000: 93 gives 1993 and 26 gives 2026. Blanks around a
  // date are dropped. The day is checked against its own year, so 2/29 passes in 1992 and fails in
  // 1993, and a date with no day part is refused instead of being completed.
  const DateCase dates[] = {
      {"2/3/1993", true, CivilDay{1993, 2, 3}},    {"02/03/93", true, CivilDay{1993, 2, 3}},
      {"2/3/26", true, CivilDay{2026, 2, 3}},      {"2/3/1993", false, CivilDay{1993, 3, 2}},
      {"1993-02-03", false, CivilDay{1993, 2, 3}}, {" 12/31/1993 ", true, CivilDay{1993, 12, 31}},
      {"2/29/1993", true, std::nullopt},           {"2/29/1992", true, CivilDay{1992, 2, 29}},
      {"13/1/1993", true, std::nullopt},           {"1993-2", true, std::nullopt},
      {"Feb 3 1993", true, std::nullopt},          {"", true, std::nullopt},
  };
  for (const DateCase& c : dates)
    EXPECT_EQ(parse_statement_date(c.text, c.month_first), c.date) << c.text;

  struct AmountCase {
    const char* text;
    std::optional<int64_t> cents;
  };
  // One decimal digit counts tens of cents, so "$1234.5" is 123450. A leading minus and
  // parentheses each negate, but both together are refused, as is a trailing minus. The largest
  // amount read is 9,999,999.99; one cent more gives no value, not a clipped one.
  const AmountCase amounts[] = {
      {"1,234.56", 123456},
      {"$1234.5", 123450},
      {"-12", -1200},
      {"(12.00)", -1200},
      {"($3.05)", -305},
      {"+3.00", 300},
      {" -$0.07 ", -7},
      {"9,999,999.99", 999999999},
      {"10000000.00", {}},
      {"1.234", {}},
      {"12-", {}},
      {"abc", {}},
      {"", {}},
      {"-(1.00)", {}},
      {"1.2.3", {}},
  };
  for (const AmountCase& c : amounts) EXPECT_EQ(parse_statement_amount(c.text), c.cents) << c.text;
  // Day numbers count from January 1, 1970. The two differences below cross the end of February in
  // a common year and in a leap year, where February 29 adds a day.
  EXPECT_EQ(civil_day_number({1970, 1, 1}), 0);
  EXPECT_EQ(civil_day_number({1993, 3, 1}) - civil_day_number({1993, 2, 28}), 1);
  EXPECT_EQ(civil_day_number({1992, 3, 1}) - civil_day_number({1992, 2, 28}), 2);
}

TEST(StatementImport, EachCsvColumnStyle) {
  struct Case {
    const char* csv;
    bool month_first;
    std::vector<StatementLine> lines;
  };
  // The first three files below must all read as these two lines. Money out is negative whichever
  // column it came from, and a line without a check number carries 0.
  const std::vector<StatementLine> two = {{{1993, 2, 1}, -25000, 1001, "SMITH REALTY"},
                                          {{1993, 2, 10}, 100000, 0, "DEPOSIT, BRANCH 4"}};
  // The second file has two date columns, and the posting date must win: February 1, not January
  // 30. In the third, "(250.00)" under Withdrawal is still -25000, so the parentheses and the
  // column do not negate twice, and 01/02/93 is February 1 because the day comes first. The last
  // file's header starts with Num for a reason: a hex escape swallows any hex digits after it, so
  // "\xBFDate" would take in the D, a, and so break the mark.
  const Case cases[] = {
      {"Date,Description,Amount,Check Number\r\n2/1/1993,SMITH REALTY,-250.00,1001\r\n"
       "2/10/1993,\"DEPOSIT, BRANCH 4\",\"$1,000.00\",\r\n",
       true, two},
      {"Posting Date,Transaction Date,Payee,Debit,Credit,Check #\n"
       "1993-02-01,1993-01-30,SMITH REALTY,250.00,,1001\n\n1993-02-10,1993-02-09,"
       "\"DEPOSIT, BRANCH 4\",,1000\n",
       true, two},
      {"transaction date , MEMO,Withdrawal,Deposit,Check or Slip #\n01/02/93,SMITH REALTY,"
       "(250.00),,1001\n10/02/93,\"DEPOSIT, BRANCH 4\",,\"1,000.00\",\n",
       false, two},
      {"\xEF\xBB\xBFNum,Date,Amount\n1001,2/1/93,-250\n", true, {{{1993, 2, 1}, -25000, 1001, ""}}},
  };
  for (const Case& c : cases) {
    const StatementFile file = read_statement_csv(bytes_of(c.csv), c.month_first);
    // The error and the counts are asserted, not merely expected, because the lines below index
    // into the accounts and the lines.
    ASSERT_EQ(file.error, "") << c.csv;
    ASSERT_EQ(file.accounts.size(), 1u);
    const auto& lines = file.accounts[0].lines;
    ASSERT_EQ(lines.size(), c.lines.size()) << c.csv;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].posted, c.lines[i].posted) << c.csv << i;
      EXPECT_EQ(lines[i].cents, c.lines[i].cents) << c.csv << i;
      EXPECT_EQ(lines[i].check_number, c.lines[i].check_number) << c.csv << i;
      EXPECT_EQ(lines[i].description, c.lines[i].description) << c.csv << i;
    }
  }
  struct Refused {
    const char* csv;
    const char* error;
  };
  // A Debit column without a Credit column does not stand in for Amount. Row numbers count the
  // header as row 1, so the first line of data is reported as Row 2. A quote left open makes the
  // whole file unreadable rather than one row.
  const Refused refused[] = {
      {"Date,Description,Balance\n2/1/1993,X,1.00\n", "Wanted: Date, and Amount"},
      {"Description,Amount\nX,1.00\n", "Wanted: Date, and Amount"},
      {"Date,Debit\n2/1/1993,1.00\n", "Wanted: Date, and Amount"},
      {"Date,Amount\n2/30/1993,1.00\n", "Row 2: Not a Date: \"2/30/1993\""},
      {"Date,Amount\n2/3/1993,one\n", "Row 2: Not an Amount: \"one\""},
      {"Date,Amount\n\"2/3/1993,1.00\n", "Not a CSV File"},
      {"", "The File Is Empty"},
  };
  for (const Refused& r : refused) {
    const StatementFile file = read_statement_csv(bytes_of(r.csv), true);
    // The message is searched for, not compared whole, so wording around the expected part may
    // change without breaking this.
    EXPECT_NE(file.error.find(r.error), std::string::npos) << r.csv << " gave " << file.error;
    // A single bad row refuses the whole file: no account is handed on with the rows that did
    // read.
    EXPECT_TRUE(file.accounts.empty());
  }
}

TEST(StatementImport, TheDateWindowAndTheNearestItem) {
  // Items of 10.00 out of bank 1 on the given days of March 1993; a line
  // of -10.00 posted on March 15.
  struct Case {
    std::vector<int> item_days;
    LineMatch match;
    uint16_t number;  // the item matched, 1 up
  };
  // The window runs from 10 days before the posting to 3 days after it, both ends included. For
  // items on days 9, 14 and 17 the distances from the 15th are 6, 1 and 2, so item 2 wins. An
  // equal smallest distance is never settled by order: the line is ambiguous and its number stays
  // 0.
  const Case cases[] = {
      {{5}, LineMatch::to_clear, 1},          // 10 days before the posting
      {{4}, LineMatch::unmatched, 0},         // 11 days before
      {{18}, LineMatch::to_clear, 1},         // 3 days after
      {{19}, LineMatch::unmatched, 0},        // 4 days after
      {{9, 14, 17}, LineMatch::to_clear, 2},  // the nearest
      {{13, 17}, LineMatch::ambiguous, 0},    // two days either side
      {{15, 15}, LineMatch::ambiguous, 0},    // two on the day
  };
  for (const Case& c : cases) {
    std::vector<WorkingEntry> entries;
    for (int day : c.item_days) {
      JournalRecord record = journal_record(1000, kDisbursement);
      record.month = 3;
      record.day = static_cast<uint8_t>(day);
      // The number is worked out before the entry is added, so the first entry is 1, as
      // transactions are counted in the journal.
      entries.push_back({record, static_cast<uint16_t>(entries.size() + 1)});
    }
    const StatementMatch match =
        match_statement({{{1993, 3, 15}, -1000, 0, ""}}, entries, 1993, 1, 3, {1993, 3, 31});
    ASSERT_EQ(match.lines.size(), 1u);
    EXPECT_EQ(match.lines[0].match, c.match) << c.item_days.front();
    EXPECT_EQ(match.lines[0].number, c.number) << c.item_days.front();
  }
  // The bank's view: a receipt or a transfer in is positive, so a line of
  // +10.00 never matches the disbursement of 10.00, and a line across the
  // year's end still measures its days.
  JournalRecord into = journal_record(1000, kNotUsed, kReceipt);
  into.month = 12;
  into.day = 30;
  JournalRecord out = into;
  // Only the flags are taken from the new record, so both items keep the same date and amount and
  // differ just in direction through bank 2. If the sign were ignored, the first line would find
  // two equally near items and be ambiguous.
  out.flags = journal_record(1000, kNotUsed, kDisbursement).flags;
  const std::vector<WorkingEntry> entries = {{out, 1}, {into, 2}};
  // January 2, 1994 is 3 days after the item of December 30, 1993, so the first line takes item 2.
  // The line of December 29 is nearer to that item but comes later in the file, finds it taken and
  // stays unmatched.
  const StatementMatch match = match_statement(
      {{{1994, 1, 2}, 1000, 0, ""}, {{1993, 12, 31}, -1000, 0, ""}, {{1993, 12, 29}, 1000, 0, ""}},
      entries, 1993, 2, 12, {1994, 1, 5});
  // The numbers follow the order of the statement's lines, not that of the journal.
  EXPECT_EQ(match.to_clear, (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ(match.unmatched, 1);
}

// ---- The year the imports run on ----

JournalRecord item(int32_t cents, uint8_t effect, int month, int day, uint16_t check = 0,
                   int cleared_on = 0) {
  JournalRecord record = journal_record(cents, effect);
  record.month = static_cast<uint8_t>(month);
  record.day = static_cast<uint8_t>(day);
  record.check_number = check;
  // A cleared_on of 0 leaves the item uncleared for bank 1; any other value is the number of the
  // statement it was cleared on.
  record.cleared_statements = with_cleared_statement(0, 1, cleared_on);
  return record;
}

// Bank 1, statement 2 dated 2/28/93 (statement 1: 1/31).
std::vector<JournalRecord> february() {
  // The posting of 300.00 on 2/5 agrees with this item in date and amount, so the deleted bit
  // alone keeps the two from matching.
  JournalRecord deleted = item(30000, kReceipt, 2, 5);
  deleted.flags |= kDeletedBit;
  JournalRecord transfer = journal_record(20000, kDisbursement, kReceipt);
  transfer.month = 2;
  transfer.day = 12;
  // Positions here are the transaction numbers that kClearedNow and the printed "TRNS# 3 4" rely
  // on, so new items belong at the end. Item 1 is dated 19 days before its posting, outside the
  // window, and item 11 has the same amount on the posting day itself: only the check number can
  // lead to item 1.
  return {
      item(25000, kDisbursement, 2, 1, 1001),  // 1: check 1001, paid 2/20 by the bank
      item(100000, kReceipt, 2, 10),           // 2: deposit, posted 2/12
      item(4000, kDisbursement, 2, 15),        // 3, 4: the same amount on one day
      item(4000, kDisbursement, 2, 15),
      item(7500, kReceipt, 2, 26),             // 5: posted after the statement date
      item(1234, kDisbursement, 2, 8, 0, 2),   // 6: cleared on this statement already
      item(50000, kReceipt, 2, 3),             // 7: not on the statement
      item(6000, kDisbursement, 2, 10, 0, 1),  // 8: cleared on statement 1
      deleted,                                 // 9: deleted
      transfer,                                // 10: out of bank 1, posted 2/13
      item(25000, kDisbursement, 2, 20),       // 11: check 1001's amount on its posting day
  };
}

struct Posting {
  const char* date;  // YYYYMMDD
  const char* amount;
  const char* check;
  const char* name;
};
// The ten lines split into 3 to clear (1001, DEPOSIT, TRANSFER), 2 ambiguous (both CARD), 1 after
// the statement date, 1 already cleared (FEE) and 3 without a match (OLD ITEM, DELETED ITEM,
// UNKNOWN). The counts expected on the summary come from this split, so a new line changes them.
const std::vector<Posting> kPostings = {
    {"19930220", "-250.00", "1001", "CHECK 1001"},
    {"19930212", "1000.00", "", "DEPOSIT"},
    {"19930215", "-40.00", "", "CARD"},
    {"19930215", "-40.00", "", "CARD"},
    {"19930302", "75.00", "", "LATE DEPOSIT"},
    {"19930208", "-12.34", "", "FEE"},
    {"19930210", "-60.00", "", "OLD ITEM"},
    {"19930205", "300.00", "", "DELETED ITEM"},
    {"19930213", "-200.00", "", "TRANSFER"},
    {"19930211", "-777.77", "", "UNKNOWN"},
};
// Item 6 is missing because it was on statement 2 before the import.
constexpr uint16_t kClearedNow[] = {1, 2, 10};

std::string ofx_transactions(bool xml) {
  std::string text;
  int id = 0;
  for (const Posting& p : kPostings) {
    auto element = [&](const char* tag, const std::string& value) {
      // The older, SGML form leaves single values unclosed and ends them with the line; the XML
      // form needs the closing tag. The STMTTRN group around them is closed in both.
      text += std::string("<") + tag + ">" + value + (xml ? std::string("</") + tag + ">" : "\n");
    };
    text += "<STMTTRN>\n";
    element("TRNTYPE", p.amount[0] == '-' ? "DEBIT" : "CREDIT");
    element("DTPOSTED", p.date);
    element("TRNAMT", p.amount);
    element("FITID", std::to_string(++id));
    // A line without a check number leaves the element out altogether instead of writing it empty.
    if (*p.check != 0) element("CHECKNUM", p.check);
    element("NAME", p.name);
    text += "</STMTTRN>\n";
  }
  return text;
}

// A whole statement of account 555 (two accounts when `second` is set).
std::string ofx_file(bool xml, bool second = false) {
  // In the SGML form this yields nothing, so values such as the status code are ended by the next
  // tag, with no line break between.
  auto close = [&](const char* tag) { return xml ? std::string("</") + tag + ">" : std::string(); };
  std::string body = "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0" + close("CODE") +
                     "<SEVERITY>INFO" + close("SEVERITY") + "</STATUS><DTSERVER>19930301" +
                     close("DTSERVER") + "<LANGUAGE>ENG" + close("LANGUAGE") +
                     "</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1>\n";
  // The second account has no transactions and a balance of 1.00, so a test can tell from the
  // summary which account was chosen.
  for (int account = 0; account < (second ? 2 : 1); ++account) {
    body += "<STMTTRNRS><TRNUID>1" + close("TRNUID") + "<STATUS><CODE>0" + close("CODE") +
            "<SEVERITY>INFO" + close("SEVERITY") + "</STATUS><STMTRS><CURDEF>USD" +
            close("CURDEF") + "<BANKACCTFROM><BANKID>123" + close("BANKID") + "<ACCTID>" +
            (account == 0 ? "555" : "777") + close("ACCTID") + "<ACCTTYPE>CHECKING" +
            close("ACCTTYPE") + "</BANKACCTFROM><BANKTRANLIST><DTSTART>19930201" +
            close("DTSTART") + "<DTEND>19930302" + close("DTEND") + "\n" +
            (account == 0 ? ofx_transactions(xml) : "") + "</BANKTRANLIST><LEDGERBAL><BALAMT>" +
            (account == 0 ? "477.66" : "1.00") + close("BALAMT") + "<DTASOF>19930228" +
            close("DTASOF") + "</LEDGERBAL></STMTRS></STMTTRNRS>\n";
  }
  body += "</BANKMSGSRSV1></OFX>\n";
  if (xml)
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\" "
           "SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n" +
           body;
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
         "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n" +
         body;
}

struct ImportWorld : testing::EntryWorld {
  ImportWorld() {
    journal = journal_bytes(february());
    set_bank_name(list(kPayorPayeeList), 1, "FIRST NATIONAL");
    // Two dated statements are needed: item 8 is cleared on the first, and the second's date of
    // 2/28 is what leaves the posting of 3/2 out.
    set_statement_date(list(kAccountList), 1, 1, {1, 31});
    set_statement_date(list(kAccountList), 1, 2, {2, 28});
  }
  void statement(const std::string& name, const std::string& text) const {
    // The statement goes beside the journal, where the file proposed by F7 is found. The directory
    // is made here because this runs before the program does.
    std::filesystem::create_directories(file('J').parent_path());
    // Binary mode keeps line ends and junk bytes as given, and the temporary stream is closed at
    // the end of the statement, before the import opens the file.
    std::ofstream(file('J').parent_path() / name, std::ios::binary) << text;
  }
  // The menu, bank 1, statement 2, F7 and the file proposed.
  std::optional<int> import(const std::string& after) {
    // The keys in `after` start at whatever follows the file's choice: the summary for one
    // account, or the question of which account for several.
    return run("k{Enter}{F1}{F7}{Enter}" + after);
  }
  std::vector<uint16_t> cleared_items() const {
    std::vector<uint16_t> numbers;
    // Comparing with the starting record leaves out item 6, which is on statement 2 from the
    // start, so the result holds just what the import cleared.
    for (uint32_t n = 1; n <= transactions(); ++n)
      if (record(n).cleared_statement(1) == 2 && original(n).cleared_statement(1) != 2)
        numbers.push_back(static_cast<uint16_t>(n));
    return numbers;
  }
  // The list is built afresh on each call, so nothing a test does can alter it. Numbers count from
  // 1, and n must be one of the starting transactions.
  static JournalRecord original(uint32_t n) { return february()[n - 1]; }
  std::string summary_row(const std::string& label) const {
    for (int row = 1; row < 24; ++row) {
      const std::string text = shown(row);
      // The label need only begin the row, after a margin of five blanks; labels of indented rows
      // must bring their own extra blanks. When no row fits, the text returned below makes the
      // comparison fail with the label in its message.
      if (text.starts_with("     " + label)) return text.substr(5);
    }
    return "no row " + label;
  }
};

std::string count_row(const std::string& label, int count) {
  std::string row = label;
  // Figures start at column 40 of the row, counted from 0 after the margin. A label longer than
  // that would be cut.
  row.resize(40, ' ');
  return row + std::to_string(count);
}
std::string money_row(const std::string& label, int64_t cents) {
  std::string row = label;
  row.resize(40, ' ');
  return row + "$" + format_total(cents);
}

TEST(StatementImportScreen, OfxOfBothVersionsClearsExactlyTheMatchedItems) {
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "OFX 2" : "OFX 1.0.2");
    // The summary, and a key other than Y: nothing written.
    ImportWorld looked;
    looked.statement("feb.ofx", ofx_file(xml));
    looked.import("");
    EXPECT_EQ(looked.shown(2).find("IMPORT BANK STATEMENT") != std::string::npos, true);
    EXPECT_EQ(looked.summary_row("Statement Lines Read"), count_row("Statement Lines Read", 10));
    EXPECT_EQ(looked.summary_row("  Dated After"),
              count_row("  Dated After the Statement (Left Out)", 1));
    std::string to_clear = count_row("To Be Cleared Now", 3);
    to_clear.resize(50, ' ');
    // The amount is the net of the three items: -250.00 + 1,000.00 - 200.00 = 550.00.
    EXPECT_EQ(looked.summary_row("To Be Cleared Now"), to_clear + "$" + format_total(55000));
    EXPECT_EQ(looked.summary_row("Already Cleared"),
              count_row("Already Cleared on This Statement", 1));
    EXPECT_EQ(looked.summary_row("Ambiguous"), count_row("Ambiguous (Left to You)", 2));
    EXPECT_EQ(looked.summary_row("No Match"), count_row("No Match in the Journal", 3));
    EXPECT_EQ(looked.summary_row("Statement Ending"), money_row("Statement Ending Balance", 47766));
    // The items already cleared count too: -60.00 from statement 1 and -12.34 from this one, with
    // the 550.00 to be cleared, make 477.66. That equals the balance in the file, so the
    // difference is 0.
    EXPECT_EQ(looked.summary_row("Cleared Balance"),
              money_row("Cleared Balance After Clearing", 47766));
    EXPECT_EQ(looked.summary_row("Difference"), money_row("Difference", 0));
    EXPECT_EQ(looked.shown(23),
              "\"Y\" = Clear Matched Items    ALT/P = Print Lines to Follow Up    Other = Go Back");

    // ALT/P prints the lines to follow up and writes nothing.
    ImportWorld printed;
    printed.statement("feb.ofx", ofx_file(xml));
    printed.import("{Alt+P}");
    const std::string& paper = printed.h.printer.output;
    EXPECT_NE(paper.find("AMBIGUOUS 2/15/1993         -40.00        CARD  TRNS# 3 4\r\n"),
              std::string::npos)
        << paper;
    for (const char* date : {"2/10/1993", "2/5/1993", "2/11/1993"})
      EXPECT_NE(paper.find(std::string("NO MATCH  ") + date), std::string::npos) << date;
    // The late deposit is left out by its date, not followed up as a line without a match.
    EXPECT_EQ(paper.find("NO MATCH  3/2/1993"), std::string::npos) << "after the statement";
    EXPECT_TRUE(paper.ends_with("\r\f"));
    EXPECT_EQ(printed.h.printer.jobs_ended, 1);
    // Comparing the whole file's bytes shows that printing leaves even unrelated parts of the
    // journal alone.
    EXPECT_EQ(printed.bytes('J'), *printed.journal);

    ImportWorld declined;
    declined.statement("feb.ofx", ofx_file(xml));
    declined.import("n");
    EXPECT_EQ(declined.bytes('J'), *declined.journal);
    EXPECT_EQ(declined.shown(18).find("F7 = Import Bank Statement") != std::string::npos, true)
        << "back on the list choice";

    // 'Y', then the same file again: nothing more.
    ImportWorld cleared;
    cleared.statement("feb.ofx", ofx_file(xml));
    cleared.import("Y{Enter}");
    EXPECT_EQ(cleared.cleared_items(),
              std::vector<uint16_t>(std::begin(kClearedNow), std::end(kClearedNow)));
    // Whole records are compared, so a change to any field other than bank 1's cleared statement
    // fails here, as does clearing one of the items left to the user.
    for (uint32_t n = 1; n <= cleared.transactions(); ++n) {
      JournalRecord expected = ImportWorld::original(n);
      if (std::find(std::begin(kClearedNow), std::end(kClearedNow), n) != std::end(kClearedNow))
        expected.cleared_statements = with_cleared_statement(expected.cleared_statements, 1, 2);
      EXPECT_EQ(cleared.record(n), expected) << "transaction " << n;
    }
    EXPECT_EQ(cleared.transactions(), february().size());
    // Each clearing is logged as a statement's import.
    const auto log = testing::read_bytes(cleared.file('J').parent_path() / "MVN1993L");
    int imported = 0;
    // The log can hold records of other kinds, so those that are not changes are passed over. Each
    // match adds 1, since the comparison is a bool.
    for (const LogRecord& logged : parse_change_log(log).records)
      if (const auto* entry = std::get_if<ChangeEntry>(&logged.body))
        imported += entry->action == static_cast<uint16_t>(ChangeAction::statement_imported);
    EXPECT_EQ(imported, 3);
    // This file is written by the clearing itself; ALT/P was not pressed in this run.
    const auto follow_up = testing::read_bytes(cleared.file('J').parent_path() / "MVN1993B1S2.TXT");
    const std::string follow_up_text(follow_up.begin(), follow_up.end());
    EXPECT_NE(follow_up_text.find("AMBIGUOUS 2/15/1993"), std::string::npos) << follow_up_text;
    EXPECT_NE(follow_up_text.find("TRNS# 3 4"), std::string::npos) << follow_up_text;
    EXPECT_NE(follow_up_text.find("NO MATCH  2/11/1993"), std::string::npos) << follow_up_text;

    ImportWorld again;
    // Starting from the journal just written makes this a true second import of the same
    // statement.
    again.journal = cleared.bytes('J');
    again.statement("feb.ofx", ofx_file(xml));
    again.import("");
    // The first 41 characters are the padded label and the one-digit count; the amount further
    // along the row is not compared.
    EXPECT_EQ(again.summary_row("To Be Cleared Now").substr(0, 41),
              count_row("To Be Cleared Now", 0));
    // The three items cleared by the first import join the one that was there before.
    EXPECT_EQ(again.summary_row("Already Cleared"),
              count_row("Already Cleared on This Statement", 4));
  }
}

TEST(StatementImportScreen, AFileOfSeveralAccountsAsksWhich) {
  ImportWorld w;
  w.statement("two.qfx", ofx_file(true, true));
  // The first key picks the account, and only then does the Y answer the summary.
  w.import("1Y{Enter}");
  EXPECT_EQ(w.cleared_items(),
            std::vector<uint16_t>(std::begin(kClearedNow), std::end(kClearedNow)));

  ImportWorld other;
  other.statement("two.qfx", ofx_file(false, true));
  other.import("2");
  EXPECT_EQ(other.summary_row("Statement Lines Read"), count_row("Statement Lines Read", 0));
  EXPECT_EQ(other.summary_row("Statement Ending"), money_row("Statement Ending Balance", 100));
}

TEST(StatementImportScreen, ACsvImportsLikeOfxFromAPathLongerThanTheField) {
  std::string csv = "Date,Amount,Check Number,Description\n";
  for (const Posting& p : kPostings) {
    // The digits YYYYMMDD are rearranged as MM/DD/YYYY, so "19930220" becomes 02/20/1993 and the
    // same postings must give the same clearings as in OFX.
    const std::string date(p.date);
    csv += date.substr(4, 2) + "/" + date.substr(6, 2) + "/" + date.substr(0, 4) + "," + p.amount +
           "," + p.check + "," + p.name + "\n";
  }
  // A name longer than the path field is read whole.
  ImportWorld w;
  w.statement(std::string(100, 'f') + ".csv", csv);
  w.import("Y{Enter}");
  EXPECT_EQ(w.cleared_items(),
            std::vector<uint16_t>(std::begin(kClearedNow), std::end(kClearedNow)));
}

TEST(StatementImportScreen, DamagedFilesSayWhyAndWriteNothing) {
  const std::string whole = ofx_file(false);
  std::string junk;
  // The step 7919 is odd, so each run of 256 bytes holds every byte value once, NUL and "<" among
  // them. The junk is the same on every run.
  for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // Both cuts lose the closing OFX tag, which is what the first check misses. Adding that tag to
  // the junk gets it past this check, so it is refused for its contents instead.
  const Case cases[] = {
      {"cut.ofx", whole.substr(0, whole.size() * 2 / 3), "Not a Whole OFX File"},
      {"cut.qfx", whole.substr(0, whole.size() / 3), "Not a Whole OFX File"},
      {"junk.ofx", junk + "</OFX>", "Not an OFX Statement"},
      {"junk.qfx", junk, "Not a Whole OFX File"},
      {"feb.csv", "Date,Description,Balance\n2/1/1993,X,1.00\n", "Wanted: Date, and Amount"},
  };
  for (const Case& c : cases) {
    ImportWorld w;
    w.statement(c.name, c.text);
    w.import("");
    EXPECT_NE(w.screen().find(c.message), std::string::npos) << c.name << "\n" << w.screen();
    // The summary must not appear at all, so there is no question a Y could answer.
    EXPECT_EQ(w.screen().find("To Be Cleared"), std::string::npos) << c.name;
    EXPECT_EQ(w.bytes('J'), *w.journal) << c.name;
  }
  ImportWorld back;
  back.statement("feb.ofx", whole);
  // Esc at the file's choice goes back to the list choice without reading the statement, though
  // this one is whole.
  back.run("k{Enter}{F1}{F7}{Esc}");
  EXPECT_NE(back.shown(19).find("Key In A Choice"), std::string::npos) << back.screen();
  EXPECT_EQ(back.bytes('J'), *back.journal);
}

}  // namespace
}  // namespace morvane
