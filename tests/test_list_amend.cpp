// Amending entries (F8) and changing their order (F2) on the list screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/startup.h"
#include "changelog/change_log.h"
#include "journal/records.h"
#include "lists/item_uses.h"
#include "lists/list_lines.h"
#include "lists/list_screen.h"
#include "platform/ending_save.h"
#include "platform/terminal_guard.h"
#include "support/program_run.h"
#include "support/year_check.h"
#include "test_entry_helpers.h"
#include "test_list_helpers.h"
#include "tool/tool_commands.h"

namespace morvane {
namespace {

using testing::Harness;
using testing::ListWorld;
using testing::padded;
using testing::repeated;
using testing::screen_title;

// Copies one entry's bytes out of a list image so that a test can compare the whole record, name
// and trailing bytes together. The item must be a valid number, since nothing here checks the
// offset.
std::vector<uint8_t> record_of(const ListImage& list, int item) {
  auto from = list.begin() + item_record_offset(item);
  // The braces hold two iterators, not byte values, so they pick the vector's range constructor
  // and copy kItemRecordSize bytes.
  return {from, from + kItemRecordSize};
}

// Finds the highlight bar by its attribute, 0x70, in column 15, where the entry numbers stand. The
// fifteen entry rows are 4 to 18. The lowest matching row wins, and -1 means no bar is shown,
// which the F10 reorder test relies on.
int bar_row(const ListWorld& w) {
  int found = -1;
  for (int row = 4; row <= 18; ++row) {
    if (w.h.attribute(row, 15) == 0x70) found = row;
  }
  return found;
}

TEST(AmendList, TypedNamesAreStoredOnEnterAndSavedOnLeaving) {
  ListWorld w;
  // The names are typed in lower and upper case and both come out in capitals. The second Enter
  // moves on to entry 3, where Esc leaves with nothing typed, so entry 3 must stay unused.
  EXPECT_FALSE(w.run("m{F8}elm street{Enter}OAK{Enter}{Esc}"));
  ListImage saved = w.saved(kPropertyList);
  EXPECT_EQ(item_name_text(saved, 1), padded("ELM STREET"));
  EXPECT_EQ(item_name_text(saved, 2), padded("OAK"));
  EXPECT_FALSE(item_in_use(saved, 3));
  // Back on the list screen, restarted in view mode.
  EXPECT_EQ(w.h.row(21), list_help_row_21());
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);
  // The second argument is a length counted from column 15: the number, four spaces and ten
  // letters make 15 characters, which puts the name field at column 20.
  EXPECT_EQ(w.line(4, 15), "1    ELM STREET");
}

TEST(AmendList, ShowsItsHelpAndTheFieldOnTheCurrentRow) {
  ListWorld w;
  w.name(kPayorPayeeList, 1, "SMITH");
  EXPECT_FALSE(w.run("l{F8}"));
  Harness& h = w.h;
  // The help text is one string laid over two 80-column rows: characters 0 to 79 on row 21 and 80
  // to 159 on row 22. Questions cover the second part, so later tests look for it to come back.
  EXPECT_EQ(h.text(21, 0, 80), amend_help_text().substr(0, 80));
  EXPECT_EQ(h.text(23, 40, 16), "F1 = Acct#/Prop#");
  EXPECT_EQ(int(h.app.screen.field.first), 20);
  // The name field ends where its text ends: it starts at column 20 and SMITH has five letters,
  // giving 25.
  EXPECT_EQ(int(h.app.screen.field.end), 25);
  EXPECT_EQ(h.app.screen.display.cursor_row, 4);
  EXPECT_EQ(h.app.screen.display.cursor_col, 20);
  EXPECT_EQ(bar_row(w), 4);
}

TEST(AmendList, MovingAwayStoresNothing) {
  ListWorld w;
  w.name(kPropertyList, 2, "OLD NAME");
  // NEW is dropped by Down and XX by Up. The last Down reaches row 5 again with the stored name
  // showing, so Esc leaves without a question.
  EXPECT_FALSE(w.run("m{F8}NEW{Down}XX{Up}{Down}{Esc}"));
  ListImage saved = w.saved(kPropertyList);
  EXPECT_FALSE(item_in_use(saved, 1));
  // The helper fills a name with NUL bytes to 40, while Enter stores it padded with spaces. The 32
  // NULs after the eight letters therefore prove that the entry was not rewritten, even with the
  // same name.
  EXPECT_EQ(item_name_text(saved, 2), padded("OLD NAME", 8) + std::string(32, '\0'));
  EXPECT_EQ(w.saved_bytes(kPropertyList),
            std::vector<uint8_t>(w.list(kPropertyList).begin(), w.list(kPropertyList).end()));
}

TEST(AmendList, EnterOnABlankNameOrF6ErasesTheWholeEntry) {
  // Three Dels empty ABC before Enter. This world has no transactions using the entry, so neither
  // way of erasing stops to ask.
  for (const char* keys : {"{Del}{Del}{Del}{Enter}", "{F6}"}) {
    ListWorld w;
    w.name(kPayorPayeeList, 1, "ABC");
    // Bytes 40 and 41 follow the 40-byte name. They are set to nonzero values so that an erase
    // which cleared the name alone would fail the comparison with 42 zero bytes.
    set_item_byte_40(w.list(kPayorPayeeList), 1, 7);
    set_item_byte_41(w.list(kPayorPayeeList), 1, 9);
    w.name(kPayorPayeeList, 2, "NEXT");
    EXPECT_FALSE(w.run(std::string("l{F8}") + keys));
    EXPECT_EQ(int(w.h.app.screen.current_row), 5) << keys;
    EXPECT_EQ(int(w.h.app.screen.field.end), 24) << keys;  // the next entry's field
    // The erased row still shows its entry number. The 55 columns from 15 to 69 take in the name
    // and both number fields, so leftovers in any of them would show up.
    EXPECT_EQ(w.line(4), padded("1", 55)) << keys;
    EXPECT_EQ(record_of(w.h.app.lists.of(kPayorPayeeList), 1), std::vector<uint8_t>(42, 0)) << keys;
  }
}

// Esc, F8 and F10 leave the mode and drop a name typed without Enter: asked
// first whenever the name field no longer shows what it showed when the row
// was reached. N goes on typing where the cursor stood; Y leaves, the entry
// as stored.
TEST(AmendList, LeavingWithANameTypedButNotEnteredAsksFirst) {
  const std::string question = "Name Not Entered - Leave Anyway? (Y/N)";
  for (const char* leave : {"{Esc}", "{F8}", "{F10}"}) {
    // A fresh world is used for each outcome, because a run goes on from the start of its keys and
    // stops wherever they end: at the question, after N, or after Y.
    ListWorld asked;
    asked.name(kPropertyList, 1, "ELM");
    EXPECT_FALSE(asked.run(std::string("m{F8}777") + leave)) << leave;
    EXPECT_NE(asked.h.text(22, 0, 80).find(question), std::string::npos) << leave;
    EXPECT_EQ(asked.h.text(22, 0, 1) + asked.h.text(22, 79, 1), "  ") << leave;

    ListWorld kept;
    kept.name(kPropertyList, 1, "ELM");
    // The X lands after 777 and before ELM, which shows that N restores both the typed text and
    // the cursor. If the field were reloaded, the stored name would come back without 777.
    EXPECT_FALSE(kept.run(std::string("m{F8}777") + leave + "nX{Enter}{Esc}")) << leave;
    EXPECT_EQ(item_name_text(kept.saved(kPropertyList), 1), padded("777XELM")) << leave;

    ListWorld asked_again;
    asked_again.name(kPropertyList, 1, "ELM");
    EXPECT_FALSE(asked_again.run(std::string("m{F8}777") + leave + "n")) << leave;
    EXPECT_EQ(asked_again.h.text(22, 0, 80), amend_help_text().substr(80, 80))
        << leave << ": the help row comes back";
    EXPECT_EQ(asked_again.line(4, 11), "1    777ELM") << leave;
    // Three characters typed from column 20 leave the cursor at 23, and asking the question must
    // not move it.
    EXPECT_EQ(asked_again.h.app.screen.display.cursor_col, 23) << leave;

    ListWorld left;
    left.name(kPropertyList, 1, "ELM");
    EXPECT_FALSE(left.run(std::string("m{F8}777") + leave + "y")) << leave;
    EXPECT_EQ(left.h.row(21), list_help_row_21()) << leave << ": back on the list screen";
    // The saved file is compared with the list the world started from, so 777 must not have
    // reached the stored entry.
    EXPECT_EQ(item_name_text(left.saved(kPropertyList), 1),
              item_name_text(left.list(kPropertyList), 1))
        << leave;
  }
  // Nothing typed, or typing undone, or a name entered with Enter: no question.
  for (const char* keys :
       {"m{F8}{Esc}", "m{F8}7{Bksp}{Esc}", "m{F8}{Down}{Up}{Esc}", "m{F8}777{Enter}{Esc}"}) {
    // The question depends on what the field shows, not on whether a key was pressed: 7 followed
    // by Bksp shows ELM again and counts as unchanged. After Enter the cursor is on entry 2, whose
    // field is untouched.
    ListWorld w;
    w.name(kPropertyList, 1, "ELM");
    w.name(kPropertyList, 2, "OAK");
    EXPECT_FALSE(w.run(keys)) << keys;
    EXPECT_EQ(w.h.row(21), list_help_row_21()) << keys;
  }
}

// Payor/payee 1 in every transaction; property 1 only as a share of the
// allocation, property 2 directly in two (one of them deleted) and as a
// share, property 3 only as payor/payee 2's tentative property, property 4
// unused; account 1 in the two transactions left.
struct UsedEntries : testing::EntryWorld {
  UsedEntries() {
    name(kPayorPayeeList, 1, "SMITH");
    name(kPayorPayeeList, 2, "JONES");
    // Byte 41 of a payor/payee holds its tentative property and byte 40 its tentative account; 0
    // means none. This is the sole reference to property 3, so it tests an entry in use without
    // any transaction.
    set_item_byte_41(list(kPayorPayeeList), 2, 3);
    for (int item = 1; item <= 4; ++item) name(kPropertyList, item, "P" + std::to_string(item));
    name(kAccountList, 1, "RENT");
    name(kAccountList, 2, "UNUSED");
    JournalRecord direct = testing::journal_record(100, kReceipt);
    direct.payor_payee = 1;
    direct.property = 2;
    direct.account = 1;
    JournalRecord allocated = direct;
    // A property value above kAllocationBase points into the breakdown file instead of naming a
    // property. Here it starts the chain at breakdown record 1.
    allocated.property = kAllocationBase + 1;
    JournalRecord deleted = direct;
    // The deleted transaction keeps its payor/payee and property, and these still count as uses:
    // payor/payee 1 gets 3. Its account is set to 0, so account 1 gets 2.
    deleted.flags |= kDeletedBit;
    deleted.account = 0;
    journal = testing::journal_bytes({direct, allocated, deleted});
    // Record 0 is left blank so that the shares land at records 1 and 2. The first field is the
    // link to the next share: record 1 names property 1 and links to 2, record 2 names property 2
    // and ends the chain with 0.
    std::vector<uint8_t> shares(kBreakdownRecordSize, 0);
    for (const BreakdownRecord& share :
         {BreakdownRecord{2, 1, 0, 40}, BreakdownRecord{0, 2, 0, 60}}) {
      auto bytes = encode(share);
      shares.insert(shares.end(), bytes.begin(), bytes.end());
    }
    breakdown = shares;
  }
  // Reads row 22 without its first and last columns, which the tests expect to be blank while a
  // question is shown.
  std::string question() const { return shown(22, 1, 78); }
};

// `erase` (F6, or the name emptied and Enter) on an entry of each list:
// an entry in use asks first, N keeps it and its file, Y erases it; an
// unused one goes at once.
void check_erase_question(const std::string& erase) {
  // Each case gives the keys that reach an entry, the list and number it has there, and the
  // question expected. Property 3 shows that a tentative use alone is enough to ask, although the
  // count reads 0.
  struct Case {
    std::string keys;  // to the entry's name field
    ListKind kind;
    int item;
    const char* question;  // empty: erased at once
  } cases[] = {
      {"l{F8}", kPayorPayeeList, 1, "Item Is Used by 3 Transactions - Erase Anyway? (Y/N)"},
      {"m{F8}", kPropertyList, 1, "Item Is Used by 1 Transactions - Erase Anyway? (Y/N)"},
      {"m{F8}{Down}", kPropertyList, 2, "Item Is Used by 3 Transactions - Erase Anyway? (Y/N)"},
      {"m{F8}{Down}{Down}", kPropertyList, 3,
       "Item Is Used by 0 Transactions - Erase Anyway? (Y/N)"},
      {"n{F8}", kAccountList, 1, "Item Is Used by 2 Transactions - Erase Anyway? (Y/N)"},
      {"m{F8}{Down}{Down}{Down}", kPropertyList, 4, ""},
      {"n{F8}{Down}", kAccountList, 2, ""},
  };
  for (const Case& c : cases) {
    const std::string keys = c.keys + erase;
    UsedEntries asked;
    EXPECT_FALSE(asked.run(keys)) << keys;
    // Taken from the world's starting list, not from the running program, so it still holds the
    // entry's bytes from before the keys were run.
    const std::vector<uint8_t> before = record_of(asked.list(c.kind), c.item);
    // With no question to answer, the record must already be zero in memory, and the N and Y runs
    // below do not apply.
    if (*c.question == 0) {
      EXPECT_EQ(record_of(asked.h.app.lists.of(c.kind), c.item), std::vector<uint8_t>(42, 0))
          << keys;
      continue;
    }
    EXPECT_NE(asked.question().find(c.question), std::string::npos)
        << keys << ": " << asked.question();
    EXPECT_EQ(asked.h.text(22, 0, 1) + asked.h.text(22, 79, 1), "  ")
        << keys << ": no help text stands beside the question";
    EXPECT_EQ(record_of(asked.h.app.lists.of(c.kind), c.item), before) << keys;

    // N (or any key but Y) keeps the entry and its name in the field on
    // the same row; the file is as it was.
    UsedEntries kept;
    EXPECT_FALSE(kept.run(keys + "n")) << keys;
    EXPECT_EQ(kept.h.text(22, 0, 80), amend_help_text().substr(80, 80)) << "the help comes back";
    // The cases sit on different rows, so the row is read from the cursor and then checked by the
    // entry number in column 15.
    const int row = kept.h.app.screen.display.cursor_row;
    EXPECT_EQ(read_number_at(kept.h.app.screen, row, 15), c.item) << keys;
    EXPECT_EQ(kept.h.app.screen.display.cursor_col, 20) << keys;
    const std::string name = item_name_text(kept.list(c.kind), c.item);
    // The stored name is cut at its first space or NUL to match the screen text. The length 2 is
    // needed because a plain string literal would end at the NUL. The fixture's names are single
    // words, so cutting at a space loses nothing.
    EXPECT_EQ(kept.shown(row, 20, 8), name.substr(0, name.find_first_of(std::string(" \0", 2))))
        << keys;
    UsedEntries left;
    EXPECT_FALSE(left.run(keys + "n{Esc}")) << keys;
    // Compares the whole file, so a refused erase may not even change the padding after a name.
    EXPECT_EQ(left.saved_bytes(c.kind),
              std::vector<uint8_t>(left.list(c.kind).begin(), left.list(c.kind).end()))
        << keys;

    UsedEntries erased;
    EXPECT_FALSE(erased.run(keys + "y{Esc}")) << keys;
    EXPECT_EQ(record_of(erased.saved(c.kind), c.item), std::vector<uint8_t>(42, 0)) << keys;
  }
}

TEST(AmendList, F6AsksBeforeErasingAnEntryInUse) {
  check_erase_question("{F6}");
}

TEST(AmendList, EnterOnAnEmptiedNameAsksAsF6Does) {
  // Eight Dels are more than the longest name in the fixture, UNUSED with six letters. The extra
  // ones act on an empty field and must do no harm.
  check_erase_question(repeated("{Del}", 8) + "{Enter}");
  // An entry that holds no name has nothing to erase: Enter passes it by
  // without a question, however many transactions name its number.
  UsedEntries unnamed;
  // Property 2 is the entry with three uses, so only its missing name can explain why no question
  // comes. Enter then moves from row 5 to row 6.
  set_item_name(unnamed.list(kPropertyList), 2, "");
  EXPECT_FALSE(unnamed.run("m{F8}{Down}{Enter}"));
  EXPECT_EQ(unnamed.h.app.screen.current_row, 6);
  EXPECT_EQ(unnamed.question().find("Erase Anyway"), std::string::npos) << unnamed.question();
}

// Calls the counting function directly, without the screen, and covers numbers that the erase
// tests cannot reach, such as item 0 and accounts used only as a tentative value.
TEST(ItemUses, OnePassCountsTransactionsSharesAndTentativeEntries) {
  UsedEntries w;
  const BreakdownImage breakdown(*w.breakdown);
  const ListImage& payors = w.list(kPayorPayeeList);
  struct Case {
    ListKind kind;
    int item;
    uint32_t transactions;
    bool tentative;
  } cases[] = {
      {kPayorPayeeList, 1, 3, false}, {kPayorPayeeList, 2, 0, false}, {kPropertyList, 1, 1, false},
      {kPropertyList, 2, 3, false},   {kPropertyList, 3, 0, true},    {kPropertyList, 4, 0, false},
      {kAccountList, 1, 2, false},    {kAccountList, 3, 0, true},     {kPropertyList, 0, 0, false},
  };
  // The fixture has a tentative property but no tentative account. This copy gives payor/payee 2
  // account 3, and leaves the original for the calls further down.
  ListImage with_account = payors;
  set_item_byte_40(with_account, 2, 3);
  for (const Case& c : cases) {
    // The 4 is the next transaction number, so transactions 1 to 3 count. Property 2 gets one use
    // directly, one from the deleted transaction and one through the breakdown chain. Item 0 must
    // come out unused, or unset number bytes would count as uses of it.
    const ItemUses uses = count_item_uses(c.kind, c.item, *w.journal, 4, breakdown, with_account);
    EXPECT_EQ(uses.transactions, c.transactions) << int(c.kind) << " " << c.item;
    EXPECT_EQ(uses.tentative, c.tentative) << int(c.kind) << " " << c.item;
  }
  // Only the transactions the next number reaches count.
  EXPECT_EQ(count_item_uses(kPayorPayeeList, 1, *w.journal, 2, breakdown, payors).transactions, 1u);
  // At the low end of the range, a next number of 0 must give no transactions at all; with 2,
  // above, just transaction 1 counts.
  EXPECT_EQ(count_item_uses(kPayorPayeeList, 1, *w.journal, 0, breakdown, payors).transactions, 0u);
  // A chain that loops back ends, and a share past the file's end is none.
  std::vector<uint8_t> looped(*w.breakdown);
  // The chain now runs 1, 2, 1 and so on. The count must still be 3: the allocated transaction is
  // one use of property 2, however often the chain comes round to its share.
  looped[2 * kBreakdownRecordSize] = 1;  // record 2's link back to record 1
  EXPECT_EQ(
      count_item_uses(kPropertyList, 2, *w.journal, 4, BreakdownImage(looped), payors).transactions,
      3u);
  // With an empty breakdown the allocated transaction points at a record that does not exist.
  // Property 1 is used nowhere else, so its count drops from 1 to 0.
  EXPECT_EQ(count_item_uses(kPropertyList, 1, *w.journal, 4, BreakdownImage(), payors).transactions,
            0u);
}

// Typing starts in insert mode with the cursor on the first letter, and Ins switches to
// overtyping: XY over ABC gives XYC. Right stops just after the last letter, so five of them and Q
// give ABCQ. Left and Bksp do nothing at the start of the field.
TEST(AmendList, InsertAndOvertype) {
  struct Case {
    const char* keys;
    const char* name;
  } cases[] = {
      {"XY{Enter}", "XYABC"},
      {"{Ins}XY{Enter}", "XYC"},
      {"{Right}{Right}{Bksp}Z{Enter}", "AZC"},
      {"{Right}{Del}{Enter}", "AC"},
      {"{Right}{Right}{Right}{Right}{Right}Q{Enter}", "ABCQ"},
      {"{Left}{Bksp}Q{Enter}", "QABC"},
  };
  for (const auto& c : cases) {
    ListWorld w;
    w.name(kPropertyList, 1, "ABC");
    EXPECT_FALSE(w.run(std::string("m{F8}") + c.keys + "{Esc}"));
    std::string name = item_name_text(w.saved(kPropertyList), 1);
    EXPECT_EQ(name.substr(0, name.find_first_of(std::string(" \0", 2))), c.name) << c.keys;
  }
}

// A page shows 15 of the 250 entries, so after 16 PgDn the first place is 16 * 15 + 1 = 241 and
// the last entry, 250, stands on row 13. Further Down or PgDn keys stay there. Up from row 4 of a
// later page lands on row 18 of the one before.
TEST(AmendList, RowMovesAcrossPages) {
  struct Case {
    std::string keys;
    int row;
    int first_place;
  } cases[] = {
      {repeated("{Down}", 15), 4, 16},
      {repeated("{Down}", 15) + "{Up}", 18, 1},
      {"{Up}", 4, 1},
      {"{PgDn}", 4, 16},
      {"{PgUp}", 4, 1},
      {"{Down}{Down}{PgUp}", 4, 1},
      {repeated("{PgDn}", 16) + repeated("{Down}", 12), 13, 241},
      {repeated("{PgDn}", 17), 4, 241},
  };
  for (const auto& c : cases) {
    ListWorld w;
    EXPECT_FALSE(w.run("m{F8}" + c.keys));
    EXPECT_EQ(int(w.h.app.screen.current_row), c.row) << c.keys;
    EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), c.first_place) << c.keys;
    EXPECT_EQ(bar_row(w), c.row) << c.keys;
  }
}

