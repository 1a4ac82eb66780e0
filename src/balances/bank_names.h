// The names of the three banks, kept in the payor/payee list's header: shown
// on row 2 over the bank columns, and entered in place.
#pragma once

namespace morvane {

struct App;

inline constexpr int kBankNameRow = 2;

// The column where bank 1-3's name stands on row 2.
int bank_name_column(int bank);
// The three names on row 2 in attribute 07h.
void show_bank_names(App& app);
// Edits bank 1-3's name in place (Enter or a global key ends it), then puts
// all three names back into the payor/payee list and saves that list.
void enter_bank_name(App& app, int bank);

}  // namespace morvane
