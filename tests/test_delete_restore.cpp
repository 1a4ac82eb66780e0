// The Delete/Restore screen: deleted-only browsing, + and - on the journal
// record alone, F9 to the correction screen.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/main_menu.h"
#include "journal/delete_restore.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_browse.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using testing::Journal;
using testing::ten_transactions;

// Keeps the bytes of the four files as they were before the screen runs, so a test can prove that
// a file did not change at all, not just that one record still reads the same.
struct DeleteRestore : Journal {
  explicit DeleteRestore(std::string_view keys) : Journal(keys) {
    before_journal = bytes(testing::kJournalName);
    before_special = bytes(testing::kSpecialName);
    before_comment = bytes(testing::kCommentName);
    before_breakdown = bytes(testing::kBreakdownName);
  }
  // Runs the screen as the menu does, until it returns or the keys run out.
  bool run() {
    // The F9 test expects this value to change to the correction screen, so it must start as this
    // screen's own.
    app().commands.running = menu::kDeleteRestore;
    return h.run_step(delete_restore_screen);
  }
  // Reads the file and not the current record in memory, so it shows what was really written. The
  // result is used without a test, so `n` must be a transaction the file holds.
  JournalRecord on_disk(uint32_t n) { return *read_journal_record_from(files().journal, n); }
  // Columns 34 and 44 are the first and last letters of "Not Deleted". "Deleted" covers just
  // 36-42, so on row 15 the same columns lie beside the word, and the bar must be equally wide
  // there.
  bool reversed(int row) const {
    return h.attribute(row, 34) == 0x70 && h.attribute(row, 44) == 0x70;
  }
  // Twelve columns of "Transaction " and the four of the number field.
  std::string number_row() const { return h.text(5, 0, 16); }

  std::vector<uint8_t> before_journal, before_special, before_comment, before_breakdown;
};

