// "Correct Transaction": an existing transaction chosen by its number, then
// the bank selection and the field editor of the entry screen, recorded
// under the same number.
#pragma once

namespace morvane {

struct App;

// Main menu row B: lookup, bank selection and field editor, again after
// every correction, until a command is pending.
void correct_transactions(App& app);

// The lookup: opens on the remembered number, shows each transaction the
// number prompt leaves, and returns when Enter chose one that is not deleted
// (its allocation loaded, the chain head it was read with kept) or with a
// command pending.
void choose_transaction_to_correct(App& app);

}  // namespace morvane
