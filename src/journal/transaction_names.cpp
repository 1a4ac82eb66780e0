/*
 * Turns the numbers in a transaction into the names shown for them, reading the list images in
 * memory and changing nothing. Special payor/payees and allocations are settled before any list
 * lookup.
 */
#include "journal/transaction_names.h"

#include <algorithm>

#include "lists/list_file.h"

namespace morvane {

std::string list_entry_name(const ListState& lists, ListKind kind, int number) {
  if (number < 1 || number > kListItemCount || kind > kAccountList) return "";
  std::string name = item_name_text(lists.images[kind], number);
  // The cast keeps characters above 127 from comparing as negative and being trimmed as blanks. An
  // all-blank name becomes empty.
  auto last = std::find_if(name.rbegin(), name.rend(),
                           [](char ch) { return static_cast<uint8_t>(ch) > 32; });
  name.erase(last.base(), name.end());
  // Trailing control codes are already gone; those inside the name become spaces.
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return static_cast<uint8_t>(ch) < 32; }, ' ');
  return name;
}

std::string payor_payee_name(const ListState& lists, const CurrentTransaction& transaction) {
  if (transaction.record.payor_payee == kSpecialPayorPayee) return transaction.special_name;
  return list_entry_name(lists, kPayorPayeeList, transaction.record.payor_payee);
}

std::string property_name(const ListState& lists, const JournalRecord& record) {
  if (record.allocated()) return kAllocatedName;
  return list_entry_name(lists, kPropertyList, record.property);
}

std::string account_name(const ListState& lists, const JournalRecord& record) {
  return list_entry_name(lists, kAccountList, record.account);
}

}  // namespace morvane
