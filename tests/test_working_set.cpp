// The working set: what the selection takes in, with which amount, and the
// five orders it can be sorted into.
#include <gtest/gtest.h>

#include <random>

#include "lists/list_file.h"
#include "reports/selected_report.h"
#include "reports/working_set.h"
#include "test_report_helpers.h"

namespace morvane {
namespace {

using testing::breakdown_bytes;
using testing::journal_bytes;
using testing::Kind;
using testing::report_record;
using testing::with_lists;

// Lists the numbers in the order at() gives them, so one comparison checks both which transactions
// are in the set and how they are sorted.
std::vector<uint16_t> numbers_of(const TransactionWorkingSet& set) {
  std::vector<uint16_t> numbers;
  for (std::size_t p = 0; p < set.size(); ++p) numbers.push_back(set.at(p).number);
  return numbers;
}

// The number after the last whole record: three records give 4, and an empty journal gives 1.
uint32_t next_of(const std::vector<uint8_t>& journal) {
  return static_cast<uint32_t>(journal.size() / kJournalRecordSize + 1);
}

TEST(WorkingSet, TheWholeJournalUpToTransaction9999) {
  std::vector<JournalRecord> records(kMaxTransactions, report_record(Kind::receipt, 100, 1, 1));
  // Only the last record differs, so finding 777 at position 9998 shows that positions count from
  // 0 while transaction numbers count from 1.
  records.back().amount = 777;
  const std::vector<uint8_t> journal = journal_bytes(records);
  const TransactionWorkingSet all = load_all_transactions(journal, next_of(journal));
  ASSERT_EQ(all.size(), 9999u);
  EXPECT_EQ(all.at(9998).number, 9999);
  EXPECT_EQ(all.at(9998).record.amount, 777);
  // Selected too, not only loaded: records 9,000-9,999 are in the report.
  const TransactionWorkingSet selected =
      select_transactions(journal, next_of(journal), BreakdownImage(), TransactionFilter{});
  EXPECT_EQ(selected.size(), 9999u);
  // The next record number bounds what is taken, and never past 9,999.
  EXPECT_EQ(load_all_transactions(journal, 5).size(), 4u);
  // The limit is one past the last number taken, so 10000 still means that 9,999 is the highest.
  EXPECT_EQ(working_set_limit(20000), 10000u);
  EXPECT_TRUE(load_all_transactions({}, 1).empty());
}

struct SelectionCase {
  const char* what;
  TransactionFilter filter;
  std::vector<uint16_t> numbers;
};

// 1 receipt Jan, 2 disbursement Feb, 3 transfer Mar, 4 receipt May (special
// payor/payee), 5 deleted receipt Jan, 6 receipt with month 13, 7
// disbursement Dec with payor/payee 252, 8 receipt Mar on account 9.
std::vector<uint8_t> sample_journal() {
  std::vector<JournalRecord> records = {
      with_lists(report_record(Kind::receipt, 1000, 1, 31), 3, 4, 2),
      with_lists(report_record(Kind::disbursement, 2000, 2, 1), 5, 4, 2),
      report_record(Kind::transfer, 3000, 3, 1),
      with_lists(report_record(Kind::receipt, 4000, 5, 9), 3, kSpecialPayorPayee, 2),
      with_lists(report_record(Kind::receipt, 5000, 1, 2), 3, 4, 2),
      with_lists(report_record(Kind::receipt, 6000, 13, 2), 3, 4, 2),
      with_lists(report_record(Kind::disbursement, 7000, 12, 2), 3, 252, 2),
      with_lists(report_record(Kind::receipt, 8000, 3, 3), 0, 4, 9),
  };
  // Index 4 is transaction 5, because the numbers start at 1.
  records[4].flags |= kDeletedBit;
  return journal_bytes(records);
}

// A 0 for property, payor/payee or account sets no limit on that list. The default kind takes
// receipts and disbursements but leaves bank transfers out.
TransactionFilter filter(uint8_t first, uint8_t last, SelectedKind kind = {}, int property = 0,
                         int payor = 0, int account = 0) {
  return {first, last, kind, property, payor, account};
}

TEST(WorkingSet, SelectionByMonthsKindAndLists) {
  const std::vector<uint8_t> journal = sample_journal();
  // Transactions 5 and 6 appear in no expected list: one is deleted, and month 13 lies outside
  // even the widest range of 1 to 12. Transfer 3 turns up only when transfers are asked for, so
  // JAN-MAR gives 1, 2 and 8 without it.
  const std::vector<SelectionCase> cases = {
      {"ALL months, receipts and disbursements", filter(1, 12), {1, 2, 4, 7, 8}},
      {"JAN-MAR", filter(1, 3), {1, 2, 8}},
      {"only May", filter(5, 5), {4}},
      {"receipts only", filter(1, 12, SelectedKind::receipts), {1, 4, 8}},
      {"disbursements only", filter(1, 12, SelectedKind::disbursements), {2, 7}},
      {"bank transfers only", filter(1, 12, SelectedKind::transfers), {3}},
      {"property 3", filter(1, 12, {}, 3), {1, 4, 7}},
      {"property 3 leaves out property 0", filter(3, 3, {}, 3), {}},
      {"payor/payee 4", filter(1, 12, {}, 0, 4), {1, 2, 8}},
      {"'*' is 251 only, never 252", filter(1, 12, {}, 0, kSpecialPayorPayee), {4}},
      {"account 9", filter(1, 12, {}, 0, 0, 9), {8}},
  };
  for (const SelectionCase& c : cases) {
    EXPECT_EQ(
        numbers_of(select_transactions(journal, next_of(journal), BreakdownImage(), c.filter)),
        c.numbers)
        << c.what;
  }
}

// An allocated transaction holds kAllocationBase plus the number of its first breakdown record in
// place of a property. The fourth breakdown record also names property 7, but no link leads to it,
// so its 9999 must not be counted.
TEST(WorkingSet, AllocatedTransactionCarriesTheSelectedPropertysShare) {
  // Chain 1 -> 2 -> 3: property 7 has 25.00, property 8 75.00, property 9 0.00.
  const BreakdownImage breakdown(
      breakdown_bytes({{2, 7, 2500}, {3, 8, 7500}, {0, 9, 0}, {0, 7, 9999}}));
  const std::vector<uint8_t> journal = journal_bytes(
      {with_lists(report_record(Kind::disbursement, 10000, 4, 1), kAllocationBase + 1, 4, 2)});
  const uint32_t next = next_of(journal);
  auto select_property = [&](int property) {
    return select_transactions(journal, next, breakdown, filter(1, 12, {}, property));
  };
  ASSERT_EQ(select_property(8).size(), 1u);
  // The share replaces the amount in the set's own record, so whatever adds up the set gets 7500
  // here and not the full 10000.
  EXPECT_EQ(select_property(8).at(0).record.amount, 7500);
  EXPECT_EQ(select_property(7).at(0).record.amount, 2500);
  EXPECT_TRUE(select_property(9).empty()) << "a share of 0 is left out";
  EXPECT_TRUE(select_property(10).empty()) << "no share at all";
  EXPECT_EQ(select_property(0).at(0).record.amount, 10000) << "all properties: the whole amount";
  // A chain head past the end of the file gives no share.
  const std::vector<uint8_t> lost = journal_bytes(
      {with_lists(report_record(Kind::receipt, 10000, 4, 1), kAllocationBase + 60, 4, 2)});
  // The next number is 2 because this journal has one record. Its chain would start at breakdown
  // record 60, which the file does not hold, so the transaction is left out as one without a
  // share.
  EXPECT_TRUE(select_transactions(lost, 2, breakdown, filter(1, 12, {}, 7)).empty());
}

// A generated full year: the all-months report's totals are the sum over
// every record, far past what 32 bits hold.
TEST(WorkingSet, FullYearTotalsEqualAnIndependentSum) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(91);
  std::vector<JournalRecord> records;
  int64_t receipts = 0;
  int64_t disbursements = 0;
  for (uint32_t n = 1; n <= kMaxTransactions; ++n) {
    // Amounts run from 1 to 999,999,999, which fits 32 bits for one record; only the sums need 64.
    const auto amount = static_cast<int32_t>(random() % 999'999'999) + 1;
    const auto month = static_cast<uint8_t>(random() % 12 + 1);
    // The number is cast to Kind below, so the test relies on 0 being a receipt, 1 a disbursement
    // and 2 a transfer.
    const int kind = static_cast<int>(random() % 3);
    JournalRecord record = report_record(static_cast<Kind>(kind), amount, month, 1);
    if (n % 97 == 0) record.flags |= kDeletedBit;
    // Deleted records and transfers go into the journal too and are skipped only in the expected
    // sums, so the selection has to leave them out by itself.
    records.push_back(record);
    if (record.deleted() || kind == 2) continue;
    (kind == 0 ? receipts : disbursements) += amount;
  }
  const std::vector<uint8_t> journal = journal_bytes(records);
  const TransactionWorkingSet set =
      select_transactions(journal, next_of(journal), BreakdownImage(), filter(1, 12));
  ReportTotals totals;
  for (std::size_t p = 0; p < set.size(); ++p) totals.add(set.at(p).record);
  EXPECT_EQ(totals.receipts, receipts);
  EXPECT_EQ(totals.disbursements, disbursements);
  // Guards the test's own data: were the receipts to fit in 32 bits, an overflow in the totals
  // would go unnoticed.
  EXPECT_GT(receipts, int64_t{INT32_MAX});
}

// Sorting ------------------------------------------------------------------

TransactionWorkingSet set_of(const std::vector<JournalRecord>& records) {
  // These bytes are gone once the function returns, so the set has to hold its own copies of the
  // records.
  const std::vector<uint8_t> journal = journal_bytes(records);
  return load_all_transactions(journal, next_of(journal));
}

// Orders that do not look at names can leave out the list and the special names.
void sort(TransactionWorkingSet& set, SortOrder order, const ListImage& payors = {},
          const SpecialNames& specials = {}) {
  sort_working_set(set, order, payors, specials);
}

TEST(WorkingSet, SortByAmountDateAndCheckNumberKeepTies) {
  TransactionWorkingSet set = set_of({
      report_record(Kind::receipt, 500, 2, 1),          // 1
      report_record(Kind::disbursement, -500, 1, 31),   // 2
      report_record(Kind::receipt, 100, 2, 1),          // 3
      report_record(Kind::receipt, 500, 1, 31),         // 4
      report_record(Kind::receipt, INT32_MIN, 12, 31),  // 5
  });
  // Amounts are compared by size without their sign, so 1, 2 and 4 tie at 500 and keep their
  // order. INT32_MIN comes last because its size, 2,147,483,648, is the largest, though it does
  // not fit a signed 32-bit number.
  sort(set, SortOrder::by_amount);
  EXPECT_EQ(numbers_of(set), (std::vector<uint16_t>{3, 1, 2, 4, 5})) << "-5.00 and 5.00 together";
  // This sort starts from the order the amounts left, 3, 1, 2, 4, 5. January 31 takes 2 and 4,
  // February 1 takes 3 before 1, and December 31 takes 5.
  sort(set, SortOrder::by_date);
  EXPECT_EQ(numbers_of(set), (std::vector<uint16_t>{2, 4, 3, 1, 5}))
      << "1/31 before 2/1; the amount order kept within a day";
  sort(set, SortOrder::original);
  EXPECT_EQ(numbers_of(set), (std::vector<uint16_t>{1, 2, 3, 4, 5}));

  TransactionWorkingSet checks =
      set_of({report_record(Kind::receipt, 1, 1, 1), report_record(Kind::receipt, 1, 1, 1),
              report_record(Kind::receipt, 1, 1, 1)});
  // The check numbers are written straight into the set. 65535 has to sort last; read as a signed
  // number it would be -1 and come before the blank 0.
  checks.entries[0].record.check_number = 65535;
  checks.entries[1].record.check_number = 0;
  checks.entries[2].record.check_number = 101;
  sort(checks, SortOrder::by_check_number);
  EXPECT_EQ(numbers_of(checks), (std::vector<uint16_t>{2, 3, 1})) << "unsigned, none first";

  TransactionWorkingSet empty;
  sort(empty, SortOrder::by_name);
  sort(empty, SortOrder::original);
  EXPECT_TRUE(empty.empty());
}

TEST(WorkingSet, SortByNameThenByDate) {
  ListImage payors{};
  make_blank_list(payors);
  set_item_name(payors, 1, "zeta");
  set_item_name(payors, 2, "ALPHA");
  set_item_name(payors, 3, "Beta");
  // Special record 2 is "ADAMS"; record 1 the filler.
  std::vector<uint8_t> special(kSpecialRecordSize, ' ');
  std::string adams = "ADAMS";
  // Padded to a whole record so that the name is record 2 of the image, the one a link of 2 finds.
  adams.resize(kSpecialRecordSize, ' ');
  special.insert(special.end(), adams.begin(), adams.end());
  const SpecialNames specials(special);

  auto record = [](uint8_t payor, uint8_t month, uint16_t link = 0) {
    JournalRecord r = with_lists(report_record(Kind::receipt, 100, month, 1), 0, payor, 0);
    r.special_link = link;
    return r;
  };
  TransactionWorkingSet set = set_of({
      record(1, 2),                       // 1 zeta, Feb
      record(2, 2),                       // 2 ALPHA, Feb
      record(kSpecialPayorPayee, 1, 2),   // 3 ADAMS, Jan
      record(3, 1),                       // 4 Beta, Jan
      record(kSpecialPayorPayee, 2, 0),   // 5 a link of 0: blanks
      record(kSpecialPayorPayee, 2, 90),  // 6 past the file's end: blanks
      record(0, 1),                       // 7 no payor/payee: empty
      record(253, 2),                     // 8 names nothing: empty
  });
  sort(set, SortOrder::by_name, payors, specials);
  // Keys compare without regard to case, so ALPHA comes before Beta and zeta. An empty key sorts
  // before one of blanks, which puts 7 and 8 ahead of 5 and 6, and each tied pair keeps its order.
  EXPECT_EQ(numbers_of(set), (std::vector<uint16_t>{7, 8, 5, 6, 3, 2, 4, 1}));
  sort(set, SortOrder::by_date, payors, specials);
  EXPECT_EQ(numbers_of(set), (std::vector<uint16_t>{7, 3, 4, 8, 5, 6, 2, 1}))
      << "the last sort is the major one";
  // The entries keep the order they were loaded in, while at() follows the sort: entries[2] is
  // still transaction 3, although at(2) is now transaction 4. The key is in small letters and
  // keeps the padding of the 40-byte record.
  EXPECT_EQ(name_sort_key(set.entries[2].record, payors, specials), "adams" + std::string(35, ' '));
}

}  // namespace
}  // namespace morvane
