/*
 * Routes a picked entry number by its pick code into one byte field of the current transaction or
 * the report selection.
 */
#include "lists/pick_targets.h"

#include "app/app.h"
#include "lists/list_screen.h"

namespace morvane {

void hand_over_pick(App& app, uint8_t pick_code, int item) {
  JournalRecord& transaction = app.journal.current.record;
  ReportSelection& selection = app.reports.selection;
  // Entry numbers end at 250, so they fit a byte; 256 would wrap to 0.
  auto number = static_cast<uint8_t>(item);
  switch (pick_code) {
    case pick::kTransactionPayorPayee:
      transaction.payor_payee = number;
      break;
    case pick::kTransactionAccount:
      transaction.account = number;
      break;
    case pick::kTransactionProperty:
      transaction.property = number;
      break;
    // Both codes share one field, so a later pick replaces the earlier.
    case pick::kSelectedAccount:
    case pick::kDelinquencyAccount:
      selection.account = number;
      break;
    case pick::kSelectedPayorPayee:
      selection.payor_payee = number;
      break;
    case pick::kTotalsProperty:
    case pick::kSelectedProperty:
    case pick::kDelinquencyProperty:
      selection.property = number;
      break;
    // An unlisted code changes neither record.
    default:
      break;
  }
}

}  // namespace morvane
