// A write or commit that fails part way through recording a transaction:
// every write point of the storage operations, one at a time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/breakdown_chain.h"
#include "journal/storage.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_record;
using testing::kBreakdownName;
using testing::kCommentName;
using testing::kJournalName;
using testing::kSpecialName;
using testing::YearFiles;

// The counted faults: one write or commit, counted over every file of the
// name from the moment the fault is set, whenever the file was opened.
TEST(StorageWriteFaults, CountedFaultsFireOnceOnTheWriteTheyName) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
  File early = drives.open("C:\\MVN1993J", OpenMode::create_truncate);
  drives.fail_write("3J", 2);
  drives.fail_write("3J", 1, 24);
  drives.fail_commit("3J", 2);
  EXPECT_TRUE(early.write_at(0, "abcd", 4));
  File late = drives.open("C:\\MVN1993J", OpenMode::read_write);
  EXPECT_FALSE(late.write_at(4, "efgh", 4)) << "the second write";
  EXPECT_EQ(late.length(), 6) << "half of it reached the file";
  EXPECT_FALSE(early.write_at(24, "x", 1)) << "the first write at 24";
  EXPECT_TRUE(late.write_at(24, "y", 1)) << "a fault fires once";
  EXPECT_TRUE(drives.open("C:\\MVN1993S", OpenMode::create_truncate).write_at(0, "s", 1));
  EXPECT_TRUE(early.commit());
  EXPECT_FALSE(late.commit());
  EXPECT_TRUE(late.commit());
  EXPECT_EQ(drives.faults_waiting(), 0);
  drives.fail_commit("3J", 1);
  drives.clear_write_faults();
  EXPECT_TRUE(late.commit());
}

// A year with two allocated receipts:
//   1: 300 over property 3 (100, record 1) and 7 (200, record 2), special
//      name "OLD NAME" (special record 2), comment "OLD NOTE" (comment record 2);
//   2: 50 over property 1 (30, record 3) and 2 (20, record 4), no companions.
struct TwoTransactions : YearFiles {
  TwoTransactions() : YearFiles("x") {
    open_files();
    CurrentTransaction& t = current();
    begin_receipt(300);
    t.record.payor_payee = kSpecialPayorPayee;
    t.record.special_link = 2;
    t.special_name = "OLD NAME";
    t.record.comment_link = 2;
    t.comment = "OLD NOTE";
    allocate({{3, 100}, {7, 200}});
    EXPECT_TRUE(write_transaction(h.app, 1));
    begin_receipt(50);
    allocate({{1, 30}, {2, 20}});
    EXPECT_TRUE(write_transaction(h.app, 2));
  }

  void begin_receipt(int32_t amount) {
    current() = CurrentTransaction{};
    current().record = journal_record(amount, kReceipt);
    current().bank_effects = {kReceipt, kNotUsed, kNotUsed};
    pack_bank_effects(current());
  }
  void allocate(std::initializer_list<std::pair<int, int32_t>> shares) {
    EXPECT_TRUE(begin_allocation(h.app, 17));
    for (auto [property, amount] : shares) current().allocation[property].amount = amount;
  }
  void correct(uint32_t n) {
    EXPECT_TRUE(read_transaction(h.app, n));
    load_allocation(h.app);
  }
};

// One storage operation on the year: `prepare` sets up the current
// transaction as a screen leaves it, `write` records it.
struct Case {
  const char* name;
  std::function<void(TwoTransactions&)> prepare;
  std::function<bool(App&)> write;
};

// Transaction 3: special name, comment and a chain of two new records (5, 6).
void new_allocation(TwoTransactions& y) {
  CurrentTransaction& t = y.current();
  y.begin_receipt(200);
  t.record.payor_payee = kSpecialPayorPayee;
  t.record.special_link = 3;
  t.special_name = "ACME";
  t.record.comment_link = 3;
  t.comment = "NOTE";
  y.allocate({{4, 120}, {5, 80}});
}

