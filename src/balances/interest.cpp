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

constexpr double kShareRounding = 0.49;
constexpr int kNumberWidth = 5;
constexpr int kNameWidth = 40;
constexpr int kTotalLineMoneyAt = 50;
constexpr int kPropertyLineBlanksTo = 49;

// The bank-effect codes of a record's flags: their sum is 6 for a transfer,
// and a payment has a Disbursement among them.
constexpr int bank_code_sum(uint8_t flags) {
  return bank_effect_in(flags, 1) + bank_effect_in(flags, 2) + bank_effect_in(flags, 3);
}

constexpr bool is_payment(uint8_t flags) {
  for (int bank = 1; bank <= 3; ++bank) {
    if (bank_effect_in(flags, bank) == kDisbursement) return true;
  }
  return false;
}

constexpr bool is_property(int p) {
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

namespace {

// The largest day number a record's bytes can give: 31 December's days
// before it in a leap year and a day byte of 255.
constexpr int kLastDayNumber = 335 + 255;

// Per flags byte, the sign of a record's entries: 0 for a deleted record and
// a transfer (bank-effect codes adding up to 6), -1 for a payment (a
// Disbursement among its codes), otherwise +1.
constexpr std::array<int8_t, 256> make_signs() {
  std::array<int8_t, 256> signs{};
  for (int flags = 0; flags < 256; ++flags) {
    const auto byte = static_cast<uint8_t>(flags);
    if ((byte & kDeletedBit) != 0 || bank_code_sum(byte) == 6) continue;
    signs[static_cast<std::size_t>(flags)] = static_cast<int8_t>(is_payment(byte) ? -1 : 1);
  }
  return signs;
}
constexpr std::array<int8_t, 256> kSigns = make_signs();

// Per month byte, the days before it, as day_of_year counts them: in a
// common year (index 0) and a leap year (index 1).
using DaysBefore = std::array<uint16_t, 256>;
constexpr std::array<DaysBefore, 2> make_days_before() {
  std::array<DaysBefore, 2> before{};
  for (int leap = 0; leap <= 1; ++leap) {
    for (int month = 1; month <= 12; ++month) {
      before[static_cast<std::size_t>(leap)][static_cast<std::size_t>(month)] =
          static_cast<uint16_t>(day_of_year(month, 0, leap == 1));
    }
  }
  return before;
}

// An entry made as one 64-bit word, so that the passes write each entry with
// one store: each field at the bits the type gives it, checked here.
constexpr uint64_t entry_bits(const BalanceEntry& entry) {
  return std::bit_cast<uint64_t>(entry);
}
constexpr uint64_t kPropertyUnit = entry_bits({0, 1, 0, 0});
constexpr uint64_t kSignUnit = entry_bits({0, 0, 1, 0});
constexpr uint64_t kDayUnit = entry_bits({0, 0, 0, 1});
static_assert(entry_bits({-1, 0, 0, 0}) == 0xFFFF'FFFF &&
              entry_bits({0, 255, 0, 0}) == 255 * kPropertyUnit &&
              entry_bits({0, 0, -1, 0}) == 255 * kSignUnit &&
              entry_bits({0, 0, 0, 0xFFFF}) == 0xFFFF * kDayUnit &&
              entry_bits({-1, 255, -1, 0xFFFF}) == ~uint64_t{0});
// The sign and day part, shared by the entries of one record.
constexpr uint64_t record_bits(int8_t sign, uint16_t day) {
  return static_cast<uint8_t>(sign) * kSignUnit + day * kDayUnit;
}
BalanceEntry make_entry(uint64_t record, int32_t amount, uint32_t property) {
  return std::bit_cast<BalanceEntry>(record + static_cast<uint32_t>(amount) +
                                     property * kPropertyUnit);
}

// Where each day's records begin among the sorted records, from index 1
// the count of the day before as the first pass leaves it.
using DayPlaces = std::array<uint32_t, kLastDayNumber + 2>;

// The records that give entries, in file order, each day's count into
// `place`. Only the fields needed are read, in place, and without a branch a
// record could mispredict: each record is written, and kept by moving on.
void read_day_records(std::span<const uint8_t> journal, uint32_t skipped, bool leap_year,
                      std::vector<BalanceEntry>& records, DayPlaces& place) {
  static constexpr std::array<DaysBefore, 2> kBefore = make_days_before();
  const DaysBefore& before = kBefore[leap_year ? 1 : 0];
  const std::size_t count = journal.size() / kJournalRecordSize;
  records.resize(count);
  BalanceEntry* out = records.data();
  const uint8_t* bytes = journal.data();
  for (std::size_t i = 0; i < count; ++i, bytes += kJournalRecordSize) {
    const int8_t sign = kSigns[bytes[kJournalFlagsAt]];
    const uint16_t property = get_u16(bytes + kJournalPropertyAt);
    const bool allocated = property > kAllocationBase;
    // A property field of 0 names nothing, 1-250 a property, any other a chain.
    const bool kept = (sign != 0) & (property != 0) & (i + 1 != skipped);
    const auto day = static_cast<uint16_t>(bytes[kJournalDayAt] + before[bytes[kJournalMonthAt]]);
    const int32_t amount =
        allocated ? property - kAllocationBase : get_i32(bytes + kJournalAmountAt);
    *out = make_entry(record_bits(sign, day), amount, allocated ? 0 : property);
    out += kept ? 1 : 0;
    place[std::size_t{day} + 1] += kept ? 1 : 0;
  }
  records.resize(static_cast<std::size_t>(out - records.data()));
}

// The records sorted by day into `sorted`, stable: a counting sort, day
// numbers being few.
void sort_day_records(std::span<const BalanceEntry> records, DayPlaces& place,
                      std::vector<BalanceEntry>& sorted) {
  for (std::size_t day = 1; day < place.size(); ++day) place[day] += place[day - 1];
  sorted.resize(records.size());
  BalanceEntry* const to = sorted.data();
  for (const BalanceEntry& record : records) to[place[record.day]++] = record;
}

// The entries as they are written: room is made a chain at a time, the
// entries themselves written in place. The entries kept from the last run
// stand as room already made, so a run of the same year makes little more.
class EntryWriter {
 public:
  EntryWriter(std::vector<BalanceEntry>& entries, std::size_t expected) : entries_(entries) {
    entries_.reserve(expected);
    next_ = entries_.data();
    end_ = next_ + entries_.size();
  }
  // Room for `count` entries more, where the next entry goes.
  BalanceEntry* room(std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) < count) [[unlikely]] {
      const auto used = static_cast<std::size_t>(next_ - entries_.data());
      entries_.resize(used + count);
      next_ = entries_.data() + used;
      end_ = entries_.data() + entries_.size();
    }
    return next_;
  }
  // The entries up to `end` (from room) are written.
  void written_to(BalanceEntry* end) { next_ = end; }
  void finish() { entries_.resize(static_cast<std::size_t>(next_ - entries_.data())); }

 private:
  std::vector<BalanceEntry>& entries_;
  BalanceEntry* next_ = nullptr;
  BalanceEntry* end_ = nullptr;
};

