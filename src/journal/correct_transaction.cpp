#include "journal/correct_transaction.h"

#include "app/app.h"
#include "app/commands.h"
#include "journal/entry_rules.h"
#include "journal/field_editor.h"
#include "journal/storage.h"
#include "journal/transaction_lookup.h"
#include "journal/transaction_screen.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kNumberRow = 7;
constexpr int kNumberColumn = 76;

void show_bank_columns(App& app) {
  for (int bank = 1; bank <= 3; ++bank) show_bank_column(app, bank);
}

// The frame and the form with a blank transaction.
void draw_correction_screen(App& app) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "CORRECT TRANSACTION");
  make_blank_transaction(journal.current, 0, 0);
  journal.entry.kind = 0;
  journal.entry.number = 0;
  draw_bank_frame(app);
  show_field_labels(app);
  show_transaction_fields(app, 0);
}

// Transaction `number` on show, or a blank one when there is no such
// transaction. A message the prompt left on row 17 stays unless this one
// has its own; a browse's end message stays even over a transfer's, since
// the next browse in that direction wraps. True when it can be corrected.
bool show_for_correction(App& app, uint32_t number) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  CurrentTransaction& current = journal.current;
  EntryState& entry = journal.entry;
  current.comment.clear();
  current.allocation.clear();
  bool correctable = false;
  if (transaction_exists(app, number) && read_transaction(app, number)) {
    unpack_bank_effects(current);
    entry.kind = kind_of_stored_codes(current.bank_effects);
    entry.number = static_cast<uint16_t>(number);
    entry.interest_allocated = false;
    show_field_label_rows(app);
    if (entry.kind == kTransferKind && !journal.lookup.end_shown)
      show_message(screen, kEntryMessageRow, kTransferMessage);
    correctable = take_for_correction(current, entry);
    if (!correctable) show_message(screen, kEntryMessageRow, kDeletedTransactionMessage);
  } else {
    make_blank_transaction(current, 0, 0);
    entry.kind = 0;
    entry.number = 0;
    show_field_label_rows(app);
  }
  show_bank_columns(app);
  show_transaction_fields(app, 0);
  return correctable;
}

// The number prompt on the form's number field; true when it ended with Enter.
bool ask_number(App& app) {
  Screen& screen = app.screen;
  show_lookup_help(app, LookupHelp::correction);
  set_field(screen, kNumberRow, kNumberColumn, kNumberColumn + kTransactionNumberCells - 1);
  ask_transaction_number(app);
  return is_enter_key(screen.last_key);
}

}  // namespace

void choose_transaction_to_correct(App& app) {
  CommandState& commands = app.commands;
  // The lookup shows transactions; none of them is being corrected yet.
  app.journal.entry.form_open = false;
  app.journal.lookup.end_shown = false;
  draw_correction_screen(app);
  commands.remembered_transaction =
      correction_opening_number(commands.remembered_transaction, last_transaction(app));
  if (commands.remembered_transaction != 0)
    show_for_correction(app, commands.remembered_transaction);
  while (true) {
    const bool entered = ask_number(app);
    if (commands.pending != pending::kNone) return;
    if (show_for_correction(app, commands.remembered_transaction) && entered) break;
  }
  clear_row_inner(app.screen, kEntryMessageRow);
  if (app.journal.current.record.allocated()) load_allocation(app);
  note_form_opened(app);
}

void correct_transactions(App& app) {
  CommandState& commands = app.commands;
  FormLeaveGuard guard(app);
  while (true) {
    if (commands.pending == pending::kCorrectTransaction) commands.pending = pending::kNone;
    choose_transaction_to_correct(app);
    if (commands.pending != pending::kNone) return;
    choose_bank_effects(app);
    if (commands.pending != pending::kNone) return;
    edit_transaction_fields(app, entry_field::kFirstDate);
    if (commands.pending != pending::kNone) return;
  }
}

}  // namespace morvane
