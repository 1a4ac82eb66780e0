// The transaction-number prompt and its browsing rules.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "journal/transaction_browse.h"
#include "journal/transaction_lookup.h"
#include "test_ten_transactions.h"

namespace morvane {
namespace {

using testing::Journal;

// --- The browse rules ---

TEST(TransactionBrowse, StopsAtEachEndThenWraps) {
  // One marks object goes through every call here, because a stop at an end is remembered in it.
  // From 10 the browse wraps to 1 only since the step before had already stopped there; with fresh
  // marks it would stay on 10 and give the message first.
  TransactionLookup marks;
  // 9 of 10: down to 10 with the message, down again to 1 without.
  EXPECT_EQ(next_transaction_number(9, 10, marks), (BrowseStep{10, true}));
  EXPECT_EQ(next_transaction_number(10, 10, marks), (BrowseStep{1, false}));
  // The wrap uses up the mark, so the next arrival at 10 gives the message again.
  EXPECT_FALSE(marks.forward_wrap);
  // 2: up to 1 with the message, up again to 10.
  EXPECT_EQ(previous_transaction_number(2, 10, marks), (BrowseStep{1, true}));
  EXPECT_EQ(previous_transaction_number(1, 10, marks), (BrowseStep{10, false}));
  EXPECT_FALSE(marks.backward_wrap);
  // The marks last until a browse in their direction wraps.
  EXPECT_EQ(next_transaction_number(9, 10, marks), (BrowseStep{10, true}));
  // An ordinary step from 4 to 5 leaves the forward mark set. That is why the next call from 10
  // wraps straight to 1, although a move elsewhere came between.
  EXPECT_EQ(next_transaction_number(4, 10, marks), (BrowseStep{5, false}));
  EXPECT_EQ(next_transaction_number(10, 10, marks), (BrowseStep{1, false}));
}

TEST(TransactionBrowse, BlankNumbersNumbersPastTheEndAndAnEmptyJournal) {
  struct Case {
    const char* what;
    bool forward;
    uint32_t number, last;
    BrowseStep step;
  };
  const Case cases[] = {
      {"blank field, down", true, 0, 10, {1, false}},
      {"blank field, up", false, 0, 10, {10, false}},
      // A number beyond the last is taken as the last.
      {"past the end, down", true, 15, 10, {10, true}},
      {"past the end, up", false, 15, 10, {9, false}},
      {"one transaction, down", true, 0, 1, {1, true}},
      {"empty journal, down", true, 0, 0, {0, false}},
      {"empty journal, up", false, 3, 0, {0, false}},
  };
  for (const Case& c : cases) {
    // Fresh marks for each case keep one row from wrapping on a stop left by another. So 15 of 10
    // going down is cut to 10 and stops there with the message, while going up it is cut to 10 and
    // steps to 9.
    TransactionLookup marks;
    BrowseStep step = c.forward ? next_transaction_number(c.number, c.last, marks)
                                : previous_transaction_number(c.number, c.last, marks);
    EXPECT_EQ(step, c.step) << c.what;
  }
}

// These searches take no marks and never wrap. Running out is told by a number just outside the
// journal, 11 going down or 0 going up, together with the flag, and 11 can be handed back to
// search upward again and find 7.
TEST(TransactionBrowse, DeletedOnly) {
  auto deleted = [](uint32_t n) { return n == 3 || n == 7; };
  EXPECT_EQ(next_deleted_number(1, 10, deleted), (BrowseStep{3, false}));
  EXPECT_EQ(next_deleted_number(3, 10, deleted), (BrowseStep{7, false}));
  EXPECT_EQ(next_deleted_number(7, 10, deleted), (BrowseStep{11, true}));
  EXPECT_EQ(next_deleted_number(0, 10, deleted), (BrowseStep{0, false})) << "nothing moves from 0";
  EXPECT_EQ(previous_deleted_number(11, 10, deleted), (BrowseStep{7, false}));
  EXPECT_EQ(previous_deleted_number(7, 10, deleted), (BrowseStep{3, false}));
  EXPECT_EQ(previous_deleted_number(3, 10, deleted), (BrowseStep{0, true}));
  EXPECT_EQ(previous_deleted_number(0, 10, deleted), (BrowseStep{0, true}));
}

TEST(TransactionBrowse, NumberFieldCells) {
  // The length of 4 is given because the string would otherwise end at its first zero byte.
  // Reading skips leading blanks and stops at the first cell that is no digit, so " 9x1" is 9, and
  // a field that starts with another character is 0.
  EXPECT_EQ(transaction_number_value(std::string("12\0\0", 4)), 12);
  EXPECT_EQ(transaction_number_value(" 9x1"), 9);
  EXPECT_EQ(transaction_number_value("9999"), 9999);
  EXPECT_EQ(transaction_number_value(std::string(4, '\0')), 0);
  EXPECT_EQ(transaction_number_value("*12 "), 0);
}

TEST(TransactionBrowse, KeyHelpSets) {
  const HelpRows& general = lookup_help_rows(LookupHelp::general);
  EXPECT_EQ(general[2].text.find("ESC = Up a Field"), 64u);
  EXPECT_EQ(general[1].column, 24);
  const HelpRows& highlight = lookup_help_rows(LookupHelp::highlight_list);
  EXPECT_EQ(highlight[0].text.find("ESC = Go Back"), 67u);
  EXPECT_TRUE(highlight[1].text.empty()) << "row 21 is left as it is";
  EXPECT_EQ(lookup_help_rows(LookupHelp::delete_restore)[1].column, 26);
}

// --- The prompt, driven as the correction lookup drives it: the number in
// the field at row 7, columns 76-79, shown again after every browse. ---

struct Shown {
  uint16_t number;
  std::string message;
  bool operator==(const Shown&) const = default;
};
// Lets the test library print a Shown in readable form when a comparison of two lists fails.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << shown.number << " \"" << shown.message << "\"";
}

// A journal fixture with the keys already queued. The running command and the starting number have
// to be set before run(), since the prompt reads both from app.commands.
struct Prompt : Journal {
  Prompt(std::string_view keys, uint8_t running, uint16_t start) : Journal(keys) {
    app().commands.running = running;
    app().commands.remembered_transaction = start;
  }
  // What each return of the prompt left: the number and the message row.
  std::vector<Shown> run(int message_row = 17) {
    // Kept outside the step, so the returns gathered so far survive when the keys run out inside a
    // prompt. The loop itself ends only on a pending command; a script without one ends while the
    // prompt waits for a key.
    std::vector<Shown> shown;
    h.run_step([&](App& app) {
      while (true) {
        Screen& screen = app.screen;
        set_field(screen, 7, 76, 79);
        field_clear(screen, kReverseAttribute);
        uint16_t number = app.commands.remembered_transaction;
        // A remembered number of 0 leaves the field blank instead of showing a zero.
        if (number != 0) put_text(screen, std::to_string(number), 7, 76);
        ask_transaction_number(app);
        shown.push_back({app.commands.remembered_transaction, message(message_row)});
        if (app.commands.pending != pending::kNone) return;
      }
    });
    return shown;
  }
};

TEST(TransactionPrompt, BrowsingWithBothWrapMessages) {
  Prompt down("{Down}{Down}", menu::kCorrectTransaction, 9);
  // The mark has to outlive a single prompt. The first Down returns 10 with the message, the loop
  // draws 10 again, and the second Down wraps to 1 and leaves the message row empty.
  EXPECT_EQ(down.run(), (std::vector<Shown>{{10, kNoMoreForwardMessage}, {1, ""}}));
  Prompt up("{Up}{Up}", menu::kCorrectTransaction, 2);
  EXPECT_EQ(up.run(), (std::vector<Shown>{{1, kNoMoreBackwardMessage}, {10, ""}}));
  // Other screens show the messages on row 18.
  Prompt print("{Up}", menu::kPrintTransactions, 2);
  EXPECT_EQ(print.run(18), (std::vector<Shown>{{1, kNoMoreBackwardMessage}}));
}

TEST(TransactionPrompt, ElevenOfTenIsRefused) {
  Prompt p("{F6}11{Enter}", menu::kCorrectTransaction, 5);
  EXPECT_TRUE(p.run().empty()) << "the prompt waits for another number";
  EXPECT_EQ(p.message(17), kNotExistingMessage);
  EXPECT_EQ(p.h.text(7, 76, 4), std::string("11\0\0", 4));
  // The refused number is remembered all the same and stays in the field; what is held back is the
  // return to the caller, so run() has nothing to list.
  EXPECT_EQ(p.app().commands.remembered_transaction, 11);
  EXPECT_EQ(p.app().commands.pending, pending::kNone);
}

TEST(TransactionPrompt, TypedNumbersAndTheChosenFlag) {
  // Typed over the number shown: 5 becomes 4; the cursor keys and Del edit it.
  Prompt typed("4{Enter}", menu::kCorrectTransaction, 5);
  typed.app().journal.lookup.chosen = kShown;
  EXPECT_EQ(typed.run(), (std::vector<Shown>{{4, ""}}));
  EXPECT_EQ(typed.app().journal.lookup.chosen, kNotChosen) << "a typed key clears it";
  // F6 empties the field and 190 is typed. Two Lefts put the cursor on the 9, and Del takes it
  // out, which leaves 10.
  Prompt edited("{F6}190{Left}{Left}{Del}{Enter}", menu::kCorrectTransaction, 5);
  EXPECT_EQ(edited.run(), (std::vector<Shown>{{10, ""}}));
  // Enter alone on the number shown keeps the flag: the caller takes it as the choice.
  Prompt chosen("{Enter}", menu::kCorrectTransaction, 5);
  chosen.app().journal.lookup.chosen = kShown;
  EXPECT_EQ(chosen.run(), (std::vector<Shown>{{5, ""}}));
  EXPECT_EQ(chosen.app().journal.lookup.chosen, kShown);
  EXPECT_EQ(chosen.app().commands.pending, pending::kNone);
}

TEST(TransactionPrompt, LeavingForTheMenu) {
  // A blank field and a typed 0 both read as number 0, and Enter on that leaves for the menu just
  // as Esc and F10 do.
  for (const char* keys : {"{F6}{Enter}", "{F6}0{Enter}", "{Esc}", "{F10}"}) {
    Prompt p(keys, menu::kCorrectTransaction, 5);
    p.run();
    EXPECT_EQ(p.app().commands.pending, pending::kMainMenu) << keys;
  }
  Prompt f4("{F4}", menu::kCorrectTransaction, 5);
  f4.run();
  EXPECT_EQ(f4.app().commands.pending, pending::kBalances);
  // Esc on the second number field of Repeat goes back to the first field.
  Prompt second("{Esc}", menu::kRepeatTransactions, 5);
  // run() places its field on row 7, so the second field is set by hand here. The way back is told
  // through the chosen flag, and no command is left pending.
  second.h.run_step([](App& app) {
    set_field(app.screen, 12, 30, 33);
    ask_transaction_number(app);
  });
  EXPECT_EQ(second.app().journal.lookup.chosen, kBackToFirstField);
  EXPECT_EQ(second.app().commands.pending, pending::kNone);
}

TEST(TransactionPrompt, F9BetweenCorrectionAndDeleteRestore) {
  struct Case {
    uint8_t running;
    uint16_t number;
    uint8_t pending;
    uint8_t running_after;
  };
  const Case cases[] = {
      {menu::kCorrectTransaction, 5, pending::kDeleteRestore, menu::kDeleteRestore},
      {menu::kDeleteRestore, 5, pending::kCorrectTransaction, menu::kCorrectTransaction},
      {menu::kPrintChecks, 0, pending::kCheckFormat, menu::kPrintChecks},
      // No transaction shown: F9 does nothing and the prompt waits on.
      {menu::kCorrectTransaction, 0, pending::kNone, menu::kCorrectTransaction},
      {menu::kPrintTransactions, 5, pending::kNone, menu::kPrintTransactions},
  };
  // F9 changes the running command as well as the pending one when it swaps correction and
  // delete/restore. From check printing it sets only the pending command, and does so even with no
  // number shown.
  for (const Case& c : cases) {
    Prompt p("{F9}", c.running, c.number);
    p.run();
    // The cast makes a failure print the command as a number; a uint8_t would come out as a
    // character.
    EXPECT_EQ(p.app().commands.pending, c.pending) << int{c.running};
    EXPECT_EQ(p.app().commands.running, c.running_after) << int{c.running};
  }
}

TEST(TransactionPrompt, EmptyJournal) {
  Prompt p("", menu::kCorrectTransaction, 0);
  // The empty file has to be in place before open_files(), and both before the prompt runs, for
  // the prompt to find no transactions.
  p.put(testing::kJournalName, {});
  p.open_files();
  p.run();
  EXPECT_EQ(p.message(17), kNoTransactionsMessage);
  Prompt left("{F10}", menu::kDeleteRestore, 0);
  left.put(testing::kJournalName, {});
  left.open_files();
  // F10 sets a pending command, so the loop ends after a single return.
  EXPECT_EQ(left.run(18).size(), 1u);
  EXPECT_EQ(left.app().commands.pending, pending::kMainMenu);
}

}  // namespace
}  // namespace morvane
