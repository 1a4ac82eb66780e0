// Read/Print Selected Transactions: the selection screen, walked through
// step by step, and the selection it makes into the working set.
#pragma once

#include <string>

namespace morvane {

struct App;

// Menu row G. Returns with the pending command set.
void read_print_selected(App& app);

// Beside the payor/payee and account fields (column 18 of the field's row;
// the delinquency report has the account at row 12, column 24, blank for
// no account).
void show_payor_payee_choice(App& app);
void show_account_choice(App& app);

// The "To Sort Transactions" box.
void show_sort_menu(App& app);

}  // namespace morvane