// The first Enter looks up number 5 and the second chooses it. The run then ends false because the
// screen is waiting for a further key.
TEST(DeleteRestoreScreen, ShowsAChosenTransactionInFull) {
  DeleteRestore d("5{Enter}{Enter}");
  EXPECT_FALSE(d.run());
  const std::string dotted = std::string(kDottedLine, 79);
  const std::vector<std::string> expected = {
      "MORVANE                       DELETE/RESTORE TRANSACTION",
      "",
      "",
      dotted,
      "1/5/91    Ck#1001  Disburse From Bank 1                           $       500.00",
      "Transaction 5        Payor/Payee: (SPC) ONE-OFF PLUMBER",
      "Property: (*  ) Allocated to Several Properties",
      "Account: (2  ) REPAIRS                                           Clrd Bk#1 2/28",
      "Comment: NEW PIPES",
      dotted,
      "",
      "                              This Transaction is:",
      "",
      "                                  Not Deleted",
      "",
      "                                    Deleted",
      "",
      "\xc9" + std::string(78, '\xcd') + "\xbb",
      "\xba" + std::string(78, ' ') + "\xba",
      "\xc8" + std::string(78, '\xcd') + "\xbc",
      "\"+\" = Delete Transaction and Record Transaction",
      "\"-\" = Restore Transaction and Record Transaction",
      "\"Enter\" = Return for Another Transaction to Be Deleted or Restored",
      "F4 = Bank Balances    F5 = Another Year    F9 = Correct Trans   F10 = Main Menu",
  };
  // Row 0 is not compared; its text stands in the list so that the index equals the row.
  for (int row = 1; row < 24; ++row) {
    std::string text = d.h.text(row, 0, 80);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased and matches "".
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, expected[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_TRUE(d.reversed(13));
  EXPECT_FALSE(d.reversed(15));
  EXPECT_EQ(d.h.attribute(4, 66), 0x70);
}

// A remembered transaction is offered as the number at the prompt, with the cursor on its first
// column so that typing can replace it.
TEST(DeleteRestoreScreen, PromptAndItsHelp) {
  DeleteRestore d("");
  d.app().commands.remembered_transaction = 4;
  EXPECT_FALSE(d.run());
  EXPECT_EQ(d.number_row(), "Transaction 4   ");
  for (int col = 12; col < 16; ++col) EXPECT_EQ(d.h.attribute(5, col), 0x70);
  EXPECT_EQ(d.h.row(20).substr(0, 71),
            "To Display Any Transaction - Enter Transaction Number and Press \"Enter\"");
  EXPECT_EQ(d.h.text(21, 0, 80),
            std::string(26, ' ') + " - or, Press \x18 or \x19 - For Deleted Transactions Only   ");
  EXPECT_EQ(d.h.text(23, 0, 79),
            "F4 = Bank Balances   F5 = Another Year    F9 = Delete/Restore   F10 = Main Menu");
  EXPECT_EQ(d.h.console.display().cursor_row, 5);
  EXPECT_EQ(d.h.console.display().cursor_col, 12);
}

// Transactions 3 and 7 are the deleted ones met here. Down from 1 stops at 3, then at 7, then
// shows the message; Up from 8 stops at 7, then at 3, then shows the other message.
TEST(DeleteRestoreScreen, BrowsesDeletedTransactionsOnly) {
  struct Case {
    const char* keys;
    const char* number_row;
    const char* message;
  };
  const Case cases[] = {
      {"1{Enter}{Down}", "Transaction 3   ", ""},
      {"1{Enter}{Down}{Down}", "Transaction 7   ", ""},
      {"1{Enter}{Down}{Down}{Down}", "                ", kNoMoreDeletedForwardMessage},
      // After the key, one beyond the last, which is no transaction.
      {"1{Enter}{Down}{Down}{Down}x", "Transaction 11  ", kNoMoreDeletedForwardMessage},
      {"1{Enter}{Down}{Down}{Down}x{Up}", "Transaction 7   ", ""},
      {"8{Enter}{Up}", "Transaction 7   ", ""},
      {"8{Enter}{Up}{Up}{Up}", "Transaction     ", kNoMoreDeletedBackwardMessage},
  };
  for (const Case& c : cases) {
    DeleteRestore d(c.keys);
    EXPECT_FALSE(d.run());
    EXPECT_EQ(d.number_row(), c.number_row) << c.keys;
    EXPECT_EQ(d.message(18), c.message) << c.keys;
  }
  // Down alone brings up the full display, without the second Enter that a typed number needs.
  DeleteRestore shown("1{Enter}{Down}");
  shown.run();
  EXPECT_TRUE(shown.reversed(15)) << "a deleted transaction is shown in full, marked Deleted";
  EXPECT_EQ(shown.h.text(4, 0, 6), "1/5/91");
}

TEST(DeleteRestoreScreen, PlusAndMinusRewriteOnlyTheDeletedBit) {
  DeleteRestore d("5{Enter}{Enter}+");
  EXPECT_FALSE(d.run());
  // The list counts from 0, so index 4 is transaction 5. Comparing the whole record means that a
  // change in any field other than the bit fails too.
  JournalRecord deleted = ten_transactions()[4];
  deleted.flags |= kDeletedBit;
  EXPECT_EQ(d.on_disk(5), deleted);
  EXPECT_TRUE(d.reversed(15));
  EXPECT_FALSE(d.reversed(13));

  // + again is ignored; - restores; everything else stays as it was.
  DeleteRestore twice("5{Enter}{Enter}++--+-");
  // Traced by key: + deletes, + is ignored, - restores, - is ignored, + deletes, - restores. The
  // record ends live, so the four files must match their first bytes exactly.
  EXPECT_FALSE(twice.run());
  EXPECT_EQ(twice.bytes(testing::kJournalName), twice.before_journal);
  EXPECT_EQ(twice.bytes(testing::kSpecialName), twice.before_special);
  EXPECT_EQ(twice.bytes(testing::kCommentName), twice.before_comment);
  EXPECT_EQ(twice.bytes(testing::kBreakdownName), twice.before_breakdown);
  EXPECT_EQ(twice.on_disk(5).cleared_statements, 0x0002) << "the cleared mark is kept";
  EXPECT_TRUE(twice.reversed(13));

  // - on a live one and + on a deleted one do nothing.
  DeleteRestore ignored("5{Enter}{Enter}-{F6}");
  EXPECT_FALSE(ignored.run());
  EXPECT_EQ(ignored.bytes(testing::kJournalName), ignored.before_journal);
  // Transaction 3 starts deleted, so the + has nothing to do and the - restores it.
  DeleteRestore restored("3{Enter}{Enter}+-");
  EXPECT_FALSE(restored.run());
  EXPECT_FALSE(restored.on_disk(3).deleted());
  EXPECT_FALSE(restored.on_disk(3).deleted());
}

// The bit in memory must go back when the write fails, or the screen would show a deletion that
// the file does not hold. The x answers the error message, and the screen then returns with the
// main menu pending.
TEST(DeleteRestoreScreen, AFailedWriteIsShownAndLeavesTheBitAsItWas) {
  DeleteRestore d("5{Enter}{Enter}+x");
  // The failure is set up before the files are opened again, and both come before the screen runs.
  d.h.drives.fail_writes_to("J");
  d.open_files();
  EXPECT_TRUE(d.run());
  EXPECT_EQ(d.bytes(testing::kJournalName), d.before_journal);
  EXPECT_FALSE(d.app().journal.current.record.deleted());
  EXPECT_EQ(d.app().commands.pending, pending::kMainMenu);
  EXPECT_NE(d.message(kStorageMessageRow).find("Error Writing"), std::string::npos);
}

// After the full display, Enter goes back one stage: the number stays at the prompt with the
// cursor shown, ready to be chosen again or replaced.
TEST(DeleteRestoreScreen, EnterOffersTheSameTransactionAgain) {
  DeleteRestore d("5{Enter}{Enter}{Enter}");
  EXPECT_FALSE(d.run());
  EXPECT_EQ(d.number_row(), "Transaction 5   ");
  EXPECT_EQ(d.h.text(22, 0, 38), "\"Enter\" = Choose Transaction Displayed");
  EXPECT_EQ(d.app().journal.lookup.chosen, kShown);
  EXPECT_TRUE(d.h.console.display().cursor_visible);
}

// F9 works from the full display and from a number merely looked up, for live and deleted
// transactions alike. The screen does not run the correction itself; it returns true and leaves
// the command pending.
TEST(DeleteRestoreScreen, F9OpensCorrectionOnTheSameNumber) {
  for (const char* keys : {"5{Enter}{Enter}{F9}", "5{Enter}{F9}", "3{Enter}{Enter}{F9}"}) {
    DeleteRestore d(keys);
    EXPECT_TRUE(d.run()) << keys;
    EXPECT_EQ(d.app().commands.pending, pending::kCorrectTransaction) << keys;
    EXPECT_EQ(d.app().commands.running, menu::kCorrectTransaction) << keys;
    EXPECT_NE(d.app().commands.remembered_transaction, 0) << keys;
  }
}

// A record whose special payor/payee has no name record shows a blank
// name, never the name of the transaction shown before it.
TEST(DeleteRestoreScreen, NoNameLeftFromTheTransactionBefore) {
  // Transaction 5 loads the name ONE-OFF PLUMBER first, so a name left over from it would show in
  // the 40 columns checked below.
  DeleteRestore d("5{Enter}{F6}2{Enter}");
  EXPECT_FALSE(d.run());
  EXPECT_EQ(d.h.text(5, 21, 19), "Payor/Payee: (SPC) ");
  EXPECT_EQ(d.h.text(5, 40, 40), std::string(40, ' '));
}

// --- From the main menu ---

struct Menu : Journal {
  explicit Menu(std::string_view keys, std::vector<JournalRecord> records = ten_transactions())
      : Journal(keys, std::move(records)) {}
  void run() {
    h.run_step([](App& app) { main_menu(app); });
  }
  std::string title() const { return h.text(0, 20, 39); }
};

TEST(DeleteRestoreFromTheMenu, ZeroOrABlankNumberReturnsToTheMenu) {
  for (const char* keys : {"d", "d5{Enter}{F6}{Enter}", "d0{Enter}", "d5{Enter}{Enter}{F10}"}) {
    Menu m(keys);
    m.run();
    // The first script stops inside the screen. The other three leave it by a blank number, by 0
    // or by F10.
    bool on_screen = std::string(keys) == "d";
    EXPECT_EQ(m.title().find("DELETE/RESTORE TRANSACTION") != std::string::npos, on_screen) << keys;
    EXPECT_EQ(m.title().find("MAIN MENU") != std::string::npos, !on_screen) << keys;
  }
}

TEST(DeleteRestoreFromTheMenu, F9RunsTheCorrectionRow) {
  Menu m("d5{Enter}{Enter}{F9}");
  m.run();
  // Here the menu has acted on the pending command, so `running` names the screen it went on to.
  EXPECT_EQ(m.app().commands.running, menu::kCorrectTransaction);
}

// The message appears without a number being asked for, and F10 still leads back to the menu.
TEST(DeleteRestoreFromTheMenu, EmptyJournal) {
  Menu m("d", {});
  m.run();
  EXPECT_EQ(m.message(18), kNoTransactionsMessage);
  Menu left("d{F10}", {});
  left.run();
  EXPECT_NE(left.title().find("MAIN MENU"), std::string::npos);
}

}  // namespace
}  // namespace morvane
