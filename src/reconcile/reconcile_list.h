// The reconciliation lists as plain rules: which transactions a list
// holds, the line each shows, the pages, the running sum of Alt+B, clearing
// and the printed list's heading and sheets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/records.h"
#include "lists/list_file.h"
#include "reconcile/reconcile_state.h"

namespace morvane {

inline constexpr int kFirstListRow = 3;
inline constexpr int kLastListRow = 18;
inline constexpr int kListPageRows = kLastListRow - kFirstListRow + 1;
// Where the check number and the cleared column stand on a list line.
inline constexpr int kCheckColumn = 27;
inline constexpr int kCheckWidth = 4;
inline constexpr int kClearedColumn = 33;
inline constexpr char kNotClearedText[] = " -NO-";

// Whether a transaction is one of bank `bank`'s items (a receipt into it or
// a disbursement from it, not deleted) on the list of `kind` for `statement`.
bool on_reconcile_list(const JournalRecord& record, int bank, int statement, ReconcileList kind);

// A transfer's banks: the one it is paid out of and the one it is paid into.
struct TransferBanks {
  int from = 0;
  int to = 0;
};
TransferBanks transfer_banks(const JournalRecord& record);

// The name column of a line: for a transfer "*** Transfer from Bank 1 to
// Bank 2 ***", else the 40 characters of `name` (NULs shown as blanks).
// The cleared column: `cleared_text` (the date text of the statement the
// transaction cleared on with the bank) or " -NO-" when it has not.
std::string reconcile_line(const JournalRecord& record, uint32_t number, int bank,
                           std::string_view cleared_text, std::string_view name, bool month_first);
// The list's column heading with the currency symbol over its "$".
std::string reconcile_heading(uint8_t currency);

// "Bank Account 2 - NAME - Statement 3 - 3/31/91".
std::string reconcile_title(const std::string& bank_heading_name, int bank, int statement,
                            std::string_view compact_date, std::string_view year_two_digits);

// One page: the positions (1 up) of the rows shown from `start`, at most 16,
// and where the next page begins (0 when the page is not full).
using ListedAt = std::function<bool(uint32_t position)>;
struct ListPage {
  std::vector<uint32_t> positions;
  uint32_t next_position = 0;
};
ListPage reconcile_page(uint32_t start, uint32_t count, const ListedAt& listed);
// Where the page before the one starting at `start` begins: just past the
// 17th listed position before `start`, or 1 when there are fewer.
uint32_t previous_page_start(uint32_t start, const ListedAt& listed);
// Whether a page may follow: `next` is a position of the working set.
inline bool has_next_page(uint32_t next, uint32_t count) {
  return next != 0 && next <= count;
}

// Alt+B: starts the sum on a row (when off), and each row reached adds its
// amount once, so a row the cursor cannot leave is not added again.
void start_running_sum(RunningSum& sum, uint16_t number, int32_t amount);
void add_row_to_sum(RunningSum& sum, uint16_t number, int32_t amount);

// The clearing word with bank `bank`'s statement set to `statement` (0-14).
uint16_t with_cleared_statement(uint16_t cleared_statements, int bank, int statement);
// '*': a transaction not yet cleared with the bank is cleared on
// `statement`; one cleared already (on any statement) is left as it is.
// True when the record changed.
bool clear_on_statement(JournalRecord& record, int bank, int statement);

// The printed list: heading lines, and the bytes before each item.
std::string reconcile_print_heading(const std::string& year_text, const std::string& title,
                                    ReconcileList kind, uint8_t currency);
// The items of a sheet: the first after the heading holds 53, every later 59.
class ReconcileSheets {
 public:
  // True when the next item begins a new sheet (after CR FF and a wait).
  bool sheet_ends() const { return counter_ == 1; }
  void count() {
    if (++counter_ == kSheetLines) counter_ = 1;
  }

 private:
  static constexpr int kSheetLines = 60;
  int counter_ = 7;
};
inline constexpr char kItemLineBreak[] = "\r\n";
inline constexpr char kSheetEnd[] = "\r\f";

}  // namespace morvane
