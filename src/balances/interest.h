// Interest allocation by average daily balance: every property's running
// balance day by day over a period, averaged, and an amount split by those
// averages with the rounding settled cent by cent. Plain functions over the
// journal and breakdown files as read into memory; interest_screen.h is the
// screen on top.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "balances/balance_state.h"
#include "journal/breakdown_chain.h"
#include "journal/journal_state.h"
#include "journal/records.h"
#include "lists/list_state.h"

namespace morvane {

// Index 0 is all properties together, 1-250 the properties.
inline constexpr int kBalanceIndexes = kListItemCount + 1;

// The entries of every journal record (24-byte records from number 1; a
// trailing part record is ignored) into `work`, sorted by day number and
// stable: the records of one day in file order, each record's entries
// together. None for a deleted record, a transfer or record `skipped`; a
// payment counts negative. A record with a property gives one entry, an
// allocated one an entry per property with a share, in property order.
void balance_entries(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                     uint32_t skipped, bool leap_year, InterestWork& work);

// The period as day numbers, first <= last.
struct DayRange {
  int first = 0;
  int last = 0;
  int days() const { return last - first + 1; }
};

using AverageTable = std::array<double, kBalanceIndexes>;
// Each property's (and all properties') mean over the period of its balance
// at the end of each day, counting every entry on or before that day; the
// entries sorted by day. Entries after the period's end are never used.
AverageTable average_daily_balances(std::span<const BalanceEntry> sorted, DayRange period);

enum class ShareOutcome { settled, zero_average, out_of_range };
struct Shares {
  ShareOutcome outcome = ShareOutcome::settled;
  std::array<int32_t, kBalanceIndexes> share{};  // index 0 unused
  int64_t total = 0;                             // of the shares as settled
};
// Splits `amount` by the averages: each share is average[p] / average[0] x
// amount + 0.49, truncated toward zero; then one pass in property order takes
// a cent from each non-zero share while the total exceeds the amount, and one
// gives a cent while it falls short (a zero share never takes part, so the
// shares may still miss the amount). Refused when the average of all
// properties is 0, or when a share would lie beyond what an amount can hold
// (+-9,999,999.99), which only negative property balances can give.
Shares settle_shares(const AverageTable& averages, int32_t amount);

// The whole computation from the year's entries as balance_entries left
// them in `work`.
struct InterestResult {
  AverageTable averages{};
  Shares shares;
};
InterestResult allocate_interest(const InterestWork& work, DayRange period, int32_t amount);

// One part of a period date, entered in screen order: a month must be 1-12
// and a day 1-31, and the day must fit its month (the month entered before
// it with month-first order, after it with day-first order).
bool period_part_fits(bool is_month, int value, int month, int day, bool month_first,
                      bool leap_year);

inline constexpr char kZeroAverageMessage[] =
    "Average Daily Balance of All Properties is Zero - Cannot Allocate";
inline constexpr char kAveragesUnusableMessage[] =
    "Average Daily Balances Cannot Be Used to Allocate This Amount";
inline constexpr char kPeriodReversedMessage[] =
    "Beginning Date is After Ending Date - Press F9 to Enter Period Again";

// A date as month/day/yy (day/month/yy with day-first order), no leading zeros.
std::string short_date(int month, int day, bool month_first, std::string_view year_two_digits);
// "Allocation by Average Daily Balances from 1/1/91 thru 3/31/91".
struct PeriodDates {
  uint8_t begin_month = 0;
  uint8_t begin_day = 0;
  uint8_t end_month = 0;
  uint8_t end_day = 0;
};
std::string interest_comment(const PeriodDates& period, bool month_first,
                             std::string_view year_two_digits);

// The printed allocation report, line by line with their line ends.
struct ReportSettings {
  uint8_t currency = '$';
  std::string year_two_digits;
};
// The transaction's date (always month first), amount and payor/payee.
std::string report_title_line(const CurrentTransaction& transaction, const ListState& lists,
                              const ReportSettings& settings);
std::string report_comment_line(std::string_view comment);
inline constexpr char kReportHeadingLine[] =
    "Prop#     Property Name                        Daily Average Balance   Allocated\n\r\n";
std::string report_total_line(double average, const ReportSettings& settings);
std::string report_property_line(const ListState& lists, int property, double average,
                                 int32_t share, const ReportSettings& settings);

// Property lines a page holds: the counter starts at 6 and the paper changes
// when it reaches 58.
class ReportPage {
 public:
  // Counts a property line; true when the paper is to change now.
  bool count_line() {
    if (++counter_ < kPageEnd) return false;
    counter_ = kPageStart;
    return true;
  }

 private:
  static constexpr int kPageStart = 6;
  static constexpr int kPageEnd = 58;
  int counter_ = kPageStart;
};

}  // namespace morvane
