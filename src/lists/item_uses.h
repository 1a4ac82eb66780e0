// How much a list entry is used before it may be erased: the transactions
// that name it and, for a property or an account, the payor/payees that
// propose it.
#pragma once

#include <cstdint>
#include <span>

#include "journal/breakdown_chain.h"
#include "lists/list_state.h"

namespace morvane {

struct ItemUses {
  uint32_t transactions = 0;  // deleted ones too: a restore brings them back
  bool tentative = false;     // a payor/payee's tentative property or account
  bool used() const { return transactions > 0 || tentative; }
};

// One pass over the journal's records (up to transaction 9,999 and the
// next journal number); a property counts the allocations that give it a
// share as well, each transaction once.
ItemUses count_item_uses(ListKind kind, int item, std::span<const uint8_t> journal,
                         uint32_t next_journal, const BreakdownImage& breakdown,
                         const ListImage& payors);

}  // namespace morvane
