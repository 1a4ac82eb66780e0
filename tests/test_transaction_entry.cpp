// Enter Transaction driven through the keyboard, read back from the screen
// and the year's files byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/commands.h"
#include "journal/dates.h"
#include "journal/entry_rules.h"
#include "journal/field_editor.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "platform/pc_keyboard.h"
#include "test_entry_helpers.h"

namespace morvane {
namespace {

using testing::EntryWorld;
using testing::screen_title;
using testing::spaces;

constexpr char kAsReceipt[] = "a{Enter}{Up}{Enter}";
constexpr char kAsDisbursement[] = "a{Enter}{Enter}";
// Bank 1 pays out, bank 2 receives.
constexpr char kAsTransfer[] = "a{Enter}{Right}{Up}{Up}{Enter}";
// Date, amount, check number.
constexpr char kFirstFields[] = "3{Enter}15{Enter}125.5{Enter}101{Enter}";

// Payor/payee 1 proposes property 3 and account 2; account 2 takes
// receipts only, account 4 disbursements only. Payor/payee 5 has no name
// but tentative numbers (a blanked entry).
struct World : EntryWorld {
  World();
};

World::World() {
  EntryWorld& w = *this;
  w.name(kPayorPayeeList, 1, "SMITH");
  set_item_byte_40(w.list(kPayorPayeeList), 1, 2);
  set_item_byte_41(w.list(kPayorPayeeList), 1, 3);
  set_item_byte_40(w.list(kPayorPayeeList), 5, 4);
  set_item_byte_41(w.list(kPayorPayeeList), 5, 3);
  w.name(kPayorPayeeList, 7, "JONES");
  w.name(kPropertyList, 3, "MAIN STREET");
  w.name(kPropertyList, 8, "ELM COURT");
  w.name(kAccountList, 2, "RENT");
  set_item_byte_40(w.list(kAccountList), 2, 'R');
  w.name(kAccountList, 4, "REPAIRS");
  set_item_byte_40(w.list(kAccountList), 4, 'D');
  w.name(kAccountList, 6, "SUNDRY");
}

uint8_t flags_of(uint8_t bank1, uint8_t bank2, uint8_t bank3) {
  return static_cast<uint8_t>((bank1 << 2) | (bank2 << 4) | (bank3 << 6));
}

std::vector<uint8_t> text_record(std::string text, std::size_t size) {
  text.resize(size, ' ');
  return {text.begin(), text.end()};
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The field the editor is in, by the cursor's row and column.
bool cursor_at(const EntryWorld& w, int row, int col) {
  const Display& display = w.h.console.display();
  return display.cursor_visible && display.cursor_row == row && display.cursor_col == col;
}

TEST(EnterTransaction, ReceiptWithTentativeFillIn) {
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}");
  // The payor/payee's tentative property and account fill the empty fields.
  EXPECT_EQ(w.shown(9, 13, 30), "1   - SMITH");
  EXPECT_EQ(w.shown(11, 13, 30), "3   - MAIN STREET");
  EXPECT_EQ(w.shown(13, 9, 30), "2   - RENT");
  EXPECT_TRUE(cursor_at(w, 11, 13)) << "on the property";

  World recorded;
  recorded.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}rent march{Enter}");
  JournalRecord expected;
  expected.flags = flags_of(kReceipt, kNotUsed, kNotUsed);
  expected.amount = 12550;
  expected.property = 3;
  expected.month = 3;
  expected.day = 15;
  expected.payor_payee = 1;
  expected.account = 2;
  expected.check_number = 101;
  expected.comment_link = 2;
  EXPECT_EQ(recorded.bytes('J'), testing::journal_bytes({expected}));
  EXPECT_EQ(recorded.bytes('C'), concat(spaces(70), text_record("RENT MARCH", 70)));
  EXPECT_EQ(recorded.bytes('S'), spaces(40));
  EXPECT_EQ(recorded.bytes('B'), spaces(8));
  // The next blank transaction: number 2, the date of the one before.
  EXPECT_EQ(screen_title(recorded.h), "ENTER TRANSACTION");
  EXPECT_EQ(recorded.shown(7, 0, 19), "Month/Day 3 /15/93");
  EXPECT_EQ(recorded.shown(7, 76, 4), "2");
  EXPECT_EQ(recorded.shown(9, 13, 30), "    -");
  EXPECT_EQ(recorded.h.row(20).substr(0, 25), "F8 = Initialize Bank Name");
}

TEST(EnterTransaction, AccountKindRefusesTheOtherKind) {
  struct Case {
    std::string kind;
    std::string account;
    std::string message;
  } cases[] = {
      {kAsDisbursement, "2", kDisbursementAccountMessage},
      {kAsReceipt, "4", kReceiptAccountMessage},
      {kAsReceipt, "9", kNoAccountMessage},
      // Above 250 names no account; the account stays as it was (fault: it
      // was stored as the number modulo 256).
      {kAsReceipt, "300", kNoAccountMessage},
  };
  for (const auto& c : cases) {
    World w;
    w.run(c.kind + kFirstFields + "7{Enter}8{Enter}{F6}" + c.account + "{Enter}");
    EXPECT_EQ(w.shown(17, 1, 78).find(c.message), 40 - c.message.size() / 2 - 1) << c.account;
    EXPECT_TRUE(cursor_at(w, 13, 9)) << "stays in the account field";
    EXPECT_EQ(w.h.app.journal.current.record.account, 0) << c.account;
    EXPECT_EQ(w.transactions(), 0u);
  }
  // A disbursement against the disbursement account is recorded.
  World w;
  w.run(std::string(kAsDisbursement) + kFirstFields + "7{Enter}8{Enter}4{Enter}{Enter}");
  ASSERT_EQ(w.transactions(), 1u);
  EXPECT_EQ(w.record(1).account, 4);
  EXPECT_EQ(w.record(1).flags, flags_of(kDisbursement, kNotUsed, kNotUsed));
}

TEST(EnterTransaction, RefusedNumbersKeepTheFieldsValue) {
  // Property 300 used to stay in the record and read as an allocation.
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}300{Enter}");
  EXPECT_NE(w.shown(17).find(kNoPropertyMessage), std::string::npos);
  EXPECT_EQ(w.h.app.journal.current.record.property, 3);
  EXPECT_TRUE(cursor_at(w, 11, 13));
  // A payor/payee without a name: refused, and its tentative numbers are
  // not taken (they used to be filled in before the check).
  World unnamed;
  unnamed.run(std::string(kAsReceipt) + kFirstFields + "5{Enter}");
  EXPECT_NE(unnamed.shown(17).find(kNoPayorPayeeMessage), std::string::npos);
  const JournalRecord& record = unnamed.h.app.journal.current.record;
  EXPECT_EQ(record.payor_payee, 0);
  EXPECT_EQ(record.property, 0);
  EXPECT_EQ(record.account, 0);
}