// Transaction 1 corrected: new special name and comment in place, property 3
// lowered, properties 2 and 9 appended (records 5, 6), record 2 relinked to 5.
void add_shares(TwoTransactions& y) {
  y.correct(1);
  CurrentTransaction& t = y.current();
  t.special_name = "NEW NAME";
  t.comment = "NEW NOTE";
  t.allocation[3].amount = 90;
  t.allocation[2].amount = 150;
  t.allocation[9].amount = 60;
  t.record.amount = 500;
}

// Transaction 2 corrected in place: property 1 to 0, property 2 to 70.
void rewrite_shares(TwoTransactions& y) {
  y.correct(2);
  y.current().allocation[1].amount = 0;
  y.current().allocation[2].amount = 70;
  y.current().record.amount = 70;
}

void delete_first(TwoTransactions& y) {
  EXPECT_TRUE(read_journal_record(y.h.app, 1));
  y.current().record.flags |= kDeletedBit;
}

const Case kNewAllocation{"new allocation", new_allocation,
                          [](App& app) { return write_transaction(app, 3); }};
const Case kAddShares{"correction adding shares", add_shares,
                      [](App& app) { return write_transaction(app, 1); }};
const Case kRewriteShares{"correction rewriting shares", rewrite_shares,
                          [](App& app) { return write_transaction(app, 2); }};
const Case kStoreAllocation{"store_allocation adding shares", add_shares,
                            [](App& app) { return store_allocation(app); }};
const Case kRewriteRecord{"rewrite_journal_record", delete_first,
                          [](App& app) { return rewrite_journal_record(app, 1); }};
const Case* const kCases[] = {&kNewAllocation, &kAddShares, &kRewriteShares, &kStoreAllocation,
                              &kRewriteRecord};

// One write point: the write at a byte offset of a file, or its n-th commit.
struct WritePoint {
  const Case* operation;
  const char* file;
  std::optional<int64_t> write_at;
  int commit = 0;
  const char* what;
};

constexpr int64_t kSpecial2 = 40, kSpecial3 = 80, kComment2 = 70, kComment3 = 140;

const WritePoint kWritePoints[] = {
    {&kNewAllocation, kSpecialName, kSpecial3, 0, "special name"},
    {&kNewAllocation, kSpecialName, {}, 1, "special commit"},
    {&kNewAllocation, kCommentName, kComment3, 0, "comment"},
    {&kNewAllocation, kCommentName, {}, 1, "comment commit"},
    {&kNewAllocation, kBreakdownName, 5 * 8, 0, "records 5-6"},
    {&kNewAllocation, kBreakdownName, {}, 1, "breakdown commit"},
    {&kNewAllocation, kJournalName, 2 * 24, 0, "journal record 3"},
    {&kNewAllocation, kJournalName, {}, 1, "journal commit"},

    {&kAddShares, kSpecialName, kSpecial2, 0, "special name in place"},
    {&kAddShares, kSpecialName, {}, 1, "special commit"},
    {&kAddShares, kCommentName, kComment2, 0, "comment in place"},
    {&kAddShares, kCommentName, {}, 1, "comment commit"},
    {&kAddShares, kBreakdownName, 5 * 8, 0, "appended records 5-6"},
    {&kAddShares, kBreakdownName, {}, 1, "commit of the appended records"},
    {&kAddShares, kBreakdownName, 1 * 8, 0, "record 1 rewritten"},
    {&kAddShares, kBreakdownName, 2 * 8, 0, "record 2 relinked to 5"},
    {&kAddShares, kBreakdownName, {}, 2, "commit of the chain"},
    {&kAddShares, kJournalName, 0, 0, "journal record 1"},
    {&kAddShares, kJournalName, {}, 1, "journal commit"},

    {&kRewriteShares, kBreakdownName, 3 * 8, 0, "record 3 to 0"},
    {&kRewriteShares, kBreakdownName, 4 * 8, 0, "record 4"},
    {&kRewriteShares, kBreakdownName, {}, 1, "commit of the chain"},
    {&kRewriteShares, kJournalName, 24, 0, "journal record 2"},
    {&kRewriteShares, kJournalName, {}, 1, "journal commit"},

    {&kStoreAllocation, kBreakdownName, 5 * 8, 0, "appended records 5-6"},
    {&kStoreAllocation, kBreakdownName, {}, 1, "commit of the appended records"},
    {&kStoreAllocation, kBreakdownName, 1 * 8, 0, "record 1 rewritten"},
    {&kStoreAllocation, kBreakdownName, 2 * 8, 0, "record 2 relinked to 5"},
    {&kStoreAllocation, kBreakdownName, {}, 2, "commit of the chain"},

    {&kRewriteRecord, kJournalName, 0, 0, "journal record 1"},
    {&kRewriteRecord, kJournalName, {}, 1, "journal commit"},
};