TEST(AmendList, LeavingWithF10OrF8SavesAndStaysOnTheList) {
  for (const char* key : {"{F10}", "{F8}", "{Esc}"}) {
    ListWorld w;
    // Enter stores A and moves to row 5. Down drops B and moves to row 6, where the field is
    // untouched, so all three keys leave without asking.
    EXPECT_FALSE(w.run(std::string("m{F8}A{Enter}B{Down}") + key));
    EXPECT_TRUE(item_in_use(w.saved(kPropertyList), 1)) << key;
    EXPECT_FALSE(item_in_use(w.saved(kPropertyList), 2)) << key;
    EXPECT_EQ(screen_title(w.h), "PROPERTY LIST") << key;
    // Leaving moves the row up one, so F8 again starts on the row above.
    EXPECT_EQ(int(w.h.app.screen.current_row), 5) << key;
    EXPECT_EQ(w.h.app.screen.display.cursor_visible, false) << key;
  }
}

TEST(AmendList, AnAccountNeedsItsKindBeforeEnter) {
  ListWorld w;
  // The first Enter takes the name and goes to the kind field at column 62. The second Enter, the
  // x and F10 are all refused there, so F10 does not leave the mode either.
  EXPECT_FALSE(w.run("n{F8}RENT{Enter}{Enter}x{F10}"));
  // Still in the kind field: refused until R or D stands there.
  EXPECT_EQ(int(w.h.app.screen.field.first), 62);
  EXPECT_EQ(w.h.attribute(4, 62), 0x70);
  // The name is not put into the list until the kind is accepted, so an account without a kind
  // cannot be saved.
  EXPECT_FALSE(item_in_use(w.h.app.lists.of(kAccountList), 1));

  ListWorld done;
  // Carries on from the refused state above: r is accepted as R after the wrong x, and the next
  // account goes through the same two fields.
  EXPECT_FALSE(done.run("n{F8}RENT{Enter}{Enter}x{F10}r{Enter}REPAIRS{Enter}D{Enter}{Esc}"));
  ListImage saved = done.saved(kAccountList);
  EXPECT_EQ(item_name_text(saved, 1), padded("RENT"));
  EXPECT_EQ(item_byte_40(saved, 1), 'R');
  EXPECT_EQ(item_byte_40(saved, 2), 'D');
}

