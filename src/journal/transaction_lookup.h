// The transaction-number prompt that the correction, Delete/Restore,
// Repeat, Print Checks and Print Transactions screens share: a number typed
// into a four-cell field, or browsed with the up and down arrows. The
// running command decides the message rows, what Esc and F9 do and whether
// the arrows browse deleted transactions only (Delete/Restore).
#pragma once

#include <cstdint>

#include "journal/transaction_browse.h"

namespace morvane {

struct App;

// The highest transaction number on file, 0 for an empty journal.
uint32_t last_transaction(const App& app);
bool transaction_exists(const App& app, uint32_t number);

// Row of the prompt's messages and browse messages for the running command.
int lookup_message_row(uint8_t running);

// Rows 20-23.
void show_lookup_help(App& app, LookupHelp set);

// Runs the prompt on the current text field, whose row and columns the
// caller has set and whose cells show the remembered number. Returns with
// the remembered number updated: on Enter with an existing number (the
// chosen flag kept), after a browse key (the caller shows the transaction
// and asks again), or with a command pending.
void ask_transaction_number(App& app);
// The field's cells as the remembered number.
void read_transaction_number_field(App& app);

// The browse keys, on the remembered number.
void next_transaction(App& app);
void previous_transaction(App& app);
void next_deleted_transaction(App& app);
void previous_deleted_transaction(App& app);

}  // namespace morvane
