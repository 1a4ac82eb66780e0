#include "balances/interest.h"

#include <algorithm>
#include <cmath>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/transaction_names.h"

namespace morvane {
namespace {

constexpr std::array<int, 13> kDaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};
constexpr double kShareRounding = 0.49;
constexpr int kNumberWidth = 5;
constexpr int kNameWidth = 40;
constexpr int kTotalLineMoneyAt = 50;
constexpr int kPropertyLineBlanksTo = 49;

bool is_transfer(const JournalRecord& record) {
  return record.bank_effect(1) + record.bank_effect(2) + record.bank_effect(3) == 6;
}

bool is_payment(const JournalRecord& record) {
  for (int bank = 1; bank <= 3; ++bank) {
    if (record.bank_effect(bank) == kDisbursement) return true;
  }
  return false;
}

bool is_property(int p) {
  return p >= 1 && p <= kListItemCount;
}

// One chain's shares, the last record of a property standing as its share,
// as the allocation table loads them.
class ChainShares {
 public:
  void take(int property, int32_t amount) {
    if (!is_property(property)) return;
    if (!seen_[property]) {
      seen_[property] = true;
      properties_.push_back(static_cast<uint8_t>(property));
    }
    amount_[property] = amount;
  }
  template <typename Emit>
  void emit_and_clear(Emit&& emit) {
    std::sort(properties_.begin(), properties_.end());
    for (uint8_t p : properties_) {
      if (amount_[p] != 0) emit(p, amount_[p]);
      seen_[p] = false;
    }
    properties_.clear();
  }

