/*
 * Turns the journal's bytes into a table of cents by month and account, and that table into the
 * lines of a report. The counting pass comes first, because it supplies both the table and the
 * latest month that the ALL choice needs. months_of then turns the month bar into a range,
 * totals_report reads two columns an account from the table, and the line builders and the pager
 * shape the result for screen or paper. Nothing is kept between calls, so a new choice of months
 * means calling the chain again. The table of a pass that ended with a fault is incomplete.
 */
#include "reports/account_totals.h"

#include <algorithm>

#include "journal/money.h"
#include "journal/records.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

// Each name is right-aligned in nine characters, and entry 0 is nine blanks, so a heading keeps
// its width whichever month it names.
constexpr std::array<std::string_view, kMonthCount + 1> kLongMonths = {
    "         ", "  JANUARY", " FEBRUARY", "    MARCH", "    APRIL", "      MAY", "     JUNE",
    "     JULY", "   AUGUST", "SEPTEMBER", "  OCTOBER", " NOVEMBER", " DECEMBER"};
// Entry 0 is the bar's ALL choice. Each text is three characters, the width that the month bar
// highlights.
constexpr std::array<std::string_view, kMonthCount + 1> kShortMonths = {
    "ALL", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

enum class Direction : uint8_t { receipt, disbursement, transfer, damaged };

// The kind the three bank codes make: one receipt or one disbursement with
// two banks not used, or a transfer (one of each).
Direction direction_of(uint8_t flags) {
  int receipts = 0;
  int disbursements = 0;
  int unused = 0;
  for (int bank = 1; bank <= 3; ++bank) {
    switch (bank_effect_in(flags, bank)) {
      case kReceipt:
        ++receipts;
        break;
      case kDisbursement:
        ++disbursements;
        break;
      case kNotUsed:
        ++unused;
        break;
      // One unknown code spoils the whole record, whatever the other two banks hold.
      default:
        return Direction::damaged;
    }
  }
  // One of each leaves a single bank over, and as unused it needs no test: a third receipt or
  // disbursement would have raised a count to 2.
  if (receipts == 1 && disbursements == 1) return Direction::transfer;
  // Receipt, receipt, not used gives unused = 1, and three unused banks give 3; both are damaged.
  // With exactly two unused, the remaining code settles the direction.
  if (unused != 2) return Direction::damaged;
  return receipts == 1 ? Direction::receipt : Direction::disbursement;
}

// The chosen property's share of an allocated record: the amount of its
// record in the chain (the last one, should a damaged chain hold two).
int64_t share_of(const BreakdownImage& breakdown, uint32_t first, int property) {
  // Stays 0 when the property is not in the chain, which the caller takes as a reason to skip the
  // record.
  int64_t share = 0;
  walk_allocation_chain(
      first, [&](uint32_t r) { return breakdown.at(r); },
      [&](uint32_t, const BreakdownRecord& record) {
        if (record.property == property) share = record.amount;
      });
  return share;
}

std::string currency_amount(uint8_t currency, int64_t cents) {
  return std::string(1, static_cast<char>(currency)) + format_total(cents);
}

// Text already at or over the width is kept whole, not cut, so an overlong name would push the
// columns after it to the right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Both ends are included, and a range whose first month is after its last sums to 0.
int64_t column_sum(const MonthTotals& table, int account, int first, int last) {
  int64_t sum = 0;
  for (int month = first; month <= last; ++month) sum += table[month][account];
  return sum;
}

}  // namespace

TotalsPass count_account_totals(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                                const ListImage& accounts, int property) {
  TotalsPass pass;
  // Whole records are counted; bytes left over at the end are ignored, so 50 bytes make two
  // records.
  const std::size_t count = journal.size() / kJournalRecordSize;
  for (std::size_t at = 0; at < count; ++at) {
    const JournalRecord record = decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        journal.data() + at * kJournalRecordSize, kJournalRecordSize));
    if (record.deleted()) continue;
    int64_t amount = record.amount;
    // With property 0 the full amount counts and the allocation chain is not walked.
    if (property != 0) {
      if (record.allocated()) {
        amount = share_of(breakdown, record.first_breakdown(), property);
        // This comes before the account checks, so a wrong account on another property's
        // transaction does not stop this property's report.
        if (amount == 0) continue;
      } else if (record.property != property) {
        continue;
      }
    }
    const Direction direction = direction_of(record.flags);
    if (direction == Direction::transfer || direction == Direction::damaged) continue;
    // Month and account index the table below, so both are bounded first. Account 0 is let through
    // here and ends the pass as an erased account.
    if (record.month < 1 || record.month > kMonthCount || record.account > kAccountCount) continue;
    const uint8_t type = account_kind(accounts, record.account);
    const auto number = static_cast<uint32_t>(at + 1);
    // The account's own state is tested before the direction, so a transaction on an account of
    // neither kind is reported as erased and not as a mismatch.
    if (record.account == 0 || (type != kReceiptAccount && type != kDisbursementAccount)) {
      pass.fault = TotalsFault::erased_account;
    } else if (direction == Direction::receipt && type != kReceiptAccount) {
      pass.fault = TotalsFault::receipt_on_disbursement_account;
    } else if (direction == Direction::disbursement && type != kDisbursementAccount) {
      pass.fault = TotalsFault::disbursement_on_receipt_account;
    }
    if (pass.fault != TotalsFault::none) {
      pass.fault_transaction = number;
      pass.fault_account = record.account;
      return pass;
    }
    pass.table[record.month][record.account] += amount;
    // Skipped records do not get here, so a transfer in December cannot stretch the ALL range to
    // December.
    pass.latest_month = std::max<int>(pass.latest_month, record.month);
  }
  return pass;
}

