// Browsing the journal by transaction number with the up and down arrows:
// through all transactions with a stop and a wrap at each end, or through
// deleted ones only. Plain rules; transaction_lookup.h is the prompt that
// applies them. `last` is the highest transaction number on file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "journal/journal_state.h"

namespace morvane {

inline constexpr char kNoTransactionsMessage[] = "There are No Existing Transactions for This Year";
inline constexpr char kNotExistingMessage[] = "Not an Existing Transaction Number";
inline constexpr char kNoMoreForwardMessage[] = "No More Items In Forward Search";
inline constexpr char kNoMoreBackwardMessage[] = "No More Items In Backward Search";
inline constexpr char kNoMoreDeletedForwardMessage[] = "No More Deleted Items In Forward Search";
inline constexpr char kNoMoreDeletedBackwardMessage[] = "No More Deleted Items In Backward Search";

inline constexpr int kTransactionNumberCells = 4;

// The number field's cells read as a number: leading blanks skipped, digits
// up to the first other character; nothing readable gives 0.
uint16_t transaction_number_value(std::string_view cells);

// Where a browse ended: a number, and whether it reached an end of the
// journal (the message to show).
struct BrowseStep {
  uint32_t number = 0;
  bool at_end = false;
  bool operator==(const BrowseStep&) const = default;
};

// A number beyond the last is taken as the last; an empty journal stays at 0.
BrowseStep next_transaction_number(uint32_t number, uint32_t last, TransactionLookup& marks);
BrowseStep previous_transaction_number(uint32_t number, uint32_t last, TransactionLookup& marks);

// Deleted transactions only. Forward from 0 nothing moves; a forward search
// that finds none ends one beyond the last, a backward one at 0. `at_end`
// says that none was found.
using DeletedTest = std::function<bool(uint32_t)>;
BrowseStep next_deleted_number(uint32_t number, uint32_t last, const DeletedTest& deleted);
BrowseStep previous_deleted_number(uint32_t number, uint32_t last, const DeletedTest& deleted);

// The key help rows 20-23 under a transaction-number prompt. A row is
// written from its column over a blanked row; a row without text is left
// as it is.
struct HelpRow {
  int column = 0;
  std::string_view text;
};
using HelpRows = std::array<HelpRow, 4>;
enum class LookupHelp : uint8_t { general, correction, delete_restore, highlight_list };
const HelpRows& lookup_help_rows(LookupHelp set);

}  // namespace morvane
