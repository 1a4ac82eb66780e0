/*
 * Gathers the amounts of one account into a table of months by payor/payee in a single pass over
 * the journal, then turns two neighbouring months of that table into text lines. The pass does all
 * the filtering; delinquency_lines works from the finished table and the payor/payee list, so
 * stepping between months never reads the journal again. Cell 0 of a month holds its full total,
 * and the line for the others is what remains of it after the designated payor/payees.
 */
#include "reports/delinquency.h"

#include <algorithm>

#include "journal/money.h"
#include "lists/list_file.h"
#include "reports/selected_report.h"
#include "reports/working_set.h"

namespace morvane {
namespace {

constexpr std::array<const char*, 13> kLongMonthNames = {
    "         ", "  JANUARY", " FEBRUARY", "    MARCH", "    APRIL", "      MAY", "     JUNE",
    "     JULY", "   AUGUST", "SEPTEMBER", "  OCTOBER", " NOVEMBER", " DECEMBER"};
constexpr std::size_t kLabelWidth = 43;
constexpr char kOthersLabel[] = "Other Payor/Payees";
constexpr char kTotalsLabel[] = "                 Totals";

// The resize pads a short text and cuts a long one, so the amounts after it start in the same
// column on each line.
std::string label(std::string text) {
  text.resize(kLabelWidth, ' ');
  return text;
}

// The two amount columns: the month before (blank for January) and the month.
std::string columns(int month, int64_t before, int64_t in_month) {
  const std::string first = month > 1 ? format_total(before) : std::string(kAmountWidth, ' ');
  return first + "   " + format_total(in_month);
}

// The amount a record counts with, or nothing when it is left out.
bool counted_amount(const JournalRecord& record, const BreakdownImage& breakdown, int property,
                    int account, int64_t& amount) {
  if (record.deleted() || is_transfer(record)) return false;
  if (record.month < 1 || record.month > kMonths || record.account != account) return false;
  amount = record.amount;
  // For all properties the full amount counts, so the breakdown is not looked at and may be empty.
  if (property == 0) return true;
  if (!record.allocated()) return record.property == property;
  amount = allocated_share(breakdown, record.first_breakdown(), property);
  return amount != 0;
}

}  // namespace

std::string long_month_name(int month) {
  // Month 0 is an expected argument: the column before January asks for it and gets the blanks.
  return kLongMonthNames[month >= 1 && month <= kMonths ? static_cast<std::size_t>(month) : 0];
}

DelinquencyTable delinquency_table(std::span<const uint8_t> journal, uint32_t next_journal,
                                   const BreakdownImage& breakdown, const ListImage& payors,
                                   int property, int account) {
  DelinquencyTable table;
  for (int p = 1; p <= kListItemCount; ++p) {
    table.designated[static_cast<std::size_t>(p)] =
        tentative_account(payors, p) == account &&
        (property == 0 || tentative_property(payors, p) == property);
  }
  for (const WorkingEntry& entry : load_all_transactions(journal, next_journal).entries) {
    const JournalRecord& record = entry.record;
    int64_t amount = 0;
    if (!counted_amount(record, breakdown, property, account, amount)) continue;
    auto& row = table.months[record.month];
    // The total is added before the payor/payee number is tested, so a record without a valid
    // number still counts and ends up among the others.
    row[0] += amount;
    if (record.payor_payee >= 1 && record.payor_payee <= kListItemCount)
      row[record.payor_payee] += amount;
    table.highest_month = std::max<int>(table.highest_month, record.month);
  }
  return table;
}

DelinquencyLines delinquency_lines(const DelinquencyTable& table, const ListImage& payors,
                                   int month) {
  month = std::clamp(month, 1, kMonths);
  const auto& now = table.months[static_cast<std::size_t>(month)];
  // For January this is row 0, which stays all zero because months below 1 are never counted.
  const auto& before = table.months[static_cast<std::size_t>(month - 1)];
  DelinquencyLines lines;
  int64_t sum_before = 0;
  int64_t sum_now = 0;
  for (std::size_t p = 1; p <= kListItemCount; ++p) {
    if (!table.designated[p]) continue;
    lines.payors.push_back(label(report_name(payors, static_cast<int>(p), kItemNameSize)) +
                           columns(month, before[p], now[p]));
    sum_before += before[p];
    sum_now += now[p];
  }
  // Designated payments of 300.00 and 200.00 in a month of 650.00 leave 150.00 for this line. When
  // the remainders are zero the line stays empty and the screen leaves it out.
  if ((month > 1 && sum_before != before[0]) || sum_now != now[0])
    lines.others = label(kOthersLabel) + columns(month, before[0] - sum_before, now[0] - sum_now);
  lines.totals = label(kTotalsLabel) + columns(month, before[0], now[0]);
  return lines;
}

}  // namespace morvane
