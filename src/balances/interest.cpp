#include "balances/interest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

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

// The bank-effect codes of a record's flags: their sum is 6 for a transfer,
// and a payment has a Disbursement among them.
int bank_code_sum(uint8_t flags) {
  return bank_effect_in(flags, 1) + bank_effect_in(flags, 2) + bank_effect_in(flags, 3);
}

bool is_payment(uint8_t flags) {
  for (int bank = 1; bank <= 3; ++bank) {
    if (bank_effect_in(flags, bank) == kDisbursement) return true;
  }
  return false;
}

bool is_property(int p) {
  return p >= 1 && p <= kListItemCount;
}

// One chain's shares, the last record of a property standing as its share,
// as the allocation table loads them; given out in property order.
class ChainShares {
 public:
  void take(int property, int32_t amount) {
    if (!is_property(property)) return;
    seen_[static_cast<std::size_t>(property) / 64] |= uint64_t{1} << (property % 64);
    amount_[static_cast<std::size_t>(property)] = amount;
  }
  template <typename Emit>
  void emit_and_clear(Emit&& emit) {
    for (std::size_t word = 0; word < seen_.size(); ++word) {
      for (uint64_t bits = seen_[word]; bits != 0; bits &= bits - 1) {
        const auto p = static_cast<int>(word * 64) + std::countr_zero(bits);
        if (amount_[static_cast<std::size_t>(p)] != 0)
          emit(p, amount_[static_cast<std::size_t>(p)]);
      }
      seen_[word] = 0;
    }
  }

 private:
  std::array<int32_t, kBalanceIndexes> amount_{};
  std::array<uint64_t, 4> seen_{};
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

namespace {

// An allocation's entries in property order. A chain whose properties rise
// (as the program stores new shares) is written as it is walked, by the walk
// rule of walk_allocation_chain: links must rise and the records be there.
// Any other chain is walked again, gathering the last share of each property.
void add_chain_entries(std::vector<BalanceEntry>& entries, const BreakdownImage& breakdown,
                       uint32_t first, int8_t sign, uint16_t day, ChainShares& chain) {
  const std::size_t start = entries.size();
  int last_property = 0;
  uint32_t last = 0;
  uint32_t r = first;
  while (r > last) {
    const uint8_t* bytes = breakdown.record_bytes(r);
    if (bytes == nullptr) break;
    const int property = bytes[kBreakdownPropertyAt];
    if (is_property(property)) {
      if (property <= last_property) {
        entries.resize(start);
        walk_allocation_chain(
            first, [&](uint32_t at) { return breakdown.at(at); },
            [&](uint32_t, const BreakdownRecord& share) {
              chain.take(share.property, share.amount);
            });
        chain.emit_and_clear([&](int p, int32_t share) {
          entries.push_back({share, static_cast<uint8_t>(p), sign, day});
        });
        return;
      }
      last_property = property;
      const int32_t share = get_i32(bytes + kBreakdownAmountAt);
      if (share != 0) entries.push_back({share, static_cast<uint8_t>(property), sign, day});
    }
    last = r;
    r = get_u16(bytes + kBreakdownNextAt);
  }
}

}  // namespace

void balance_entries(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                     uint32_t skipped, bool leap_year, InterestWork& work) {
  std::vector<BalanceEntry>& entries = work.entries;
  entries.clear();
  entries.reserve(journal.size() / kJournalRecordSize + breakdown.record_count());
  work.runs.clear();
  work.runs.reserve(journal.size() / kJournalRecordSize);
  ChainShares chain;
  uint32_t n = 0;
  // Only the fields the pass needs, read in place: it runs over every
  // record and every share of the year.
  for (std::size_t at = 0; at + kJournalRecordSize <= journal.size(); at += kJournalRecordSize) {
    ++n;
    const uint8_t* bytes = journal.data() + at;
    const uint8_t flags = bytes[kJournalFlagsAt];
    if ((flags & kDeletedBit) != 0 || bank_code_sum(flags) == 6 || n == skipped) continue;
    const int8_t sign = is_payment(flags) ? -1 : 1;
    const auto day =
        static_cast<uint16_t>(day_number(bytes[kJournalMonthAt], bytes[kJournalDayAt], leap_year));
    const uint16_t property = get_u16(bytes + kJournalPropertyAt);
    const std::size_t first = entries.size();
    if (property > kAllocationBase) {
      add_chain_entries(entries, breakdown, property - kAllocationBase, sign, day, chain);
    } else if (is_property(property)) {
      entries.push_back(
          {get_i32(bytes + kJournalAmountAt), static_cast<uint8_t>(property), sign, day});
    }
    if (entries.size() > first) {
      work.runs.push_back(
          {static_cast<uint32_t>(first), static_cast<uint32_t>(entries.size() - first), day});
    }
  }
}

void sort_by_day(InterestWork& work) {
  std::vector<BalanceEntry>& entries = work.entries;
  uint16_t last_day = 0;
  for (const EntryRun& run : work.runs) last_day = std::max(last_day, run.day);
  std::vector<std::size_t> start(std::size_t{last_day} + 2, 0);
  for (const EntryRun& run : work.runs) start[std::size_t{run.day} + 1] += run.count;
  for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  work.scratch.resize(entries.size());
  BalanceEntry* sorted = work.scratch.data();
  for (const EntryRun& run : work.runs) {
    std::size_t& at = start[run.day];
    const BalanceEntry* from = entries.data() + run.first;
    for (uint32_t i = 0; i < run.count; ++i) sorted[at + i] = from[i];
    at += run.count;
  }
  entries.swap(work.scratch);
  work.runs.clear();
}

AverageTable average_daily_balances(std::span<const BalanceEntry> sorted, DayRange period) {
  std::array<int64_t, kBalanceIndexes> balance{};
  AverageTable average{};
  const double days = period.days();
  std::size_t next = 0;
  auto take_through = [&](int day) {
    for (; next < sorted.size() && sorted[next].day <= day; ++next) {
      balance[sorted[next].property] += sorted[next].value();
      balance[0] += sorted[next].value();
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

InterestResult allocate_interest(InterestWork& work, DayRange period, int32_t amount) {
  sort_by_day(work);
  InterestResult result;
  result.averages = average_daily_balances(work.entries, period);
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
