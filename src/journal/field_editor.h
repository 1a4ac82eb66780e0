// The transaction field editor: fields 1-9 of the entry and correction
// screen, each checked when it is left with Enter, and the recording of the
// transaction when the last one is passed.
#pragma once

namespace morvane {

struct App;

// Runs the editor from `field` until the transaction is recorded (the
// pending command is then clear again) or a command is pending: the main
// menu after a refused write, Delete/Restore for F9 when correcting, or a
// global key's command.
void edit_transaction_fields(App& app, int field);

// Passing the last field: links for a marked special name and comment, the
// bank codes packed, the transaction written. Only a write that succeeded
// counts as recorded; a refused one leaves the storage's pending command.
void record_transaction(App& app);

}  // namespace morvane