// A chain whose properties rise (as the program stores new shares) gives its
// entries as it is walked, by the walk rule of walk_allocation_chain: links
// must rise and the records be there. Returns the end of the entries written
// from `out` (at most one a property), or nullptr at a property that does not
// rise.
BalanceEntry* write_rising_chain(const BreakdownImage& breakdown, uint32_t first, int8_t sign,
                                 uint16_t day, BalanceEntry* out) {
  const uint32_t count = breakdown.record_count();
  if (first >= count) return out;
  const uint8_t* const base = breakdown.record_bytes(0);
  const uint8_t* record = base + std::size_t{first} * kBreakdownRecordSize;
  const uint64_t chain_bits = record_bits(sign, day);
  int last_property = 0;
  uint32_t r = first;
  while (true) {
    const int property = record[kBreakdownPropertyAt];
    if (property > last_property && property <= kListItemCount) [[likely]] {
      last_property = property;
      const int32_t share = get_i32(record + kBreakdownAmountAt);
      if (share != 0) [[likely]] {
        *out++ = make_entry(chain_bits, share, static_cast<uint32_t>(property));
      }
    } else if (is_property(property)) {
      return nullptr;
    }
    const uint32_t next = get_u16(record + kBreakdownNextAt);
    ++r;
    record += kBreakdownRecordSize;
    // Along records that follow one another the next record's place does
    // not wait for the link just read.
    if (next == r && r < count) [[likely]]
      continue;
    if (next < r || next >= count) return out;
    r = next;
    record = base + std::size_t{r} * kBreakdownRecordSize;
  }
}

