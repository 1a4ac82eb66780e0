// Print Checks: choosing the range, the run and what reaches the printer.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/commands.h"
#include "checks/check_format.h"
#include "checks/check_lines.h"
#include "support/golden.h"
#include "test_journal_fixture.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using namespace check_item;
using testing::golden;
using testing::padded;

// A year on drive C with a few names, an address and the journal a test gives.
struct CheckRun {
  // Names the very items that payment() and receipt() point at: payor/payee 4, property 12 and
  // account 9. The format goes into the property list image, so a test picks its check format
  // through the data on disk. Left at its default, it makes the run print in the standard format.
  explicit CheckRun(std::vector<JournalRecord> journal, CheckFormat format = {})
      : records(std::move(journal)) {
    // Blanking has to come first, as the names and the format are then written into these same
    // images.
    for (auto& list : lists) make_blank_list(list);
    set_item_name(lists[kPayorPayeeList], 4, "SMITH REALTY");
    set_item_name(lists[kPropertyList], 12, "ELM STREET");
    set_item_name(lists[kAccountList], 9, "REPAIRS");
    store_check_format(lists[kPropertyList], format);
  }

  void write_year(const std::filesystem::path& dir) const {
    // The blank year goes down first, so that the files written below replace its own.
    testing::write_blank_year(dir, 1993, 'C');
    auto file = [&](char letter) { return testing::year_file(dir, 1993, 'C', letter); };
    // Each kind is also the index into lists, which holds three images, so these kinds must stay
    // within 0 to 2.
    for (auto [kind, letter] :
         {std::pair{kPropertyList, 'I'}, {kPayorPayeeList, 'P'}, {kAccountList, 'A'}})
      testing::write_bytes(file(letter), {lists[kind].begin(), lists[kind].end()});
    testing::write_bytes(file('J'), testing::journal_bytes(records));
    // Two records of 40 bytes. The receipt's special_link of 2 finds the second one, at (2 - 1) *
    // 40 = 40, where the name goes.
    std::vector<uint8_t> special(80, ' ');
    std::copy_n("JOHN DOE", 8, special.begin() + 40);
    testing::write_bytes(file('S'), special);
    // Laid out in the same way with 70-byte records: the comment_link of 2 set by payment() leads
    // to offset 70.
    std::vector<uint8_t> comments(140, ' ');
    std::copy_n("ROOF REPAIR", 11, comments.begin() + 70);
    testing::write_bytes(file('C'), comments);
    // Byte 4, for payor/payee 4, is set to 3, matching the three lines appended after the 360
    // leading bytes. Those lines are filled out to 40 bytes with zeros, where the names and
    // comments above are filled with blanks.
    std::vector<uint8_t> addresses(360, 0);
    addresses[4] = 3;
    for (const char* line : {"12 MAIN ST", "SUITE 4", "SPRINGFIELD"}) {
      std::string text = line;
      text.resize(40, '\0');
      addresses.insert(addresses.end(), text.begin(), text.end());
    }
    testing::write_bytes(file('E'), addresses);
  }

  // Start-up, Print Checks and `keys`; false when the program waits for a key.
  bool run(std::string_view keys) {
    // The files must be in place before h.run() starts the program. Writing them here also means
    // that a second call would undo whatever the program had saved.
    write_year(h.dir.path());
    h.console.type("xe");
    h.console.type(keys);
    return h.run().has_value();
  }
  // Row 18 is the message row. Tests search it for a part of the text, so its position in the row
  // does not matter.
  std::string message() const { return h.text(18, 1, 78); }
  bool message_says(std::string_view text) const {
    return message().find(text) != std::string::npos;
  }
  const std::string& printed() const { return h.printer.output; }

  std::array<ListImage, 3> lists{};
  std::vector<JournalRecord> records;
  testing::Harness h;
};

// A disbursement with every field the two formats can print. Amounts are in cents: 123456 is
// $1,234.56.
JournalRecord payment(int32_t amount) {
  JournalRecord record = testing::journal_record(amount, kDisbursement);
  record.month = 3;
  record.day = 5;
  record.payor_payee = 4;
  record.property = 12;
  record.account = 9;
  record.check_number = 1017;
  record.comment_link = 2;
  return record;
}

// A receipt becomes a check when its amount is negative or zero; a positive one is refused. It has
// no check number and no comment, which lets the user format show how empty items print.
JournalRecord receipt(int32_t amount) {
  JournalRecord record = testing::journal_record(amount, kNotUsed, kReceipt);
  record.month = 3;
  record.day = 7;
  record.payor_payee = kSpecialPayorPayee;
  record.special_link = 2;
  record.property = 12;
  record.account = 9;
  return record;
}