TEST(AmendList, AFunctionKeyConfirmsAKindAlreadyGiven) {
  ListWorld w;
  w.name(kAccountList, 1, "RENT");
  set_item_byte_40(w.list(kAccountList), 1, 'R');
  // The field already shows R. Typing d replaces it, and F4 accepts the D as Enter would. F4 must
  // not stay behind as a pending command once the kind is stored.
  EXPECT_FALSE(w.run("n{F8}{Enter}d{F4}{Esc}"));
  EXPECT_EQ(item_byte_40(w.saved(kAccountList), 1), 'D');
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);
}

// The field's first column tells where the keys have led: 62 is the tentative account, 67 the
// tentative property and 20 the next entry's name. A refused 251 stays in its field until F6
// empties it.
TEST(AmendList, TentativeNumbersAccept250AndRefuse251) {
  struct Case {
    const char* keys;
    int field;
  } steps[] = {
      {"SMITH{Enter}251{Enter}", 62},  // refused: still the account field
      {"SMITH{Enter}251{Enter}{F6}250{Enter}", 67},
      {"SMITH{Enter}251{Enter}{F6}250{Enter}251{Enter}", 67},
      {"SMITH{Enter}251{Enter}{F6}250{Enter}251{Enter}{F6}7{Enter}", 20},
  };
  for (const auto& step : steps) {
    ListWorld w;
    EXPECT_FALSE(w.run(std::string("l{F8}") + step.keys));
    EXPECT_EQ(int(w.h.app.screen.field.first), step.field) << step.keys;
  }
  ListWorld w;
  EXPECT_FALSE(w.run("l{F8}SMITH{Enter}251{Enter}{F6}250{Enter}251{Enter}{F6}7{Enter}{Esc}"));
  // Checks the columns of a full line: 5 for the number, 40 for the name and 2 spaces put the
  // account at 15 + 47 = 62; its three digits and two more spaces put the property at 67.
  EXPECT_EQ(w.line(4), "1    " + padded("SMITH") + "  250  7  ");
  ListImage saved = w.saved(kPayorPayeeList);
  // F6 was pressed twice in number fields, yet the name is still there: in those fields it empties
  // the number and does not erase the entry.
  EXPECT_EQ(item_name_text(saved, 1), padded("SMITH"));
  EXPECT_EQ(tentative_account(saved, 1), 250);
  EXPECT_EQ(tentative_property(saved, 1), 7);
}

