// The balance limit check as the screens meet it: the bank balance pass
// over the active year's journal, with each breach shown and acknowledged.
#pragma once

namespace morvane {

struct App;

inline constexpr int kBreachRow = 13;
inline constexpr int kBreachCol = 8;

// Reads the active year's journal into app.balances.banks, block by block
// and transactions 1-9,999 only. Each breach is shown on row 13 and waits
// for a key; it leaves a pending command (the key's global command, else the
// main menu). The current transaction is untouched.
void compute_bank_balances(App& app);
// The same pass for a screen that goes on after a breach (the field
// editor's quick balances): only F10, F5 or F4 at a breach message leave a
// command pending. True when a breach was shown.
bool compute_bank_balances_while_editing(App& app);

}  // namespace morvane