// Both fields: a number, Enter to show it, Enter to choose it.
std::string range(int first, int last) {
  // range(1, 2) types 1{Enter}{Enter}{F6}2{Enter}{Enter}. F6 comes before the number in the last
  // field, and also in a first field that is returned to.
  return std::to_string(first) + "{Enter}{Enter}{F6}" + std::to_string(last) + "{Enter}{Enter}";
}

// Printer lines: every one ends in CR LF, none holds another control byte or
// runs past column 80.
std::vector<std::string> printed_lines(const std::string& output) {
  // Callers cut off the leading wake-up byte themselves, since 8 would fail the control byte check
  // below.
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (auto end = output.find("\r\n"); end != std::string::npos; end = output.find("\r\n", at)) {
    lines.push_back(output.substr(at, end - at));
    at = end + 2;
  }
  // After the loop `at` stands just past the last CR LF, so any tail, such as a form feed, makes
  // it differ from the size. Empty output gives no lines and passes.
  EXPECT_EQ(at, output.size()) << "bytes after the last CR LF";
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 80u) << line;
    // The cast matters where char is signed: a byte of 128 or more would be negative there and
    // count as a control byte.
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) {
      return static_cast<uint8_t>(ch) < 32;
    })) << line;
  }
  return lines;
}

TEST(PrintChecks, TheStandardFormat) {
  CheckRun run({payment(123456), receipt(-2500)});
  EXPECT_FALSE(run.run(range(1, 2)));
  EXPECT_TRUE(run.message_says("Printing of Checks is Complete"));
  EXPECT_EQ(run.h.text(1, 59, 21), "Standard Check Format");
  const std::string& out = run.printed();
  EXPECT_EQ(out, golden("checks_standard.prn", out));
  // On empty output out[0] is '\0', so this stops the test before substr(1), which would throw.
  ASSERT_EQ(out[0], '\x08');
  const auto lines = printed_lines(out.substr(1));
  ASSERT_EQ(lines.size(), 84u);  // two checks of 42 lines
  EXPECT_EQ(lines[0], std::string(9, ' ') + padded("SMITH REALTY"));
  EXPECT_EQ(lines[1], std::string(9, ' ') + padded("12 MAIN ST"));
  // The negative receipt is a check for 25.00 to the special payor/payee.
  EXPECT_EQ(lines[42], std::string(9, ' ') + padded("JOHN DOE"));
  EXPECT_EQ(lines[42 + 1], std::string(9, ' '));  // no address
  EXPECT_EQ(lines[42 + 16], " TWENTY FIVE DOLLARS NO CENTS");
  // The amount takes ten columns, 69 to 78: the dollar sign and nine places, just enough for
  // $99,999.99, the largest check.
  EXPECT_EQ(lines[42 + 19].substr(69), "$    25.00");
}

CheckFormat user_format() {
  CheckFormat format;
  format.in_use = kUserFormatInUse;
  format.lines = 10;
  const CheckRow rows[] = {
      {1, 0, kPayeeName},         {1, 20, kDate},          {2, 5, kCheckNumber},
      {2, 30, kNumeralDollars},   {3, 0, kAlphaDollars},   {4, 0, kAddressLine1},
      {5, 0, kAccountName},       {6, 0, kPropertyNumber}, {6, 20, kAccountNumber},
      {7, 0, kTransactionNumber}, {8, 0, kComment},        {9, 0, kPropertyName},
  };
  // Twelve rows are copied; what remains of format.rows keeps its default.
  std::copy(std::begin(rows), std::end(rows), format.rows.begin());
  return format;
}

// Takes both ends of the amount: 9999999 cents is the most a check can carry, one cent below the
// 10000000 that RefusalsOneByOne sees refused, and 0 is the least.
TEST(PrintChecks, TheUserFormat) {
  CheckRun run({payment(9999999), receipt(0)}, user_format());
  EXPECT_FALSE(run.run(range(1, 2)));
  EXPECT_EQ(run.h.text(1, 59, 17), "User Check Format");
  const std::string& out = run.printed();
  EXPECT_EQ(out, golden("checks_user.prn", out));
  const auto lines = printed_lines(out.substr(1));
  ASSERT_EQ(lines.size(), 20u);
  // The date comes straight after the payee, which runs past its column.
  EXPECT_EQ(lines[0], padded("SMITH REALTY") + "3/5/93  ");
  // "Check No. 1017" fills columns 5 to 18, then eleven blanks lead to the amount at column 30.
  EXPECT_EQ(lines[1], "     Check No. 1017           $99,999.99");
  EXPECT_EQ(lines[2], "NINETY NINE THOUSAND NINE HUNDRED NINETY NINE DOLLARS AND 99 CENTS");
  EXPECT_EQ(lines[7], "Comment: " + padded("ROOF REPAIR", 70));
  EXPECT_EQ(lines[9], "");
  // A zero check number prints nothing; a zero receipt is a check for 0.00.
  EXPECT_EQ(lines[11], padded("", 30) + "$     0.00");
  EXPECT_EQ(lines[12], "DOLLARS NO CENTS");
  EXPECT_EQ(lines[13], "");  // no address for a special payor/payee
  EXPECT_EQ(lines[17], "");  // no comment
}

