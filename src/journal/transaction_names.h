// The names a transaction shows: list entries looked up by number. A number
// that names no entry (0, 251-255, anything above 250) gives an empty name,
// so a damaged record can never read outside a list.
#pragma once

#include <string>

#include "journal/journal_state.h"
#include "lists/list_state.h"

namespace morvane {

inline constexpr char kAllocatedName[] = "Allocated To Several Properties";

// The 40-byte name of entry `number`, without trailing blanks; "" when none.
std::string list_entry_name(const ListState& lists, ListKind kind, int number);

// The special name for payor/payee 251, otherwise the list name.
std::string payor_payee_name(const ListState& lists, const CurrentTransaction& transaction);
// "Allocated To Several Properties" for an allocation, otherwise the list name.
std::string property_name(const ListState& lists, const JournalRecord& record);
std::string account_name(const ListState& lists, const JournalRecord& record);

}  // namespace morvane
