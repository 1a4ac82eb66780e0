/*
 * Checks how journal records become dated balance entries, how these become average daily balances
 * over a period, and how an interest amount is split in proportion to the averages. Small journals
 * are built in memory and run through balance_entries, and the entries go on to
 * average_daily_balances or allocate_interest. Beside the hand-worked cases, a second, plainer
 * reading of the same bytes gives reference entries and averages that generated years, partly
 * damaged, must match exactly. Record numbers start at 1, and index 0 of an average table stands
 * for the properties taken together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "balances/interest.h"
#include "journal/dates.h"
#include "journal/money.h"
#include "support/generated_year.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::journal_bytes;
using testing::journal_record;

// Month and day are cut to a byte without a check, which lets a test store day 255. A property of
// kAllocationBase + n makes the record an allocation whose chain starts at breakdown record n.
JournalRecord on(JournalRecord record, int month, int day, uint16_t property) {
  record.month = static_cast<uint8_t>(month);
  record.day = static_cast<uint8_t>(day);
  record.property = property;
  return record;
}

// A breakdown file image: the filler record, then `records` from number 1.
BreakdownImage breakdown_of(const std::vector<BreakdownRecord>& records) {
  // The blank record takes number 0, so the first element given sits one record size into the
  // image and links name it as 1.
  std::vector<uint8_t> bytes(kBreakdownRecordSize, ' ');
  for (const BreakdownRecord& record : records) {
    auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return BreakdownImage(std::move(bytes));
}

std::vector<BalanceEntry> entries_of(std::span<const uint8_t> journal,
                                     const BreakdownImage& breakdown, uint32_t skipped,
                                     bool leap_year) {
  // New work memory on each call, so no entries carry over from another case.
  InterestWork work;
  balance_entries(journal, breakdown, skipped, leap_year, work);
  return work.entries;
}

TEST(InterestDays, DayNumbersFollowTheYear) {
  struct Case {
    int month, day;
    bool leap;
    int expected;
  };
  // The number is the days of the earlier months plus the day: 1 March is 31 + 28 + 1 = 60, and 31
  // February is 31 + 31 = 62. Month 13 adds no earlier months, so 13/4 gives 4.
  const Case cases[] = {
      {1, 1, false, 1},    {2, 28, false, 59},   {3, 1, false, 60},
      {3, 1, true, 61},    {3, 1, false, 60},   // a leap year asked before changes nothing
      {2, 29, true, 60},   {2, 31, false, 62},  // the day is not checked against its month
      {12, 31, true, 366}, {12, 31, false, 365}, {13, 4, false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_of_year(c.month, c.day, c.leap), c.expected)
        << c.month << "/" << c.day << (c.leap ? " leap" : "");
  }
}

TEST(InterestEntries, SkipDeletedTransfersAndTheTransactionItselfAndSignPayments) {
  // A deleted record keeps its place in the file, so it uses up number 2 and the record of 70 is
  // still number 5.
  JournalRecord deleted = on(journal_record(5, kReceipt), 1, 2, 7);
  deleted.flags |= kDeletedBit;
  const std::vector<uint8_t> journal = journal_bytes({
      on(journal_record(100, kReceipt), 1, 2, 7),
      deleted,
      on(journal_record(40, kDisbursement), 1, 3, 7),
      on(journal_record(900, kDisbursement, kReceipt), 1, 3, 7),  // transfer
      on(journal_record(70, kReceipt), 1, 4, 8),                  // number 5, the one allocated
      on(journal_record(60, kReceipt), 1, 4, 0),                  // no property
      on(journal_record(-30, kNotUsed, kReceipt), 2, 1, 9),
  });
  const std::vector<BalanceEntry> entries = entries_of(journal, {}, 5, false);
  // An entry reads amount, property, sign, day. The disbursement keeps its 40 and carries the sign
  // -1, while the receipt of -30 keeps its negative amount with sign 1.
  EXPECT_EQ(entries, (std::vector<BalanceEntry>{{100, 7, 1, 2}, {40, 7, -1, 3}, {-30, 9, 1, 32}}));
}

TEST(InterestEntries, APaymentOfTheMostNegativeAmountCountsExactly) {
  // The negated INT32_MIN does not fit in 32 bits, so the sign has to stay beside the amount until
  // a wider type takes the product.
  const std::vector<uint8_t> journal =
      journal_bytes({on(journal_record(INT32_MIN, kDisbursement), 1, 1, 4)});
  const std::vector<BalanceEntry> entries = entries_of(journal, {}, 0, false);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(average_daily_balances(entries, {1, 1})[4], 2'147'483'648.0);
}

TEST(InterestEntries, AnAllocationGivesEachPropertyItsLastShareInPropertyOrder) {
  // Chain 1 -> 2 -> 3 -> 4: property 9 twice (the later record counts), a
  // zero share, a property number outside the list.
  const BreakdownImage breakdown = breakdown_of({
      {2, 9, 0, 11},
      {3, 4, 0, 22},
      {4, 9, 0, 33},
      {5, 6, 0, 0},
      {0, 251, 0, 44},
  });
  const std::vector<uint8_t> journal =
      journal_bytes({on(journal_record(55, kDisbursement), 3, 1, kAllocationBase + 1)});
  // Amounts come from the shares, sign and day from the journal record. Property 9 takes 33 from
  // record 3 in place of 11 from record 1, and follows property 4 although the chain names it
  // first.
  EXPECT_EQ(entries_of(journal, breakdown, 0, true),
            (std::vector<BalanceEntry>{{22, 4, -1, 61}, {33, 9, -1, 61}}));
}

TEST(InterestEntries, ALoopingChainEndsAndAnAbsentRecordIsNoShare) {
  // Records 1 and 2 link to each other, so a walk that waits for link 0 would never stop. The
  // second allocation names record 40, past the end of this image, and adds nothing.
  const BreakdownImage breakdown = breakdown_of({{2, 1, 0, 10}, {1, 2, 0, 20}});
  const std::vector<uint8_t> journal = journal_bytes({
      on(journal_record(30, kReceipt), 1, 1, kAllocationBase + 1),
      on(journal_record(30, kReceipt), 1, 1, kAllocationBase + 40),
  });
  EXPECT_EQ(entries_of(journal, breakdown, 0, false),
            (std::vector<BalanceEntry>{{10, 1, 1, 1}, {20, 2, 1, 1}}));
}

TEST(InterestEntries, SortingByDayKeepsEachDaysFileOrder) {
  // Days 30, 4 (an allocation of two shares), 30, 4 and a damaged date's 590.
  const BreakdownImage breakdown = breakdown_of({{2, 2, 0, 2}, {0, 3, 0, 3}});
  const std::vector<uint8_t> journal = journal_bytes({
      on(journal_record(1, kReceipt), 1, 30, 1),
      on(journal_record(5, kReceipt), 1, 4, kAllocationBase + 1),
      on(journal_record(4, kReceipt), 1, 30, 4),
      on(journal_record(6, kReceipt), 1, 4, 6),
      on(journal_record(7, kReceipt), 12, 255, 7),
  });
  InterestWork work;
  balance_entries(journal, breakdown, 0, true, work);
  // 255 December is 335 + 255 = 590 in a leap year. On day 4 the shares 2 and 3 stay ahead of the
  // later record's 6, and on day 30 the 1 stays ahead of the 4.
  EXPECT_EQ(
      work.entries,
      (std::vector<BalanceEntry>{
          {2, 2, 1, 4}, {3, 3, 1, 4}, {6, 6, 1, 4}, {1, 1, 1, 30}, {4, 4, 1, 30}, {7, 7, 1, 590}}));
}

// The entries by the plainest means: each record decoded whole, an
// allocation loaded as the table of each property's last share, then a
// stable sort by day.
std::vector<BalanceEntry> reference_entries(std::span<const uint8_t> journal,
                                            const BreakdownImage& breakdown, uint32_t skipped,
                                            bool leap_year) {
  std::vector<BalanceEntry> entries;
  // Takes whole records only; a shorter piece at the end of the journal is not read.
  for (uint32_t n = 1; std::size_t{n} * kJournalRecordSize <= journal.size(); ++n) {
    const JournalRecord record = decode_journal_record(
        journal.subspan(std::size_t{n - 1} * kJournalRecordSize).first<kJournalRecordSize>());
    const std::array<int, 3> codes = {record.bank_effect(1), record.bank_effect(2),
                                      record.bank_effect(3)};
    // The sum does not depend on which bank holds which code, so a transfer is found in any
    // arrangement of its receipt, disbursement and unused bank. A passed-over record still
    // advances n, which keeps the numbers in step with the file.
    if (record.deleted() || codes[0] + codes[1] + codes[2] == 6 || n == skipped) continue;
    const int8_t sign = std::count(codes.begin(), codes.end(), kDisbursement) != 0 ? -1 : 1;
    const auto day = static_cast<uint16_t>(day_of_year(record.month, record.day, leap_year));
    // The property is narrowed to a byte, so the range must be checked before the call; otherwise
    // 263 would be entered as 7.
    auto add = [&](int property, int32_t amount) {
      entries.push_back({amount, static_cast<uint8_t>(property), sign, day});
    };
    if (!record.allocated()) {
      if (record.property >= 1 && record.property <= kListItemCount)
        add(record.property, record.amount);
      continue;
    }
    // Assigning by key lets a later share replace an earlier one, and the map's ascending order
    // gives the entries their property order.
    std::map<int, int32_t> shares;
    walk_allocation_chain(
        record.first_breakdown(), [&](uint32_t r) { return breakdown.at(r); },
        [&](uint32_t, const BreakdownRecord& share) { shares[share.property] = share.amount; });
    for (const auto& [property, amount] : shares) {
      // Zero is tested after the whole chain is read: a property with 11 and later 0 ends at 0 and
      // gets no entry, which a test during the walk would miss.
      if (property >= 1 && property <= kListItemCount && amount != 0) add(property, amount);
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BalanceEntry& a, const BalanceEntry& b) { return a.day < b.day; });
  return entries;
}

// Each day's end-of-day balances summed over the period, from the entries'
// changes day by day whatever their order.
AverageTable reference_averages(const std::vector<BalanceEntry>& entries, DayRange period) {
  // Changes are gathered by day and property, with index 0 taking every entry. The 64-bit sums
  // leave room for many amounts of full 32-bit size.
  std::map<int, std::array<int64_t, kBalanceIndexes>> change;
  for (const BalanceEntry& entry : entries) {
    auto& on_day = change[entry.day];
    on_day[entry.property] += entry.value();
    on_day[0] += entry.value();
  }
  std::array<int64_t, kBalanceIndexes> balance{};
  AverageTable average{};
  // Starts at day 0, not at the period's first day, so that earlier changes are already in the
  // balance when the period begins.
  for (int day = 0; day <= period.last; ++day) {
    if (auto found = change.find(day); found != change.end()) {
      for (int k = 0; k < kBalanceIndexes; ++k) balance[k] += found->second[k];
    }
    if (day < period.first) continue;
    // The tests compare these doubles for exact equality. Summing the balances first and dividing
    // once could differ in the last bits.
    for (int k = 0; k < kBalanceIndexes; ++k)
      average[k] += static_cast<double>(balance[k]) / period.days();
  }
  return average;
}

// Damage of every kind the files can hold: dates beyond their months and
// outside the year, property fields naming nothing or chains past the file,
// shares on no property or named twice, links that fall back or run past
// the end.
void damage(testing::GeneratedYear& year, uint32_t seed) {
  // The seed fixes the whole sequence, so a failing year can be repeated. Adding or reordering a
  // draw changes the damage that follows it.
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  const uint32_t records = static_cast<uint32_t>(year.journal.size() / kJournalRecordSize);
  const uint32_t shares = static_cast<uint32_t>(year.breakdown.size() / kBreakdownRecordSize);
  // One hit for every 50 records, rounded down, so 600 records take 12. A record may be hit more
  // than once.
  for (uint32_t i = 0; i < records / 50; ++i) {
    uint8_t* record = year.journal.data() + std::size_t{below(records)} * kJournalRecordSize;
    switch (below(4)) {
      case 0:
        record[kJournalMonthAt] = static_cast<uint8_t>(random());
        break;
      case 1:
        record[kJournalDayAt] = static_cast<uint8_t>(random());
        break;
      case 2:
        // This byte holds the deleted bit and the bank codes, so a random value can delete a
        // record, make it a transfer or turn its sign.
        record[kJournalFlagsAt] = static_cast<uint8_t>(random());
        break;
      default:
        record[kJournalPropertyAt] = static_cast<uint8_t>(random());
        record[kJournalPropertyAt + 1] = static_cast<uint8_t>(random());
    }
  }
  for (uint32_t i = 0; i < shares / 50; ++i) {
    // Adding 1 spares the filler record 0. The loop body needs at least 50 records, so below() is
    // not asked for a number under zero.
    uint8_t* share =
        year.breakdown.data() + std::size_t{1 + below(shares - 1)} * kBreakdownRecordSize;
    if (below(2) == 0) {
      share[kBreakdownPropertyAt] = static_cast<uint8_t>(random());
    } else {
      // Any link, the first record past the end, or one inside the file.
      const uint32_t kind = below(4);
      const uint32_t next = kind == 0   ? static_cast<uint32_t>(random())
                            : kind == 1 ? shares
                                        : below(shares);
      // The link is stored in 16 bits, low byte first: 258 becomes 2, then 1. Higher bits of a
      // random value are dropped.
      share[kBreakdownNextAt] = static_cast<uint8_t>(next);
      share[kBreakdownNextAt + 1] = static_cast<uint8_t>(next >> 8);
    }
  }
}

TEST(InterestEntries, GeneratedYearsGiveTheEntriesAndAveragesOfThePlainReading) {
  struct Case {
    testing::YearShape shape;
    bool damaged, leap_year;
    uint32_t skipped;
  };
  // A skipped number of 0 matches no record, since numbering starts at 1.
  const Case cases[] = {
      {{9'999, 65'285, 1991}, false, false, 4'001},
      {{9'999, 65'285, 1992}, true, true, 1},
      {{600, 9'000, 7}, true, false, 0},
      {{40, 300, 8}, false, true, 40},
  };
  // One work memory for all, as the program keeps it from run to run.
  InterestWork work;
  for (const Case& c : cases) {
    testing::GeneratedYear year = testing::generate_year(c.shape);
    if (c.damaged) damage(year, c.shape.seed);
    const BreakdownImage breakdown(year.breakdown);
    // Entries of the larger year before must be gone after this call, or a smaller year's list
    // would come out too long.
    balance_entries(year.journal, breakdown, c.skipped, c.leap_year, work);
    const std::vector<BalanceEntry> expected =
        reference_entries(year.journal, breakdown, c.skipped, c.leap_year);
    ASSERT_EQ(work.entries, expected) << c.shape.transactions << " seed " << c.shape.seed;
    for (const DayRange period : {DayRange{1, 366}, DayRange{60, 60}, DayRange{32, 120}}) {
      EXPECT_EQ(average_daily_balances(work.entries, period), reference_averages(expected, period))
          << c.shape.transactions << " seed " << c.shape.seed << " from " << period.first;
    }
  }
}

TEST(InterestAverages, ADayIsCountedFromItsOwnEndOfDayBalance) {
  // Period days 10-19 (ten days).
  const std::vector<BalanceEntry> sorted = {
      {1'000, 1, 1, 3},   // before the period: all ten days
      {500, 2, 1, 10},    // on the beginning date: all ten days
      {2'000, 2, 1, 15},  // days 15-19: five days
      {700, 3, 1, 19},    // the last day only
      {9'999, 1, 1, 20},  // after the ending date: never
  };
  // Property 3 holds 700 for one day of ten, which averages 70. Property 2 reaches 500 + 1,000 =
  // 1,500.
  const AverageTable average = average_daily_balances(sorted, {10, 19});
  EXPECT_DOUBLE_EQ(average[1], 1'000);
  EXPECT_DOUBLE_EQ(average[2], 500 + 2'000 * 5 / 10.0);
  EXPECT_DOUBLE_EQ(average[3], 70);
  EXPECT_DOUBLE_EQ(average[0], 1'000 + 1'500 + 70);
  EXPECT_DOUBLE_EQ(average[4], 0);
}

TEST(InterestAverages, AOneDayPeriodIsTheBalanceAtTheEndOfThatDay) {
  const std::vector<BalanceEntry> sorted = {
      {100, 1, 1, 59}, {30, 1, -1, 60}, {5, 2, 1, 60}, {7, 2, 1, 61}};
  const AverageTable average = average_daily_balances(sorted, {60, 60});
  EXPECT_DOUBLE_EQ(average[1], 70);
  EXPECT_DOUBLE_EQ(average[2], 5);
  EXPECT_DOUBLE_EQ(average[0], 75);
}

AverageTable averages_of(std::initializer_list<std::pair<int, double>> properties) {
  // Index 0 has to be the sum of the others for the shares to add up to the amount. Naming a
  // property twice would put both values in the sum but keep just the second as its average.
  AverageTable average{};
  for (auto [p, value] : properties) {
    average[p] = value;
    average[0] += value;
  }
  return average;
}

TEST(InterestShares, SettledDownAndUpByOneCentFromTheLowestProperties) {
  // Thirds of 200: 66.67 + 0.49 truncates to 67 each, one cent too many.
  Shares down = settle_shares(averages_of({{3, 1}, {5, 1}, {9, 1}}), 200);
  EXPECT_EQ(down.outcome, ShareOutcome::settled);
  // Three times 67 is 201, so one cent comes off property 3, the lowest.
  EXPECT_EQ(down.share[3], 66);
  EXPECT_EQ(down.share[5], 67);
  EXPECT_EQ(down.share[9], 67);
  EXPECT_EQ(down.total, 200);
  // Thirds of 100: 33.33 + 0.49 gives 33 each, one cent short.
  Shares up = settle_shares(averages_of({{3, 1}, {5, 1}, {9, 1}}), 100);
  EXPECT_EQ(up.share[3], 34);
  EXPECT_EQ(up.share[5], 33);
  EXPECT_EQ(up.share[9], 33);
  EXPECT_EQ(up.total, 100);
  // 0.51 of a cent rounds up, 0.50 does not.
  Shares rounding = settle_shares(averages_of({{1, 51}, {2, 49}}), 1);
  EXPECT_EQ(rounding.share[1], 1);
  EXPECT_EQ(rounding.share[2], 0);
}

TEST(InterestShares, ZeroSharesNeverTakeACentSoTheTotalMayFallShort) {
  // Ten tenths of 5 cents: 0.5 + 0.49 gives 0 everywhere.
  AverageTable average{};
  for (int p = 1; p <= 10; ++p) average[p] = 1;
  average[0] = 10;
  const Shares shares = settle_shares(average, 5);
  // The outcome settled does not promise that the total equals the amount: a share of 0 is not
  // raised, so the five cents stay unallocated.
  EXPECT_EQ(shares.outcome, ShareOutcome::settled);
  EXPECT_EQ(shares.total, 0);
  for (int p = 1; p <= kListItemCount; ++p) EXPECT_EQ(shares.share[p], 0) << p;
}

TEST(InterestShares, ANegativeBalanceGivesANegativeShare) {
  // -500 + 0.49 truncates toward zero to -499; the cent too many then comes
  // off the lowest property.
  const Shares shares = settle_shares(averages_of({{1, 300}, {2, -100}}), 1'000);
  // The averages add up to 200, so property 1 starts at 300 / 200 x 1,000 = 1,500. With -499 that
  // makes 1,001, and the correction leaves 1,499.
  EXPECT_EQ(shares.share[1], 1'499);
  EXPECT_EQ(shares.share[2], -499);
  EXPECT_EQ(shares.total, 1'000);
}

TEST(InterestShares, RefusedWhenTheAllPropertiesAverageIsZeroOrSharesLeaveTheAmountRange) {
  EXPECT_EQ(settle_shares(AverageTable{}, 500).outcome, ShareOutcome::zero_average);
  EXPECT_EQ(settle_shares(averages_of({{1, 100}, {2, -100}}), 500).outcome,
            ShareOutcome::zero_average);
  // All properties together average one cent: the shares are a million times the amount.
  const Shares wide = settle_shares(averages_of({{1, 1'000'001}, {2, -1'000'000}}), 999'999'999);
  EXPECT_EQ(wide.outcome, ShareOutcome::out_of_range);
  EXPECT_EQ(settle_shares(averages_of({{1, 1e-300}}), 100).outcome, ShareOutcome::settled);
  AverageTable tiny{};
  // 1 / 1e-300 x 100 is a finite double near 1e302, and converting it to an integer would be
  // undefined, so the range has to be tested first. A tiny average alone is no reason to refuse:
  // above, 1e-300 / 1e-300 gives the full 100.
  tiny[1] = 1;
  tiny[0] = 1e-300;
  EXPECT_EQ(settle_shares(tiny, 100).outcome, ShareOutcome::out_of_range);
  // The largest share an amount can hold is still accepted.
  const Shares largest = settle_shares(averages_of({{1, 2}, {2, -1}}), 499'999'999);
  EXPECT_EQ(largest.outcome, ShareOutcome::settled);
  // The shares start at 999,999,998 and -499,999,998, which make 500,000,000; the extra cent comes
  // off property 1.
  EXPECT_EQ(largest.share[1], 999'999'997);
  EXPECT_EQ(largest.share[2], -499'999'998);
}

TEST(InterestAllocation, FromTheFilesOverAPeriodWithLeapYearDays) {
  // Leap year: 1 March is day 61, so a one-day period on it counts the
  // receipt of that day and not the one of 2 March.
  const std::vector<uint8_t> journal = journal_bytes({
      on(journal_record(3'000, kReceipt), 2, 29, 1),
      on(journal_record(1'000, kReceipt), 3, 1, 2),
      on(journal_record(6'000, kReceipt), 3, 2, 3),
  });
  InterestWork work;
  balance_entries(journal, {}, 0, true, work);
  const InterestResult leap = allocate_interest(work, {61, 61}, 400);
  EXPECT_EQ(leap.shares.share[1], 300);
  EXPECT_EQ(leap.shares.share[2], 100);
  EXPECT_EQ(leap.shares.share[3], 0);
  // In a common year day 61 is 2 March.
  balance_entries(journal, {}, 0, false, work);
  const InterestResult common = allocate_interest(work, {61, 61}, 1'000);
  // 29 February counts as 31 + 29 = 60 here, so all three receipts are in the balance and property
  // 3 gets 6,000 / 10,000 of the amount.
  EXPECT_EQ(common.shares.share[3], 600);
}

TEST(InterestPeriod, EachPartMustBeADayOfItsMonth) {
  struct Case {
    bool is_month;
    int value, month, day;
    bool month_first, leap, fits;
  };
  // A part is checked against the other one if that is already entered, with 0 for not entered.
  // Day 30 is thus refused when February follows it.
  const Case cases[] = {
      {true, 12, 0, 0, true, false, true},    {true, 13, 0, 0, true, false, false},
      {true, 0, 0, 0, true, false, false},    {false, 31, 1, 0, true, false, true},
      {false, 31, 2, 0, true, false, false},  // 31 February
      {false, 29, 2, 0, true, false, false},  {false, 29, 2, 0, true, true, true},
      {false, 31, 0, 0, false, false, true},  // day first: the month is not known yet
      {false, 32, 0, 0, false, false, false}, {true, 2, 0, 30, false, true, false},
      {true, 2, 0, 29, false, true, true},    {true, 4, 0, 31, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(period_part_fits(c.is_month, c.value, c.month, c.day, c.month_first, c.leap), c.fits)
        << (c.is_month ? "month " : "day ") << c.value << " with " << c.month << "/" << c.day;
  }
}

TEST(InterestTexts, CommentAndDatesInBothOrders) {
  const PeriodDates period{1, 5, 12, 31};
  // The flag swaps month and day. Neither is padded, and the year text is used as given.
  EXPECT_EQ(interest_comment(period, true, "91"),
            "Allocation by Average Daily Balances from 1/5/91 thru 12/31/91");
  EXPECT_EQ(interest_comment(period, false, "91"),
            "Allocation by Average Daily Balances from 5/1/91 thru 31/12/91");
  EXPECT_EQ(short_date(3, 7, true, "05"), "3/7/05");
}

TEST(InterestTexts, ReportTotalsBeyondThirteenCharactersShowAsAsterisks) {
  EXPECT_EQ(report_total_line(-1.5e12, {'$', "91"}), std::string("     All Properties Together") +
                                                         std::string(22, ' ') + "$" +
                                                         std::string(13, '*') + "\n\r\n");
  EXPECT_EQ(format_total(9'999'999'999), "99,999,999.99");
  // The minus sign takes one of the thirteen places, so negative totals run out of room at a tenth
  // of the positive limit.
  EXPECT_EQ(format_total(-999'999'999), "-9,999,999.99");
  EXPECT_EQ(format_total(-1'000'000'000), std::string(13, '*'));
}

}  // namespace
}  // namespace morvane