TEST(EnterTransaction, EnterOnABlankListFieldSaysWhatTheFieldNeeds) {
  struct Case {
    std::string keys;
    int row, col;
    std::string hint;
  } cases[] = {
      {"{Enter}", 9, 13, kPayorPayeeNeededMessage},
      {"7{Enter}{Enter}", 11, 13, kPropertyNeededMessage},
      {"7{Enter}8{Enter}{Enter}", 13, 9, kAccountNeededMessage},
      // The cursor stays where it was in the empty field.
      {"7{Enter}8{Enter} {Enter}", 13, 10, kAccountNeededMessage},
  };
  for (const auto& c : cases) {
    World w;
    w.run(std::string(kAsReceipt) + kFirstFields + c.keys);
    EXPECT_TRUE(cursor_at(w, c.row, c.col)) << c.keys;
    EXPECT_NE(w.shown(17, 1, 78).find(c.hint), std::string::npos) << c.keys;
    // The next key clears it.
    World next;
    next.run(std::string(kAsReceipt) + kFirstFields + c.keys + "{Left}");
    EXPECT_EQ(next.shown(17, 1, 78), "") << c.keys;
  }
}

TEST(EnterTransaction, TransferSkipsTheListFieldsAndRecordsNone) {
  World chosen;
  chosen.run(kAsTransfer);
  EXPECT_NE(chosen.shown(17).find(kTransferMessage), std::string::npos);
  World w;
  w.run(std::string(kAsTransfer) + kFirstFields);
  EXPECT_EQ(w.shown(17, 1, 78), "") << "the first key clears the message";
  EXPECT_EQ(w.shown(9), "");
  EXPECT_EQ(w.shown(11), "");
  EXPECT_EQ(w.shown(13), "");
  EXPECT_TRUE(cursor_at(w, 15, 9)) << "the check number leads to the comment";

  World back;
  back.run(std::string(kAsTransfer) + kFirstFields + "{Esc}");
  EXPECT_TRUE(cursor_at(back, 7, 55)) << "Esc from the comment to the check number";

  // Payor/payee, property and account typed as a receipt first, then the
  // kind changed to a transfer: none of them is recorded.
  World changed;
  changed.run(std::string(kAsReceipt) + kFirstFields +
              "1{Enter}{Esc}{Esc}{Esc}{Esc}{Esc}{Esc}{Down}{Right}{Up}{Up}{Enter}" +
              "{Enter}{Enter}{Enter}{Enter}moved{Enter}");
  ASSERT_EQ(changed.transactions(), 1u);
  JournalRecord expected;
  expected.flags = flags_of(kDisbursement, kReceipt, kNotUsed);
  expected.amount = 12550;
  expected.month = 3;
  expected.day = 15;
  expected.check_number = 101;
  expected.comment_link = 2;
  EXPECT_EQ(changed.bytes('J'), testing::journal_bytes({expected}));
  EXPECT_EQ(changed.bytes('S'), spaces(40));
  EXPECT_EQ(changed.bytes('B'), spaces(8));
}

TEST(EnterTransaction, SpecialPayorPayee) {
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "*");
  EXPECT_EQ(w.shown(9, 13, 3), "*");
  EXPECT_TRUE(cursor_at(w, 9, 19)) << "'*' goes to the special name";
  EXPECT_EQ(w.shown(19, 0, 37), "");

  World blank;
  blank.run(std::string(kAsReceipt) + kFirstFields + "*{Enter}");
  EXPECT_TRUE(cursor_at(blank, 9, 19)) << "a blank special name is refused";

  World recorded;
  recorded.run(std::string(kAsReceipt) + kFirstFields + "*jones co{Enter}8{Enter}2{Enter}{Enter}");
  ASSERT_EQ(recorded.transactions(), 1u);
  EXPECT_EQ(recorded.record(1).payor_payee, kSpecialPayorPayee);
  EXPECT_EQ(recorded.record(1).special_link, 2);
  EXPECT_EQ(recorded.record(1).comment_link, 0);
  EXPECT_EQ(recorded.bytes('S'), concat(spaces(40), text_record("JONES CO", 40)));
  EXPECT_EQ(recorded.bytes('C'), spaces(70)) << "a blank comment gets no record";
}

