// The printed list of all transactions: its page header, the allocation
// lines after an allocated receipt or disbursement, and the page count
// that decides where pages end. Plain texts; the screen writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "journal/records.h"
#include "lists/list_state.h"

namespace morvane {

enum class PaperMode : uint8_t { auto_change = 0, manual_change = 1, file_only = 2 };

// ".PTW" when the allocations are printed, ".PTO" when they are not.
std::string_view transaction_print_extension(bool allocations);

// The four header lines, with their line ends.
std::string transaction_page_header(std::string_view year, bool allocations);

// Whether an allocation list follows the transaction's block: an allocated
// receipt or disbursement (never a transfer), when allocations are printed.
bool lists_allocations(const JournalRecord& record, bool allocations);

// "                          Allocations In Transaction 12" and its line end.
std::string allocation_heading_line(uint32_t number);
// One property's share: "Prop 7   ", the name in 41, the amount in the
// receipts or the disbursements column; with its line end.
std::string allocation_line(const ListImage& properties, int property, int32_t share, bool receipt,
                            uint8_t currency);

// The allocation lines of a run, each property's "Prop 7   " and name made
// once, so that a line costs only its amount.
class AllocationLines {
 public:
  AllocationLines(const ListImage& properties, uint8_t currency);
  // allocation_line of property 1-250, appended to `out`.
  void append(std::string& out, int property, int32_t share, bool receipt) const;

 private:
  std::string heads_;  // the heads of properties 0-250, kHeadSize each
  uint8_t currency_;
};

// Counts the lines of the page. Printed pages end after a block that takes
// the page past 53 lines or an allocation line that takes it past 58; a
// print file has no page ends, and its header is written once at the top.
// The count starts afresh with every run and never wraps.
class TransactionPages {
 public:
  static constexpr int kBlockLines = 6;
  static constexpr int kHeaderLines = 4;

  explicit TransactionPages(PaperMode mode) : mode_(mode) {}
  bool header_due() const { return lines_ == 0; }
  void count(int lines) { lines_ += lines; }
  bool full_after_block() const { return pages_end() && lines_ > 53; }
  bool full_after_allocation_line() const { return pages_end() && lines_ > 58; }
  void start_new_page() { lines_ = 0; }
  int lines() const { return lines_; }

 private:
  bool pages_end() const { return mode_ != PaperMode::file_only; }
  PaperMode mode_;
  int lines_ = 0;
};

}  // namespace morvane
