// The property balance pass, its page moves and the balance screens' texts.
#include <gtest/gtest.h>

#include <vector>

#include "balances/balance_lines.h"
#include "balances/property_balances.h"
#include "balances/property_pass.h"
#include "journal/records.h"
#include "support/generated_year.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;

// The record comes in by value, so the change stays in the copy and calls can be nested inside a
// journal's initializer. The field takes a property number, 0 for none, or kAllocationBase plus
// the number of the breakdown record where a chain of shares starts.
JournalRecord on_property(JournalRecord record, uint16_t property) {
  record.property = property;
  return record;
}

JournalRecord deleted(JournalRecord record) {
  // OR-ing the bit in keeps the other flags. The amount and banks stay as well, so a deleted
  // record that was counted by mistake would show in the sums.
  record.flags |= kDeletedBit;
  return record;
}

// A breakdown file: filler record 0, then the given records.
std::vector<uint8_t> breakdown_bytes(const std::vector<BreakdownRecord>& records) {
  // The filler makes the first share given record 1, so links and chain starts in the tests are
  // plain record numbers and 0 is free to end a chain.
  std::vector<uint8_t> bytes(kBreakdownRecordSize, ' ');
  for (const auto& record : records) {
    auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

// The reader holds the file by reference, so the vector must outlive the returned blocks. It
// answers with the number of whole records copied, 0 at or past the end.
BreakdownBlocks blocks_over(const std::vector<uint8_t>& file, int* reads = nullptr) {
  return BreakdownBlocks([&file, reads](uint32_t first, std::span<uint8_t> into) {
    if (reads != nullptr) ++*reads;
    const std::size_t at = std::size_t{first} * kBreakdownRecordSize;
    // This test has to come before the subtraction below, which is unsigned and would wrap for a
    // position past the end.
    if (at >= file.size()) return std::size_t{0};
    const std::size_t bytes = std::min(into.size(), file.size() - at);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), bytes, into.begin());
    return bytes / kBreakdownRecordSize;
  });
}

PropertyBalances pass_over(const std::vector<JournalRecord>& journal,
                           const std::vector<uint8_t>& breakdown) {
  PropertyBalances balances;
  BreakdownBlocks blocks = blocks_over(breakdown);
  add_property_records(balances, journal_bytes(journal), blocks);
  return balances;
}

