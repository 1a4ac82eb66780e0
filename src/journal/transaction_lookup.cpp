/*
 * Runs the shared transaction-number prompt and the browsing behind its arrow keys. The prompt
 * loop copies the field into the remembered number, waits for a key the filter lets through, and
 * then edits the field, browses, switches screen or returns. Browse steps write their result to
 * the remembered number but not to the field, so the caller has to show it before asking again.
 * Leaving for another screen is signalled through `commands.pending`, which callers must test
 * after the prompt returns.
 */
#include "journal/transaction_lookup.h"

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "journal/storage.h"
#include "screen/field_edit.h"

namespace morvane {
namespace {

constexpr int kCorrectionMessageRow = 17;
constexpr int kMessageRow = 18;
constexpr int kFirstHelpRow = 20;
// The row of the second number field of Repeat and Print Checks.
constexpr int kSecondFieldRow = 12;

// "Not an Existing Transaction Number" also goes to row 17 for Print Checks.
int not_existing_row(uint8_t running) {
  return running == menu::kPrintChecks ? kCorrectionMessageRow : lookup_message_row(running);
}

uint32_t field_number(const Screen& screen) {
  return transaction_number_value(
      text_at(screen, screen.field.row, screen.field.first, kTransactionNumberCells));
}

// One past the last character typed in the field.
uint8_t end_of_text(const Screen& screen) {
  const TextField& field = screen.field;
  uint8_t end = field.first;
  for (int col = field.first; col <= field.last; ++col) {
    // Blanks between characters count as text, since the last character above a space decides.
    // With a field on columns 10-13 and digits in 10 and 11, the end is 12.
    if (screen.display.character(field.row, col) > ' ') end = static_cast<uint8_t>(col + 1);
  }
  // A full field would give 14 in that example; the end is held at the last column, 13.
  return std::min(end, field.last);
}

// The number filter: keys the prompt acts on pass; Enter passes only with a
// number on file, or with 0 or a blank field, which leaves for the menu.
uint8_t read_number_key(App& app) {
  Screen& screen = app.screen;
  const uint8_t running = app.commands.running;
  while (true) {
    const uint8_t got = read_field_key(screen);
    // Any key, even one that is then dropped, takes away the last message and the end mark.
    clear_row_inner(screen, lookup_message_row(running));
    app.journal.lookup.end_shown = false;
    if (got == key::kExtended || got == key::kBackspace || got == key::kEsc || got == ' ' ||
        is_digit_key(got))
      return got;
    if (!is_enter_key(got)) continue;
    const uint32_t number = field_number(screen);
    // Enter is returned here too, so Enter alone does not mean a number was chosen; the pending
    // command tells the two apart.
    if (number == 0) {
      app.commands.pending = pending::kMainMenu;
      return got;
    }
    if (number <= last_transaction(app)) return got;
    show_message(screen, not_existing_row(running), kNotExistingMessage);
  }
}

// F9: the screen that pairs with this one opens on the number shown.
bool switch_screen(App& app) {
  // The correction and Delete/Restore screens switch only when the remembered number is on file.
  // Print Checks needs no such number and stays the running command. False keeps the prompt going.
  CommandState& commands = app.commands;
  const bool existing = transaction_exists(app, commands.remembered_transaction);
  if (commands.running == menu::kCorrectTransaction && existing) {
    commands.running = commands.pending = pending::kDeleteRestore;
  } else if (commands.running == menu::kDeleteRestore && existing) {
    commands.running = commands.pending = pending::kCorrectTransaction;
  } else if (commands.running == menu::kPrintChecks) {
    commands.pending = pending::kCheckFormat;
  } else {
    return false;
  }
  return true;
}

// An extended key; true when the prompt returns.
bool extended_key(App& app) {
  Screen& screen = app.screen;
  const uint8_t scan = read_scan_code(app);
  // Reading the scan code can itself leave a command pending; the prompt then ends before the key
  // is used for anything else.
  if (app.commands.pending != pending::kNone) return true;
  const bool deleted_only = app.commands.running == menu::kDeleteRestore;
  switch (scan) {
    case key::kF6:
      field_clear(screen, kReverseAttribute);
      return false;
    case key::kF9:
      return switch_screen(app);
    case key::kUp:
      deleted_only ? previous_deleted_transaction(app) : previous_transaction(app);
      return true;
    case key::kDown:
      deleted_only ? next_deleted_transaction(app) : next_transaction(app);
      return true;
    case key::kIns:
      return false;  // the field is always typed over
    default: {
      // The flag is made new for each key and dropped afterwards, so insert mode cannot carry over
      // to the next one.
      bool insert_mode = false;
      edit_field(screen, FieldKey::scan(scan), insert_mode);
      return false;
    }
  }
}

bool deleted_on_file(App& app, uint32_t number) {
  // Reads the record from the journal file without replacing the current transaction. A record
  // that cannot be read counts as not deleted.
  auto record = read_journal_record_from(app.years.files.journal, number);
  return record && record->deleted();
}

// Deleted-only browsing clears the block and the status rows of the
// Delete/Restore screen when it finds nothing.
void clear_delete_restore_rows(Screen& screen, int first_block_row) {
  clear_rows(screen, first_block_row, 8);
  clear_rows(screen, 11, 15);
}

}  // namespace

uint32_t last_transaction(const App& app) {
  // The next free number is one above the last: 8 means transactions 1-7 are on file. The test for
  // 0 keeps the unsigned subtraction from wrapping to a huge number.
  const uint32_t next = app.years.files.next_journal;
  return next > 0 ? next - 1 : 0;
}

bool transaction_exists(const App& app, uint32_t number) {
  // Only the range is tested, so a deleted transaction still exists here.
  return number >= 1 && number <= last_transaction(app);
}

int lookup_message_row(uint8_t running) {
  return running == menu::kEnterTransaction || running == menu::kCorrectTransaction
             ? kCorrectionMessageRow
             : kMessageRow;
}

void show_lookup_help(App& app, LookupHelp set) {
  Screen& screen = app.screen;
  const HelpRows& rows = lookup_help_rows(set);
  use_attribute(screen, Attribute::normal);
  for (std::size_t at = 0; at < rows.size(); ++at) {
    // A row without text in this set keeps what is already on the screen.
    if (rows[at].text.empty()) continue;
    const int row = kFirstHelpRow + static_cast<int>(at);
    clear_rows(screen, row, row);
    put_text(screen, rows[at].text, row, rows[at].column);
  }
}

void read_transaction_number_field(App& app) {
  // Four digits reach at most 9999, so the narrowing to 16 bits loses nothing.
  app.commands.remembered_transaction = static_cast<uint16_t>(field_number(app.screen));
}

void ask_transaction_number(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  // With an empty journal the message waits for one key and the prompt then runs as usual. Enter
  // can then only lead to the main menu or to the not-existing message, as no number is within
  // range.
  if (last_transaction(app) == 0) {
    show_message(screen, lookup_message_row(commands.running), kNoTransactionsMessage);
    // An extended key comes in two parts; the scan code must be taken here or the prompt would
    // read it as its next key.
    if (read_key(screen) == key::kExtended) read_scan_code(app);
    if (commands.pending != pending::kNone) return;
  }
  TextField& field = screen.field;
  field.cursor = field.first;
  field.end = end_of_text(screen);
  while (true) {
    show_field_cursor(screen);
    // Done before each key so that the arrows and F9 start from the digits now in the field: after
    // typing 12, a browse key steps from 12.
    read_transaction_number_field(app);
    const uint8_t got = read_number_key(app);
    // Typing, browsing or Esc gives up an earlier choice; Enter leaves the flag as it was.
    if (!is_enter_key(got)) app.journal.lookup.chosen = kNotChosen;
    if (is_enter_key(got)) {
      field.cursor = field.first;
      return;
    }
    if (got == key::kEsc) {
      const bool second_field =
          commands.running == menu::kRepeatTransactions || commands.running == menu::kPrintChecks;
      // Esc in the second field goes back to the first with no command pending; everywhere else it
      // leaves for the main menu.
      if (second_field && field.row == kSecondFieldRow) {
        app.journal.lookup.chosen = kBackToFirstField;
      } else {
        commands.pending = pending::kMainMenu;
      }
      return;
    }
    if (got == key::kExtended) {
      if (extended_key(app)) return;
    } else {
      bool insert_mode = false;
      edit_field(screen, FieldKey::typed(got), insert_mode, Typing::overwrite);
    }
  }
}

void next_transaction(App& app) {
  CommandState& commands = app.commands;
  BrowseStep step = next_transaction_number(commands.remembered_transaction, last_transaction(app),
                                            app.journal.lookup);
  commands.remembered_transaction = static_cast<uint16_t>(step.number);
  app.journal.lookup.end_shown = step.at_end;
  // The message is shown after the step is stored and stays until the prompt reads its next key.
  if (step.at_end)
    show_message(app.screen, lookup_message_row(commands.running), kNoMoreForwardMessage);
}

void previous_transaction(App& app) {
  CommandState& commands = app.commands;
  BrowseStep step = previous_transaction_number(commands.remembered_transaction,
                                                last_transaction(app), app.journal.lookup);
  commands.remembered_transaction = static_cast<uint16_t>(step.number);
  app.journal.lookup.end_shown = step.at_end;
  if (step.at_end)
    show_message(app.screen, lookup_message_row(commands.running), kNoMoreBackwardMessage);
}

void next_deleted_transaction(App& app) {
  CommandState& commands = app.commands;
  // The search calls back for the numbers it tries, and each call reads one record from the
  // journal file.
  BrowseStep step =
      next_deleted_number(commands.remembered_transaction, last_transaction(app),
                          [&](uint32_t number) { return deleted_on_file(app, number); });
  commands.remembered_transaction = static_cast<uint16_t>(step.number);
  if (!step.at_end) return;
  clear_delete_restore_rows(app.screen, 4);
  show_message(app.screen, kMessageRow, kNoMoreDeletedForwardMessage);
  // The rows were just cleared, so the message is held until a key is pressed, before the caller
  // draws again.
  acknowledge_key(app.screen);
}

void previous_deleted_transaction(App& app) {
  CommandState& commands = app.commands;
  BrowseStep step =
      previous_deleted_number(commands.remembered_transaction, last_transaction(app),
                              [&](uint32_t number) { return deleted_on_file(app, number); });
  commands.remembered_transaction = static_cast<uint16_t>(step.number);
  if (!step.at_end) return;
  clear_delete_restore_rows(app.screen, 5);
  show_message(app.screen, kMessageRow, kNoMoreDeletedBackwardMessage);
}

}  // namespace morvane
