// Correct Transaction: the lookup on the entry form, the deleted refusal,
// F9 to and from Delete/Restore, and corrections rewriting the same records.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/main_menu.h"
#include "journal/correct_transaction.h"
#include "journal/entry_rules.h"
#include "journal/storage.h"
#include "journal/transaction_browse.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using testing::Journal;
using testing::ten_transactions;

// Transaction 4 made a transfer from bank 1 to bank 2.
std::vector<JournalRecord> with_a_transfer() {
  std::vector<JournalRecord> records = ten_transactions();
  records[3] = testing::journal_record(400, kDisbursement, kReceipt);
  return records;
}

struct Correction : Journal {
  explicit Correction(std::string_view keys,
                      std::vector<JournalRecord> records = ten_transactions())
      : Journal(keys, std::move(records)) {
    set_item_name(app().lists.of(kPropertyList), 12, "OAK AVENUE");
    set_item_name(app().lists.of(kPropertyList), 30, "PINE COURT");
    before_journal = bytes(testing::kJournalName);
    before_special = bytes(testing::kSpecialName);
    before_comment = bytes(testing::kCommentName);
    before_breakdown = bytes(testing::kBreakdownName);
  }
  // The screen as the menu's row B runs it, opening on `remembered`.
  bool run(uint16_t remembered = 0) {
    app().commands.running = menu::kCorrectTransaction;
    app().commands.remembered_transaction = remembered;
    return h.run_step(correct_transactions);
  }
  // From the main menu, as a user gets there.
  void run_menu() {
    h.run_step([](App& app) { main_menu(app); });
  }
  std::string title() const { return h.text(0, 20, 39); }
  // A field's cells with the empty (code 0) ones as blanks, trailing blanks cut.
  std::string cells(int row, int col, int count) const {
    std::string text = h.text(row, col, count);
    std::replace(text.begin(), text.end(), '\0', ' ');
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string number() const { return cells(7, 76, 4); }
  bool cursor_at(int row, int col) const {
    const Display& display = h.console.display();
    return display.cursor_visible && display.cursor_row == row && display.cursor_col == col;
  }
  bool help_mentions(std::string_view text) const {
    for (int row = 19; row <= 23; ++row) {
      if (h.row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  JournalRecord on_disk(uint32_t n) { return *read_journal_record_from(files().journal, n); }

  std::vector<uint8_t> before_journal, before_special, before_comment, before_breakdown;
};

// Keys that choose the transaction shown and go through the bank selection
// and every field to recording, for transaction 5 (a special payor/payee,
// an allocation), with what is typed into the check number, the property
// and the comment.
std::string through_transaction_5(std::string_view check = "", std::string_view property = "",
                                  std::string_view comment = "") {
  return "{Enter}{Enter}{Enter}{Enter}{Enter}" + std::string(check) + "{Enter}{Enter}{Enter}" +
         std::string(property) + "{Enter}{Enter}" + std::string(comment) + "{Enter}";
}

std::string repeated_enter(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "{Enter}";
  return keys;
}

TEST(CorrectTransaction, ShowsTheChosenTransactionOnTheForm) {
  Correction c("");
  EXPECT_FALSE(c.run(5));
  EXPECT_NE(c.title().find("CORRECT TRANSACTION"), std::string::npos);
  EXPECT_EQ(c.number(), "5");
  EXPECT_EQ(c.cells(7, 0, 19), "Month/Day 1 /5 /91");
  EXPECT_EQ(c.cells(7, 24, 13), "       500.00");
  EXPECT_EQ(c.cells(7, 55, 4), "1001");
  EXPECT_EQ(c.cells(9, 0, 60), "Payor/Payee: *   - ONE-OFF PLUMBER");
  EXPECT_EQ(c.cells(11, 0, 60), "Property(s): *   - Allocated To Several Properties");
  EXPECT_EQ(c.cells(13, 0, 60), "Account: 2   - REPAIRS");
  EXPECT_EQ(c.cells(15, 0, 80), "Comment: NEW PIPES");
  EXPECT_EQ(c.h.attribute(4, 14), 0x70) << "bank 1 pays out";
  EXPECT_EQ(c.h.attribute(5, 40), 0x70) << "bank 2 not used";
  EXPECT_EQ(c.h.row(20).substr(0, 69),
            "To Display A Transaction - Enter Transaction Number and Press \"Enter\"");
  EXPECT_EQ(c.h.text(23, 0, 79),
            "F4 = Bank Balances   F5 = Another Year    F9 = Delete/Restore   F10 = Main Menu");
  EXPECT_TRUE(c.cursor_at(7, 76));
  EXPECT_EQ(c.message(17), "");

  // A transfer has no payor/payee, property or account rows.
  Correction transfer("", with_a_transfer());
  transfer.run(4);
  EXPECT_EQ(transfer.message(17), kTransferMessage);
  for (int row : {9, 11, 13}) EXPECT_EQ(transfer.cells(row, 0, 80), "") << row;
  Correction back("{Down}", with_a_transfer());
  back.run(4);
  EXPECT_EQ(back.cells(9, 0, 60), "Payor/Payee: *   - ONE-OFF PLUMBER");
  EXPECT_EQ(back.message(17), "");

  // With nothing remembered the form is blank and the prompt waits.
  Correction blank("");
  blank.run(0);
  EXPECT_EQ(blank.number(), "");
  EXPECT_EQ(blank.cells(7, 24, 13), "");
  EXPECT_TRUE(blank.cursor_at(7, 76));
}

// F10 on a correction that changed nothing leaves at once, even over a
// field typed into with what it showed; one that changed a field, or typed
// something else into the field the cursor is in, asks first, and N keeps
// the change to be recorded.
TEST(CorrectTransaction, LeavingAsksOnlyWhenSomethingWasChanged) {
  const std::string question = "Transaction Not Recorded - Leave Anyway? (Y/N)";
  // Transaction 5 chosen and its bank codes taken: the cursor on the month.
  const std::string to_fields = "{Enter}{Enter}";
  for (const char* keys :
       {"{F10}", "{Enter}{Enter}{Enter}{F10}", "1{Enter}{F10}", "{Enter}{Enter}500{F10}"}) {
    Correction c(to_fields + keys);
    EXPECT_TRUE(c.run(5)) << keys;
    EXPECT_EQ(c.app().commands.pending, pending::kMainMenu) << keys;
  }
  for (const char* keys : {"9{F10}", "{Enter}{Enter}6{Enter}{F10}", "{Enter}{Enter}6{F10}"}) {
    Correction asked(to_fields + keys);
    EXPECT_FALSE(asked.run(5)) << keys;
    EXPECT_EQ(asked.message(17), question) << keys;
    Correction left(to_fields + keys + "y");
    EXPECT_TRUE(left.run(5)) << keys;
    EXPECT_EQ(left.app().commands.pending, pending::kMainMenu) << keys;
    EXPECT_EQ(left.bytes(testing::kJournalName), left.before_journal) << keys;
  }
  // N: the check number typed over 1001 stays in its field, and Enter
  // takes it as the correction goes on to be recorded.
  Correction kept(to_fields + "{Enter}{Enter}{Enter}7{F10}n" + repeated_enter(6));
  EXPECT_FALSE(kept.run(5));
  EXPECT_EQ(kept.on_disk(5).check_number, 7001);
}

TEST(CorrectTransaction, RememberedNumberBeyondTheLastOpensOnTheLast) {
  Correction c("");
  c.run(15);
  EXPECT_EQ(c.number(), "10");
  EXPECT_EQ(c.cells(7, 24, 13), "        10.00");
  EXPECT_EQ(c.app().commands.remembered_transaction, 10);
}

TEST(CorrectTransaction, BrowsingWithBothWrapMessages) {
  struct Case {
    uint16_t start;
    const char* keys;
    const char* number;
    std::string_view message;
  };
  const Case cases[] = {
      {9, "{Down}", "10", kNoMoreForwardMessage},
      {9, "{Down}{Down}", "1", ""},
      {2, "{Up}", "1", kNoMoreBackwardMessage},
      {2, "{Up}{Up}", "10", ""},
      {0, "{Up}", "10", ""},
      {0, "{Down}", "1", ""},
      {4, "{Down}", "5", ""},
      {0, "11{Enter}", "11", kNotExistingMessage},
  };
  for (const Case& c : cases) {
    Correction k(c.keys);
    EXPECT_FALSE(k.run(c.start)) << c.keys;
    EXPECT_EQ(k.number(), c.number) << c.start << c.keys;
    EXPECT_EQ(k.message(17), c.message) << c.start << c.keys;
    EXPECT_EQ(k.h.console.display().cursor_row, 7) << c.start << c.keys << ": still asking";
    EXPECT_GE(k.h.console.display().cursor_col, 76) << c.start << c.keys;
  }
}

// Browsing onto a transfer at either end keeps the end's message, which
// warns that the next press wraps round; elsewhere a transfer says so.
TEST(CorrectTransaction, AnEndOfTheBrowseOnATransferKeepsItsMessage) {
  std::vector<JournalRecord> records = ten_transactions();
  records[0] = testing::journal_record(100, kDisbursement, kReceipt);
  records[9] = testing::journal_record(1000, kDisbursement, kReceipt);
  struct Case {
    uint16_t start;
    const char* keys;
    const char* number;
    std::string_view message;
  };
  const Case cases[] = {
      {9, "{Down}", "10", kNoMoreForwardMessage},
      {2, "{Up}", "1", kNoMoreBackwardMessage},
      {9, "{Down}{Down}", "1", kTransferMessage},
      {2, "{Up}{Up}", "10", kTransferMessage},
  };
  for (const Case& c : cases) {
    Correction k(c.keys, records);
    EXPECT_FALSE(k.run(c.start)) << c.keys;
    EXPECT_EQ(k.number(), c.number) << c.start << c.keys;
    EXPECT_EQ(k.message(17), c.message) << c.start << c.keys;
  }
}

// Digits typed again after a refused date replace the whole field.
TEST(CorrectTransaction, ADateTypedAgainAfterARefusalIsStoredAsTyped) {
  Correction c("{Enter}{Enter}13{Enter}01{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_FALSE(c.run(1));
  EXPECT_EQ(c.on_disk(1), ten_transactions()[0]) << "month 1, not 11";
  EXPECT_TRUE(c.cursor_at(7, 76)) << "recorded, the lookup again";
}

TEST(CorrectTransaction, ADeletedTransactionIsRefused) {
  for (const char* keys : {"3{Enter}", "{Down}", "3{Enter}{Enter}"}) {
    Correction c(keys);
    EXPECT_FALSE(c.run(2)) << keys;
    EXPECT_EQ(c.number(), "3") << keys;
    EXPECT_EQ(c.message(17), kDeletedTransactionMessage) << keys;
    EXPECT_EQ(c.cells(7, 24, 13), "") << keys << ": its fields show blank";
    EXPECT_EQ(c.cells(9, 13, 3), "") << keys;
    EXPECT_EQ(c.h.attribute(4, 14), 0x70) << keys;
    EXPECT_TRUE(c.cursor_at(7, 76)) << keys << ": asking again";
  }
  Correction c("3{Enter}{Enter}");
  c.run(2);
  EXPECT_EQ(c.bytes(testing::kJournalName), c.before_journal) << "nothing written";
}

TEST(CorrectTransaction, F9BothWaysWithDeleteRestoreOnTheSameNumber) {
  // The deleted one: F9 at the prompt opens Delete/Restore on it, F9 there
  // brings the correction back, which refuses it again.
  Correction deleted("b3{Enter}{F9}");
  deleted.run_menu();
  EXPECT_NE(deleted.title().find("DELETE/RESTORE TRANSACTION"), std::string::npos);
  EXPECT_EQ(deleted.h.text(5, 0, 16), "Transaction 3   ");
  EXPECT_EQ(deleted.h.attribute(15, 34), 0x70) << "shown as deleted";
  Correction back("b3{Enter}{F9}{F9}");
  back.run_menu();
  EXPECT_NE(back.title().find("CORRECT TRANSACTION"), std::string::npos);
  EXPECT_EQ(back.number(), "3");
  EXPECT_EQ(back.message(17), kDeletedTransactionMessage);

  // A live one, from the prompt, the bank selection and the editor.
  for (const char* keys : {"b{Down}{Down}{F9}", "b2{Enter}{F9}", "b2{Enter}{Enter}{F9}"}) {
    Correction live(keys);
    live.run_menu();
    EXPECT_NE(live.title().find("DELETE/RESTORE TRANSACTION"), std::string::npos) << keys;
    EXPECT_EQ(live.h.text(5, 0, 16), "Transaction 2   ") << keys;
  }
  Correction from_delete("d5{Enter}{Enter}{F9}");
  from_delete.run_menu();
  EXPECT_NE(from_delete.title().find("CORRECT TRANSACTION"), std::string::npos);
  EXPECT_EQ(from_delete.number(), "5");
  EXPECT_EQ(from_delete.cells(7, 55, 4), "1001");
}

TEST(CorrectTransaction, LeavingForTheMenu) {
  for (const char* keys : {"b0{Enter}", "b{Up}{F6}{Enter}", "b{Esc}", "b{F10}", "b5{Enter}{Esc}"}) {
    Correction c(keys);
    c.run_menu();
    EXPECT_NE(c.title().find("MAIN MENU"), std::string::npos) << keys;
  }
  Correction empty("", {});
  empty.run();
  EXPECT_EQ(empty.message(17), kNoTransactionsMessage);
  Correction empty_left("x0{Enter}", {});
  empty_left.run();
  EXPECT_EQ(empty_left.app().commands.pending, pending::kMainMenu);
  Correction f4("{F4}");
  f4.run();
  EXPECT_EQ(f4.app().commands.pending, pending::kBalances);
}

// No reconciliation list was left for this correction: its return key is
// neither offered nor acted on.
TEST(CorrectTransaction, NoReturnToReconcile) {
  for (const char* keys : {"", "{Enter}", "{Enter}{Enter}", "{Enter}{Enter}{Alt+R}"}) {
    Correction c(keys);
    EXPECT_FALSE(c.run(5)) << keys;
    EXPECT_FALSE(c.help_mentions("ALT/R")) << keys;
    EXPECT_FALSE(c.help_mentions("Reconcile")) << keys;
    EXPECT_EQ(c.app().commands.pending, pending::kNone) << keys;
  }
}

TEST(CorrectTransaction, RewritesTheSameRecordsAndAppendsNothing) {
  Correction c(through_transaction_5("{F6}1002"));
  EXPECT_FALSE(c.run(5));
  JournalRecord expected = ten_transactions()[4];
  expected.check_number = 1002;
  std::vector<JournalRecord> records = ten_transactions();
  records[4] = expected;
  EXPECT_EQ(c.bytes(testing::kJournalName), testing::journal_bytes(records));
  EXPECT_EQ(c.bytes(testing::kSpecialName), c.before_special);
  EXPECT_EQ(c.bytes(testing::kCommentName), c.before_comment);
  EXPECT_EQ(c.bytes(testing::kBreakdownName), c.before_breakdown);
  EXPECT_EQ(c.files().next_journal, 11u);
  EXPECT_EQ(c.files().next_breakdown, 3u);
  // The lookup again, on the corrected transaction.
  EXPECT_NE(c.title().find("CORRECT TRANSACTION"), std::string::npos);
  EXPECT_EQ(c.number(), "5");
  EXPECT_EQ(c.cells(7, 55, 4), "1002");
  EXPECT_TRUE(c.cursor_at(7, 76));

  // New texts go into the records the transaction already links.
  Correction texts(
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F6}JONES{Enter}{Enter}{Enter}"
      "{F6}leaks{Enter}");
  EXPECT_FALSE(texts.run(5));
  EXPECT_EQ(texts.bytes(testing::kJournalName), texts.before_journal);
  EXPECT_EQ(texts.bytes(testing::kSpecialName),
            testing::joined({testing::text_record("", 40), testing::text_record("JONES", 40)}));
  EXPECT_EQ(texts.bytes(testing::kCommentName),
            testing::joined({testing::text_record("", 70), testing::text_record("LEAKS", 70)}));
  EXPECT_EQ(texts.bytes(testing::kBreakdownName), texts.before_breakdown);
}

TEST(CorrectTransaction, TheAllocationIsLoadedWithTheChainItWasReadWith) {
  Correction c("{Enter}");
  EXPECT_FALSE(c.run(5));
  const CurrentTransaction& current = c.app().journal.current;
  EXPECT_EQ(current.allocation[12].amount, 30000);
  EXPECT_EQ(current.allocation[12].record, 1u);
  EXPECT_EQ(current.allocation[30].amount, 20000);
  EXPECT_EQ(current.allocation.highest, 2u);
  EXPECT_EQ(c.app().journal.entry.chain_head, kAllocationBase + 1);

  // F6 on the property and '*' again: the same chain, accepted as it adds
  // up, the same records rewritten (a new head used to name a record never
  // written and refuse the allocation as not adding up).
  Correction again(through_transaction_5("{F6}1003", "{F6}*"));
  EXPECT_FALSE(again.run(5));
  EXPECT_EQ(again.message(17), "");
  JournalRecord recorded = ten_transactions()[4];
  recorded.check_number = 1003;
  EXPECT_EQ(again.on_disk(5), recorded);
  EXPECT_EQ(again.bytes(testing::kBreakdownName), again.before_breakdown);
  EXPECT_EQ(again.files().next_breakdown, 3u);
  EXPECT_TRUE(again.cursor_at(7, 76)) << "recorded, the lookup again";

  // A transaction read without a chain gets a new one, with a cleared table.
  Correction fresh("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}*{Enter}");
  EXPECT_FALSE(fresh.run(1));
  EXPECT_EQ(fresh.app().journal.current.record.property, kAllocationBase + 3);
  EXPECT_EQ(fresh.app().journal.current.allocation.total(), 0);
  EXPECT_EQ(fresh.message(17), kNotAllocatedMessage);
  EXPECT_EQ(fresh.bytes(testing::kBreakdownName), fresh.before_breakdown);
}

TEST(CorrectTransaction, RecordedWithAnyOtherChange) {
  // Transaction 1's amount, from the main menu.
  Correction c("b1{Enter}{Enter}{Enter}{Enter}{F6}125{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  c.run_menu();
  JournalRecord expected = ten_transactions()[0];
  expected.amount = 12500;
  EXPECT_EQ(c.on_disk(1), expected);
  EXPECT_EQ(c.files().next_journal, 11u);
  EXPECT_EQ(c.number(), "1");
  EXPECT_EQ(c.cells(7, 24, 13), "       125.00");
}

TEST(EntryRules, TakenForCorrection) {
  EXPECT_EQ(correction_opening_number(15, 10), 10);
  EXPECT_EQ(correction_opening_number(4, 10), 4);
  EXPECT_EQ(correction_opening_number(3, 0), 0);

  CurrentTransaction five;
  five.record = ten_transactions()[4];
  EntryState entry;
  entry.chain_head = 7;
  EXPECT_TRUE(take_for_correction(five, entry));
  EXPECT_TRUE(five.special_marked);
  EXPECT_TRUE(five.comment_marked);
  EXPECT_EQ(entry.chain_head, kAllocationBase + 1);

  CurrentTransaction one;
  one.record = ten_transactions()[0];
  one.special_marked = one.comment_marked = true;
  EXPECT_TRUE(take_for_correction(one, entry));
  EXPECT_FALSE(one.special_marked || one.comment_marked);
  EXPECT_EQ(entry.chain_head, 0);

  CurrentTransaction deleted;
  deleted.record = ten_transactions()[4];
  deleted.record.flags |= kDeletedBit;
  deleted.comment = "NEW PIPES";
  EXPECT_FALSE(take_for_correction(deleted, entry));
  EXPECT_EQ(deleted.record, JournalRecord{});
  EXPECT_EQ(deleted.bank_effects, (std::array<uint8_t, 3>{kDisbursement, kNotUsed, kNotUsed}));
  EXPECT_EQ(deleted.comment, "");
  EXPECT_EQ(entry.chain_head, 0);
}

}  // namespace
}  // namespace morvane