TEST(PropertyBalances, ReceiptsLessDisbursementsPerPropertyAndForAll) {
  // Record 1 gives property 7 its 6,000 and links to record 2, which gives property 9 its 4,000
  // and ends the chain with link 0.
  const auto breakdown = breakdown_bytes({{2, 7, 0, 6'000}, {0, 9, 0, 4'000}});
  const PropertyBalances b = pass_over(
      {
          on_property(journal_record(50'000, kReceipt), 3),
          on_property(journal_record(20'000, kNotUsed, kDisbursement), 3),
          on_property(journal_record(-1'000, kReceipt), 4),  // a negative receipt takes away
          on_property(journal_record(10'000, kNotUsed, kNotUsed, kReceipt), kAllocationBase + 1),
          on_property(journal_record(777, kReceipt), 0),  // no property: the total only
          on_property(journal_record(9'999, kDisbursement, kReceipt), 3),  // a transfer
          on_property(journal_record(8'888, kNotUsed, kDisbursement, kReceipt), 3),
          deleted(on_property(journal_record(5'555, kReceipt), 3)),
          deleted(on_property(journal_record(5'555, kDisbursement), kAllocationBase + 1)),
      },
      breakdown);
  EXPECT_EQ(b.of(3), 30'000);
  EXPECT_EQ(b.of(4), -1'000);
  EXPECT_EQ(b.of(7), 6'000);
  EXPECT_EQ(b.of(9), 4'000);
  // The total is 39,777. The four properties add up to 39,000, and the missing 777 is the receipt
  // booked to no property.
  EXPECT_EQ(b.all(), 50'000 - 20'000 - 1'000 + 10'000 + 777);
  EXPECT_TRUE(b.any_negative());
  // The remaining properties go into one sum, where a booking to a wrong property would show.
  int64_t others = 0;
  for (int p = 1; p <= kListItemCount; ++p)
    others += (p == 3 || p == 4 || p == 7 || p == 9) ? 0 : b.of(p);
  EXPECT_EQ(others, 0);
}

TEST(PropertyBalances, DamagedChainsEndAndNeverCountAPropertyTwice) {
  // Record 1 loops back to itself; record 2's chain repeats property 5 (the
  // later share counts, as the allocation screen shows it) and names
  // property 0 and 251, which are no properties, then runs past the end.
  const auto breakdown = breakdown_bytes({
      {1, 4, 0, 100},
      {3, 5, 0, 200},
      {4, 0, 0, 300},
      {5, 251, 0, 400},
      {99, 5, 0, 50},
  });
  // The first receipt gives property 4 its 100 once. The disbursement walks records 2, 3, 4 and 5
  // and books -50, not -200 or -250, to property 5. The last receipt starts at record 40, past the
  // end, so no property gets a share, yet the total still takes its amount: 1,000 - 1,000 + 1,000.
  const PropertyBalances b =
      pass_over({on_property(journal_record(1'000, kReceipt), kAllocationBase + 1),
                 on_property(journal_record(1'000, kDisbursement), kAllocationBase + 2),
                 on_property(journal_record(1'000, kReceipt), kAllocationBase + 40)},
                breakdown);
  EXPECT_EQ(b.of(4), 100);
  EXPECT_EQ(b.of(5), -50);
  EXPECT_EQ(b.all(), 1'000);
  EXPECT_TRUE(b.any_negative());
}

TEST(PropertyBalances, OneBlockReadOnceHoweverManyChainsReachIt) {
  std::vector<BreakdownRecord> shares;
  std::vector<JournalRecord> journal;
  // Each journal record starts a chain of its own, one share long, so a hundred separate lookups
  // go through the same blocks object.
  for (uint16_t r = 1; r <= 100; ++r) {
    shares.push_back({0, static_cast<uint8_t>(r), 0, 1});
    journal.push_back(on_property(journal_record(1, kReceipt), kAllocationBase + r));
  }
  const auto breakdown = breakdown_bytes(shares);
  int reads = 0;
  BreakdownBlocks blocks = blocks_over(breakdown, &reads);
  PropertyBalances b;
  add_property_records(b, journal_bytes(journal), blocks);
  // The count is checked before the two lookups below, so whatever those read does not enter it.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(b.of(100), 1);
  EXPECT_EQ(blocks.record(101), nullptr) << "past the end of the file";
  EXPECT_EQ(blocks.record(kMaxBreakdownRecord + 1), nullptr);
}

TEST(PropertyBalances, SumsAre64Bit) {
  // Three disbursements of 9,999,999.99 from one property: 32-bit cents
  // would wrap to a large positive total.
  const JournalRecord most = on_property(journal_record(999'999'999, kDisbursement), 1);
  // In 32 bits -2,999,999,997 would come out as 1,294,967,299.
  const PropertyBalances b = pass_over({most, most, most}, breakdown_bytes({}));
  EXPECT_EQ(b.all(), -2'999'999'997);
  EXPECT_EQ(b.of(1), -2'999'999'997);
  EXPECT_EQ(all_properties_text(b.all(), '$'),
            "Balance of All Receipts Less All Disbursements $*************");
  // The amount has thirteen columns after the sign. -9,999,999.99 and 99,999,999.99 just fill
  // them; -29,999,999.97 needs fourteen and is replaced by asterisks.
  EXPECT_EQ(money_text(-999'999'999, '$'), "$-9,999,999.99");
  EXPECT_EQ(money_text(9'999'999'999, '$'), "$99,999,999.99");
  EXPECT_EQ(money_text(-2'999'999'997, '$'), "$*************");
}

// The pass over files on disk against the sums the generator made the
// transactions to have: a small year and the fullest the numbering allows.
TEST(PropertyBalances, GeneratedYearsMatchTheirIndependentSums) {
  for (const testing::YearShape shape :
       {testing::YearShape{400, 6'000, 7}, testing::YearShape{9'999, 65'285, 1991}}) {
    const testing::GeneratedYear year = testing::generate_year(shape);
    ASSERT_EQ(year.journal.size(), shape.transactions * std::size_t{kJournalRecordSize});
    // The one record more than the shares is the filler record 0.
    ASSERT_EQ(year.breakdown.size(), (shape.shares + 1) * std::size_t{kBreakdownRecordSize});
    testing::YearFiles files;
    files.put(testing::kJournalName, year.journal);
    files.put(testing::kBreakdownName, year.breakdown);
    files.open_files();
    const PropertyBalances b = compute_property_balances(files.files());
    for (int p = 0; p <= kListItemCount; ++p) {
      EXPECT_EQ(b.of(p), year.property_sums[static_cast<std::size_t>(p)])
          << "property " << p << " of " << shape.transactions;
    }
  }
}

TEST(PropertyBalances, TheFilesAreReadOnlyAsFarAsTheirNumbersReach) {
  // A 10,000th journal record and a breakdown record 65,536 are no part of
  // the year; a chain whose link points past 65,535 ends there.
  std::vector<JournalRecord> journal(kMaxTransactions, journal_record(0, kReceipt));
  // The last journal record that counts starts its chain at the highest possible start, so both
  // limits are reached by one transaction.
  journal.back() = on_property(journal_record(1, kReceipt), kAllocationBase + kMaxChainStart);
  journal.push_back(on_property(journal_record(1'000, kReceipt), 2));
  std::vector<BreakdownRecord> shares(kMaxLinkedRecord + 1, BreakdownRecord{0, 0, 0, 0});
  // Share i of the vector is record i + 1 of the file. The chain goes from record kMaxChainStart
  // to record kMaxLinkedRecord and ends there.
  shares[kMaxChainStart - 1] = {kMaxLinkedRecord, 3, 0, 1};
  shares[kMaxLinkedRecord - 1] = {0, 4, 0, 5};
  shares[kMaxLinkedRecord] = {0, 6, 0, 1'000};  // record 65,536
  testing::YearFiles files;
  files.put(testing::kJournalName, journal_bytes(journal));
  files.put(testing::kBreakdownName, breakdown_bytes(shares));
  files.open_files();
  const PropertyBalances b = compute_property_balances(files.files());
  // The total takes the transaction's own amount, 1, while the shares book 1 and 5: they are not
  // made to agree. Reading the extra journal record would give 1,001.
  EXPECT_EQ(b.all(), 1);
  EXPECT_EQ(b.of(2), 0);
  EXPECT_EQ(b.of(3), 1);
  EXPECT_EQ(b.of(4), 5);
  EXPECT_EQ(b.of(6), 0);
}

TEST(PropertyPages, MoveFifteenPlacesAndStopAtTheEnds) {
  // Pages begin at 1, 16, 31 and so on up to 241. Going back from 1 or on from 241 stays where it
  // is.
  const struct {
    int first, previous, next;
  } cases[] = {{1, 1, 16}, {16, 1, 31}, {226, 211, 241}, {241, 226, 241}};
  for (const auto& c : cases) {
    EXPECT_EQ(previous_property_page(c.first), c.previous) << c.first;
    EXPECT_EQ(next_property_page(c.first), c.next) << c.first;
  }
}

TEST(BalanceLines, StatementRowsInEitherDateOrder) {
  const StatementDate january_31{1, 31};
  // The date is filled out to ten columns and the amount takes fourteen with its currency sign,
  // which makes the 24 that the damaged date below must keep too.
  EXPECT_EQ(statement_row_text(january_31, "91", true, 12'345, '$'), "1/31/91   $       123.45");
  EXPECT_EQ(statement_row_text(january_31, "91", false, 0, '$'), "31/1/91   $         0.00");
  EXPECT_EQ(statement_row_text({12, 5}, "91", true, -5, kPoundSign), "12/5/91   \x9c        -0.05");
  EXPECT_EQ(statement_row_text({0, 0}, "91", true, 100, '$'), "") << "no statement";
  EXPECT_EQ(statement_row_text({200, 199}, "91", true, 0, '$').size(), 24u) << "damaged date";
}

TEST(BalanceLines, PropertyRows) {
  ListImage properties{};
  make_blank_list(properties);
  set_item_name(properties, 7, "ELM STREET");
  const std::string name = "ELM STREET" + std::string(30, ' ');
  // A row is 60 columns wide: 5 for the number, 40 for the name, a blank, then the sign and 13 for
  // the amount. A zero balance is left out just when the property has no name either.
  EXPECT_EQ(property_row_text(properties, 7, 0, '$'), "7    " + name + " $         0.00");
  EXPECT_EQ(property_row_text(properties, 7, -2'500, '$'), "7    " + name + " $       -25.00");
  EXPECT_EQ(property_row_text(properties, 250, 0, '$'), "250" + std::string(57, ' '))
      << "no name and nothing booked";
  EXPECT_EQ(property_row_text(properties, 8, 100, '$'),
            "8" + std::string(45, ' ') + "$         1.00")
      << "booked to a property without a name";
}

}  // namespace
}  // namespace morvane