MonthRange months_of(const MonthBar& bar, int latest_month) {
  if (bar.cursor == 0) return {1, std::max(latest_month, 1), false};
  // Without a group the range starts in January: cursor 5 gives months 1 to 5, while a group start
  // of 3 with cursor 5 gives 3 to 5. In a comparison the group start is the earlier of the two
  // months.
  const int first = bar.group_start != 0 ? bar.group_start : 1;
  return {first, bar.cursor, bar.comparison};
}

bool move_month_bar(MonthBar& bar, MonthKey key, bool comparisons) {
  const MonthBar before = bar;
  switch (key) {
    case MonthKey::right:
      // Plain right does nothing once a group or a comparison is set; a group grows by Ctrl+right.
      if (bar.group_start == 0 && !bar.comparison && bar.cursor < kMonthCount) ++bar.cursor;
      break;
    case MonthKey::left:
      if (bar.comparison || bar.cursor == 0) break;
      --bar.cursor;
      // A group shrunk to its first month is dissolved. With group start 3 and cursor 5, two
      // presses leave cursor 3 and no group, so the choice becomes January to March.
      if (bar.cursor == bar.group_start) bar.group_start = 0;
      break;
    case MonthKey::ctrl_right:
      if (bar.comparison || bar.cursor >= kMonthCount) break;
      // From ALL the group begins at January, and the step below then takes the cursor to
      // February.
      if (bar.cursor == 0) bar.cursor = 1;
      if (bar.group_start == 0) bar.group_start = bar.cursor;
      ++bar.cursor;
      break;
    case MonthKey::plus:
      if (!comparisons) break;
      if (!bar.comparison) {
        // A comparison starts at January and February, whatever months were marked before.
        bar = {2, 1, true};
      } else if (bar.cursor < kMonthCount) {
        // Both ends move together, so the compared months stay neighbours.
        ++bar.cursor;
        ++bar.group_start;
      }
      break;
    case MonthKey::minus:
      if (!comparisons || !bar.comparison) break;
      // Stepping back from January and February ends the comparison and resets the bar; the choice
      // held before '+' is not restored.
      if (bar.group_start == 1) {
        bar = {};
      } else {
        --bar.cursor;
        --bar.group_start;
      }
      break;
  }
  return !(bar == before);
}

TotalsReport totals_report(const MonthTotals& table, const ListImage& accounts,
                           const MonthRange& months) {
  TotalsReport report;
  const auto by_place = items_by_place(accounts);
  for (int place = 1; place <= kAccountCount; ++place) {
    const int account = by_place[place];
    if (account == 0) continue;
    const uint8_t type = account_kind(accounts, account);
    if (type != kReceiptAccount && type != kDisbursementAccount) continue;
    TotalsLine line{account, item_name_to_nul(accounts, account), 0, 0};
    if (months.comparison) {
      line.first = table[months.first][account];
      line.second = table[months.last][account];
    } else {
      // With 100 in January and 50 in February, the range 1 to 2 gives 50 in the first column and
      // 150 in the second.
      line.first = table[months.last][account];
      line.second = column_sum(table, account, months.first, months.last);
    }
    TotalsSection& section = type == kReceiptAccount ? report.receipts : report.disbursements;
    section.first += line.first;
    section.second += line.second;
    // An account with nothing in the last month still gets a line when its range sum is not 0. The
    // section sums are added first because the line is moved away here.
    if (line.first != 0 || line.second != 0) section.lines.push_back(std::move(line));
  }
  // The net runs from January even for a middle group or a comparison, so it need not equal the
  // difference of the two section totals shown above it.
  for (int account = 1; account <= kAccountCount; ++account) {
    const int64_t sum = column_sum(table, account, 1, months.last);
    report.net += account_kind(accounts, account) == kReceiptAccount ? sum : -sum;
  }
  return report;
}

