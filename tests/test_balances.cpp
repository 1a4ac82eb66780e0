/*
 * Checks how a journal becomes bank balances, sums by cleared statement and reports of balances
 * beyond 9,999,999.99 either way, with amounts held in cents. The arithmetic tests hand records to
 * pass_over, which runs the pass over their bytes in memory and collects the breaches. Two
 * randomised tests work out the expected result by applying the single-record rule to each
 * undeleted record and then finishing the cleared sums, and the pass must match it exactly. The
 * tests of compute_bank_balances put a journal on disk, open the files and only then compute, with
 * scripted keys to answer the breach messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/app.h"
#include "app/commands.h"
#include "balances/balance_check.h"
#include "balances/bank_balances.h"
#include "screen/screen.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;
using testing::YearFiles;

// Gives each bank four bits for its statement number, bank 1 lowest, so statements 2 and 3 for
// banks 1 and 2 make 0x32. Numbers run from 0, not cleared, to 15.
JournalRecord cleared_on(JournalRecord record, int bank1, int bank2 = 0, int bank3 = 0) {
  record.cleared_statements = static_cast<uint16_t>(bank1 | (bank2 << 4) | (bank3 << 8));
  return record;
}

JournalRecord deleted(JournalRecord record) {
  record.flags |= kDeletedBit;
  return record;
}

// What one pass produced, with the breaches in the order they were reported.
struct Pass {
  BankBalances balances;
  std::vector<BalanceBreach> breaches;
};

// Encodes the records as they would lie in the file, so the pass decodes real bytes. The callback
// adds to the result while the pass is still running, and the balances are stored once it returns.
Pass pass_over(const std::vector<JournalRecord>& records) {
  Pass pass;
  std::vector<uint8_t> bytes = journal_bytes(records);
  pass.balances =
      bank_balances_of(bytes, [&](const BalanceBreach& b) { pass.breaches.push_back(b); });
  return pass;
}

TEST(BankBalances, ReceiptsDisbursementsAndTransfers) {
  Pass pass = pass_over({
      journal_record(10'000, kReceipt),
      journal_record(2'500, kDisbursement),
      journal_record(-100, kReceipt),                  // a negative amount reverses the direction
      journal_record(1'000, kDisbursement, kReceipt),  // transfer from bank 1 to bank 2
      deleted(journal_record(999'999, kReceipt)),
      journal_record(7, kNotUsed, kNotUsed, kReceipt),
  });
  EXPECT_TRUE(pass.breaches.empty());
  // Comes to 6,400 cents. The negative receipt takes 100 away, and the deleted 999,999 adds
  // nothing.
  EXPECT_EQ(pass.balances.balance(1), 10'000 - 2'500 - 100 - 1'000);
  EXPECT_EQ(pass.balances.balance(2), 1'000);
  EXPECT_EQ(pass.balances.balance(3), 7);
}

TEST(BankBalances, ClearedTableHoldsRunningSumsOfStatementsOneToFourteen) {
  Pass pass = pass_over({
      cleared_on(journal_record(100, kReceipt), 1),
      cleared_on(journal_record(20, kDisbursement), 2),
      cleared_on(journal_record(5, kReceipt), 14),
      cleared_on(journal_record(1'000, kReceipt), 15),
      journal_record(3, kReceipt),
      cleared_on(journal_record(40, kDisbursement, kReceipt), 2, 3),
  });
  const BankBalances& b = pass.balances;
  // Slot 0 gathers the uncleared amounts and stays outside the running sums. Otherwise these 3
  // cents would turn up in every statement.
  EXPECT_EQ(b.cleared_balance(1, 0), 3) << "not cleared";
  EXPECT_EQ(b.cleared_balance(1, 1), 100);
  EXPECT_EQ(b.cleared_balance(1, 2), 100 - 20 - 40);
  // No record is cleared on statement 13. It carries on the sum of statement 2, 100 - 20 - 40 =
  // 40, and statement 14 then adds its 5.
  EXPECT_EQ(b.cleared_balance(1, 13), 40);
  EXPECT_EQ(b.cleared_balance(1, 14), 45) << "statement 15 is never part of a sum";
  EXPECT_EQ(b.cleared_balance(1, 15), 1'000);
  // The current balance takes in every amount whatever its statement, so slots 0 and 15 count here
  // too.
  EXPECT_EQ(b.balance(1), 100 - 20 + 5 + 1'000 + 3 - 40);
  // The transfer is cleared on statement 2 in bank 1 but on statement 3 in bank 2, so bank 2's
  // sums are still zero at statement 2.
  EXPECT_EQ(b.cleared_balance(2, 2), 0);
  EXPECT_EQ(b.cleared_balance(2, 3), 40);
  EXPECT_EQ(b.cleared_balance(2, 14), 40);
}

TEST(BankBalances, TheLimitItselfIsAcceptedOneCentMoreIsNot) {
  Pass exact =
      pass_over({journal_record(500'000'000, kReceipt), journal_record(499'999'999, kReceipt)});
  EXPECT_TRUE(exact.breaches.empty());
  // 999,999,999 cents is the largest balance a further amount may lead to, and it is reached here
  // without a report.
  EXPECT_EQ(exact.balances.balance(1), 999'999'999);

  Pass over =
      pass_over({journal_record(500'000'000, kReceipt), journal_record(500'000'000, kReceipt)});
  // A breach holds the transaction number, the bank and whether the upper limit was passed. The
  // second receipt would have made 1,000,000,000, one cent too much.
  EXPECT_EQ(over.breaches, (std::vector<BalanceBreach>{{2, 1, true}}));
  EXPECT_EQ(over.balances.balance(1), 500'000'000) << "the record is not applied";

  Pass down =
      pass_over({journal_record(500'000'000, kDisbursement),
                 journal_record(499'999'999, kDisbursement), journal_record(1, kDisbursement)});
  EXPECT_EQ(down.breaches, (std::vector<BalanceBreach>{{3, 1, false}}));
  // The lower limit mirrors the upper one: the first two payments reach -999,999,999 exactly, and
  // the third is refused.
  EXPECT_EQ(down.balances.balance(1), -999'999'999);
}

TEST(BankBalances, ABankAtZeroIsNeverReported) {
  // Each bank starts at zero and gets its whole 20,000,000.00 in one record. That is far beyond
  // the limit, yet it is accepted because the balance before it was zero.
  Pass pass = pass_over({journal_record(2'000'000'000, kReceipt),
                         journal_record(-2'000'000'000, kNotUsed, kReceipt)});
  EXPECT_TRUE(pass.breaches.empty());
  EXPECT_EQ(pass.balances.balance(1), 2'000'000'000);
  EXPECT_EQ(pass.balances.balance(2), -2'000'000'000);
  // A damaged amount that has no positive counterpart must not overflow.
  Pass extreme =
      pass_over({journal_record(INT32_MIN, kDisbursement), journal_record(INT32_MIN, kReceipt)});
  // INT32_MIN negated would be 2,147,483,648, one more than an int32_t can hold. Only the number
  // of breaches is pinned down here, not the balances left behind.
  EXPECT_EQ(extreme.breaches.size(), 1u);
}

TEST(BankBalances, DeletedRecordsCountInTheTransactionNumber) {
  Pass pass = pass_over({
      journal_record(999'999'999, kReceipt),
      deleted(journal_record(5, kReceipt)),
      deleted(journal_record(5, kReceipt)),
      journal_record(1, kReceipt),
  });
  // The number is the record's place in the journal counted from 1. The two deleted records take 2
  // and 3, so the last receipt is transaction 4.
  EXPECT_EQ(pass.breaches, (std::vector<BalanceBreach>{{4, 1, true}}));
}

TEST(BankBalances, ABreachStopsTheRecordAtThatBankOnly) {
  // Bank 2 is at its limit: a transfer from bank 1 into bank 2 takes the
  // money out of bank 1 but never reaches bank 2 or bank 3.
  Pass pass = pass_over({
      journal_record(999'999'999, kNotUsed, kReceipt),
      journal_record(100, kNotUsed, kNotUsed, kReceipt),
      journal_record(50, kDisbursement, kReceipt, kNotUsed),
      journal_record(600'000'000, kReceipt),
      journal_record(600'000'000, kReceipt),
      journal_record(1, kDisbursement),
  });
  // Banks are handled in order within a record, so the transfer has already left bank 1 when bank
  // 2 refuses it. The pass then goes on with the next record.
  EXPECT_EQ(pass.breaches, (std::vector<BalanceBreach>{{3, 2, true}, {5, 1, true}}));
  // After the transfer bank 1 holds -50, then 599,999,950. The second 600,000,000 is refused, and
  // the last cent still comes off.
  EXPECT_EQ(pass.balances.balance(1), -50 + 600'000'000 - 1);
  EXPECT_EQ(pass.balances.balance(2), 999'999'999);
  EXPECT_EQ(pass.balances.balance(3), 100);
}

TEST(BankBalances, ABankTheTransactionDoesNotUseIsNeverReported) {
  Pass pass = pass_over({
      journal_record(900'000'000, kNotUsed, kReceipt),
      journal_record(-500'000'000, kReceipt, kNotUsed),
  });
  // The record leaves bank 2 unused. Counted there as a payment, the -5,000,000.00 would lift bank
  // 2 from 9,000,000.00 to 14,000,000.00, so the limit must be tested only for banks the record
  // uses.
  EXPECT_TRUE(pass.breaches.empty());
  EXPECT_EQ(pass.balances.balance(1), -500'000'000);
  EXPECT_EQ(pass.balances.balance(2), 900'000'000);
}

// The whole-journal pass takes blocks far from the limit without checking
// each bank; it must give exactly what the record-by-record rule gives.
TEST(BankBalances, BlockPassEqualsTheRecordByRecordRule) {
  // The fixed seed draws the same journals on every run with the same library, so the round
  // printed by a failure can be repeated.
  std::mt19937 random(7);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<JournalRecord> records;
    // The length varies, so journals end at different places within a block.
    const int count = pick(1, 1200);
    // Some rounds stay small, some climb to the limit, some hold damaged
    // values; some open each bank with a high balance (3,000,000.00, or
    // 9,990,000.00 that small amounts then carry over the limit).
    const int largest = round % 3 == 0 ? 99'999 : round % 3 == 1 ? 60'000'000 : INT32_MAX;
    const int opening = round % 5 == 3 ? 300'000'000 : round % 5 == 4 ? 999'000'000 : 0;
    // Each bank gets its own opening receipt. With no opening the condition fails at once and no
    // record is added.
    for (uint8_t bank = 1; opening != 0 && bank <= 3; ++bank) {
      records.push_back(journal_record(opening, bank == 1 ? kReceipt : kNotUsed,
                                       bank == 2 ? kReceipt : kNotUsed,
                                       bank == 3 ? kReceipt : kNotUsed));
    }
    for (int n = 0; n < count; ++n) {
      JournalRecord record;
      // The flags also carry the bank codes, so random bits try receipts, payments, transfers and
      // odd mixtures of them. Bit 1 is kept clear.
      record.flags = static_cast<uint8_t>(pick(0, 255) & ~2);
      record.cleared_statements = static_cast<uint16_t>(pick(0, 0xFFFF));
      // About one amount in ten is drawn from both signs, the others from zero up. The lowest
      // possible draw is -INT32_MAX, which can still be negated.
      record.amount = pick(0, 9) == 0 ? pick(-largest, largest) : pick(0, largest);
      records.push_back(record);
    }
    BankBalances expected;
    std::vector<BalanceBreach> expected_breaches;
    for (std::size_t n = 0; n < records.size(); ++n) {
      const JournalRecord& r = records[n];
      // Skipped before the rule is applied, but n still moves on, so breach numbers count deleted
      // records as the pass does.
      if (r.deleted()) continue;
      if (auto breach = add_to_bank_balances(expected, r.flags, r.cleared_statements, r.amount,
                                             static_cast<uint32_t>(n + 1))) {
        expected_breaches.push_back(*breach);
      }
    }
    // Must come after the last record: until then each statement slot holds only its own amounts,
    // and this turns them into running sums.
    finish_cleared_sums(expected);
    Pass pass = pass_over(records);
    EXPECT_EQ(pass.balances.current, expected.current) << "round " << round;
    EXPECT_EQ(pass.balances.cleared, expected.cleared) << "round " << round;
    EXPECT_EQ(pass.breaches, expected_breaches) << "round " << round;
  }
}

// Balances a block's amounts below the limit (9,900,000.00 in each bank) are
// checked record by record: every record counts as checked, and a year that
// goes over the limit now and then gives exactly the record-by-record
// rule's balances and breaches.
TEST(BankBalances, NearTheLimitEveryRecordIsCheckedByTheRule) {
  std::mt19937 random(11);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<JournalRecord> records;
  for (uint8_t bank = 1; bank <= 3; ++bank) {
    records.push_back(journal_record(990'000'000, bank == 1 ? kReceipt : kNotUsed,
                                     bank == 2 ? kReceipt : kNotUsed,
                                     bank == 3 ? kReceipt : kNotUsed));
  }
  // A rough estimate of each bank that only steers the choice of direction below. It starts at the
  // same 9,900,000.00 as the opening records.
  std::array<int64_t, 3> balance{990'000'000, 990'000'000, 990'000'000};
  for (int n = 0; n < 3000; ++n) {
    const int bank = pick(0, 2);
    // Mostly back towards 9,900,000.00; now and then a large amount past
    // either limit, or a transfer.
    int32_t amount = pick(1, 99'999);
    if (n % 97 == 0) amount = pick(1'000'000, 2'000'000'000);
    // Normally a bank below 9,900,000.00 receives and one at or above it pays, which keeps it near
    // the limit. Every 89th record instead pushes the balance further from zero.
    const bool receipt = n % 89 == 0 ? balance[bank] > 0 : balance[bank] < 990'000'000;
    std::array<uint8_t, 3> codes{kNotUsed, kNotUsed, kNotUsed};
    codes[bank] = receipt ? kReceipt : kDisbursement;
    // Every seventh record becomes a transfer with the opposite code at the next bank, where bank
    // 3 wraps round to bank 1.
    if (n % 7 == 0) codes[(bank + 1) % 3] = receipt ? kDisbursement : kReceipt;
    JournalRecord record = journal_record(amount, codes[0], codes[1], codes[2]);
    record.cleared_statements = static_cast<uint16_t>(pick(0, 0xFFFF));
    // Deleted records stay in the journal, so the numbering and the count of checked records have
    // to include them.
    if (n % 50 == 0) record.flags |= kDeletedBit;
    records.push_back(record);
    // Large amounts, which may be refused, and the far side of a transfer are left out. The
    // estimate may drift, but the expected balances are computed separately below.
    if (!record.deleted() && amount < 1'000'000) balance[bank] += receipt ? amount : -amount;
  }
  BankBalances expected;
  std::vector<BalanceBreach> expected_breaches;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const JournalRecord& r = records[n];
    if (r.deleted()) continue;
    if (auto breach = add_to_bank_balances(expected, r.flags, r.cleared_statements, r.amount,
                                           static_cast<uint32_t>(n + 1))) {
      expected_breaches.push_back(*breach);
    }
  }
  finish_cleared_sums(expected);
  Pass pass = pass_over(records);
  EXPECT_EQ(pass.balances.current, expected.current);
  EXPECT_EQ(pass.balances.cleared, expected.cleared);
  EXPECT_EQ(pass.breaches, expected_breaches);
  // Guards the test itself: if the drawn amounts seldom passed the limit, the comparison above
  // would prove little.
  EXPECT_GT(expected_breaches.size(), 20u);
  // Deleted records are included in the count, so it equals the length of the journal.
  EXPECT_EQ(pass.balances.records_checked, records.size());
  // Far from the limit, blocks are added up without a record checked.
  EXPECT_EQ(pass_over(std::vector<JournalRecord>(512, journal_record(5, kReceipt)))
                .balances.records_checked,
            0u);
}

TEST(BankBalances, BreachMessages) {
  EXPECT_EQ(breach_message({12, 1, true}, '$'),
            "After Transaction 12 Bank Account 1 exceeds $9,999,999.00");
  // 0x9C is the pound sign of code page 437. The currency sign stands before the minus, and the
  // minus also ends the hex escape in the literal.
  EXPECT_EQ(breach_message({9999, 3, false}, kPoundSign),
            "After Transaction 9999 Bank Account 3 is less than \x9C-9,999,999.00");
}

TEST(ComputeBankBalances, ShowsEachBreachAndLeavesAPendingCommand) {
  struct Case {
    const char* keys;
    uint8_t pending;
  } cases[] = {
      {"x", pending::kMainMenu},
      {"{F4}", pending::kBalances},
      {"{F5}", pending::kChangeYear},
      {"{F1}", pending::kMainMenu},
  };
  for (const auto& c : cases) {
    YearFiles f(c.keys);
    f.put(testing::kJournalName,
          journal_bytes({journal_record(999'999'999, kReceipt), journal_record(1, kReceipt)}));
    f.open_files();
    // A marker in the current transaction: a pass that read the journal through this record would
    // overwrite it.
    f.current().record.amount = 4242;
    compute_bank_balances(f.h.app);
    // The one key answers the breach message, and it also decides the command that is left.
    EXPECT_EQ(f.h.app.commands.pending, c.pending) << c.keys;
    EXPECT_EQ(f.h.text(13, 8, 56), "After Transaction 2 Bank Account 1 exceeds $9,999,999.00")
        << c.keys;
    EXPECT_EQ(f.h.attribute(13, 8), attribute_of(f.h.app.screen, Attribute::name_line));
    EXPECT_EQ(f.h.app.balances.banks.balance(1), 999'999'999);
    EXPECT_EQ(f.current().record.amount, 4242) << "the current transaction is untouched";
  }
}

TEST(ComputeBankBalances, WaitsForAKeyAtEveryBreachAndIgnoresATornRecord) {
  YearFiles f("ab");
  std::vector<uint8_t> bytes = journal_bytes({
      journal_record(999'999'999, kReceipt),
      journal_record(1, kReceipt),
      journal_record(-999'999'999, kNotUsed, kReceipt),
      journal_record(-1, kNotUsed, kReceipt),
  });
  // Ten bytes of a record cut short at the end of the file. They must neither be added nor be
  // reported as a fifth transaction.
  bytes.resize(bytes.size() + 10, 0xFF);
  f.put(testing::kJournalName, bytes);
  f.open_files();
  compute_bank_balances(f.h.app);
  // Two breaches use up both keys. A message that did not wait would leave one over.
  EXPECT_EQ(f.h.console.keys_left(), 0u);
  EXPECT_EQ(f.h.text(13, 8, 62), "After Transaction 4 Bank Account 2 is less than $-9,999,999.00");
  // The refused cent leaves bank 2 at its lower limit, and only the second message is still on the
  // screen.
  EXPECT_EQ(f.h.app.balances.banks.balance(2), -999'999'999);

  YearFiles empty;
  empty.open_files();
  // Leftovers of an earlier pass. Computing must start again from zero even when there is nothing
  // to add.
  empty.h.app.balances.banks.current = {1, 2, 3};
  compute_bank_balances(empty.h.app);
  EXPECT_EQ(empty.h.app.balances.banks.current, (std::array<int32_t, 3>{0, 0, 0}));
}

// The second message stands alone: nothing of the longer first one is left.
TEST(ComputeBankBalances, AShorterBreachMessageLeavesNoTailOfTheOneBefore) {
  // One key for two breaches: it answers the first message, and the run stops with the second on
  // the screen.
  YearFiles f("a");
  f.put(testing::kJournalName, journal_bytes({
                                   journal_record(-999'999'999, kReceipt),
                                   journal_record(-1, kReceipt),
                                   journal_record(999'999'999, kNotUsed, kReceipt),
                                   journal_record(1, kNotUsed, kReceipt),
                               }));
  f.open_files();
  EXPECT_FALSE(f.h.run_step(compute_bank_balances)) << "waiting at the second breach";
  const std::string message = "After Transaction 4 Bank Account 2 exceeds $9,999,999.00";
  // The longest message has a four-digit transaction number and the wording for the lower limit,
  // 65 characters against the 56 of this one. The nine cells after the text must be blank.
  const std::size_t longest = breach_message({kMaxTransactions, 3, false}, '$').size();
  EXPECT_EQ(f.h.text(13, 8, static_cast<int>(longest)),
            message + std::string(longest - message.size(), ' '));
}

// The pass reads the journal block by block and never past transaction
// 9,999, however large a damaged or sparse file is.
TEST(ComputeBankBalances, ReadsTransactionsOneTo9999OfAFileOfAnySize) {
  YearFiles f("x");
  std::vector<JournalRecord> records(kMaxTransactions + 1, journal_record(0, kReceipt));
  // With the 500 and 499 on either side of the block boundary this makes exactly 999,999,999. If
  // either record were lost, transaction 9999 would stay within the limit and no breach would
  // appear.
  records[0].amount = 999'999'000;
  records[kPassBlockRecords - 1].amount = 500;  // the last of the first block
  records[kPassBlockRecords].amount = 499;      // the first of the second
  records[kMaxTransactions - 1].amount = 1;     // passes the limit
  records[kMaxTransactions].amount = 7;         // number 10,000: never read
  f.put(testing::kJournalName, journal_bytes(records));
  // Stretches the file to 2^40 bytes, with zeros after the records. A pass that loaded it whole or
  // read to its end could not finish in reasonable time or memory.
  std::filesystem::resize_file(f.path(testing::kJournalName), std::uintmax_t{1} << 40);
  f.open_files();
  compute_bank_balances(f.h.app);
  EXPECT_EQ(f.h.app.balances.banks.balance(1), 999'999'999);
  EXPECT_EQ(f.h.text(13, 8, 59), "After Transaction 9999 Bank Account 1 exceeds $9,999,999.00");
  // Reading transaction 10,000 would add 7 cents to a bank at its limit and raise a second breach,
  // for which there is no key.
  EXPECT_EQ(f.h.console.keys_left(), 0u) << "one breach, one key";
}

}  // namespace
}  // namespace morvane