TEST(AmendList, AnEmptyNumberFieldClearsTheTentativeValue) {
  ListWorld w;
  w.name(kPayorPayeeList, 1, "SMITH");
  set_item_byte_40(w.list(kPayorPayeeList), 1, 12);
  set_item_byte_41(w.list(kPayorPayeeList), 1, 120);
  EXPECT_FALSE(w.run("l{F8}{Enter}"));
  EXPECT_EQ(int(w.h.app.screen.field.end), 63);  // two digits

  ListWorld cleared;
  cleared.name(kPayorPayeeList, 1, "SMITH");
  set_item_byte_40(cleared.list(kPayorPayeeList), 1, 12);
  set_item_byte_41(cleared.list(kPayorPayeeList), 1, 120);
  // F6 empties the account, the next Enter accepts it as none, and the one after that accepts the
  // property unchanged. Esc then leaves from the next row, and property 120 must survive.
  EXPECT_FALSE(cleared.run("l{F8}{Enter}{F6}{Enter}{Enter}{Esc}"));
  ListImage saved = cleared.saved(kPayorPayeeList);
  EXPECT_EQ(tentative_account(saved, 1), 0);
  EXPECT_EQ(tentative_property(saved, 1), 120);
}

// From the name field Esc leaves the mode, but from a number field it steps back one field:
// property to account, then account to name, on the same row.
TEST(AmendList, EscGoesBackAField) {
  ListWorld w;
  EXPECT_FALSE(w.run("l{F8}SMITH{Enter}5{Enter}{Esc}"));
  EXPECT_EQ(int(w.h.app.screen.field.first), 62);
  ListWorld twice;
  EXPECT_FALSE(twice.run("l{F8}SMITH{Enter}5{Enter}{Esc}{Esc}"));
  EXPECT_EQ(int(twice.h.app.screen.field.first), 20);
  EXPECT_EQ(int(twice.h.app.screen.current_row), 4);
}