struct Snapshot {
  std::vector<uint8_t> journal, special, comment, breakdown;
  uint32_t next_journal, next_special, next_comment, next_breakdown;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(YearFiles& y) {
  const DataFileSet& f = y.files();
  return {y.bytes(kJournalName),   y.bytes(kSpecialName), y.bytes(kCommentName),
          y.bytes(kBreakdownName), f.next_journal,        f.next_special,
          f.next_comment,          f.next_breakdown};
}

// The records of one file that differ, by number ("B 1 2 +5 +6" when records 1
// and 2 changed and 5 and 6 were added), and the size when it is not whole.
std::string file_changes(char letter, const std::vector<uint8_t>& was,
                         const std::vector<uint8_t>& now, std::size_t size, int first) {
  std::string text;
  for (std::size_t at = 0; at < std::max(was.size(), now.size()); at += size) {
    auto slice = [&](const std::vector<uint8_t>& bytes) {
      if (at >= bytes.size()) return std::vector<uint8_t>{};
      return std::vector<uint8_t>(
          bytes.begin() + static_cast<std::ptrdiff_t>(at),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, bytes.size())));
    };
    if (slice(was) == slice(now)) continue;
    text += ' ';
    if (at >= was.size()) text += '+';
    if (at >= now.size()) text += '-';
    text += std::to_string(static_cast<int>(at / size) + first);
  }
  if (now.size() % size != 0) text += " (" + std::to_string(now.size()) + " bytes)";
  return text.empty() ? text : std::string(" ") + letter + text;
}

// What differs between two snapshots, empty when nothing does.
std::string changes(const Snapshot& was, const Snapshot& now) {
  std::string text = file_changes('J', was.journal, now.journal, kJournalRecordSize, 1) +
                     file_changes('S', was.special, now.special, kSpecialRecordSize, 1) +
                     file_changes('C', was.comment, now.comment, kCommentRecordSize, 1) +
                     file_changes('B', was.breakdown, now.breakdown, kBreakdownRecordSize, 0);
  auto next = [&](const char* name, uint32_t a, uint32_t b) {
    if (a != b) text += std::string(" next ") + name + " " + std::to_string(b);
  };
  next("J", was.next_journal, now.next_journal);
  next("S", was.next_special, now.next_special);
  next("C", was.next_comment, now.next_comment);
  next("B", was.next_breakdown, now.next_breakdown);
  return text;
}

void expect_same_transaction(const CurrentTransaction& a, const CurrentTransaction& b) {
  EXPECT_EQ(a.record, b.record);
  EXPECT_EQ(a.special_name, b.special_name);
  EXPECT_EQ(a.comment, b.comment);
  EXPECT_EQ(a.allocation.entries, b.allocation.entries);
  EXPECT_EQ(a.allocation.highest, b.allocation.highest);
}

// What the case leaves when nothing fails.
Snapshot recorded(const Case& operation) {
  TwoTransactions y;
  operation.prepare(y);
  EXPECT_TRUE(operation.write(y.h.app)) << operation.name;
  return snapshot(y);
}