TEST(PrintChecks, RefusalsOneByOne) {
  // Both types are set, which makes the record a bank transfer.
  JournalRecord transfer = testing::journal_record(500, kDisbursement, kReceipt);
  JournalRecord deleted = payment(100);
  deleted.flags |= kDeletedBit;
  // Records 5 and 6 would print but for one thing: the negative receipt is over the limit, which
  // therefore holds for the size of the amount whatever its sign, and the payment is deleted.
  const std::vector<JournalRecord> records = {receipt(100), payment(10000000),  transfer,
                                              payment(-5),  receipt(-10000000), deleted,
                                              receipt(200)};
  const char* expected[] = {
      "Not Printing No. 1 Because Is A Receipt in A Positive Amount",
      "Not Printing No. 2 Because Is Either Deleted or more than $99,999.99",
      "Not Printing No. 3 Because Is a Bank Transfer",
      "Not Printing No. 4 Because Is A Disbursement in a Negative Amount",
      "Not Printing No. 5 Because Is Either Deleted or more than $99,999.99",
      "Not Printing No. 6 Because Is Either Deleted or more than $99,999.99",
      "Not Printing No. 7 Because Is A Receipt in A Positive Amount",
      "Printing of Checks is Complete",
  };
  // Each refusal waits for a key; an extended key is taken whole and dropped.
  // (The keys come only when asked for: a key typed ahead stops the run.)
  for (int acknowledged = 0; acknowledged < 8; ++acknowledged) {
    CheckRun run(records);
    // The number of keys equals the index of the expected message: none leaves the run at the
    // first refusal, seven bring it past the last to the completion message.
    EXPECT_FALSE(run.run(range(1, 7) + testing::repeated("{Poll 1000}{F10}", acknowledged)));
    EXPECT_TRUE(run.message_says(expected[acknowledged])) << run.message();
    EXPECT_EQ(run.printed(), "\x08") << "a range without payments prints nothing";
  }
}

// Transactions 1 and 4 print; 2, 3 and 5 are refused. Alt+S is pressed at 2, yet the list includes
// 2 as well, although it was already shown.
TEST(PrintChecks, AltSSkipsTheRemainingRefusalsAndListsThemAll) {
  JournalRecord transfer = testing::journal_record(500, kDisbursement, kReceipt);
  CheckRun run({payment(100), receipt(100), transfer, payment(200), receipt(300)});
  EXPECT_FALSE(run.run(range(1, 5) + "{Poll 1000}{Alt+S}"));
  // Both payments printed; the run waited at the first refusal only.
  EXPECT_EQ(printed_lines(run.printed().substr(1)).size(), 2u * 42);
  EXPECT_TRUE(run.message_says("Printing of Checks is Complete")) << run.message();
  EXPECT_EQ(run.h.text(1, 5, 25), "Transactions Not Printed:");
  EXPECT_EQ(run.h.text(2, 0, 60), "Not Printing No. 2 Because Is A Receipt in A Positive Amount");
  EXPECT_EQ(run.h.text(3, 0, 45), "Not Printing No. 3 Because Is a Bank Transfer");
  EXPECT_EQ(run.h.text(4, 0, 60), "Not Printing No. 5 Because Is A Receipt in A Positive Amount");
  // The row below the last entry must be blank, so nothing of the earlier screen is left under the
  // list.
  EXPECT_EQ(run.h.text(5, 0, 80), std::string(80, ' '));
  // The next key rebuilds the screen as after any run.
  CheckRun after({payment(100), receipt(100), transfer});
  EXPECT_FALSE(after.run(range(1, 3) + "{Poll 1000}{Alt+S}{Poll 1000}x"));
  EXPECT_EQ(after.h.text(1, 5, 30), "First Transaction for a Check:");

  // Any other key at a refusal goes on to the next refusal as before, and
  // a run without Alt+S lists nothing at its end.
  CheckRun one_by_one({receipt(100), receipt(200)});
  // Alt+A and a plain s are near misses of Alt+S, and neither may start the skipping.
  EXPECT_FALSE(one_by_one.run(range(1, 2) + "{Poll 1000}{Alt+A}{Poll 1000}s"));
  EXPECT_TRUE(one_by_one.message_says("Printing of Checks is Complete"));
  EXPECT_EQ(one_by_one.h.text(1, 5, 30), "First Transaction for a Check:");
}