TEST(AmendList, F1PicksTheTentativeAccountFromTheAccountList) {
  ListWorld w;
  w.name_many(kAccountList, 5, "ACCOUNT ");
  EXPECT_FALSE(w.run("l{F8}SMITH{Enter}{F1}"));
  Harness& h = w.h;
  EXPECT_EQ(screen_title(h), "PAYOR/PAYEE LIST (ACCOUNT LIST)");
  EXPECT_EQ(h.app.lists.current_kind, kAccountList);
  EXPECT_EQ(h.console.character(1, 69), 0xBF);
  // Letters in column 67 mark the rows that can be picked. A is on row 4, so C is on row 6, where
  // the third account stands.
  EXPECT_EQ(h.console.character(4, 67), 'A');
  EXPECT_EQ(w.line(6, 14), "3    ACCOUNT 3");

  ListWorld picked;
  picked.name_many(kAccountList, 5, "ACCOUNT ");
  // Picking with c returns to the account field with 3 filled in. It still has to be accepted with
  // Enter, as a typed number would be.
  EXPECT_FALSE(picked.run("l{F8}SMITH{Enter}{F1}c"));
  EXPECT_EQ(picked.h.app.lists.current_kind, kPayorPayeeList);
  EXPECT_EQ(screen_title(picked.h), "PAYOR/PAYEE LIST");
  EXPECT_EQ(int(picked.h.app.screen.field.first), 62);  // the amend goes on at the account field
  EXPECT_EQ(picked.line(4), "1    " + padded("SMITH") + "  3       ");

  ListWorld done;
  done.name_many(kAccountList, 5, "ACCOUNT ");
  // The second F1 opens the property list, which has no names in this world. Picking e there
  // brings nothing back, so Enter accepts an empty property field and the rest of the entry is
  // saved.
  EXPECT_FALSE(done.run("l{F8}SMITH{Enter}{F1}c{Enter}{F1}e{Enter}{Esc}"));
  ListImage saved = done.saved(kPayorPayeeList);
  EXPECT_EQ(tentative_account(saved, 1), 3);
  EXPECT_EQ(tentative_property(saved, 1), 0);  // property 5 has no name
  EXPECT_EQ(item_name_text(saved, 1), padded("SMITH"));
}