// A failure at any point: the message names the file, one key acknowledges
// it, the caller leaves for the main menu, and the files, the next numbers
// and the current transaction are all as they were before the write began,
// so that the same transaction can be recorded whole once the disk writes.
TEST(StorageWriteFaults, EveryWritePointLeavesTheFilesAsTheyWere) {
  for (const WritePoint& point : kWritePoints) {
    SCOPED_TRACE(std::string(point.operation->name) + ": " + point.what);
    TwoTransactions y;
    const Snapshot before = snapshot(y);
    point.operation->prepare(y);
    const CurrentTransaction prepared = y.current();
    if (point.write_at) {
      y.h.drives.fail_write(point.file, 1, *point.write_at);
    } else {
      y.h.drives.fail_commit(point.file, point.commit);
    }

    EXPECT_FALSE(point.operation->write(y.h.app));
    EXPECT_EQ(y.h.drives.faults_waiting(), 0) << "the fault fired";
    EXPECT_NE(y.h.row(kStorageMessageRow).find(write_error_message(point.file)), std::string::npos)
        << y.h.row(kStorageMessageRow);
    EXPECT_EQ(y.h.console.keys_left(), 0u) << "one key acknowledges it";
    EXPECT_EQ(y.h.app.commands.pending, pending::kMainMenu);
    EXPECT_EQ(changes(before, snapshot(y)), "") << "files and next numbers";
    expect_same_transaction(y.current(), prepared);

    y.h.drives.clear_write_faults();
    y.h.app.commands.pending = pending::kNone;
    EXPECT_TRUE(point.operation->write(y.h.app));
    EXPECT_EQ(changes(recorded(*point.operation), snapshot(y)), "");
  }
}

// The table holds every write and commit of the four files: one more of
// either never comes to any of them. (The change log's own appends are not
// the table's: the log is checked by its own tests.)
TEST(StorageWriteFaults, TheTableHoldsEveryWritePoint) {
  for (const Case* operation : kCases) {
    SCOPED_TRACE(operation->name);
    TwoTransactions y;
    operation->prepare(y);
    for (const char* file : {kJournalName, kSpecialName, kCommentName, kBreakdownName}) {
      int writes = 0;
      int commits = 0;
      for (const WritePoint& point : kWritePoints) {
        if (point.operation != operation || std::string(point.file) != file) continue;
        (point.write_at ? writes : commits) += 1;
      }
      y.h.drives.fail_write(file, writes + 1);
      y.h.drives.fail_commit(file, commits + 1);
    }
    EXPECT_TRUE(operation->write(y.h.app));
    EXPECT_EQ(y.h.drives.faults_waiting(), 8);
  }
}

// The relink fails and so does putting the old record 2 back: the chain on
// disk may now name records 5 and 6, so their numbers are never given again,
// and the next try appends afresh and relinks record 2 past them.
TEST(StorageWriteFaults, NumbersAFailedChainMayNameStayTaken) {
  for (const Case* operation : {&kAddShares, &kStoreAllocation}) {
    SCOPED_TRACE(operation->name);
    TwoTransactions y;
    operation->prepare(y);
    const CurrentTransaction prepared = y.current();
    y.h.drives.fail_write(kBreakdownName, 1, 2 * 8);
    y.h.drives.fail_write(kBreakdownName, 2, 2 * 8);
    EXPECT_FALSE(operation->write(y.h.app));
    EXPECT_EQ(y.h.drives.faults_waiting(), 0);
    EXPECT_EQ(y.files().next_breakdown, 7u);
    expect_same_transaction(y.current(), prepared);

    y.h.app.commands.pending = pending::kNone;
    EXPECT_TRUE(operation->write(y.h.app));
    EXPECT_EQ(y.files().next_breakdown, 9u);
    std::vector<std::pair<uint32_t, int32_t>> chain;
    walk_allocation_chain(
        1, [&](uint32_t r) { return read_breakdown_record_from(y.files().breakdown, r); },
        [&](uint32_t r, const BreakdownRecord& record) {
          chain.push_back({r, record.amount});
        });
    EXPECT_EQ(chain,
              (std::vector<std::pair<uint32_t, int32_t>>{{1, 90}, {2, 200}, {7, 150}, {8, 60}}));
  }
}

}  // namespace
}  // namespace morvane