std::string_view long_month_name(int month) {
  return month >= 1 && month <= kMonthCount ? kLongMonths[month] : kLongMonths[0];
}

std::string_view short_month_name(int month) {
  return month >= 0 && month <= kMonthCount ? kShortMonths[month] : kShortMonths[0];
}

std::string totals_heading(const ListImage& properties, int property) {
  if (property < 1 || property > kListItemCount) return "TRANSACTIONS WITH ALL PROPERTIES";
  std::string name = item_name_text(properties, property);
  // NULs inside the name become blanks, so the text after them stays visible; account lines cut
  // the name at the first NUL instead.
  std::replace(name.begin(), name.end(), '\0', ' ');
  return "Property No. " + std::to_string(property) + " - " + name;
}

std::string month_heading(const MonthRange& months) {
  if (months.comparison) {
    return std::string(long_month_name(months.first)) + std::string(7, ' ') +
           std::string(long_month_name(months.last));
  }
  return std::string(long_month_name(months.last)) + std::string(5, ' ') +
         std::string(short_month_name(months.first)) + " thru " +
         std::string(short_month_name(months.last));
}

std::string account_total_line(const TotalsLine& line, uint8_t currency) {
  // The fixed widths 6, 40 and 4 put the first amount at column 50 for a name of up to 40
  // characters.
  return padded(std::to_string(line.account), 6) + padded(line.name, 40) + std::string(4, ' ') +
         currency_amount(currency, line.first) + "  " + currency_amount(currency, line.second);
}

std::vector<ReportLine> totals_report_lines(const TotalsReport& report, int last_month,
                                            uint8_t currency) {
  std::vector<ReportLine> lines;
  // A section without accounts still gets its title and total, so the report has at least five
  // lines.
  auto section = [&](LineRole title_role, std::string_view title, std::string_view total_label,
                     const TotalsSection& totals) {
    lines.push_back({title_role, std::string(title)});
    for (const TotalsLine& line : totals.lines)
      lines.push_back({LineRole::account, account_total_line(line, currency)});
    lines.push_back({LineRole::total, std::string(total_label) +
                                          currency_amount(currency, totals.first) + "  " +
                                          currency_amount(currency, totals.second)});
  };
  section(LineRole::receipts_title, "RECEIPTS",
          "                                 Total Receipts   ", report.receipts);
  section(LineRole::disbursements_title, "DISBURSEMENTS",
          "                            Total Disbursements   ", report.disbursements);
  // The net line has to stay last: in print it carries the form feed.
  lines.push_back({LineRole::net, "Receipts less Disbursements thru " +
                                      std::string(long_month_name(last_month)) + " " +
                                      currency_amount(currency, report.net)});
  return lines;
}

std::vector<std::vector<ReportLine>> screen_pages(const std::vector<ReportLine>& lines, int rows) {
  // Starting with one empty page lets a caller show page 0 even when there are no lines.
  std::vector<std::vector<ReportLine>> pages(1);
  std::string_view section;
  for (const ReportLine& line : lines) {
    if (line.role == LineRole::receipts_title) section = "RECEIPTS";
    if (line.role == LineRole::disbursements_title) section = "DISBURSEMENTS";
    if (line.role == LineRole::net) section = {};
    // The test comes before the line is added, so a full last page does not leave an empty one
    // behind it. The continued title uses one of the new page's rows: with 20 rows, such a page
    // holds 19 report lines. `rows` must be at least 2 for title and line to fit together.
    if (static_cast<int>(pages.back().size()) >= rows) {
      pages.emplace_back();
      const bool inside = line.role == LineRole::account || line.role == LineRole::total;
      if (inside && !section.empty()) {
        LineRole title =
            section == "RECEIPTS" ? LineRole::receipts_title : LineRole::disbursements_title;
        pages.back().push_back({title, std::string(section) + "-CONTINUED"});
      }
    }
    pages.back().push_back(line);
  }
  return pages;
}

std::string printed_totals_header(std::string_view year, std::string_view heading,
                                  const MonthRange& months) {
  return "YEAR " + std::string(year) + std::string(4, ' ') + std::string(heading) + "\n\r\n" +
         "                                TOTAL OF ACCOUNTS" + "\n\r\n" + std::string(54, ' ') +
         month_heading(months) + "\r\n";
}

std::string printed_totals_line(const ReportLine& line) {
  return line.text + (line.role == LineRole::net ? "\f" : "\r\n");
}

}  // namespace morvane
