/*
 * Drives the journal storage code against files on disk and checks the bytes and next record
 * numbers that result. The usual path is to fill the current transaction, write it under a number,
 * then inspect the files or read it back. Its texts and allocation shares go to the special,
 * comment and breakdown files, while the journal record holds the links to them. A failed write
 * must leave the next numbers alone, because a retry gives the same ones again. Later tests start
 * from full, damaged or oversized files. Contents must be put on disk before open_files(), which
 * works the next numbers out from the file sizes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "app/commands.h"
#include "journal/breakdown_chain.h"
#include "journal/storage.h"
#include "journal/transaction_fields.h"
#include "journal/transaction_names.h"
#include "lists/list_file.h"
#include "screen/screen.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;
using testing::YearFiles;

// The expected form of a text record: the text, then spaces up to the record width. The text must
// not be longer than `width`, because std::copy does not check the room it writes into.
std::vector<uint8_t> text_bytes(const std::string& text, std::size_t width) {
  std::vector<uint8_t> bytes(width, ' ');
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

// Joins whole records in file order, so an expected file reads as filler first and then record 2
// and so on.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A new receipt into bank 1 as the entry screen leaves it before recording.
void begin_receipt(CurrentTransaction& current, int32_t amount) {
  // A full reset matters when a test enters a second transaction: links, texts and allocation
  // shares of the first would otherwise be written with this one.
  current = CurrentTransaction{};
  current.record = journal_record(amount, kReceipt);
  // The effects exist twice, unpacked here and packed in the record's flags. Packing after setting
  // them keeps the two in step: receipt, not used, not used gives 0xF4.
  current.bank_effects = {kReceipt, kNotUsed, kNotUsed};
  pack_bank_effects(current);
}

// The chain of journal record n as (record number, property, amount), read from disk.
struct Link {
  // Where the share is stored. Comparing it as well as the amount shows whether a correction
  // rewrote a record in place or appended a new one.
  uint32_t record;
  int property;
  int32_t amount;
  bool operator==(const Link&) const = default;
};
// Goes through the open files and not through the current transaction's table, so it shows what
// was stored even when the table in memory disagrees. A journal record that cannot be read gives
// an empty chain.
std::vector<Link> chain_on_disk(YearFiles& f, uint32_t n) {
  auto record = read_journal_record_from(f.files().journal, n);
  std::vector<Link> links;
  if (!record) return links;
  // The walk starts at property - 250, fetches each record through the first callback and hands it
  // to the second in chain order. A property of 250 or less gives a start of 0, which means no
  // chain.
  walk_allocation_chain(
      record->first_breakdown(),
      [&](uint32_t r) { return read_breakdown_record_from(f.files().breakdown, r); },
      [&](uint32_t r, const BreakdownRecord& b) {
        links.push_back({r, b.property, b.amount});
      });
  return links;
}

TEST(JournalStorage, FirstTransactionWithSpecialNameAndComment) {
  YearFiles f;
  f.open_files();
  // The journal starts empty, so its first number is 1. The text files hold one filler record,
  // which makes 2 their next number. The 8-byte breakdown file counts its filler as record 0, so 8
  // / 8 gives 1.
  EXPECT_EQ(f.files().next_journal, 1u);
  EXPECT_EQ(f.files().next_special, 2u);
  EXPECT_EQ(f.files().next_comment, 2u);
  EXPECT_EQ(f.files().next_breakdown, 1u);

  CurrentTransaction& current = f.current();
  begin_receipt(current, 12345);
  current.record.payor_payee = kSpecialPayorPayee;
  // The links are set beforehand to the files' next numbers, as a new text needs; the write then
  // appends record 2 to each text file.
  current.record.special_link = 2;
  current.special_name = "ACME ROOFING";
  current.record.comment_link = 2;
  current.comment = "MAY RENT";
  ASSERT_TRUE(write_transaction(f.h.app, 1));

  EXPECT_EQ(f.bytes(testing::kJournalName), journal_bytes({current.record}));
  EXPECT_EQ(f.bytes(testing::kSpecialName),
            concat({testing::spaces(40), text_bytes("ACME ROOFING", 40)}));
  EXPECT_EQ(f.bytes(testing::kCommentName),
            concat({testing::spaces(70), text_bytes("MAY RENT", 70)}));
  EXPECT_EQ(f.files().next_journal, 2u);
  EXPECT_EQ(f.files().next_special, 3u);
  EXPECT_EQ(f.files().next_comment, 3u);

  CurrentTransaction& read = f.current();
  // `read` refers to the same transaction that was just written, so it is emptied first; otherwise
  // the texts could pass the checks without having come from disk.
  read = CurrentTransaction{};
  ASSERT_TRUE(read_transaction(f.h.app, 1));
  EXPECT_EQ(read.special_name, "ACME ROOFING" + std::string(28, ' '));
  EXPECT_EQ(read.comment, "MAY RENT" + std::string(62, ' '));
  // Reading fills only the packed flags; the separate effects have to be unpacked before they are
  // looked at.
  unpack_bank_effects(read);
  EXPECT_EQ(read.bank_effects, (std::array<uint8_t, 3>{kReceipt, kNotUsed, kNotUsed}));
}

TEST(JournalStorage, TransactionNineThousandNineHundredNinetyNineIsTheLast) {
  YearFiles f("x");
  f.open_files();
  // Moves straight to the last number without writing the 9998 records before it. The journal on
  // disk is still empty at this point.
  f.files().next_journal = 9999;
  begin_receipt(f.current(), 100);
  ASSERT_TRUE(write_transaction(f.h.app, 9999));
  EXPECT_EQ(f.files().next_journal, 10000u);
  // One record was written, yet the file is 239,976 bytes long: the record went to the offset its
  // number gives, not to the old end of the file.
  EXPECT_EQ(std::filesystem::file_size(f.path(testing::kJournalName)), 9999u * 24);
  EXPECT_EQ(f.h.app.commands.pending, pending::kNone);

  // The refusal comes before anything is stored: the next number and the file length stay put, and
  // the pending command sends the user back to the main menu. The fixture's single key \"x\" is
  // used up by the message.
  EXPECT_FALSE(write_transaction(f.h.app, 10000));
  EXPECT_EQ(f.h.text(18, 9, 62), kTransactionLimitMessage);
  EXPECT_EQ(f.h.console.keys_left(), 0u) << "one key acknowledges it";
  EXPECT_EQ(f.h.app.commands.pending, pending::kMainMenu);
  EXPECT_EQ(f.files().next_journal, 10000u);
  EXPECT_EQ(std::filesystem::file_size(f.path(testing::kJournalName)), 9999u * 24);
}

TEST(JournalStorage, CommentLinksAndBlankComments) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 100);
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  EXPECT_EQ(f.bytes(testing::kCommentName).size(), 70u) << "no comment, no record";
  EXPECT_EQ(f.files().next_comment, 2u);

  // Writing again under number 1 is a correction, so the journal record is replaced, while the
  // comment, being new, takes record 2.
  f.current().record.comment_link = 2;
  f.current().comment = "FIRST";
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // Clearing an existing comment keeps its link and overwrites record 2 with spaces. The record is
  // not given back: the file stays at 140 bytes and the next number at 3.
  f.current().comment = "";
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  EXPECT_EQ(f.bytes(testing::kCommentName), testing::spaces(140)) << "blanked in place";
  EXPECT_EQ(f.files().next_comment, 3u);

  // The link in memory is set to 0 as well, so the 70 spaces expected below can only come from
  // following the stored link 2.
  f.current().comment = "STALE";
  f.current().record.comment_link = 0;
  ASSERT_TRUE(read_transaction(f.h.app, 1));
  EXPECT_EQ(f.current().comment, std::string(70, ' '));
}

// A record without a special link has no special name: nothing of the
// transaction read before stays in the buffer (it would be listed, printed
// on a check or copied as this one's).
TEST(JournalStorage, ReadingARecordWithoutALinkEmptiesItsTexts) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 100);
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // These stand for texts of a transaction read earlier. The stored record has both links at 0, so
  // the read has nothing to load and must empty them itself.
  f.current().special_name = "KEPT";
  f.current().comment = "GONE";
  ASSERT_TRUE(read_transaction(f.h.app, 1));
  EXPECT_EQ(f.current().special_name, "");
  EXPECT_EQ(f.current().comment, "");
  EXPECT_FALSE(read_transaction(f.h.app, 2)) << "no such transaction";
  // Journal numbers start at 1, so 0 is refused like a number past the end.
  EXPECT_FALSE(read_journal_record(f.h.app, 0));
}

TEST(JournalStorage, DeletedBitKeptByRewriteAndClearedByAFullWrite) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 100);
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // A rewrite stores the record exactly as it stands, deleted bit included, and gives out no
  // number, so the next journal number stays 2.
  f.current().record.flags |= kDeletedBit;
  f.current().record.check_number = 101;
  ASSERT_TRUE(rewrite_journal_record(f.h.app, 1));
  EXPECT_EQ(f.bytes(testing::kJournalName)[0] & kDeletedBit, kDeletedBit);
  EXPECT_EQ(f.files().next_journal, 2u);

  ASSERT_TRUE(read_journal_record(f.h.app, 1));
  EXPECT_TRUE(f.current().record.deleted());
  // Packing rebuilds the flags from the three effects and leaves the low two bits at 0. That is
  // how the deleted bit goes away before the full write, and the byte is 0xF4 again.
  unpack_bank_effects(f.current());
  pack_bank_effects(f.current());
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  EXPECT_EQ(f.bytes(testing::kJournalName)[0], 0xF4);
}

TEST(JournalStorage, BankEffectsPackIntoFlags) {
  CurrentTransaction t;
  // Starting with all bits set shows that packing replaces the old flags and does not merely add
  // to them: disbursement 2 goes to bits 2-3, receipt 1 to bits 4-5, not used 3 to bits 6-7, and
  // the low two bits become 0.
  t.record.flags = 0xFF;
  t.bank_effects = {kDisbursement, kReceipt, kNotUsed};
  pack_bank_effects(t);
  EXPECT_EQ(t.record.flags, 0b11'01'10'00);
  t.bank_effects = {};
  unpack_bank_effects(t);
  EXPECT_EQ(t.bank_effects, (std::array<uint8_t, 3>{kDisbursement, kReceipt, kNotUsed}));
}

TEST(JournalAllocation, NewChainIsWrittenAndLoadsBack) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 300);
  // Must come before the shares are entered and written: it puts the future chain start into the
  // property, here next number 1 + 250 = 251. The 17 is the screen row for its message if the
  // breakdown file is full.
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  EXPECT_EQ(f.current().record.property, 251);
  f.current().allocation[3].amount = 100;
  f.current().allocation[7].amount = 200;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // Shares are stored in property order. Property 3 takes record 1 with next = 2 and amount 0x64 =
  // 100; property 7 takes record 2 with next = 0, which ends the chain, and amount 0xC8 = 200.
  EXPECT_EQ(f.bytes(testing::kBreakdownName),
            concat({testing::spaces(8),
                    {0x02, 0x00, 0x03, 0x00, 0x64, 0x00, 0x00, 0x00},
                    {0x00, 0x00, 0x07, 0x00, 0xC8, 0x00, 0x00, 0x00}}));
  EXPECT_EQ(f.files().next_breakdown, 3u);

  // The write also fills in the record numbers and links of the table in memory, so loading from
  // disk must give back the same entries and not just the same amounts.
  AllocationTable stored = f.current().allocation;
  f.current().allocation.clear();
  load_allocation(f.h.app);
  EXPECT_EQ(f.current().allocation.entries, stored.entries);
  EXPECT_EQ(f.current().allocation.highest, 2u);
  // An entry reads as amount, own record, next record.
  EXPECT_EQ(f.current().allocation[3], (AllocationEntry{100, 1, 2}));
  EXPECT_EQ(f.current().allocation[7], (AllocationEntry{200, 2, 0}));
}

TEST(JournalAllocation, CorrectionAppendsWithRisingNumbersAndRewritesZeroShares) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 300);
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  f.current().allocation[3].amount = 100;
  f.current().allocation[7].amount = 200;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // Another transaction's chain lies between.
  begin_receipt(f.current(), 50);
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  f.current().allocation[1].amount = 50;
  ASSERT_TRUE(write_transaction(f.h.app, 2));

  ASSERT_TRUE(read_transaction(f.h.app, 1));
  load_allocation(f.h.app);
  AllocationTable& table = f.current().allocation;
  // A share set to 0 keeps its record. Unlinking record 2 would mean changing the link in record
  // 1, whereas a zero amount leaves the chain's order as it was.
  table[7].amount = 0;
  table[3].amount = 90;
  table[2].amount = 150;
  table[9].amount = 60;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // Records 1 and 2 are rewritten in place. Record 3 belongs to transaction 2, so the new shares
  // take 4 and 5, properties 2 and 9 in that order, and record 2 now links to 4. The numbers rise
  // along the chain although the properties no longer do.
  EXPECT_EQ(chain_on_disk(f, 1),
            (std::vector<Link>{{1, 3, 90}, {2, 7, 0}, {4, 2, 150}, {5, 9, 60}}));
  EXPECT_EQ(chain_on_disk(f, 2), (std::vector<Link>{{3, 1, 50}}));
  EXPECT_EQ(f.current().record.property, 251) << "the link never changes";
  EXPECT_EQ(f.files().next_breakdown, 6u);
  EXPECT_EQ(table.highest, 5u);
  EXPECT_EQ(table[7], (AllocationEntry{0, 2, 4}));
}

TEST(JournalAllocation, ACorrectionLinksOnlyFromItsOwnChainsLastRecord) {
  YearFiles f;
  f.open_files();
  begin_receipt(f.current(), 300);
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  f.current().allocation[3].amount = 100;
  f.current().allocation[7].amount = 200;
  ASSERT_TRUE(write_transaction(f.h.app, 1));  // records 1-2
  begin_receipt(f.current(), 50);
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  f.current().allocation[1].amount = 20;
  f.current().allocation[4].amount = 30;
  ASSERT_TRUE(write_transaction(f.h.app, 2));  // records 3-4

  ASSERT_TRUE(read_transaction(f.h.app, 1));
  load_allocation(f.h.app);
  // A highest record that is not this chain's (left by a pass that read
  // another transaction into the table) must not become its end.
  f.current().allocation.highest = 4;
  f.current().allocation[9].amount = 60;
  f.current().record.amount = 360;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  EXPECT_EQ(chain_on_disk(f, 1), (std::vector<Link>{{1, 3, 100}, {2, 7, 200}, {5, 9, 60}}));
  EXPECT_EQ(chain_on_disk(f, 2), (std::vector<Link>{{3, 1, 20}, {4, 4, 30}}));
}

TEST(JournalAllocation, StarInTheNumberFields) {
  YearFiles f;
  f.open_files();
  App& app = f.h.app;
  set_field(app.screen, 11, 13, 15);
  // A star asks for a number already known instead of typing it. The three fields differ in what
  // they take it from, so the same screen cells are read once for each.
  put_text(app.screen, "*  ", 11, 13);
  // No property is set yet, so the star stands for a chain still to be made and gives the plain
  // next breakdown number, without the 250 added.
  EXPECT_EQ(read_field_number(app, 7), 1) << "the breakdown file's next number";
  // With an allocation already in the property (260 is chain start 10) the star keeps that value,
  // so correcting the field does not move the transaction to another chain.
  f.current().record.property = 260;
  EXPECT_EQ(read_field_number(app, 7), 260);
  // The star means nothing in this field and reads as 0.
  EXPECT_EQ(read_field_number(app, 8), 0);
  f.current().record.payor_payee = 251;
  EXPECT_EQ(read_field_number(app, 5), 251);
  put_text(app.screen, " 42", 11, 13);
  EXPECT_EQ(read_field_number(app, 7), 42);
  EXPECT_EQ(read_field_number(app, 5), 42);
}

// A damaged record's special or comment link at or beyond its file's next
// number names no record of it: a correction gives the text a new record at
// the next number, and a blank text none.
TEST(JournalStorage, ACorrectionOfALinkPastTheNextNumberTakesANewRecord) {
  struct Case {
    uint16_t link;
    std::string text;
    // In a new year both text files have next number 2, so links 2, 3 and 65535 are at or past it.
    // The first three cases must store link 2; the last two have an empty or blank text and must
    // store link 0.
    uint16_t stored;
  } cases[] = {
      {65535, "MOVED", 2}, {3, "MOVED", 2}, {2, "MOVED", 2}, {65535, "", 0}, {65535, "   ", 0},
  };
  for (const auto& c : cases) {
    YearFiles f;
    JournalRecord damaged = journal_record(100, kReceipt);
    damaged.payor_payee = kSpecialPayorPayee;
    damaged.special_link = c.link;
    damaged.comment_link = c.link;
    f.put(testing::kJournalName, journal_bytes({damaged}));
    f.open_files();
    // The read succeeds in spite of the link, so a damaged transaction can still be corrected. The
    // stored link stays in the current record and is what the write then has to replace.
    ASSERT_TRUE(read_transaction(f.h.app, 1));
    f.current().special_name = c.text;
    f.current().comment = c.text;
    ASSERT_TRUE(write_transaction(f.h.app, 1)) << c.link;

    // Read again from disk, so that the link is checked as stored and not as left in memory.
    const JournalRecord stored = *read_journal_record_from(f.files().journal, 1);
    EXPECT_EQ(stored.special_link, c.stored) << c.link;
    EXPECT_EQ(stored.comment_link, c.stored) << c.link;
    const bool given = c.stored != 0;
    EXPECT_EQ(f.bytes(testing::kSpecialName),
              given ? concat({testing::spaces(40), text_bytes(c.text, 40)}) : testing::spaces(40))
        << c.link;
    EXPECT_EQ(f.bytes(testing::kCommentName),
              given ? concat({testing::spaces(70), text_bytes(c.text, 70)}) : testing::spaces(70))
        << c.link;
    // The next number moves only when a record was added. With link 65535 taken at face value the
    // text would land far out in the file and the sizes checked above would be wrong.
    EXPECT_EQ(f.files().next_special, given ? 3u : 2u) << c.link;
    EXPECT_EQ(f.files().next_comment, given ? 3u : 2u) << c.link;
  }
}

// The next number of the special and comment files always fits a link: a
// text with no number left for it is refused, and nothing is recorded.
TEST(JournalStorage, ATextFileWithNoNumberLeftRefusesTheTransaction) {
  struct Case {
    bool special;
    const char* message;
  } cases[] = {{true, kSpecialFullMessage}, {false, kCommentFullMessage}};
  for (const auto& c : cases) {
    YearFiles f("x");
    f.open_files();
    begin_receipt(f.current(), 100);
    if (c.special) {
      // kMaxTextRecord is 65534, so the next number becomes 65535. It can still be held in a
      // 16-bit link, but no record may be stored there.
      f.files().next_special = kMaxTextRecord + 1;
      f.current().record.payor_payee = kSpecialPayorPayee;
      f.current().record.special_link = 65535;
      f.current().special_name = "ACME";
    } else {
      f.files().next_comment = kMaxTextRecord + 1;
      f.current().record.comment_link = 65535;
      f.current().comment = "NOTE";
    }
    // A copy, since f.current() is the object the write works on; it shows that a refusal leaves
    // the record as entered.
    const CurrentTransaction before = f.current();
    EXPECT_FALSE(write_transaction(f.h.app, 1)) << c.message;
    EXPECT_NE(f.h.row(18).find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(f.h.app.commands.pending, pending::kMainMenu);
    EXPECT_EQ(f.current().record, before.record);
    EXPECT_EQ(f.bytes(testing::kJournalName).size(), 0u);
    EXPECT_EQ(f.bytes(testing::kSpecialName), testing::spaces(40));
    EXPECT_EQ(f.bytes(testing::kCommentName), testing::spaces(70));
  }
}

// Writes fail on one file: nothing counts as recorded.
TEST(JournalWriteFaults, ShowTheFileAndRecordNothing) {
  // The failing file changes with each round, so the write is stopped at a different point. The
  // results must be the same wherever it stops, including when another file was already written.
  for (const char* failing : {testing::kJournalName, testing::kSpecialName, testing::kCommentName,
                              testing::kBreakdownName}) {
    YearFiles f("x");
    f.h.drives.fail_writes_to(failing);
    f.open_files();
    CurrentTransaction& current = f.current();
    begin_receipt(current, 300);
    current.record.payor_payee = kSpecialPayorPayee;
    current.record.special_link = 2;
    current.special_name = "ACME";
    current.record.comment_link = 2;
    current.comment = "NOTE";
    ASSERT_TRUE(begin_allocation(f.h.app, 17));
    current.allocation[4].amount = 300;
    // `current` is a reference, so the state before the write has to be copied. The entries must
    // not keep breakdown numbers from a write that failed, or the retry would treat them as
    // records that exist.
    const CurrentTransaction before = current;

    EXPECT_FALSE(write_transaction(f.h.app, 1)) << failing;
    EXPECT_EQ(f.h.text(18, 14, 52),
              std::string("Error Writing ") + failing + " - Transaction Not Recorded")
        << failing;
    EXPECT_EQ(f.h.console.keys_left(), 0u);
    EXPECT_EQ(f.h.app.commands.pending, pending::kMainMenu);
    EXPECT_EQ(f.files().next_journal, 1u) << failing;
    EXPECT_EQ(f.files().next_special, 2u) << failing;
    EXPECT_EQ(f.files().next_comment, 2u) << failing;
    EXPECT_EQ(f.files().next_breakdown, 1u) << failing;
    // The journal record makes the transaction count, so it must be missing even when a different
    // file failed.
    EXPECT_EQ(f.bytes(testing::kJournalName).size(), 0u) << failing;
    EXPECT_EQ(current.allocation.entries, before.allocation.entries) << failing;

    // Once the file writes again the same numbers are given and recorded.
    f.h.drives.clear_write_faults();
    // The four files are opened again after the faults are cleared, but the next numbers are left
    // as they are: the retry depends on them being unchanged, not on working them out afresh from
    // the sizes.
    f.files().journal = f.h.drives.open(testing::kJournalName, OpenMode::read_write);
    f.files().special = f.h.drives.open(testing::kSpecialName, OpenMode::read_write);
    f.files().comment = f.h.drives.open(testing::kCommentName, OpenMode::read_write);
    f.files().breakdown = f.h.drives.open(testing::kBreakdownName, OpenMode::read_write);
    f.h.app.commands.pending = pending::kNone;
    ASSERT_TRUE(write_transaction(f.h.app, 1)) << failing;
    // Exactly filler plus one record, even in the rounds where the first attempt had already
    // stored the name: the retry writes over the same number and leaves no duplicate.
    EXPECT_EQ(f.bytes(testing::kSpecialName),
              concat({testing::spaces(40), text_bytes("ACME", 40)}));
    EXPECT_EQ(chain_on_disk(f, 1), (std::vector<Link>{{1, 4, 300}}));
    EXPECT_EQ(f.files().next_breakdown, 2u);
  }
}

TEST(JournalWriteFaults, RewriteOfTheJournalRecord) {
  YearFiles f("x");
  f.put(testing::kJournalName, journal_bytes({journal_record(100, kReceipt)}));
  // Part of the name is enough to pick the file, while the message shows the full name.
  f.h.drives.fail_writes_to("1991J");
  f.open_files();
  ASSERT_TRUE(read_journal_record(f.h.app, 1));
  f.current().record.flags |= kDeletedBit;
  EXPECT_FALSE(rewrite_journal_record(f.h.app, 1));
  EXPECT_EQ(f.h.text(18, 14, 52),
            std::string("Error Writing D:\\MVN1991J - Transaction Not Recorded"));
  EXPECT_EQ(f.h.app.commands.pending, pending::kMainMenu);
  // The deleted bit was set only in memory; the record on disk must still be the live one.
  EXPECT_EQ(f.bytes(testing::kJournalName), journal_bytes({journal_record(100, kReceipt)}));
}

// A breakdown file that ends with record `last`, so that its next number is
// `last` + 1. Transaction 1 is allocated over `first` (the record before
// `last`, or the highest a chain can start at) and `last`.
struct FullBreakdownFile : YearFiles {
  // `first` is capped because a property can name no start above 65285. With last = 65285 it is
  // 65284; with last = 65535 it is 65285, and the chain jumps from there to its end.
  explicit FullBreakdownFile(uint32_t last)
      : YearFiles("x"), first(std::min(last - 1, kMaxChainStart)) {
    // Record 0 is the filler, so a file ending with record `last` holds last + 1 records, and size
    // / 8 gives last + 1 as the next number.
    std::vector<uint8_t> breakdown((last + 1) * kBreakdownRecordSize, 0);
    auto put_record = [&](uint32_t r, const BreakdownRecord& record) {
      auto bytes = encode(record);
      std::copy(bytes.begin(), bytes.end(), breakdown.begin() + r * kBreakdownRecordSize);
    };
    put_record(first, {static_cast<uint16_t>(last), 1, 0, 70});
    put_record(last, {0, 2, 0, 30});
    put(testing::kBreakdownName, breakdown);
    JournalRecord allocated = journal_record(100, kReceipt);
    allocated.property = static_cast<uint16_t>(kAllocationBase + first);
    put(testing::kJournalName, journal_bytes({allocated}));
    open_files();
    // Taken after the setup is complete, as the baseline for expect_untouched().
    original_breakdown = bytes(testing::kBreakdownName);
    original_journal = bytes(testing::kJournalName);
  }
  void expect_untouched() {
    EXPECT_EQ(bytes(testing::kBreakdownName), original_breakdown);
    EXPECT_EQ(bytes(testing::kJournalName), original_journal);
  }
  uint32_t first;
  std::vector<uint8_t> original_breakdown;
  std::vector<uint8_t> original_journal;
};

TEST(BreakdownFileFull, NoNewChainStartsWherePropertyCannotNameIt) {
  // The next number is 65286, and 65286 + 250 = 65536 is one more than 16 bits hold, so no
  // property can name a chain there.
  FullBreakdownFile f(kMaxChainStart);
  EXPECT_EQ(f.files().next_breakdown, 65286u);
  begin_receipt(f.current(), 100);
  EXPECT_FALSE(begin_allocation(f.h.app, 17));
  EXPECT_EQ(f.h.text(17, 15, 51), kBreakdownFullMessage);
  EXPECT_EQ(f.current().record.property, 0) << "no number that would wrap to 0";

  // A transaction that names a chain anyway is refused whole.
  f.current().record.property = 65535;
  // The share has no record yet and would need number 65286. The check has to be made again in the
  // write, because here the property did not come from begin_allocation().
  f.current().allocation[5].amount = 100;
  EXPECT_FALSE(write_transaction(f.h.app, 2));
  EXPECT_EQ(f.h.text(18, 15, 51), kBreakdownFullMessage);
  EXPECT_EQ(f.h.app.commands.pending, pending::kMainMenu);
  EXPECT_EQ(f.files().next_journal, 2u);
  EXPECT_EQ(f.files().next_breakdown, 65286u);
  f.expect_untouched();
}

// Only the first record of a chain is named through `property`; the rest
// need only fit the 16-bit `next`.
TEST(BreakdownFileFull, ANewChainMayStartAtTheLastNumberPropertyCanName) {
  // The next number is 65285, and 65285 + 250 = 65535 just fits. The second share then takes
  // 65286, which only the first record's link has to hold.
  FullBreakdownFile f(kMaxChainStart - 1);
  EXPECT_EQ(f.files().next_breakdown, 65285u);
  begin_receipt(f.current(), 100);
  ASSERT_TRUE(begin_allocation(f.h.app, 17));
  EXPECT_EQ(f.current().record.property, 65535);
  f.current().allocation[8].amount = 60;
  f.current().allocation[9].amount = 40;
  ASSERT_TRUE(write_transaction(f.h.app, 2));
  EXPECT_EQ(chain_on_disk(f, 2), (std::vector<Link>{{65285, 8, 60}, {65286, 9, 40}}));
  EXPECT_EQ(chain_on_disk(f, 1), (std::vector<Link>{{65283, 1, 70}, {65284, 2, 30}}));
  EXPECT_EQ(f.files().next_breakdown, 65287u);
}

TEST(BreakdownFileFull, AnExistingChainGrowsUpToTheLastNumberNextCanHold) {
  // With last = 65533, two added shares take 65534 and 65535 and fit; a third would need 65536 and
  // does not. With last = 65535 not even one fits. Starting at 65285, growth goes on past the
  // limit for chain starts, since the chain already has its start.
  struct Case {
    uint32_t last;
    std::vector<int> added;
    bool fits;
  } cases[] = {
      {kMaxChainStart, {3, 4}, true},
      {kMaxBreakdownRecord - 2, {3, 4}, true},
      {kMaxBreakdownRecord - 2, {3, 4, 5}, false},
      {kMaxBreakdownRecord, {3}, false},
  };
  for (const auto& c : cases) {
    FullBreakdownFile f(c.last);
    ASSERT_TRUE(read_transaction(f.h.app, 1));
    load_allocation(f.h.app);
    for (int p : c.added) f.current().allocation[p].amount = 10;
    // A comment is added too, so a refusal must come before the comment file is written and not
    // halfway through the transaction.
    f.current().record.comment_link = 2;
    f.current().comment = "ADDED";
    std::vector<Link> chain{{f.first, 1, 70}, {c.last, 2, 30}};
    if (!c.fits) {
      EXPECT_FALSE(write_transaction(f.h.app, 1)) << c.last;
      EXPECT_EQ(f.h.text(18, 15, 51), kBreakdownFullMessage);
      f.expect_untouched();
      EXPECT_EQ(f.bytes(testing::kCommentName), testing::spaces(70)) << "nothing is recorded";
      EXPECT_EQ(f.files().next_comment, 2u);
      EXPECT_EQ(f.files().next_breakdown, c.last + 1);
      continue;
    }
    ASSERT_TRUE(write_transaction(f.h.app, 1)) << c.last;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      // Added shares take successive numbers after `last` in property order, so the first gets
      // last + 1.
      chain.push_back({c.last + 1 + static_cast<uint32_t>(i), c.added[i], 10});
    }
    EXPECT_EQ(chain_on_disk(f, 1), chain) << c.last;
    EXPECT_EQ(f.files().next_breakdown, c.last + 1 + c.added.size());
  }
}

TEST(BreakdownFileFull, ACorrectionMayStillChangeItsAmounts) {
  FullBreakdownFile f(kMaxBreakdownRecord);
  ASSERT_TRUE(read_transaction(f.h.app, 1));
  load_allocation(f.h.app);
  // Both shares already have records, so no number is needed and the full file is no obstacle. The
  // next number stays at 65536, which is why it is kept in more than 16 bits.
  f.current().allocation[1].amount = 60;
  f.current().allocation[2].amount = 40;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  EXPECT_EQ(chain_on_disk(f, 1), (std::vector<Link>{{65285, 1, 60}, {65535, 2, 40}}));
  EXPECT_EQ(f.files().next_breakdown, 65536u);
}

// The damaged fixture: chains that loop, step back, run past the end, name
// no property; records whose numbers name no list entry.
struct DamagedYear : YearFiles {
  DamagedYear() {
    for (const char* name : {testing::kJournalName, testing::kSpecialName, testing::kCommentName,
                             testing::kBreakdownName}) {
      std::string file = name;
      // substr(3) drops the drive, colon and backslash, so D:\\MVN1991J becomes the fixture file
      // MVN1991J.hex.
      put(name, testing::read_hex_fixture(
                    testing::journal_fixture("journal_damaged/" + file.substr(3) + ".hex")));
    }
    open_files();
  }
  // Returns a copy, so tables from several transactions can be compared although each load
  // replaces the current one. A failed read is reported but does not stop the test.
  AllocationTable loaded(uint32_t n) {
    EXPECT_TRUE(read_transaction(h.app, n));
    load_allocation(h.app);
    return current().allocation;
  }
};

TEST(DamagedFiles, ChainsEndWhereTheirLinksStopRising) {
  DamagedYear f;
  AllocationTable looped = f.loaded(1);
  EXPECT_EQ(looped[3], (AllocationEntry{100, 1, 2}));
  // The loaded entry has next = 0, not the bad link from the file. Links must rise, which also
  // guarantees that the walk ends on a chain that loops.
  EXPECT_EQ(looped[7], (AllocationEntry{200, 2, 0})) << "the step back is cut off";
  EXPECT_EQ(looped.highest, 2u);
  EXPECT_EQ(looped.total(), 300);

  AllocationTable itself = f.loaded(2);
  // A record that links to itself does not rise either, so its amount is counted once.
  EXPECT_EQ(itself[4], (AllocationEntry{300, 3, 0}));
  EXPECT_EQ(itself.total(), 300);

  AllocationTable past_end = f.loaded(3);
  // The chain's very first record is past the end of the file, so the table stays empty and
  // `highest` is 0.
  EXPECT_EQ(past_end.total(), 0);
  EXPECT_FALSE(past_end.has_records());
  EXPECT_EQ(past_end.highest, 0u);

  AllocationTable dangling = f.loaded(4);
  EXPECT_EQ(dangling[5], (AllocationEntry{400, 4, 0}));
  EXPECT_EQ(dangling.highest, 4u);

  AllocationTable no_property = f.loaded(5);
  // The first record's share has no place in the table and is left out of the total, but its link
  // is still followed to record 6.
  EXPECT_EQ(no_property[9], (AllocationEntry{2, 6, 0})) << "the walk goes on past property 255";
  EXPECT_EQ(no_property.total(), 2);
  EXPECT_EQ(no_property.highest, 6u);
}

TEST(DamagedFiles, StoringADamagedChainClosesIt) {
  DamagedYear f;
  f.loaded(1);
  f.current().allocation[12].amount = 5;
  f.current().record.amount = 305;
  ASSERT_TRUE(write_transaction(f.h.app, 1));
  // The new share takes record 7, and record 2, whose link stepped back, now links to it. The
  // repair is a result of storing the table, where the bad link had already been cut.
  EXPECT_EQ(chain_on_disk(f, 1), (std::vector<Link>{{1, 3, 100}, {2, 7, 200}, {7, 12, 5}}));

  f.loaded(4);
  // Nothing was changed here; storing the loaded table is enough to write 0 over the link. Left
  // alone, it could lead into another transaction's record once the file had grown that far.
  ASSERT_TRUE(write_transaction(f.h.app, 4));
  EXPECT_EQ(read_breakdown_record_from(f.files().breakdown, 4)->next, 0) << "no longer dangling";

  // A chain start past the end: its shares start a fresh chain at the next number.
  f.loaded(3);
  f.current().allocation[6].amount = 300;
  ASSERT_TRUE(write_transaction(f.h.app, 3));
  // The old start could not be kept, so this transaction gets a new one. Record 7 was given out
  // above, which makes 8 the next.
  EXPECT_EQ(chain_on_disk(f, 3), (std::vector<Link>{{8, 6, 300}}));
}

TEST(DamagedFiles, LinksPastTheEndReadBlankAndNumbersNameNothing) {
  DamagedYear f;
  EXPECT_EQ(f.files().next_journal, 7u) << "the torn record is not counted";
  f.current().special_name = "OLD";
  ASSERT_TRUE(read_transaction(f.h.app, 6));
  // A link past the end gives a full field of spaces, unlike link 0, which gives an empty string.
  // In both cases the old text must be gone.
  EXPECT_EQ(f.current().special_name, std::string(40, ' '));
  EXPECT_EQ(f.current().comment, std::string(70, ' '));
  EXPECT_FALSE(read_transaction(f.h.app, 7)) << "a torn record is not read";
  // A failed read leaves the current transaction untouched, so it still holds transaction 6, and
  // the name checks below rely on that.
  EXPECT_EQ(f.current().record.payor_payee, 252) << "left as it was";

  ListState& lists = f.h.app.lists;
  for (int item = 1; item <= 250; ++item) {
    for (auto kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
      set_item_name(lists.of(kind), item, "ENTRY");
    }
  }
  // The lists are full of names and the end of this one holds Z bytes, so a number that was looked
  // up without a range check would give some text and not the empty name expected.
  std::fill(lists.of(kAccountList).begin() + 10995, lists.of(kAccountList).end(), 'Z');
  const JournalRecord& record = f.current().record;
  EXPECT_EQ(payor_payee_name(lists, f.current()), "");
  EXPECT_EQ(account_name(lists, record), "");
  EXPECT_EQ(property_name(lists, record), "");
  // The valid numbers are 1 to 250. The values just above are tried along with 255 and 256, the
  // edge of a byte.
  for (int number : {0, 251, 252, 253, 254, 255, 256, 1000}) {
    EXPECT_EQ(list_entry_name(lists, kAccountList, number), "") << number;
  }
  EXPECT_EQ(list_entry_name(lists, kAccountList, 250), "ENTRY");
  // Above 250 the property is a chain start, here 300 - 250 = 50, so a fixed label is given and no
  // list entry is looked up.
  f.current().record.property = 300;
  EXPECT_EQ(property_name(lists, f.current().record), kAllocatedName);
}

TEST(DamagedFiles, TornCommentReadsAsFarAsItGoes) {
  DamagedYear f;
  f.current() = CurrentTransaction{};
  f.current().record.comment_link = 2;
  // read_transaction would reread the record; read the comment through a stored link.
  JournalRecord linked = journal_record(1, kReceipt);
  linked.comment_link = 2;
  // The journal is replaced while the damaged comment file stays, so the files must be opened
  // again to pick up the new journal.
  f.put(testing::kJournalName, journal_bytes({linked}));
  f.open_files();
  ASSERT_TRUE(read_transaction(f.h.app, 1));
  // The bytes that exist are kept and the rest is filled with spaces to 70, so a torn comment has
  // the same length as a whole one.
  EXPECT_EQ(f.current().comment, "TORN" + std::string(66, ' '));
}

// A pass over the journal (the printed list) reads each file a run of
// records at a time, and finds what the reads of one transaction find, on
// damaged files too.
TEST(DamagedFiles, APassReadsWhatEachTransactionsOwnReadsFind) {
  DamagedYear f;
  TransactionReader reader(f.files());
  // Six whole records are there; 7 is torn and 8 is missing, so both ways of reading must also
  // agree on what is not found.
  for (uint32_t n = 1; n <= 8; ++n) {
    f.current() = CurrentTransaction{};
    const bool found = read_transaction(f.h.app, n);
    if (found) load_allocation(f.h.app);
    // A new transaction each time, so nothing left from the one before can hide a field the reader
    // did not set.
    CurrentTransaction pass;
    EXPECT_EQ(reader.read(n, pass), found) << n;
    if (!found) continue;
    reader.load_allocation(pass);
    EXPECT_EQ(pass.record, f.current().record) << n;
    EXPECT_EQ(pass.special_name, f.current().special_name) << n;
    EXPECT_EQ(pass.comment, f.current().comment) << n;
    EXPECT_EQ(pass.allocation.entries, f.current().allocation.entries) << n;
    EXPECT_EQ(pass.allocation.highest, f.current().allocation.highest) << n;
  }
}

// A chain is read a run of consecutive records at a time, not a record at a
// time: a read failing after as many reads as the chain has runs never comes.
TEST(JournalAllocation, EachRunOfAChainTakesOneRead) {
  YearFiles f;
  std::vector<uint8_t> breakdown = testing::spaces(kBreakdownRecordSize);
  // Appends one breakdown record. The file starts with the filler as record 0, so the first call
  // makes record 1.
  auto add = [&](uint16_t next, uint8_t property, int32_t amount) {
    const BreakdownBytes bytes = encode(BreakdownRecord{next, property, 0, amount});
    breakdown.insert(breakdown.end(), bytes.begin(), bytes.end());
  };
  add(2, 1, 10);  // transaction 1: records 1-3, one run
  add(3, 2, 20);
  add(0, 3, 30);
  add(5, 4, 40);  // transaction 2: records 4-5, and 600-601 a correction appended far after
  add(600, 5, 50);
  while (breakdown.size() < 600 * kBreakdownRecordSize) add(0, 0, 0);
  // The padding ends with record 599, so this is record 600, the one record 5 links to.
  add(601, 8, 80);
  add(0, 9, 90);
  f.put(testing::kBreakdownName, breakdown);
  JournalRecord one = journal_record(60, kReceipt);
  one.property = kAllocationBase + 1;
  JournalRecord two = journal_record(260, kReceipt);
  two.property = kAllocationBase + 4;
  f.put(testing::kJournalName, journal_bytes({one, two}));
  f.open_files();
  const struct {
    uint32_t n;
    int runs;
    int64_t total;
  } cases[] = {{1, 1, 60}, {2, 2, 260}};
  for (const auto& c : cases) {
    ASSERT_TRUE(read_transaction(f.h.app, c.n));
    // Fails the read after the expected number of runs: the second for transaction 1, the third
    // for transaction 2, whose records are 4-5 and 600-601. If the fault is still waiting
    // afterwards, the chain took no more reads than it has runs.
    f.h.drives.fail_read(testing::kBreakdownName, c.runs + 1);
    load_allocation(f.h.app);
    EXPECT_EQ(f.h.drives.faults_waiting(), 1) << c.n << ": one read a run";
    EXPECT_EQ(f.current().allocation.total(), c.total) << c.n;
    // Also drops the read fault that is still waiting, so it cannot strike in the next case.
    f.h.drives.clear_write_faults();
  }
  EXPECT_EQ(f.current().allocation[9], (AllocationEntry{90, 601, 0}));
  EXPECT_EQ(f.current().allocation.highest, 601u);
}

// A damaged or sparse file of any size is read only as far as its record
// numbers reach.
constexpr std::uintmax_t kHugeFile = std::uintmax_t{1} << 40;

TEST(BoundedReads, JournalAndBreakdownFilesStopAtTheirHighestNumbers) {
  YearFiles f;
  std::vector<uint8_t> journal =
      journal_bytes(std::vector<JournalRecord>(kMaxTransactions + 2, journal_record(1, kReceipt)));
  f.put(testing::kJournalName, journal);
  std::vector<uint8_t> breakdown((kMaxBreakdownRecord + 2) * kBreakdownRecordSize, 0);
  // Marks the last record a link can name with property 9 (the property is byte 2 of a record), to
  // show that the bounded read still includes it.
  breakdown[kMaxBreakdownRecord * kBreakdownRecordSize + 2] = 9;
  f.put(testing::kBreakdownName, breakdown);
  // Stretches both files to 2^40 bytes; the added part reads as zeros. Reading by file size would
  // ask for a terabyte of memory, so the limits must come from the record numbers.
  std::filesystem::resize_file(f.path(testing::kJournalName), kHugeFile);
  std::filesystem::resize_file(f.path(testing::kBreakdownName), kHugeFile);
  f.open_files();

  EXPECT_EQ(read_journal_file(f.files().journal).size(), kMaxTransactions * 24u);
  EXPECT_EQ(journal_record_count(f.files().journal), kMaxTransactions);
  const BreakdownImage image(read_breakdown_file(f.files().breakdown));
  // One more than the highest number, because record 0, the filler, is counted too.
  EXPECT_EQ(image.record_count(), kMaxBreakdownRecord + 1);
  EXPECT_EQ(image.at(kMaxBreakdownRecord)->property, 9);
  EXPECT_FALSE(image.at(kMaxBreakdownRecord + 1));
}

TEST(BoundedReads, OnlyWholeRecordsThatAreThere) {
  YearFiles f;
  std::vector<uint8_t> journal = journal_bytes({journal_record(1, kReceipt)});
  // 24 + 10 = 34 bytes: one whole record and the start of a second.
  journal.resize(journal.size() + 10, 0xFF);
  f.put(testing::kJournalName, journal);
  f.open_files();
  EXPECT_EQ(read_journal_file(f.files().journal), journal_bytes({journal_record(1, kReceipt)}));
  EXPECT_EQ(journal_record_count(f.files().journal), 1u);
  // From offset 24 only 10 bytes are left, less than one record of 24, so nothing is returned
  // although five were asked for.
  EXPECT_TRUE(read_records_at(f.files().journal, 24, 24, 5).empty()) << "only the torn part";
  EXPECT_TRUE(read_records_at(f.files().journal, 1000, 24, 5).empty()) << "past the end";
  EXPECT_EQ(read_breakdown_file(f.files().breakdown), testing::spaces(8));
}

}  // namespace
}  // namespace morvane