TEST(EnterTransaction, SpecialNameDroppedWhenAListedPayorPayeeIsChosen) {
  // '*' and a name, then back and payor/payee 7 typed: no special link
  // (it used to name a special record that was never written).
  World typed;
  typed.run(std::string(kAsReceipt) + kFirstFields +
            "*jones co{Enter}{Esc}{F6}7{Enter}8{Enter}2{Enter}{Enter}");
  ASSERT_EQ(typed.transactions(), 1u);
  EXPECT_EQ(typed.record(1).payor_payee, 7);
  EXPECT_EQ(typed.record(1).special_link, 0);
  EXPECT_EQ(typed.bytes('S'), spaces(40));
  EXPECT_EQ(typed.h.app.years.files.next_special, 2u);
  // The same with the payor/payee picked from the list with F1.
  World picked;
  picked.run(std::string(kAsReceipt) + kFirstFields +
             "*jones co{Enter}{Esc}{F1}A{Enter}{Enter}{Enter}{Enter}");
  ASSERT_EQ(picked.transactions(), 1u);
  EXPECT_EQ(picked.record(1).payor_payee, 1);
  EXPECT_EQ(picked.record(1).special_link, 0);
  EXPECT_EQ(picked.bytes('S'), spaces(40));
}

TEST(EnterTransaction, OnlyACommentedTransactionGetsACommentRecord) {
  // The comment's mark used to survive into every later transaction.
  World w;
  const std::string first = "1{Enter}{Enter}{Enter}rent{Enter}";
  const std::string second =
      "{Up}{Enter}{Enter}{Enter}200{Enter}{Enter}1{Enter}{Enter}{Enter}{Enter}";
  w.run(std::string(kAsReceipt) + kFirstFields + first + second);
  ASSERT_EQ(w.transactions(), 2u);
  EXPECT_EQ(w.record(1).comment_link, 2);
  EXPECT_EQ(w.record(2).comment_link, 0);
  EXPECT_EQ(w.bytes('C'), concat(spaces(70), text_record("RENT", 70)));
  // A comment of spaces only is blank.
  World spaced;
  spaced.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}   {Enter}");
  ASSERT_EQ(spaced.transactions(), 1u);
  EXPECT_EQ(spaced.record(1).comment_link, 0);
}

TEST(EnterTransaction, PickerFillsTheFieldAndTheFormComesBack) {
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{F6}{F1}");
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION (PROPERTY SEARCH)");
  w.h.console.type("B");  // place 2 of the list: property 2 has no name
  World picked;
  picked.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{F6}{F1}H");
  EXPECT_EQ(screen_title(picked.h), "ENTER TRANSACTION");
  EXPECT_EQ(picked.shown(11, 13, 30), "8   - ELM COURT");
  EXPECT_TRUE(cursor_at(picked, 11, 13));
  EXPECT_EQ(picked.h.app.commands.pending, pending::kNone);
  EXPECT_EQ(picked.h.row(19).substr(53), "ALT/A = Quick Bank Balances");
}

TEST(EnterTransaction, ArrowsStepThroughAListInDisplayOrder) {
  struct Case {
    std::string keys;
    std::string shown;
    bool message;
  } cases[] = {
      {"{Down}", "8   - ELM COURT", false},  // from an empty field: place 1
      {"{Up}", "8   - ELM COURT", false},
      {"{Down}{Down}", "3   - MAIN STREET", false},
      {"{Down}{Up}{Up}", "8   - ELM COURT", false},  // no wrap-around
      {"{Down}{Down}{Down}", "2   -", true},         // place 3 has no name
      {"*{Down}", "250 -", true},                    // from an allocation: place 250
  };
  for (const auto& c : cases) {
    World w;
    // Display order: property 8 first, then 3, then 2.
    set_display_order(w.list(kPropertyList), 8, 1);
    set_display_order(w.list(kPropertyList), 1, 8);
    set_display_order(w.list(kPropertyList), 3, 2);
    set_display_order(w.list(kPropertyList), 2, 3);
    w.run(std::string(kAsReceipt) + kFirstFields + "7{Enter}{F6}" + c.keys);
    EXPECT_EQ(w.shown(11, 13, 30), c.shown) << c.keys;
    EXPECT_EQ(w.shown(17).find(kNoPropertyMessage) != std::string::npos, c.message) << c.keys;
  }
  // Enter takes the entry shown.
  World w;
  set_display_order(w.list(kPropertyList), 8, 1);
  set_display_order(w.list(kPropertyList), 1, 8);
  w.run(std::string(kAsReceipt) + kFirstFields + "7{Enter}{F6}{Down}{Enter}");
  EXPECT_EQ(w.h.app.journal.current.record.property, 8);
  EXPECT_TRUE(cursor_at(w, 13, 9));
}

TEST(EnterTransaction, EscGoesBackAFieldAndFromTheFirstToTheBanks) {
  struct Case {
    std::string keys;
    int row, col;
  } cases[] = {
      {"7{Enter}{Esc}", 9, 13},              // property to payor/payee
      {"*x{Enter}{Esc}", 9, 13},             // over the special name
      {"{Esc}{Esc}{Esc}{Esc}", 7, 10},       // payor/payee back to the first date field
      {"{Esc}{Esc}{Esc}{Esc}{Esc}", 5, 10},  // and on to the bank selection
  };
  for (const auto& c : cases) {
    World w;
    w.run(std::string(kAsReceipt) + kFirstFields + c.keys);
    EXPECT_TRUE(cursor_at(w, c.row, c.col)) << c.keys;
  }
  // The bank selection keeps the fields; Enter there goes back to field 1.
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "{Esc}{Esc}{Esc}{Esc}{Esc}{Enter}");
  EXPECT_TRUE(cursor_at(w, 7, 10));
  EXPECT_EQ(w.shown(7, 24, 13), "       125.50");
  EXPECT_EQ(w.h.app.journal.current.record.check_number, 101);
}

