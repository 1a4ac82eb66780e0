// State of the bank reconciliation: the bank and statement being
// reconciled, the list on show and the mark that lets a transaction screen
// return to it. All of it lasts only while the program runs.
#pragma once

#include <cstdint>

namespace morvane {

// The four lists of a statement.
enum class ReconcileList : uint8_t {
  none = 0,
  uncleared = 1,       // not yet cleared with the bank
  this_statement = 2,  // cleared on the chosen statement
  both = 3,            // either of those
  all = 4,             // every item of the bank
};

// Alt+B: a sum of the amounts of rows passed over, each row once.
struct RunningSum {
  bool on = false;
  int64_t cents = 0;
  uint16_t last_added = 0;  // the transaction last added, 0 = none
};

struct ReconcileState {
  int bank = 0;       // 1-3; 0 = none chosen yet
  int statement = 0;  // 1-14; 0 = none chosen
  // Set when Reconcile runs as a return from a transaction screen: the chain
  // goes straight back to the list it left.
  bool resume = false;
  // Set by F9 on a list alone, so that the transaction screens offer the
  // return only when there is a list to return to.
  bool return_mark = false;
  ReconcileList list = ReconcileList::none;
  // Positions (1 up) in the working set's order.
  uint32_t page_start = 1;
  uint32_t next_position = 0;  // where the next page begins; 0 = the page is the last
  uint32_t first_shown = 0;    // the first position listed since the list was chosen
  RunningSum sum;
};

}  // namespace morvane