TEST(AmendList, F1PicksTheTentativePropertyIntoByte41) {
  ListWorld w;
  w.name_many(kPropertyList, 5, "HOUSE ");
  EXPECT_FALSE(w.run("l{F8}SMITH{Enter}{Enter}{F1}"));
  EXPECT_EQ(screen_title(w.h), "PAYOR/PAYEE LIST (PROPERTY LIST)");
  ListWorld done;
  done.name_many(kPropertyList, 5, "HOUSE ");
  // After F1, Enter starts choosing by row, Down goes to the second property and Enter picks it.
  // The last Enter accepts the number in the field, and Esc leaves.
  EXPECT_FALSE(done.run("l{F8}SMITH{Enter}{Enter}{F1}{Enter}{Down}{Enter}{Enter}{Esc}"));
  EXPECT_EQ(tentative_property(done.saved(kPayorPayeeList), 1), 2);
}

TEST(AmendList, TheNestedPickerGivesBackThePayorPayeeListHoweverItEnds) {
  // These are ways of closing the picker without a pick, including the letter of a place on page 2
  // that has no name.
  for (const char* keys : {"{F10}", "{F4}", "{Esc}", "{PgDn}a", "{Enter}{F1}"}) {
    ListWorld w;
    w.name(kAccountList, 1, "RENT");
    EXPECT_FALSE(w.run(std::string("l{F8}SMITH{Enter}{F1}") + keys));
    Harness& h = w.h;
    // The picker uses the same list state and screen as the amend. The list kind, the field, the
    // pending command, the pick code and the page must all be put back, or the next keys would act
    // on the account list.
    EXPECT_EQ(h.app.lists.current_kind, kPayorPayeeList) << keys;
    EXPECT_EQ(int(h.app.screen.field.first), 62) << keys;
    EXPECT_EQ(h.app.commands.pending, pending::kNone) << keys;
    EXPECT_EQ(h.app.lists.view.pick_code, pick::kMenu) << keys;
    EXPECT_EQ(read_number_at(h.app.screen, 4, 15), 1) << keys;

    ListWorld done;
    done.name(kAccountList, 1, "RENT");
    // The amend must still work after the return: two Enters accept the empty number fields, and
    // Esc leaves and saves. The account list, which was only shown, must keep its bytes.
    EXPECT_FALSE(done.run(std::string("l{F8}SMITH{Enter}{F1}") + keys + "{Enter}{Enter}{Esc}"));
    EXPECT_EQ(item_name_text(done.saved(kPayorPayeeList), 1), padded("SMITH")) << keys;
    EXPECT_EQ(done.saved_bytes(kAccountList),
              std::vector<uint8_t>(done.list(kAccountList).begin(), done.list(kAccountList).end()))
        << keys;
  }
}

TEST(AmendList, ASaveThatFailsEndsTheProgram) {
  {
    ListWorld w;
    w.h.drives.fail_writes_to("MVN1993I");
    // The run stops at the error message, still waiting for a key. In the second half Enter
    // answers it, and the program ends with exit code 1.
    EXPECT_FALSE(w.run("m{F8}A{Enter}{Esc}"));
    EXPECT_NE(w.h.row(17).find("Error Writing C:\\MVN1993I"), std::string::npos) << w.h.row(17);
    EXPECT_EQ(w.saved(kPropertyList), w.list(kPropertyList)) << "the old file is intact";
  }
  ListWorld w;
  w.h.drives.fail_writes_to("MVN1993I");
  EXPECT_EQ(w.run("m{F8}A{Enter}{Esc}{Enter}"), 1);
  EXPECT_EQ(w.saved(kPropertyList), w.list(kPropertyList));
}

// A console whose terminal ends once its keys are used up: it is lost (the
// console throws TerminalGone), or a signal comes while the program waits
// for input, where a terminal console lets it through.
class EndingConsole : public ScriptedConsole {
 public:
  // Signal 0 stands for a lost terminal; any other value is raised as that signal.
  EndingConsole(std::string_view keys, int signal_number)
      : ScriptedConsole(keys), signal_(signal_number) {}
  uint8_t read_key() override {
    // The test comes before the read, so the program has fully handled its last key and is asking
    // for another when the end comes.
    if (keys_left() == 0) {
      if (signal_ == 0) throw TerminalGone();
      // This must be a named object, so that it lives through the raise below; it is destroyed at
      // the end of the block.
      EndingSignalsLetThrough waiting;
      std::raise(signal_);
    }
    return ScriptedConsole::read_key();
  }

 private:
  int signal_;
};

