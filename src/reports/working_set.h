// The transaction working set: the journal records a report works on, held
// in memory so that it can be paged both ways, sorted and printed without
// reading the journal again. The entries never move; `sequence` gives the
// order they are shown in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "lists/list_state.h"

namespace morvane {

// The record limit N: one past the last journal record taken in. It is the
// journal's next record number, so the whole journal (up to 9,999) fits.
inline constexpr uint32_t kWorkingSetLimit = kMaxTransactions + 1;
uint32_t working_set_limit(uint32_t next_journal);

struct WorkingEntry {
  JournalRecord record;  // with the selected property's share as `amount`
  uint16_t number = 0;   // the journal record it came from: the number shown
};

struct TransactionWorkingSet {
  std::vector<WorkingEntry> entries;  // in the order they were stored
  std::vector<uint16_t> sequence;     // position -> index into entries

  std::size_t size() const { return sequence.size(); }
  bool empty() const { return sequence.empty(); }
  const WorkingEntry& at(std::size_t position) const { return entries[sequence[position]]; }
  void clear() {
    entries.clear();
    sequence.clear();
  }
};

// Every journal record 1 ... N - 1 as it is, deleted ones too (`journal` is
// the file's records from number 1, as far as the file holds them).
TransactionWorkingSet load_all_transactions(std::span<const uint8_t> journal,
                                            uint32_t next_journal);

// The kinds a selection takes.
enum class SelectedKind : uint8_t {
  receipts_and_disbursements = 0,
  receipts = 1,
  disbursements = 2,
  transfers = 3,
};

// What a selection keeps: months first-last (1-12), the kind, and property,
// payor/payee and account (0 = all; payor/payee 251 = special payor/payees
// only).
struct TransactionFilter {
  uint8_t first_month = 1;
  uint8_t last_month = 12;
  SelectedKind kind = SelectedKind::receipts_and_disbursements;
  int property = 0;
  int payor_payee = 0;
  int account = 0;
};

// The amount of `property` in the allocation chain from breakdown record
// `first`: the last record of that property, as the allocation table loads
// the chain; 0 when it has none.
int32_t allocated_share(const BreakdownImage& breakdown, uint32_t first, int property);

// Whether the bank-effect codes add up to a transfer (6).
bool is_transfer(const JournalRecord& record);
bool has_effect(const JournalRecord& record, uint8_t code);

// The journal records 1 ... N - 1 that pass the filter, in journal order;
// with a property chosen an allocated transaction comes with that
// property's share as its amount and is left out when the share is 0.
TransactionWorkingSet select_transactions(std::span<const uint8_t> journal, uint32_t next_journal,
                                          const BreakdownImage& breakdown,
                                          const TransactionFilter& filter);

// The special payor/payee file in memory: 40-byte names by record number.
class SpecialNames {
 public:
  SpecialNames() = default;
  explicit SpecialNames(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // The 40 bytes of record `link`; 40 blanks for link 0 or a record past the
  // end of the file.
  std::string name(uint32_t link) const;

 private:
  std::vector<uint8_t> bytes_;
};

// The five orders. The keys 5-9 the user types choose them.
enum class SortOrder : char {
  by_amount = '5',
  by_date = '6',
  by_check_number = '7',
  by_name = '8',
  original = '9',
};
bool is_sort_key(uint8_t key);

// The name an entry sorts by: up to the first NUL of the 40 characters of
// its special name (payor/payee 251) or list name (1-250; others name
// nothing), A-Z taken as a-z.
std::string name_sort_key(const JournalRecord& record, const ListImage& payors,
                          const SpecialNames& specials);

// Puts `sequence` in the order: each key computed once, a stable sort, so
// entries with equal keys keep their order and the last sort is the major
// one. `original` gives the stored order back.
void sort_working_set(TransactionWorkingSet& set, SortOrder order, const ListImage& payors,
                      const SpecialNames& specials);

}  // namespace morvane