// Any other chain: each property's last share, in property order.
BalanceEntry* write_gathered_chain(const BreakdownImage& breakdown, uint32_t first, int8_t sign,
                                   uint16_t day, ChainShares& chain, BalanceEntry* out) {
  walk_allocation_chain(
      first, [&](uint32_t at) { return breakdown.at(at); },
      [&](uint32_t, const BreakdownRecord& share) { chain.take(share.property, share.amount); });
  chain.emit_and_clear([&](int p, int32_t share) {
    *out++ = {share, static_cast<uint8_t>(p), sign, day};
  });
  return out;
}

// The records are taken by day, so their chains lie anywhere in the file:
// the first lines of the chain of a record a few places ahead are fetched
// while the entries before it are written.
constexpr std::size_t kPrefetchAhead = 16;
constexpr uint32_t kPrefetchRecords = 16;
constexpr uint32_t kCacheLine = 64;
void prefetch_chain(const BreakdownImage& breakdown, std::span<const BalanceEntry> records,
                    std::size_t i) {
  if (i >= records.size() || records[i].property != 0) return;
  const auto first = static_cast<uint32_t>(records[i].amount);
  // The lines fetched lie inside the file's records.
  if (first + kPrefetchRecords >= breakdown.record_count()) return;
  const uint8_t* const bytes = breakdown.record_bytes(first);
  for (uint32_t at = 0; at < kPrefetchRecords * kBreakdownRecordSize; at += kCacheLine) {
    __builtin_prefetch(bytes + at);
  }
}

// The entries of the sorted records into `entries`, in their order. Room is
// made at each chain for its entries and one entry for each record after it,
// so a record with a property is written without a check.
void write_entries(std::span<const BalanceEntry> records, const BreakdownImage& breakdown,
                   std::vector<BalanceEntry>& entries) {
  EntryWriter writer(entries, records.size() + breakdown.record_count());
  BalanceEntry* out = writer.room(records.size());
  ChainShares chain;
  for (std::size_t i = 0; i < records.size(); ++i) {
    prefetch_chain(breakdown, records, i + kPrefetchAhead);
    const BalanceEntry& record = records[i];
    if (record.property != 0) {
      *out++ = record;
      continue;
    }
    writer.written_to(out);
    out = writer.room(kListItemCount + records.size() - i);
    const auto first = static_cast<uint32_t>(record.amount);
    BalanceEntry* const end = write_rising_chain(breakdown, first, record.sign, record.day, out);
    out = end != nullptr
              ? end
              : write_gathered_chain(breakdown, first, record.sign, record.day, chain, out);
  }
  writer.written_to(out);
  writer.finish();
}

}  // namespace

void balance_entries(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                     uint32_t skipped, bool leap_year, InterestWork& work) {
  DayPlaces place{};
  read_day_records(journal, skipped, leap_year, work.file_order, place);
  sort_day_records(work.file_order, place, work.records);
  // The entries come out in the records' order, so they are sorted too.
  write_entries(work.records, breakdown, work.entries);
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

InterestResult allocate_interest(const InterestWork& work, DayRange period, int32_t amount) {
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