// The program on `w`'s year, ended at the end of `keys` by the loss of its
// terminal (signal 0, in this process) or by the signal (in a child process,
// whose wait status is returned).
int end_amending(ListWorld& w, std::string_view keys, int signal_number) {
  testing::write_blank_year(w.h.dir.path(), 1993, 'C');
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    testing::write_bytes(w.file(testing::list_letter(kind)),
                         {w.lists[kind].begin(), w.lists[kind].end()});
  }
  testing::write_bytes(w.file('E'), w.address_file);
  auto run = [&] {
    // The x goes in ahead of the caller's keys; the same single key is used further down to open
    // the year again.
    EndingConsole console("x" + std::string(keys), signal_number);
    auto app =
        std::make_unique<App>(Platform{console, w.h.drives, w.h.printer, w.h.clock, Settings{}});
    run_program(*app);
  };
  if (signal_number == 0) {
    // The save must not swallow the loss: TerminalGone still has to come out of run_program.
    EXPECT_THROW(run(), TerminalGone);
    return 0;
  }
  // The signal is expected to kill its process, so it is raised in a child and the test run goes
  // on. The files are on disk, where the parent can read what the child saved.
  const pid_t child = ::fork();
  if (child == 0) {
    // Installed in the child alone, so the test process keeps its own signal handling.
    install_terminal_guard();
    try {
      run();
    } catch (...) {
    }
    ::_exit(100);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

// Looks through the property list's directory for any file whose name contains .stage-, which
// would be a staged copy that was neither put in place nor removed.
bool stage_left(const ListWorld& w) {
  for (const auto& entry : std::filesystem::directory_iterator(w.file('I').parent_path())) {
    if (entry.path().filename().string().find(".stage-") != std::string::npos) return true;
  }
  return false;
}

// Entries confirmed with Enter live in memory until the mode is left; a
// program ended meanwhile saves them as leaving would: the row being typed is
// not among them, and no staged copy is left beside the list.
TEST(AmendList, AnEndMidAmendSavesTheEntriesEnterStored) {
  for (const int signal_number : {0, SIGHUP, SIGTERM, SIGINT}) {
    ListWorld w;
    w.name(kPropertyList, 3, "OLD");
    const int status = end_amending(w, "m{F8}elm{Enter}oak{Enter}new", signal_number);
    if (signal_number != 0) {
      // The program must die of the signal itself after saving, so that its parent sees the true
      // cause; a normal exit would not do.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
          << signal_number << ": status " << status;
    }
    const ListImage saved = w.saved(kPropertyList);
    EXPECT_EQ(item_name_text(saved, 1), padded("ELM")) << signal_number;
    EXPECT_EQ(item_name_text(saved, 2), padded("OAK")) << signal_number;
    // The NULs after OLD show that entry 3 was not stored again, not even with its old name.
    EXPECT_EQ(item_name_text(saved, 3), padded("OLD", 3) + std::string(37, '\0'))
        << signal_number << ": typed, not entered";
    EXPECT_FALSE(stage_left(w)) << signal_number;
  }
  // Left as usual, nothing of the held save stays either.
  ListWorld w;
  EXPECT_FALSE(w.run("m{F8}A{Enter}{Esc}"));
  EXPECT_EQ(item_name_text(w.saved(kPropertyList), 1), padded("A"));
  EXPECT_FALSE(stage_left(w));
}

// The ending's save is logged as leaving would log it, after an amend left
// as usual: its entry is committed before the list is written, chained onto
// the earlier one with the bytes that differ as its one write, and the next
// opening completes it as applied; the check then finds nothing.
TEST(AmendList, AnEndMidAmendIsLoggedAsLeavingWouldLogIt) {
  // Both cases first amend and leave as usual, which logs entry 1. Leaving moves back up to row 4,
  // so in the first case Down is needed to reach entry 2, and in the second F6 erases ELM at once.
  struct Case {
    const char* keys;
    ChangeAction action;
    const char* after;  // in the after-image
  } cases[] = {
      {"m{F8}elm{Enter}{Esc}{F8}{Down}oak{Enter}new", ChangeAction::list_entry_amended, "OAK"},
      // ELM erased by F6: the same bytes the first entry wrote.
      {"m{F8}elm{Enter}{Esc}{F8}{F6}", ChangeAction::list_entry_erased, ""},
  };
  for (const Case& c : cases) {
    for (const int signal_number : {0, SIGHUP, SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(c.keys) + " ended by " + std::to_string(signal_number));
      ListWorld w;
      end_amending(w, c.keys, signal_number);
      const std::vector<uint8_t> saved = w.saved_bytes(kPropertyList);
      const std::filesystem::path drive = w.file('I').parent_path();
      // Reads the files anew at each call, because opening the program again below changes the
      // log.
      const auto year = [&] {
        return testing::read_year_files(drive, 1993, w.h.dir.path() / "MVND");
      };
      // The checks that guard a later dereference or index are ASSERTs, which stop the test here;
      // an EXPECT would go on into the missing log or record.
      ASSERT_TRUE(year().change_log);
      const ParsedChangeLog log = parse_change_log(*year().change_log);
      EXPECT_TRUE(log.findings.empty());
      ASSERT_EQ(log.records.size(), 4u) << "the baseline, the first entry and its completion, "
                                           "and the ending's entry";
      const auto* entry = std::get_if<ChangeEntry>(&log.records[3].body);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->sequence, 2u);
      EXPECT_EQ(entry->action, static_cast<uint16_t>(c.action));
      ASSERT_EQ(entry->writes.size(), 1u);
      const RecordWrite& write = entry->writes[0];
      EXPECT_EQ(write.file, 'I');
      // The list is logged as a single record 0, so the write's offset counts from the start of
      // the file and can be used directly on the saved bytes.
      EXPECT_EQ(write.record, 0u);
      // Must come before the comparison below, which would otherwise read past the end of the
      // saved file.
      ASSERT_LE(write.offset + static_cast<int64_t>(write.after.size()),
                static_cast<int64_t>(saved.size()));
      EXPECT_TRUE(std::equal(write.after.begin(), write.after.end(), saved.begin() + write.offset));
      EXPECT_NE(write.before, write.after);
      EXPECT_NE(std::string(write.after.begin(), write.after.end()).find(c.after),
                std::string::npos);
      // The ending's entry was committed, but the program ended before it could log the
      // completion. One unfinished entry is therefore expected and is not a fault.
      EXPECT_EQ(log.unfinished.size(), 1u);
      EXPECT_TRUE(testing::change_log_faults(year()).empty());

      // Opened again: completed as applied, and sound by morvane-tool's check.
      testing::run_program_on(w.h.dir.path(), "x");
      const std::vector<testing::LoggedChange> changes = testing::logged_changes(year());
      // Opening the year again must complete the second change and not log a third.
      ASSERT_EQ(changes.size(), 2u);
      EXPECT_EQ(changes[1].action, static_cast<uint16_t>(c.action));
      EXPECT_EQ(changes[1].outcome, static_cast<uint8_t>(ChangeOutcome::applied));
      EXPECT_EQ(testing::change_log_faults(year(), true), std::vector<std::string>{});
      Drives drives(w.h.dir.path().string(), [](const std::string&) { return std::nullopt; });
      std::ostringstream out;
      // Output and errors go to the same stream, so a failed check shows everything the tool
      // wrote.
      EXPECT_EQ(run_tool({"check", "--year", "1993"}, drives, Settings{}, out, out), kToolDone)
          << out.str();
    }
  }
}