TEST(EnterTransaction, BankSelection) {
  struct Case {
    std::string keys;
    std::string message;
  } cases[] = {
      {"{Down}{Enter}", kNoBankUsedMessage},
      {"{Up}{Right}{Up}{Up}{Enter}", kTwoReceiptsMessage},
      {"{Right}{Up}{Enter}", kTwoDisbursementsMessage},
      // No wrap-around: up from Receipt and down from Not Used stay.
      {"{Up}{Up}{Up}{Right}{Right}{Right}{Up}{Up}{Up}{Enter}", kTwoReceiptsMessage},
      {"{Down}{Down}{Down}{Left}{Left}{Enter}", kNoBankUsedMessage},
  };
  for (const auto& c : cases) {
    World w;
    w.run("a{Enter}" + c.keys);
    EXPECT_NE(w.shown(17).find(c.message), std::string::npos) << c.keys;
    EXPECT_EQ(w.h.console.display().cursor_row, 5) << "the selection goes on";
  }
  World w;
  w.run("a{Enter}{Up}{Right}{Right}{Up}{Down}");
  // Bank 1 Receipt: its row 3 reversed; bank 3 back at Not Used.
  EXPECT_EQ(w.h.attribute(3, 14), 0x70);
  EXPECT_EQ(w.h.attribute(4, 14), 0x07);
  EXPECT_EQ(w.h.attribute(5, 67), 0x70);
  EXPECT_EQ(w.h.attribute(4, 67), 0x07);
  EXPECT_TRUE(cursor_at(w, 5, 63));
  // The help: nothing about returning to a reconciliation.
  EXPECT_EQ(w.shown(19), "");
  EXPECT_EQ(w.h.row(23),
            "'Enter' or 'Return' = Advance a Field & Enter          F10 = Return to Main Menu");
  // Esc and F10 leave for the main menu.
  for (const char* keys : {"{Esc}", "{F10}"}) {
    World left;
    left.run(std::string("a{Enter}") + keys);
    EXPECT_EQ(screen_title(left.h), "MAIN MENU") << keys;
  }
}

TEST(EnterTransaction, BankNameSavedInThePayorPayeeList) {
  // A property picked with F1 in the transaction before used to leave the
  // property list current, and F8 saved the name into it.
  World w;
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{F6}{F1}H{Enter}{Enter}{Enter}" +
        "{F8}first national{Enter}");
  ASSERT_EQ(w.transactions(), 1u);
  EXPECT_EQ(w.shown(2, 2, 24), "FIRST NATIONAL");
  EXPECT_EQ(w.h.attribute(2, 2), 0x07);
  const ListImage saved = w.saved(kPayorPayeeList);
  EXPECT_EQ(bank_name(saved, 1), "FIRST NATIONAL          ");
  EXPECT_EQ(w.saved_bytes(kPropertyList),
            std::vector<uint8_t>(w.list(kPropertyList).begin(), w.list(kPropertyList).end()));
}

TEST(EnterTransaction, AFailedWriteRecordsNothingAndReturnsToTheMenu) {
  World w;
  w.h.drives.fail_writes_to("3J");
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}note{Enter}");
  EXPECT_NE(w.shown(17).find("Error Writing"), std::string::npos) << "in the message box";
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION");
  World after;
  after.h.drives.fail_writes_to("3J");
  after.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}note{Enter}x");
  EXPECT_EQ(screen_title(after.h), "MAIN MENU") << "not a new transaction as if recorded";
  EXPECT_EQ(after.transactions(), 0u);
  EXPECT_EQ(after.bytes('C'), spaces(70));
}

// Enter puts the cursor back on a date field's first cell before the check,
// so digits typed again after a refusal replace the whole field: 01 after
// month 13 used to give 11, and a day after 30 February stayed refused.
TEST(EnterTransaction, ADateTypedAgainAfterARefusalIsStoredAsTyped) {
  struct Case {
    const char* date;
    int month, day;
  } cases[] = {
      {"13{Enter}01{Enter}15{Enter}", 1, 15},
      {"2{Enter}30{Enter}11{Enter}", 2, 11},
  };
  for (const Case& c : cases) {
    World w;
    w.run(std::string(kAsReceipt) + c.date + "125.5{Enter}101{Enter}1{Enter}{Enter}{Enter}{Enter}");
    ASSERT_EQ(w.transactions(), 1u) << c.date << "\n" << w.screen();
    EXPECT_EQ(w.record(1).month, c.month) << c.date;
    EXPECT_EQ(w.record(1).day, c.day) << c.date;
  }
}

