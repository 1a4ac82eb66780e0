// The texts of the selected-transaction reports: the report file's name,
// the heading, the one-line views, the totals and the counting of printed
// sheets. Plain functions; selected_output.h puts them on the screen, the
// printer or the report file.
#pragma once

#include <cstdint>
#include <string>

#include "lists/list_state.h"
#include "reports/working_set.h"

namespace morvane {

// How each transaction is shown.
enum class ReportView : uint8_t { full = 0, payor_payee = 1, property = 2, account = 3 };
// Where the report goes.
enum class ReportOutput : uint8_t { screen = 0, auto_paper = 1, manual_paper = 2, file_only = 3 };

inline constexpr int kReportLineWidth = 80;

// "B:\MVN91005.RSP": the data-file prefix without its year ("B:\MVN"), the
// year's last two digits, the property in three digits and the view's
// extension.
std::string report_file_name(const std::string& prefix, int year, int property, ReportView view);

// What the heading says about the selection.
struct ReportHeadingFacts {
  std::string year_line;  // "YEAR 1991"
  uint8_t first_month = 1;
  uint8_t last_month = 12;
  SelectedKind kind = SelectedKind::receipts_and_disbursements;
  int property = 0;
  int payor_payee = 0;
  int account = 0;
};
// The printed heading with its line ends, the column heading and the dotted
// line included.
std::string report_heading(const ReportHeadingFacts& facts, const ListState& lists);
// "All Months", "Only May", "January thru March".
std::string months_text(int first_month, int last_month);
// 51 blanks and the two column titles.
std::string column_heading();

// The name of list entry `number` as a report writes it: up to its first NUL,
// control bytes blanked, cut at or padded with blanks to `width` (all blanks
// for a number that names no entry).
std::string report_name(const ListImage& list, int number, std::size_t width);
// A stored text as a report writes it: cut at the first NUL and at `width`,
// control bytes blanked.
std::string report_text(std::string text, std::size_t width);

struct ReportLineSettings {
  bool month_first = true;
  uint8_t currency = '$';
};
// One transaction as one 80-character line of a one-line view: number,
// date, the payor/payee, property or account, and the amount in the
// receipts column, the disbursements column, or both for a transfer.
std::string format_report_line(const WorkingEntry& entry, ReportView view, const ListState& lists,
                               const SpecialNames& specials, const ReportLineSettings& settings);

// The running totals, in 64 bits.
struct ReportTotals {
  int64_t receipts = 0;
  int64_t disbursements = 0;
  // A transfer counts in both.
  void add(const JournalRecord& record);
};
// "Total Receipts $... Total Disbursements $...", 80 characters.
std::string totals_line(const ReportTotals& totals, uint8_t currency);
inline constexpr char kFirstPassOnlyLine[] =
    " Total Receipts and Disbursements Shown Only on First Pass Using Enter or PgDn  ";

// Counting printed sheets when the paper changes (a report file has no
// sheets). The full view starts at 1 and changes paper when the count
// reaches 9 (8 transactions on the first sheet, a dotted line and 9 on each
// further one); the one-line views start at 8 (the heading's lines) and
// change paper after a line counted at 58 (59 lines a sheet).
class SheetCounter {
 public:
  SheetCounter(ReportView view, bool changes_paper)
      : full_(view == ReportView::full), changes_paper_(changes_paper) {
    counter_ = full_ ? 1 : kHeadingLines;
  }
  // Whether the next full-view block begins a sheet (and so a dotted line).
  bool at_sheet_start() const { return counter_ == 0; }
  // Counts one printed item; true when the paper changes after it.
  bool count() {
    const int before = counter_++;
    if (!changes_paper_ || (full_ ? counter_ < kBlocksPerSheet : before < kLastLine)) return false;
    counter_ = 0;
    return true;
  }

 private:
  static constexpr int kHeadingLines = 8;
  static constexpr int kBlocksPerSheet = 9;
  static constexpr int kLastLine = 58;
  bool full_;
  bool changes_paper_;
  int counter_;
};

}  // namespace morvane
