// Reconcile Bank Statement: the chain of four screens (the bank, its
// statement dates, the choice of a list and the list itself) that the menu
// row runs, resuming at the screen a pending code names.
#pragma once

namespace morvane {

struct App;

// Main menu row K; also run by a transaction screen's return to the list.
void reconcile_bank_statement(App& app);

// The steps of the chain.
// The bank; when `ask` is false the chosen one is taken without a key. Then
// the working set is filled with the whole journal.
void choose_bank(App& app, bool ask);
void edit_statement_dates(App& app);
void choose_list_kind(App& app);
void show_reconciliation_list(App& app);

}  // namespace morvane