// A full special or comment file refuses the transaction in the form's
// message box on row 17, never over the box's lower edge on row 18.
TEST(EnterTransaction, AFullTextFileIsReportedInTheMessageBox) {
  struct Case {
    char letter;
    std::size_t record_size;
    const char* fields;
    const char* message;
  } cases[] = {
      {'C', kCommentRecordSize, "1{Enter}{Enter}{Enter}note{Enter}", kCommentFullMessage},
      {'S', kSpecialRecordSize, "*jones co{Enter}8{Enter}2{Enter}{Enter}", kSpecialFullMessage},
  };
  for (const Case& c : cases) {
    World w;
    // Every number a link can name is taken.
    (c.letter == 'C' ? w.comment : w.special) =
        std::vector<uint8_t>(std::size_t{65'535} * c.record_size, ' ');
    w.run(std::string(kAsReceipt) + kFirstFields + c.fields);
    EXPECT_NE(w.shown(17).find(c.message), std::string::npos) << c.letter << "\n" << w.screen();
    std::string edge = "\u255A";
    for (int col = 1; col < 79; ++col) edge += "\u2550";
    EXPECT_EQ(w.h.row(18), edge + "\u255D") << c.letter << ": the box's lower edge";
    EXPECT_EQ(w.transactions(), 0u) << c.letter;
  }
}

TEST(EnterTransaction, AFullJournalIsRefusedBeforeTyping) {
  World w;
  w.journal = testing::journal_bytes(
      std::vector<JournalRecord>(kMaxTransactions, testing::journal_record(100, kReceipt)));
  w.run("a{Enter}");
  const std::string message = kTransactionLimitMessage;
  const std::string margin((80 - message.size()) / 2, ' ');
  EXPECT_EQ(w.h.row(17), margin + message + margin) << "no cell of the listing beside it";
  World after;
  after.journal = w.journal;
  after.run("a{Enter}x");
  EXPECT_EQ(screen_title(after.h), "MAIN MENU");
  EXPECT_EQ(after.transactions(), kMaxTransactions);
}

std::vector<uint8_t> bytes_at(const std::filesystem::path& path, std::uintmax_t offset,
                              std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A special or comment file longer than a 16-bit link can name (65,537
// records, or a sparse 4 GiB file) has no number left for a new text: its
// next number used to be cut to 16 bits, naming record 2 (or another record
// of the file), and the new text went over another transaction's.
TEST(EnterTransaction, ATextFileBeyondItsLinksRefusesTheTransaction) {
  constexpr std::uintmax_t k4GiB = std::uintmax_t{1} << 32;
  const std::string special_keys =
      std::string(kAsReceipt) + kFirstFields + "*jones co{Enter}8{Enter}2{Enter}{Enter}";
  const std::string comment_keys =
      std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}note{Enter}";
  struct Case {
    char letter;
    std::size_t record_size;
    std::uintmax_t length;
    const std::string& keys;
    const char* message;
  } cases[] = {
      {'C', kCommentRecordSize, 65'537u * kCommentRecordSize, comment_keys, kCommentFullMessage},
      {'C', kCommentRecordSize, k4GiB, comment_keys, kCommentFullMessage},
      {'S', kSpecialRecordSize, 65'537u * kSpecialRecordSize, special_keys, kSpecialFullMessage},
      {'S', kSpecialRecordSize, k4GiB, special_keys, kSpecialFullMessage},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> other = text_record("ANOTHER TRANSACTION'S", c.record_size);
    auto set_up = [&](World& w) {
      (c.letter == 'C' ? w.comment : w.special) = concat(spaces(c.record_size), other);
      w.lengths[c.letter] = c.length;
    };
    World w;
    set_up(w);
    w.run(c.keys);
    EXPECT_NE((w.shown(17) + w.shown(18)).find(c.message), std::string::npos)
        << c.letter << " " << c.length << "\n"
        << w.screen();
    World after;
    set_up(after);
    after.run(c.keys + "x");
    EXPECT_EQ(screen_title(after.h), "MAIN MENU") << c.letter << " " << c.length;
    EXPECT_EQ(after.transactions(), 0u) << c.letter << " " << c.length;
    EXPECT_EQ(bytes_at(after.file(c.letter), c.record_size, c.record_size), other)
        << c.letter << " " << c.length;
    EXPECT_EQ(std::filesystem::file_size(after.file(c.letter)), c.length);
  }
}

// A sparse breakdown file of 2^32 + 1 records: its count used to be cut to
// 32 bits, so '*' named a chain at record 1, another transaction's.
TEST(EnterTransaction, ABreakdownFileBeyondItsLinksTakesNoNewChain) {
  World w;
  const BreakdownBytes share = encode(BreakdownRecord{0, 3, 0, 500});
  w.breakdown = concat(spaces(kBreakdownRecordSize), {share.begin(), share.end()});
  w.lengths['B'] = (std::uintmax_t{1} << 35) + kBreakdownRecordSize;
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}*");
  EXPECT_NE(w.shown(17).find(kBreakdownFullMessage), std::string::npos) << w.screen();
  EXPECT_EQ(w.h.app.journal.current.record.property, 3) << "the property as it was";
}

TEST(EnterTransaction, TodaysDateWithF7) {
  World w;
  w.h.clock.set({1993, 6, 9, 3});
  // Typed comment kept; today becomes the date of the next transaction too.
  w.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}half{F7}{F7}" +
        "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  ASSERT_EQ(w.transactions(), 1u);
  EXPECT_EQ(w.record(1).month, 6);
  EXPECT_EQ(w.record(1).day, 9);
  EXPECT_EQ(w.record(1).comment_link, 2);
  EXPECT_EQ(w.bytes('C'), concat(spaces(70), text_record("HALF", 70)));
  EXPECT_EQ(w.shown(7, 0, 19), "Month/Day 6 /9 /93");

  // 29 February of a leap year does not exist in 1993.
  World leap;
  leap.h.clock.set({1996, 2, 29, 4});
  leap.run(std::string(kAsReceipt) + "{F7}{F7}");
  EXPECT_NE(leap.shown(17).find(kInvalidDateMessage), std::string::npos);
  EXPECT_EQ(leap.h.app.journal.current.record.month, 0);
  EXPECT_EQ(leap.h.app.journal.last_month, 0);
  EXPECT_TRUE(cursor_at(leap, 7, 10));
}

TEST(EnterTransaction, QuickBalancesOverTheBorder) {
  World w;
  w.journal = testing::journal_bytes({testing::journal_record(12345, kReceipt),
                                      testing::journal_record(500, kDisbursement, kReceipt)});
  w.run(std::string(kAsReceipt) + "{Alt+A}");
  EXPECT_EQ(w.h.text(1, 6, 14), "$       118.45");
  EXPECT_EQ(w.h.text(1, 32, 14), "$         5.00");
  EXPECT_EQ(w.h.text(1, 59, 14), "$         0.00");
  World restored;
  restored.journal = w.journal;
  restored.run(std::string(kAsReceipt) + "{Alt+A}3");
  EXPECT_EQ(restored.h.text(1, 6, 14), std::string(14, '\xCD'));
}

TEST(EnterTransaction, ABalanceBreachKeepsTheTransactionBeingTyped) {
  World w;
  w.journal = testing::journal_bytes(
      {testing::journal_record(999'999'999, kReceipt), testing::journal_record(1, kReceipt)});
  w.run(std::string(kAsReceipt) + kFirstFields + "{Alt+A}");
  EXPECT_NE(w.shown(13).find("After Transaction 2 Bank Account 1 exceeds"), std::string::npos);
  World going_on;
  going_on.journal = w.journal;
  going_on.run(std::string(kAsReceipt) + kFirstFields + "{Alt+A}x");
  EXPECT_EQ(screen_title(going_on.h), "ENTER TRANSACTION");
  EXPECT_TRUE(cursor_at(going_on, 9, 13));
  EXPECT_EQ(going_on.shown(13), "Account:     -") << "the form is drawn again";
  EXPECT_EQ(going_on.h.app.journal.current.record.amount, 12550);
  World left;
  left.journal = w.journal;
  left.run(std::string(kAsReceipt) + kFirstFields + "{Alt+A}{F10}y");
  EXPECT_EQ(screen_title(left.h), "MAIN MENU");
}

// What the form shows and records counts as a change; what only recording
// or packing sets (the flags, the links, a share's record numbers) and
// blanks at a text's end do not.
TEST(EntryRules, TransactionChangedComparesWhatTheFormShowsAndRecords) {
  CurrentTransaction opened;
  make_blank_transaction(opened, 3, 15);
  opened.comment = "PAID";
  opened.allocation[4].amount = 500;
  using Change = void (*)(CurrentTransaction&);
  const struct {
    const char* what;
    Change change;
    bool changed;
  } cases[] = {
      {"nothing", [](CurrentTransaction&) {}, false},
      {"the flags", [](CurrentTransaction& t) { t.record.flags = 0x28; }, false},
      {"the links",
       [](CurrentTransaction& t) {
         t.record.comment_link = 4;
         t.record.special_link = 2;
       },
       false},
      {"blanks after the comment", [](CurrentTransaction& t) { t.comment = "PAID    "; }, false},
      {"a share's record", [](CurrentTransaction& t) { t.allocation[4].record = 9; }, false},
      {"the day", [](CurrentTransaction& t) { t.record.day = 16; }, true},
      {"the amount", [](CurrentTransaction& t) { t.record.amount = 77700; }, true},
      {"the check number", [](CurrentTransaction& t) { t.record.check_number = 7; }, true},
      {"the payor/payee", [](CurrentTransaction& t) { t.record.payor_payee = 1; }, true},
      {"the property", [](CurrentTransaction& t) { t.record.property = 3; }, true},
      {"the account", [](CurrentTransaction& t) { t.record.account = 2; }, true},
      {"the special name", [](CurrentTransaction& t) { t.special_name = "X"; }, true},
      {"the comment", [](CurrentTransaction& t) { t.comment = "PAID IN"; }, true},
      {"a bank code", [](CurrentTransaction& t) { t.bank_effect(1) = kReceipt; }, true},
      {"a share", [](CurrentTransaction& t) { t.allocation[250].amount = 1; }, true},
  };
  for (const auto& c : cases) {
    CurrentTransaction now = opened;
    c.change(now);
    EXPECT_EQ(transaction_changed(opened, now), c.changed) << c.what;
  }
}

// The text of a message row inside its frame, without the blanks that centre it.
std::string framed_message(const World& w, int row) {
  std::string text = w.shown(row, 1, 78);
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

constexpr char kLeaveQuestion[] = "Transaction Not Recorded - Leave Anyway? (Y/N)";

// F4, F5 and F10 drop a transaction typed but not recorded: asked first on
// the form's message row, whether what was typed is in a field already left
// or only in the field the cursor is in. N keeps the form as it was and
// editing goes on; Y goes where the key goes, nothing recorded.
TEST(EnterTransaction, LeavingATransactionNotRecordedAsksFirst) {
  const struct {
    const char* key;
    const char* title;
  } keys[] = {{"{F10}", "MAIN MENU"},
              {"{F4}", "DISPLAY BANK BALANCES"},
              {"{F5}", "CHOOSE ACCOUNTING YEAR"}};
  // The amount typed and not yet entered, and entered with the cursor past it.
  const std::string typed[] = {std::string(kAsReceipt) + "3{Enter}15{Enter}777",
                               std::string(kAsReceipt) + "3{Enter}15{Enter}777{Enter}"};
  for (const auto& leave : keys) {
    for (const std::string& before : typed) {
      const std::string script = before + leave.key;
      World asked;
      EXPECT_FALSE(asked.run(script)) << script;
      EXPECT_EQ(framed_message(asked, 17), kLeaveQuestion) << script;
      EXPECT_EQ(asked.h.text(17, 0, 1) + asked.h.text(17, 79, 1), "\xBA\xBA") << script;

      World kept;
      EXPECT_FALSE(kept.run(script + "n")) << script;
      EXPECT_EQ(screen_title(kept.h), "ENTER TRANSACTION") << script;
      EXPECT_EQ(framed_message(kept, 17), "") << script;
      EXPECT_EQ(kept.shown(7, 24, 13), before == typed[0] ? "777" : "       777.00") << script;

      World recorded;
      EXPECT_FALSE(recorded.run(script + "n" + (before == typed[0] ? "{Enter}" : "") +
                                "101{Enter}1{Enter}{Enter}{Enter}{Enter}"))
          << script;
      EXPECT_EQ(recorded.transactions(), 1u) << script;
      EXPECT_EQ(recorded.record(1).amount, 77700) << script;

      World left;
      EXPECT_FALSE(left.run(script + "y")) << script;
      EXPECT_EQ(screen_title(left.h), leave.title) << script;
      EXPECT_EQ(left.transactions(), 0u) << script;
    }
  }
}

// A form that holds nothing typed is left at once: a new blank one, typing
// undone, or the next blank one after a transaction was recorded.
TEST(EnterTransaction, LeavingABlankFormAsksNothing) {
  for (const std::string& script :
       {std::string("a{Enter}{F10}"), std::string(kAsDisbursement) + "{F10}",
        std::string(kAsDisbursement) + "7{Bksp}{F10}",
        std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}x{Enter}{F10}",
        std::string(kAsReceipt) + kFirstFields + "1{Enter}{Enter}{Enter}x{Enter}{Enter}{F10}"}) {
    World w;
    EXPECT_FALSE(w.run(script)) << script;
    EXPECT_EQ(screen_title(w.h), "MAIN MENU") << script;
  }
}

// The form's other ways off ask the same: Esc in the bank selection, and
// F10 on the list the form opens, asked over its middle help row.
TEST(EnterTransaction, EscInTheBankSelectionAndTheListAskToo) {
  const std::string bank_escape = std::string(kAsReceipt) + "3{Enter}{Esc}{Esc}{Esc}";
  World asked;
  EXPECT_FALSE(asked.run(bank_escape));
  EXPECT_EQ(framed_message(asked, 17), kLeaveQuestion);
  World kept;
  EXPECT_FALSE(kept.run(bank_escape + "n{Enter}"));
  EXPECT_TRUE(cursor_at(kept, 7, 10)) << "the bank selection went on to the first field";
  World left;
  EXPECT_FALSE(left.run(bank_escape + "y"));
  EXPECT_EQ(screen_title(left.h), "MAIN MENU");

  const std::string on_list = std::string(kAsReceipt) + kFirstFields + "{F1}{F10}";
  World list_asked;
  EXPECT_FALSE(list_asked.run(on_list));
  EXPECT_EQ(screen_title(list_asked.h), "ENTER TRANSACTION (PAYOR/EE SEARCH)");
  EXPECT_NE(list_asked.h.text(22, 0, 80).find(kLeaveQuestion), std::string::npos);
  EXPECT_EQ(list_asked.h.text(22, 0, 1) + list_asked.h.text(22, 79, 1), "  ");
  World list_kept;
  EXPECT_FALSE(list_kept.run(on_list + "n"));
  EXPECT_EQ(screen_title(list_kept.h), "ENTER TRANSACTION (PAYOR/EE SEARCH)");
  World list_before;
  EXPECT_FALSE(list_before.run(std::string(kAsReceipt) + kFirstFields + "{F1}"));
  EXPECT_EQ(list_kept.h.row(22), list_before.h.row(22)) << "the help row comes back";
  World list_left;
  EXPECT_FALSE(list_left.run(on_list + "y"));
  EXPECT_EQ(screen_title(list_left.h), "MAIN MENU");
}

TEST(EnterTransaction, InternalCodesNeverReachTheMenu) {
  // The allocation screen's F2 (38) goes on at the account; a pick (91)
  // draws the form again. Neither is left for the main menu.
  for (uint8_t code : {pending::kAllocationDone, pending::kPickDone}) {
    World stays;
    stays.run(std::string(kAsReceipt) + kFirstFields + "1{Enter}");
    stays.h.app.commands.pending = code;
    stays.h.run_step([](App& app) { edit_transaction_fields(app, entry_field::kProperty); });
    EXPECT_EQ(stays.h.app.commands.pending, pending::kNone);
    EXPECT_EQ(screen_title(stays.h), "ENTER TRANSACTION");
    EXPECT_TRUE(cursor_at(stays, code == pending::kAllocationDone ? 13 : 11,
                          code == pending::kAllocationDone ? 9 : 13));
  }
}

TEST(EnterTransaction, IntroductionShowsTheLastThree) {
  World w;
  std::vector<JournalRecord> records;
  for (int32_t cents : {100, 200, 300, 400}) {
    JournalRecord record = testing::journal_record(cents, kReceipt);
    record.payor_payee = 1;
    record.property = 3;
    record.account = 2;
    records.push_back(record);
  }
  records[2].flags |= kDeletedBit;
  w.journal = testing::journal_bytes(records);
  w.run("a");
  EXPECT_EQ(screen_title(w.h), "ENTER TRANSACTION");
  EXPECT_EQ(w.shown(1), std::string(53, ' ') + "Receipts      Disbursements");
  EXPECT_EQ(w.h.text(2, 0, 80), kDottedLine);
  EXPECT_EQ(w.shown(3).substr(0, 8), "1/5/93  ");
  EXPECT_NE(w.shown(4).find("Transaction 2"), std::string::npos);
  EXPECT_EQ(w.shown(10), "Transaction 3    Has Been Deleted");
  EXPECT_NE(w.shown(16).find("Transaction 4"), std::string::npos);
  EXPECT_EQ(w.h.row(23),
            "   Press 'ENTER' To Go To First Empty Record Or 'F10' To Return To Main Menu    ");
  World left;
  left.run("a{F10}");
  EXPECT_EQ(screen_title(left.h), "MAIN MENU");
  World on;
  on.journal = w.journal;
  on.run("a{Enter}");
  EXPECT_EQ(on.shown(7, 76, 4), "5");
}

TEST(EnterTransaction, F9OpensDeleteRestoreOnlyWhenCorrecting) {
  World entering;
  entering.run(std::string(kAsReceipt) + "{F9}");
  EXPECT_EQ(entering.h.app.commands.pending, pending::kNone);
  EXPECT_TRUE(cursor_at(entering, 7, 10));
  World correcting;
  correcting.run(kAsReceipt);
  correcting.h.app.commands.running = menu::kCorrectTransaction;
  correcting.h.console.type("{F9}");
  correcting.h.run_step([](App& app) { edit_transaction_fields(app, entry_field::kFirstDate); });
  EXPECT_EQ(correcting.h.app.commands.pending, pending::kDeleteRestore);
  EXPECT_EQ(correcting.h.app.commands.running, menu::kDeleteRestore);
}

TEST(EntryRules, Fields) {
  using namespace entry_field;
  EXPECT_EQ(next_entry_field(kCheckNumber, kTransferKind, 0), kComment);
  EXPECT_EQ(next_entry_field(kCheckNumber, kReceiptKind, 0), kPayorPayee);
  EXPECT_EQ(next_entry_field(kPayorPayee, kReceiptKind, 7), kProperty);
  EXPECT_EQ(next_entry_field(kPayorPayee, kReceiptKind, kSpecialPayorPayee), kSpecialName);
  EXPECT_EQ(next_entry_field(kComment, kReceiptKind, 0), kRecord);
  EXPECT_EQ(previous_entry_field(kComment, kTransferKind), kCheckNumber);
  EXPECT_EQ(previous_entry_field(kComment, kDisbursementKind), kAccount);
  EXPECT_EQ(previous_entry_field(kProperty, kReceiptKind), kPayorPayee);
  EXPECT_EQ(previous_entry_field(kFirstDate, kReceiptKind), kBankSelection);
}

TEST(EntryRules, AllocationChainHead) {
  CurrentTransaction read_with_chain;
  read_with_chain.allocation[4] = {500, 7, 0};
  read_with_chain.allocation.highest = 7;
  // Erased with F6 and '*' typed again: the head it was read with, the
  // table untouched (it used to get a new head, naming a record never written).
  EXPECT_TRUE(choose_allocation(read_with_chain, kAllocationBase + 7, 12));
  EXPECT_EQ(read_with_chain.record.property, kAllocationBase + 7);
  EXPECT_EQ(read_with_chain.allocation[4].record, 7u);

  CurrentTransaction fresh;
  fresh.allocation[4] = {500, 0, 0};
  EXPECT_TRUE(choose_allocation(fresh, 0, 12));
  EXPECT_EQ(fresh.record.property, kAllocationBase + 12);
  EXPECT_EQ(fresh.allocation[4].amount, 0) << "a new chain starts with a cleared table";

  // `property` holds 250 + the first record: a first record past
  // kMaxChainStart used to wrap to a property number.
  for (uint32_t next : {kMaxChainStart + 1, kMaxBreakdownRecord, kMaxBreakdownRecord + 1}) {
    CurrentTransaction full;
    EXPECT_FALSE(choose_allocation(full, 0, next)) << next;
    EXPECT_EQ(full.record.property, 0) << next;
  }
}

TEST(EntryRules, PreparedForRecording) {
  CurrentTransaction transfer;
  transfer.record.payor_payee = kSpecialPayorPayee;
  transfer.record.property = kAllocationBase + 3;
  transfer.record.account = 2;
  transfer.special_marked = true;
  transfer.comment_marked = true;
  prepare_for_recording(transfer, kTransferKind, 5, 9);
  EXPECT_EQ(transfer.record.payor_payee, 0);
  EXPECT_EQ(transfer.record.property, 0);
  EXPECT_EQ(transfer.record.account, 0);
  EXPECT_EQ(transfer.record.special_link, 0);
  EXPECT_EQ(transfer.record.comment_link, 9);

  CurrentTransaction linked;
  linked.record.payor_payee = kSpecialPayorPayee;
  linked.record.special_link = 3;
  linked.record.comment_link = 4;
  linked.special_marked = linked.comment_marked = true;
  prepare_for_recording(linked, kReceiptKind, 5, 9);
  EXPECT_EQ(linked.record.special_link, 3) << "a link once given stays";
  EXPECT_EQ(linked.record.comment_link, 4);

  CurrentTransaction listed;
  listed.record.payor_payee = 7;
  listed.special_marked = true;
  prepare_for_recording(listed, kReceiptKind, 5, 9);
  EXPECT_EQ(listed.record.special_link, 0);
  EXPECT_FALSE(listed.special_marked);
}

}  // namespace
}  // namespace morvane