TEST(PrintChecks, SkippedRefusalsArePagedSoNoneGoesUnseen) {
  const std::vector<JournalRecord> receipts(20, receipt(100));
  auto positive = [](int n) {
    std::string text =
        "Not Printing No. " + std::to_string(n) + " Because Is A Receipt in A Positive Amount";
    // Sixty columns fit a one-digit number exactly. With two digits the text is 61 long and loses
    // its last letter, just as the 60 columns read from the screen do.
    text.resize(60, ' ');
    return text;
  };
  CheckRun run(receipts);
  EXPECT_FALSE(run.run(range(1, 20) + "{Poll 1000}{Alt+S}"));
  EXPECT_TRUE(run.message_says("More Transactions Not Printed - Press any Key")) << run.message();
  EXPECT_EQ(run.h.text(2, 0, 60), positive(1));
  // A page holds 15 refusals on rows 2 to 16, so 20 of them leave 16 to 20 for rows 2 to 6 of the
  // second page.
  EXPECT_EQ(run.h.text(16, 0, 60), positive(15));
  CheckRun next(receipts);
  EXPECT_FALSE(next.run(range(1, 20) + "{Poll 1000}{Alt+S}{Poll 1000}x"));
  EXPECT_TRUE(next.message_says("Printing of Checks is Complete"));
  EXPECT_EQ(next.h.text(2, 0, 60), positive(16));
  EXPECT_EQ(next.h.text(6, 0, 60), positive(20));
  // Row 7 held a refusal on the first page, so a blank here proves that the page was cleared
  // before the next was drawn.
  EXPECT_EQ(next.h.text(7, 0, 80), std::string(80, ' '));
  // A global key on a page leaves with its command.
  CheckRun leave(receipts);
  // Unlike at a single refusal, where F10 is dropped, here it takes the user to the main menu.
  EXPECT_FALSE(leave.run(range(1, 20) + "{Poll 1000}{Alt+S}{Poll 1000}{F10}"));
  EXPECT_EQ(testing::screen_title(leave.h), "MAIN MENU");
}

// 31 refusals at 15 a page make pages of 15, 15 and 1, and an empty list makes no page at all.
TEST(CheckRefusals, PagesOfTheRefusedList) {
  std::vector<RefusedCheck> refused;
  for (uint32_t n = 1; n <= 31; ++n) refused.push_back({n, CheckRefusal::transfer});
  const auto pages = refused_check_pages(refused, '$', 15);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 15u);
  EXPECT_EQ(pages[2], std::vector<std::string>{"Not Printing No. 31 Because Is a Bank Transfer"});
  EXPECT_TRUE(refused_check_pages({}, '$', 15).empty());
}

TEST(PrintChecks, TheLastCannotBeBeforeTheFirst) {
  CheckRun run({payment(100), payment(200), payment(300)});
  EXPECT_FALSE(run.run("3{Enter}{Enter}{F6}2{Enter}{Enter}"));
  EXPECT_TRUE(run.message_says(
      "Last Transaction Cannot Be Before First, Choose Another Transaction Number"));
  // Not even the wake-up byte has gone out, so the printer is untouched until the range is
  // accepted.
  EXPECT_EQ(run.printed(), "");
  // Another number is taken; Esc goes back to the first.
  CheckRun again({payment(100), payment(200), payment(300)});
  EXPECT_FALSE(
      again.run("3{Enter}{Enter}{F6}2{Enter}{Enter}{Esc}{F6}1{Enter}{Enter}"
                "{Enter}{Enter}"));
  EXPECT_TRUE(again.message_says("Printing of Checks is Complete"));
  // The last field was entered without typing a number, and the run still covers transactions 1 to
  // 3.
  EXPECT_EQ(printed_lines(again.printed().substr(1)).size(), 3u * 42);
}