// Change sequence.

std::vector<int> first_page(const ListWorld& w) {
  // Collects the entry numbers of rows 4 to 18 from top to bottom, so index 0 is the entry shown
  // first.
  std::vector<int> items;
  for (int row = 4; row <= 18; ++row) items.push_back(read_number_at(w.h.app.screen, row, 15));
  return items;
}

TEST(ReorderList, ExchangesWithTheEntryBelowAndAbove) {
  ListWorld w;
  w.name_many(kPropertyList, 3, "HOUSE ");
  EXPECT_FALSE(w.run("m{F2}{F9}"));
  EXPECT_EQ(w.h.text(21, 0, 34), "F8 = Exchange Item with Item Above");
  EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), 2);
  EXPECT_EQ(read_number_at(w.h.app.screen, 5, 15), 1);
  EXPECT_EQ(bar_row(w), 5);  // the bar follows the moved entry
  ListWorld done;
  done.name_many(kPropertyList, 3, "HOUSE ");
  // The order goes from 1 2 3 to 2 1 3 and then 2 3 1, with the bar following entry 1. Up puts the
  // bar on entry 3 at place 2, and F8 gives 3 2 1.
  EXPECT_FALSE(done.run("m{F2}{F9}{F9}{Up}{F8}{Esc}"));
  ListImage saved = done.saved(kPropertyList);
  // 1 moved to place 3; then 3 (now at place 2) moved up to place 1.
  EXPECT_EQ(display_order(saved, 3), 1);
  EXPECT_EQ(display_order(saved, 2), 2);
  EXPECT_EQ(display_order(saved, 1), 3);
  // item_at_place is the reverse of display_order: one gives the entry at a place, the other the
  // place of an entry, and the two must agree.
  EXPECT_EQ(item_at_place(saved, 1), 3);
}

TEST(ReorderList, NothingMovesPastTheEnds) {
  ListWorld w;
  // At place 1 there is nothing above to exchange with, so F8 and Up do nothing and the saved file
  // matches the starting list byte for byte.
  EXPECT_FALSE(w.run("m{F2}{F8}{Up}{Esc}"));
  EXPECT_EQ(w.saved_bytes(kPropertyList),
            std::vector<uint8_t>(w.list(kPropertyList).begin(), w.list(kPropertyList).end()));

  ListWorld last;
  // Sixteen PgDn show places 241 to 250. Nine Downs reach row 13 and the tenth stays there, so F9
  // is pressed on the last entry, with nothing below it.
  EXPECT_FALSE(last.run("m" + repeated("{PgDn}", 16) + "{F2}" + repeated("{Down}", 10) + "{F9}"));
  EXPECT_EQ(last.h.app.screen.current_row, 13);
  EXPECT_EQ(read_number_at(last.h.app.screen, 13, 15), 250);
  EXPECT_EQ(display_order(last.h.app.lists.of(kPropertyList), 250), 250);
}

TEST(ReorderList, F8OnRowFourTakesTheEntryToTheEndOfThePageBefore) {
  ListWorld w;
  // Entry 16 is on row 4 of page 2. F8 exchanges it with 15, which is on the page before, so the
  // screen turns back and the bar follows 16 to row 18, just below 14.
  EXPECT_FALSE(w.run("m{PgDn}{F2}{F8}"));
  EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), 1);
  EXPECT_EQ(read_number_at(w.h.app.screen, 18, 15), 16);
  EXPECT_EQ(read_number_at(w.h.app.screen, 17, 15), 14);
  EXPECT_EQ(bar_row(w), 18);
  EXPECT_EQ(display_order(w.h.app.lists.of(kPropertyList), 16), 15);
  EXPECT_EQ(display_order(w.h.app.lists.of(kPropertyList), 15), 16);
}

TEST(ReorderList, F9OnRowEighteenTakesTheEntryToTheNextPage) {
  ListWorld w;
  // Fourteen Downs take the bar from row 4 to row 18, on entry 15. F9 exchanges it with 16 and
  // turns the page, so page 2 starts with 15, followed by 17.
  EXPECT_FALSE(w.run("m{F2}" + repeated("{Down}", 14) + "{F9}"));
  EXPECT_EQ(read_number_at(w.h.app.screen, 4, 15), 15);
  EXPECT_EQ(read_number_at(w.h.app.screen, 5, 15), 17);
  EXPECT_EQ(bar_row(w), 4);
  ListWorld back;
  // Up from row 4 turns back to the first page, where entry 16 has taken place 15 on row 18.
  EXPECT_FALSE(back.run("m{F2}" + repeated("{Down}", 14) + "{F9}{Up}"));
  EXPECT_EQ(read_number_at(back.h.app.screen, 18, 15), 16);
}

TEST(ReorderList, F10SavesAndReturnsToTheListScreen) {
  ListWorld w;
  EXPECT_FALSE(w.run("n{F2}{F9}{F10}"));
  EXPECT_EQ(display_order(w.saved(kAccountList), 1), 2);
  EXPECT_EQ(screen_title(w.h), "ACCOUNT LIST");
  EXPECT_EQ(w.h.row(21), list_help_row_21());
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);
  // The bar belongs to the reorder mode and must be gone once the list screen is back.
  EXPECT_EQ(bar_row(w), -1);
  // The list screen is drawn in the new order straight away: entry 2 now stands first.
  EXPECT_EQ(first_page(w)[0], 2);
}

}  // namespace
}  // namespace morvane
