// "Display Bank/Property Balances": the three banks' current balances and
// their cleared balances after each statement, F8 to name a bank and F7 on
// to the property balances.
#pragma once

namespace morvane {

struct App;

// Runs until the user leaves; the pending command says where to (the main
// menu on Enter or Esc, else a global key's command). Every opening, and
// every return from the property balances, reads the journal afresh.
void show_bank_balances(App& app);

}  // namespace morvane