// A deleted transaction inside a range is merely passed over with a refusal; as the first of the
// range it is turned down at the field.
TEST(PrintChecks, ADeletedTransactionCannotStartTheRange) {
  JournalRecord deleted = payment(100);
  deleted.flags |= kDeletedBit;
  CheckRun run({deleted, payment(200)});
  EXPECT_FALSE(run.run("1{Enter}{Enter}"));
  EXPECT_TRUE(run.message_says(
      "Checks for Deleted Items Cannot Be Printed, Choose Another Transaction Number"));
  EXPECT_EQ(run.h.text(4, 0, 33), "Transaction 1    Has Been Deleted");
  EXPECT_EQ(run.h.console.display().cursor_row, 4) << "still on the first field";
}

TEST(PrintChecks, AFailedPrinterIsNeverReportedComplete) {
  // The wake-up byte, then a line of the first check.
  for (std::size_t failing : {1u, 5u}) {
    CheckRun run({payment(100), payment(200)});
    run.h.printer.failing_write = failing;
    EXPECT_FALSE(run.run(range(1, 2)));
    EXPECT_TRUE(run.message_says("Printer Is Not Functioning")) << failing;
    EXPECT_FALSE(run.message_says("Complete"));
    // When the first write fails the output is empty, and substr(1) would throw; the min keeps the
    // start within the string.
    EXPECT_EQ(
        printed_lines(run.printed().substr(std::min<std::size_t>(1, run.printed().size()))).size(),
        failing == 1 ? 0u : 3u);
  }
}

// The key is seen at the first poll, once check 1 is out. Its 42 lines are whole, and the run
// still ends with the completion message.
TEST(PrintChecks, AKeyStopsTheRunAfterTheCurrentCheck) {
  CheckRun run({payment(100), payment(200), payment(300)});
  EXPECT_FALSE(run.run(range(1, 3) + "{Poll 1}x"));
  EXPECT_TRUE(run.message_says("Printing of Checks is Complete"));
  EXPECT_EQ(printed_lines(run.printed().substr(1)).size(), 42u);
}

TEST(PrintChecks, EnterAfterTheRunReturnsToTheMenu) {
  CheckRun run({payment(100)});
  EXPECT_FALSE(run.run(range(1, 1) + "{Poll 1000}{Enter}"));
  EXPECT_EQ(testing::screen_title(run.h), "MAIN MENU");
  CheckRun other({payment(100)});
  EXPECT_FALSE(other.run(range(1, 1) + "{Poll 1000}x"));
  EXPECT_EQ(testing::screen_title(other.h), "PRINT CHECKS");
}

TEST(PrintChecks, F9AtEitherFieldOpensTheSetupAndComesBack) {
  for (const char* keys : {"{F9}", "1{Enter}{Enter}{F9}"}) {
    CheckRun run({payment(100)});
    EXPECT_FALSE(run.run(keys));
    EXPECT_EQ(testing::screen_title(run.h), "SETUP CHECKPRINTING FORMAT") << keys;
    CheckRun back({payment(100)});
    EXPECT_FALSE(back.run(std::string(keys) + "{Esc}"));
    EXPECT_EQ(testing::screen_title(back.h), "PRINT CHECKS") << keys;
    // No command may be left pending, or the program would go on to another screen instead of
    // waiting here.
    EXPECT_EQ(back.h.app.commands.pending, pending::kNone);
  }
}

TEST(PrintChecks, TheChosenFormatIsKeptInThePropertyList) {
  CheckRun run({payment(100)});
  // F9, Modify: the standard rows on 45 lines, saved at the end of the rows;
  // then the user format chosen, and the program left.
  EXPECT_TRUE(run.run("{F9}{Down}{Down}{Enter}+++{Enter}" +
                      testing::repeated("{Enter}{Enter}{Enter}", 16) + "{Enter}{Esc}q"));
  const auto saved = testing::read_bytes(testing::year_file(run.h.dir.path(), 1993, 'C', 'I'));
  // Must hold before the slice below, which reads up to offset 323.
  ASSERT_EQ(saved.size(), 11000u);
  // The three plus keys raise the standard 42 lines to 45; the rows are accepted unchanged with
  // Enter.
  CheckFormat expected = standard_check_format();
  expected.in_use = kUserFormatInUse;
  expected.lines = 45;
  const auto bytes = encode(expected);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 251, saved.begin() + 323),
            std::vector<uint8_t>(bytes.begin(), bytes.end()));

  // The program started again on those files prints in that format.
  testing::Harness restarted("xe" + range(1, 1));
  std::filesystem::copy(
      run.h.dir.path(), restarted.dir.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(restarted.run().has_value());
  EXPECT_EQ(restarted.text(1, 59, 17), "User Check Format");
  EXPECT_EQ(printed_lines(restarted.printer.output.substr(1)).size(), 45u);
}

}  // namespace
}  // namespace morvane