 private:
  std::array<int32_t, kBalanceIndexes> amount_{};
  std::array<bool, kBalanceIndexes> seen_{};
  std::vector<uint8_t> properties_;
};

std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string exactly(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string money_text(uint8_t currency, int64_t cents) {
  return std::string(1, static_cast<char>(currency)) + format_total(cents);
}

// The integer part of a figure in cents, kept within what 64 bits hold.
int64_t whole_cents(double cents) {
  constexpr double kLimit = 9.0e18;
  if (!(std::fabs(cents) < kLimit)) return cents < 0 ? INT64_MIN : INT64_MAX;
  return static_cast<int64_t>(cents);
}

}  // namespace

int day_number(int month, int day, bool leap_year) {
  if (month < 1 || month > 12) return day;
  return day + kDaysBeforeMonth[static_cast<std::size_t>(month)] + (leap_year && month > 2 ? 1 : 0);
}

std::vector<BalanceEntry> balance_entries(std::span<const uint8_t> journal,
                                          const BreakdownImage& breakdown, uint32_t skipped,
                                          bool leap_year) {
  std::vector<BalanceEntry> entries;
  entries.reserve(journal.size() / kJournalRecordSize + breakdown.record_count());
  ChainShares chain;
  uint32_t n = 0;
  for (std::size_t at = 0; at + kJournalRecordSize <= journal.size(); at += kJournalRecordSize) {
    ++n;
    const JournalRecord record = decode_journal_record(
        std::span<const uint8_t, kJournalRecordSize>(journal.data() + at, kJournalRecordSize));
    if (record.deleted() || is_transfer(record) || n == skipped) continue;
    const int64_t sign = is_payment(record) ? -1 : 1;
    const auto day = static_cast<uint16_t>(day_number(record.month, record.day, leap_year));
    auto add = [&](int property, int32_t amount) {
      entries.push_back({sign * int64_t{amount}, static_cast<uint8_t>(property), day});
    };
    if (!record.allocated()) {
      if (is_property(record.property)) add(record.property, record.amount);
      continue;
    }
    walk_allocation_chain(
        record.first_breakdown(), [&](uint32_t r) { return breakdown.at(r); },
        [&](uint32_t, const BreakdownRecord& share) { chain.take(share.property, share.amount); });
    chain.emit_and_clear(add);
  }
  return entries;
}

void sort_by_day(std::vector<BalanceEntry>& entries) {
  // A counting sort: day numbers are small, and it keeps each day's file order.
  uint16_t last_day = 0;
  for (const BalanceEntry& entry : entries) last_day = std::max(last_day, entry.day);
  std::vector<std::size_t> start(std::size_t{last_day} + 2, 0);
  for (const BalanceEntry& entry : entries) ++start[std::size_t{entry.day} + 1];
  for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::vector<BalanceEntry> sorted(entries.size());
  for (const BalanceEntry& entry : entries) sorted[start[entry.day]++] = entry;
  entries.swap(sorted);
}

AverageTable average_daily_balances(std::span<const BalanceEntry> sorted, DayRange period) {
  std::array<int64_t, kBalanceIndexes> balance{};
  AverageTable average{};
  const double days = period.days();
  std::size_t next = 0;
  auto take_through = [&](int day) {
    for (; next < sorted.size() && sorted[next].day <= day; ++next) {
      balance[sorted[next].property] += sorted[next].amount;
      balance[0] += sorted[next].amount;
    }
  };
  for (int day = period.first; day <= period.last; ++day) {
    take_through(day);
    for (int k = 0; k < kBalanceIndexes; ++k) average[k] += static_cast<double>(balance[k]) / days;
  }
  return average;
}

Shares settle_shares(const AverageTable& averages, int32_t amount) {
  Shares result;
  if (averages[0] == 0.0) {
    result.outcome = ShareOutcome::zero_average;
    return result;
  }
  for (int p = 1; p <= kListItemCount; ++p) {
    const double share = averages[p] / averages[0] * amount + kShareRounding;
    if (!(std::fabs(share) < double{kLargestAmount} + 1.0)) {
      result.outcome = ShareOutcome::out_of_range;
      result.share.fill(0);
      result.total = 0;
      return result;
    }
    result.share[p] = static_cast<int32_t>(share);
    result.total += result.share[p];
  }
  for (int p = 1; p <= kListItemCount && result.total > amount; ++p) {
    if (result.share[p] == 0) continue;
    --result.share[p];
    --result.total;
  }
  for (int p = 1; p <= kListItemCount && result.total < amount; ++p) {
    if (result.share[p] == 0) continue;
    ++result.share[p];
    ++result.total;
  }
  return result;
}

InterestResult allocate_interest(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                                 uint32_t skipped, bool leap_year, DayRange period,
                                 int32_t amount) {
  std::vector<BalanceEntry> entries = balance_entries(journal, breakdown, skipped, leap_year);
  sort_by_day(entries);
  InterestResult result;
  result.averages = average_daily_balances(entries, period);
  result.shares = settle_shares(result.averages, amount);
  return result;
}

bool period_part_fits(bool is_month, int value, int month, int day, bool month_first,
                      bool leap_year) {
  if (is_month) {
    return value >= 1 && value <= 12 && (month_first || day <= days_in_month(value, leap_year));
  }
  return value >= 1 && value <= 31 && (!month_first || value <= days_in_month(month, leap_year));
}

std::string short_date(int month, int day, bool month_first, std::string_view year_two_digits) {
  const int first = month_first ? month : day;
  const int second = month_first ? day : month;
  return std::to_string(first) + "/" + std::to_string(second) + "/" + std::string(year_two_digits);
}

std::string interest_comment(const PeriodDates& period, bool month_first,
                             std::string_view year_two_digits) {
  return "Allocation by Average Daily Balances from " +
         short_date(period.begin_month, period.begin_day, month_first, year_two_digits) + " thru " +
         short_date(period.end_month, period.end_day, month_first, year_two_digits);
}

std::string report_title_line(const CurrentTransaction& transaction, const ListState& lists,
                              const ReportSettings& settings) {
  const JournalRecord& record = transaction.record;
  return std::string(12, ' ') +
         short_date(record.month, record.day, true, settings.year_two_digits) + "   " +
         money_text(settings.currency, record.amount) + "   " +
         exactly(payor_payee_name(lists, transaction), kNameWidth) + "\n\r\n";
}

std::string report_comment_line(std::string_view comment) {
  return std::string(5, ' ') + std::string(comment) + "\n\r\n";
}

std::string report_total_line(double average, const ReportSettings& settings) {
  return padded("     All Properties Together", kTotalLineMoneyAt) +
         money_text(settings.currency, whole_cents(average)) + "\n\r\n";
}

std::string report_property_line(const ListState& lists, int property, double average,
                                 int32_t share, const ReportSettings& settings) {
  std::string line = padded(std::to_string(property), kNumberWidth);
  line += exactly(list_entry_name(lists, kPropertyList, property), kNameWidth);
  line = padded(line, kPropertyLineBlanksTo) + " ";
  return line + money_text(settings.currency, whole_cents(average + kShareRounding)) + "  " +
         money_text(settings.currency, share) + "\r\n";
}

}  // namespace morvane
