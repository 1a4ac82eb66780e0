// Account totals by month: the pass over the journal that fills the table,
// the month bar's choices, the two columns of every account and the lines
// of the report on the screen and on paper. Plain functions over the
// journal's bytes and the lists in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/breakdown_chain.h"
#include "lists/list_state.h"
#include "reports/report_state.h"

namespace morvane {

inline constexpr int kMonthCount = 12;
inline constexpr int kAccountCount = 250;
inline constexpr uint8_t kReceiptAccount = 'R';
inline constexpr uint8_t kDisbursementAccount = 'D';

// Cents by month (1-12) and account (1-250); index 0 of either is never filled.
using MonthTotals = std::array<std::array<int64_t, kAccountCount + 1>, kMonthCount + 1>;

// A transaction the report cannot count until it is corrected.
enum class TotalsFault : uint8_t {
  none,
  receipt_on_disbursement_account,
  disbursement_on_receipt_account,
  erased_account,
};

struct TotalsPass {
  MonthTotals table{};
  int latest_month = 0;  // the latest month counted, 0 when nothing was
  TotalsFault fault = TotalsFault::none;
  uint32_t fault_transaction = 0;
  int fault_account = 0;
};

// Totals the journal records (24 bytes each, record 1 first) by month and
// account: deleted records and transfers are left out; with `property`
// 1-250 only that property's own transactions count, and of an allocated
// one only its share. A record whose month is not 1-12, whose account is
// above 250 or whose bank codes make no receipt, disbursement or transfer
// is damaged and left out. The pass stops at the first receipt on an
// account that is not a receipt account or disbursement on one that is not
// a disbursement account.
TotalsPass count_account_totals(std::span<const uint8_t> journal, const BreakdownImage& breakdown,
                                const ListImage& accounts, int property);

// The months a choice of the bar stands for: ALL is January to the latest
// month counted (at least January).
struct MonthRange {
  int first = 1;
  int last = 1;
  bool comparison = false;
  bool operator==(const MonthRange&) const = default;
};
MonthRange months_of(const MonthBar& bar, int latest_month);

// One key of the month bar: the arrows (scan codes), Ctrl+right (its scan
// code) and '+' / '-' when `comparisons` are offered. Returns whether the
// bar changed.
enum class MonthKey : uint8_t { left, right, ctrl_right, plus, minus };
bool move_month_bar(MonthBar& bar, MonthKey key, bool comparisons);

// The report's columns: range mode gives the last month and the first to
// the last month; comparison mode the first and the last month.
struct TotalsLine {
  int account = 0;
  std::string name;  // up to its first NUL
  int64_t first = 0;
  int64_t second = 0;
};
struct TotalsSection {
  std::vector<TotalsLine> lines;  // the accounts of the section in display order, not both 0
  int64_t first = 0;
  int64_t second = 0;
};
struct TotalsReport {
  TotalsSection receipts;
  TotalsSection disbursements;
  int64_t net = 0;  // receipts less disbursements from January to the last month
};
TotalsReport totals_report(const MonthTotals& table, const ListImage& accounts,
                           const MonthRange& months);

// "  JANUARY" ... " DECEMBER"; "ALL", "JAN" ... "DEC" (0 = ALL).
std::string_view long_month_name(int month);
std::string_view short_month_name(int month);

// "Property No. 7 - " and the 40-character name, or "TRANSACTIONS WITH ALL PROPERTIES".
std::string totals_heading(const ListImage& properties, int property);
// "  MARCH       JAN thru MAR" or "FEBRUARY       MARCH" for a comparison.
std::string month_heading(const MonthRange& months);

// The lines of the report, without line ends.
enum class LineRole : uint8_t { receipts_title, disbursements_title, account, total, net };
struct ReportLine {
  LineRole role = LineRole::account;
  std::string text;
  bool operator==(const ReportLine&) const = default;
};
std::string account_total_line(const TotalsLine& line, uint8_t currency);
std::vector<ReportLine> totals_report_lines(const TotalsReport& report, int last_month,
                                            uint8_t currency);

// The report on the screen, `rows` lines a page: a page that begins inside
// a section begins with its title and "-CONTINUED".
std::vector<std::vector<ReportLine>> screen_pages(const std::vector<ReportLine>& lines, int rows);

// The printed report's first three lines, with their line ends.
std::string printed_totals_header(std::string_view year, std::string_view heading,
                                  const MonthRange& months);
// A report line as printed: CR LF after it, except the net line, which
// ends the report with the form feed alone.
std::string printed_totals_line(const ReportLine& line);

}  // namespace morvane
