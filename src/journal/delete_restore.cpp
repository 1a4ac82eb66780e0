/*
 * Runs a loop that shows one transaction, asks for a number and, once one is chosen, flips the
 * deleted bit of its stored record at a key press. The remembered number in the command state
 * names the transaction, and the record read into the journal's current transaction is the one
 * changed and written back. The pending command steers it all: the inner loops run while there is
 * none, Enter or Esc sets the one that starts the screen afresh, and a different one ends it.
 */
#include "journal/delete_restore.h"

#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "journal/transaction_lookup.h"

namespace morvane {
namespace {

constexpr int kNumberRow = 5;
constexpr int kNumberColumn = 12;
constexpr int kBlockRow = 4;
constexpr int kNotDeletedRow = 13;
constexpr int kDeletedRow = 15;
constexpr int kStatusColumn = 34;
constexpr int kStatusCells = 11;

void draw_screen(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "DELETE/RESTORE TRANSACTION");
  box_message_row(screen, 18);
  show_lookup_help(app, LookupHelp::delete_restore);
  put_text(screen, kDottedLine, 3, 0);
  put_text(screen, kDottedLine, 9, 0);
  put_text(screen, "Transaction ", kNumberRow, 0);
  const uint16_t number = app.commands.remembered_transaction;
  if (number != 0) put_text(screen, std::to_string(number), kNumberRow, kNumberColumn);
}

void show_status(App& app) {
  Screen& screen = app.screen;
  const bool deleted = app.journal.current.record.deleted();
  // Both labels go back to normal first, so that after a flip the highlight stays on one of them.
  set_attributes(screen, kNotDeletedRow, kStatusColumn, kStatusCells,
                 attribute_of(screen, Attribute::normal));
  set_attributes(screen, kDeletedRow, kStatusColumn, kStatusCells,
                 attribute_of(screen, Attribute::normal));
  set_attributes(screen, deleted ? kDeletedRow : kNotDeletedRow, kStatusColumn, kStatusCells,
                 kReverseAttribute);
}

// The transaction of the remembered number in full, deleted or not, with
// its status; false when there is no such transaction.
bool show_transaction(App& app) {
  Screen& screen = app.screen;
  const uint32_t number = app.commands.remembered_transaction;
  CurrentTransaction& current = app.journal.current;
  // Both texts emptied, so a record without a link never shows another's.
  current.comment.clear();
  current.special_name.clear();
  // The existence test runs first, so no read is tried for a number without a transaction.
  if (!transaction_exists(app, number) || !read_transaction(app, number)) {
    use_attribute(screen, Attribute::normal);
    put_text(screen, "Transaction ", kNumberRow, 0);
    if (number != 0) put_text(screen, std::to_string(number), kNumberRow, kNumberColumn);
    return false;
  }
  unpack_bank_effects(current);
  // The listing call takes no row, so the starting row is set on the screen beforehand.
  screen.current_row = kBlockRow;
  list_transaction_block(app, number, ListingMode::screen);
  put_text(screen, "This Transaction is:", 11, 30);
  put_text(screen, "Not Deleted", kNotDeletedRow, kStatusColumn);
  // Column 36 centres these 7 letters in the 11 highlighted cells that start at column 34, with
  // two spare on each side.
  put_text(screen, "Deleted", kDeletedRow, 36);
  show_status(app);
  return true;
}

void ask_number(App& app) {
  Screen& screen = app.screen;
  set_field(screen, kNumberRow, kNumberColumn, kNumberColumn + kTransactionNumberCells - 1);
  set_attributes(screen, kNumberRow, kNumberColumn, kTransactionNumberCells, kReverseAttribute);
  ask_transaction_number(app);
}

void show_action_help(Screen& screen) {
  clear_rows(screen, 20, 23);
  put_text(screen, "\"+\" = Delete Transaction and Record Transaction", 20, 0);
  put_text(screen, "\"-\" = Restore Transaction and Record Transaction", 21, 0);
  put_text(screen, "\"Enter\" = Return for Another Transaction to Be Deleted or Restored", 22, 0);
  put_text(screen,
           "F4 = Bank Balances    F5 = Another Year    F9 = Correct Trans   F10 = Main Menu", 23,
           0);
}

// Flips the deleted bit and writes the journal record alone; a failed
// write (reported by the storage, which leaves for the menu) flips it back.
void toggle_deleted(App& app, uint32_t number) {
  JournalRecord& record = app.journal.current.record;
  record.flags ^= kDeletedBit;
  if (!rewrite_journal_record(app, number)) record.flags ^= kDeletedBit;
}

// + deletes, - restores; Enter or Esc asks for another number.
void act_on_transaction(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  const uint32_t number = commands.remembered_transaction;
  hide_cursor(screen);
  show_action_help(screen);
  while (commands.pending == pending::kNone) {
    // Redrawn on every turn from the record itself, so a flip undone after a failed write also
    // shows correctly.
    show_status(app);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    const bool deleted = app.journal.current.record.deleted();
    // A key asking for the state the record already has is ignored. toggle_deleted only flips the
    // bit, so without this test "+" on a deleted transaction would restore it.
    if ((got == '+' && !deleted) || (got == '-' && deleted)) {
      toggle_deleted(app, number);
    } else if (got == key::kEnter || got == key::kEsc) {
      commands.pending = pending::kDeleteRestoreAgain;
    } else if (got == key::kExtended) {
      read_scan_code(app);
      // read_scan_code may have set a command of its own, which F9 must not replace.
      if (commands.pending == pending::kNone && screen.last_key == key::kF9) {
        commands.running = commands.pending = pending::kCorrectTransaction;
      }
    }
  }
}

}  // namespace

void delete_restore_screen(App& app) {
  CommandState& commands = app.commands;
  while (true) {
    if (commands.pending == pending::kDeleteRestoreAgain) commands.pending = pending::kNone;
    if (commands.pending != pending::kNone) return;
    // The opening transaction is shown but not yet chosen, so the number prompt comes before "+"
    // or "-" can act on it.
    app.journal.lookup.chosen = kNotChosen;
    draw_screen(app);
    while (commands.pending == pending::kNone) {
      if (show_transaction(app) && app.journal.lookup.chosen != kNotChosen) {
        act_on_transaction(app);
        break;
      }
      // Set before the prompt, so that the next turn acts on the number unless the prompt has put
      // kNotChosen back.
      app.journal.lookup.chosen = kShown;
      ask_number(app);
      if (commands.pending != pending::kNone) break;
      // Two ranges, because the dotted line on row 9 between the transaction and its status has to
      // stay.
      clear_rows(app.screen, 4, 8);
      clear_rows(app.screen, 11, 15);
    }
  }
}

}  // namespace morvane
