/*
 * Takes the user through the reconciliation from the keyboard: pick a bank, keep its statement
 * dates, then go on to the choice of a list and the list. The steps do not call each other. Each
 * one leaves a code in app.commands.pending, and the loop in reconcile_bank_statement reads it to
 * pick the next step, with kNone meaning that the chain simply goes on. The chosen bank and
 * statement travel in app.reconcile, while the dates live in the account list, which is saved
 * after every change. choose_bank also fills the working set, so it runs on a resume too.
 */
#include "reconcile/reconcile_screen.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/dates.h"
#include "journal/storage.h"
#include "reconcile/statement_dates.h"
#include "reports/working_set.h"
#include "screen/screen.h"
#include "years/data_files.h"

namespace morvane {
namespace {

constexpr char kGlobalKeysHelp[] =
    "F4 = Bank Balances               F5 = Go To Another Year         F10 = Main Menu";

// ---- The bank choice ----

constexpr int kBankLabelColumn = 17;
// "Bank Account No. 1 - " is 21 characters long, so a label begun in column 17 ends just before
// this column.
constexpr int kBankNameColumn = 38;
constexpr int kBankBarWidth = 45;

// Every second row, from row 8 for bank 1 to row 12 for bank 3. Text and bar both take their row
// from here, so they cannot drift apart.
int bank_row(int bank) {
  return 6 + 2 * bank;
}

void draw_bank_choice(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  draw_rule(screen, 20);
  put_text(screen, std::string(glyph::kUp) + " or " + glyph::kDown + " = To Move Highlight", 21, 0);
  put_text(screen, "\"Enter\" = Choose Item Highlighted", 22, 0);
  put_text(screen, kGlobalKeysHelp, 23, 0);
  show_title(screen, "RECONCILE BANK BALANCES");
  const uint8_t panel = attribute_of(screen, Attribute::menu_panel);
  // Nineteen rows of 80 cells from row 1 on, which ends just above the rule on row 20.
  set_attributes_long(screen, 1, 0, 19 * 80, panel);
  use_attribute(screen, Attribute::menu_panel);
  const ListImage& payors = app.lists.of(kPayorPayeeList);
  for (int bank = 1; bank <= kBankCount; ++bank) {
    put_text(screen, "Bank Account No. " + std::to_string(bank) + " - ", bank_row(bank),
             kBankLabelColumn);
    put_text(screen, bank_name(payors, bank), bank_row(bank), kBankNameColumn);
  }
  use_attribute(screen, Attribute::normal);
}

void put_bank_bar(Screen& screen, int bank, uint8_t attribute) {
  set_attributes(screen, bank_row(bank), kBankLabelColumn, kBankBarWidth, attribute);
}

// The arrows move the bar, Enter takes its bank; false when the user left.
bool ask_for_bank(App& app, int& bank) {
  Screen& screen = app.screen;
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEnter) return true;
    if (got == key::kEsc) {
      app.commands.pending = pending::kMainMenu;
      return false;
    }
    // Function and arrow keys arrive as kExtended and then a scan code, which takes a second read.
    // Any other plain key is passed over.
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    // Reading the scan code can itself leave a command pending; the screen then gives way without
    // taking a bank.
    if (app.commands.pending != pending::kNone) return false;
    const int moved = scan == key::kUp ? bank - 1 : scan == key::kDown ? bank + 1 : bank;
    // The bar does not wrap: Up on bank 1 gives 0, which is out of range, and the bar stays where
    // it is.
    if (moved < 1 || moved > kBankCount || moved == bank) continue;
    // The old bar has to be repainted before `bank` changes, because its row is worked out from
    // the number. `bank` is the field in app.reconcile itself, so the choice follows the bar even
    // when the user then leaves.
    put_bank_bar(screen, bank, attribute_of(screen, Attribute::menu_panel));
    bank = moved;
    put_bank_bar(screen, bank, kReverseAttribute);
  }
}

// Replaces the working set as a whole with what the journal file holds now, so nothing from an
// earlier load is carried along.
void load_working_set(App& app) {
  DataFileSet& files = app.years.files;
  app.reports.working_set =
      load_all_transactions(read_journal_file(files.journal), files.next_journal);
}

// ---- The statement-date table ----

constexpr int kFirstStatementRow = 5;
constexpr int kTableColumn = 21;
constexpr int kNumberColumn = 22;
constexpr int kDateColumn = 46;
constexpr int kDateWidth = 8;
// The eight cells of a date such as " 3/ 5/91" begin at column 46: the first part fills 46 and 47,
// the slash 48, the second part 49 and 50. The year after them is shown but never typed.
constexpr int kFirstPart = 46;
constexpr int kSecondPart = 49;

// Statement 1 stands on row 5 and statement 14 on row 18, clear of the rule on row 20.
int statement_row(int statement) {
  return kFirstStatementRow + statement - 1;
}

void draw_statement_help(Screen& screen) {
  put_text(screen,
           std::string("F1 = Select Highlighted Date    ESC = Go Back in Program         ") +
               glyph::kDown + " = Down a Line",
           21, 0);
  put_text(screen,
           std::string("Key in Statement Date, \"Enter\" to Record                         ") +
               glyph::kUp + " = Up a Line",
           22, 0);
  put_text(screen, kGlobalKeysHelp, 23, 0);
  put_text(screen, "F8 = Erase All", 11, 0);
  put_text(screen, "Statement Dates", 12, 0);
}

// Writes the stored date over whatever the row shows, in the attribute in use at the time, so
// callers set that first.
void show_statement_date(App& app, int statement) {
  const ReconcileState& state = app.reconcile;
  const StatementDate date = statement_date(app.lists.of(kAccountList), state.bank, statement);
  put_text(app.screen,
           statement_table_date(date, app.settings.month_first, app.years.files.year_two_digits),
           statement_row(statement), kDateColumn);
}

void draw_statement_table(App& app) {
  Screen& screen = app.screen;
  const int bank = app.reconcile.bank;
  clear_rows(screen, 1, 22);
  draw_statement_help(screen);
  use_attribute(screen, Attribute::name_line);
  put_text_centred(screen, bank_heading(app.lists.of(kPayorPayeeList), bank), 2);
  use_attribute(screen, Attribute::heading);
  put_text(screen, "Statement             Date of Statement", 4, 21);
  use_attribute(screen, Attribute::menu_panel);
  for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
    const int row = statement_row(statement);
    std::string number = std::to_string(statement);
    number.resize(2, ' ');
    put_text(screen, number, row, kNumberColumn);
    show_statement_date(app, statement);
    // Colours columns 21 to 59 as one strip, including the gap between number and date that no
    // text covers.
    set_attributes(screen, row, kTableColumn, 39, attribute_of(screen, Attribute::menu_panel));
  }
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
}

// The date field of a row: which part the cursor is in decides the text field.
struct DateCursor {
  int statement = 1;
  // Must agree with the bounds of the screen's text field, so whoever changes it calls set_part
  // straight after.
  bool second_part = false;
};

// Puts the text field on the two cells of one part only, which keeps the slash out of it. `cursor`
// is a screen column, not an offset within the part.
void set_part(Screen& screen, const DateCursor& at, int cursor) {
  const int first = at.second_part ? kSecondPart : kFirstPart;
  set_field(screen, statement_row(at.statement), first, first + 1);
  screen.field.cursor = static_cast<uint8_t>(cursor);
  screen.field.end = static_cast<uint8_t>(first);
}

// Also called with the row the cursor is already on, to open the table: nothing is restored then,
// and the row is just highlighted and its field set.
void enter_row(App& app, DateCursor& at, int statement) {
  Screen& screen = app.screen;
  const int old_row = statement_row(at.statement);
  if (statement != at.statement) {
    // What was typed and not entered on the row left is not kept.
    use_attribute(screen, Attribute::menu_panel);
    show_statement_date(app, at.statement);
    use_attribute(screen, Attribute::normal);
    set_attributes(screen, old_row, kDateColumn, kDateWidth,
                   attribute_of(screen, Attribute::menu_panel));
  }
  // Changed only after the old row is redrawn, since the restoring above still needs the old
  // statement. Entry on a new row begins at the first part.
  at = {statement, false};
  set_attributes(screen, statement_row(statement), kDateColumn, kDateWidth, kReverseAttribute);
  set_part(screen, at, kFirstPart);
}

void show_refusal(Screen& screen, const std::array<const char*, 3>& lines) {
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // Each line is cleared to the right edge first; otherwise "on This Row" would leave the tail
    // of an earlier "With This Bank" standing.
    clear_window(screen, kFirstRefusalRow + static_cast<int>(at),
                 kFirstRefusalRow + static_cast<int>(at), kRefusalColumn, 79);
    put_text(screen, lines[at], kFirstRefusalRow + static_cast<int>(at), kRefusalColumn);
  }
}

// Serves both storing and erasing: an empty date has month 0, which counts as no date.
void store_statement_date(App& app, int statement, StatementDate date) {
  ReconcileState& state = app.reconcile;
  set_statement_date(app.lists.of(kAccountList), state.bank, statement, date);
  save_list(app, kAccountList, ChangeAction::statement_date_set);
  // With no statement chosen, the redrawn table starts on the first free row: after statement 4 is
  // stored as the last one, the cursor waits on 5.
  state.statement = 0;
  // Ends edit_statement_dates and makes the chain run it again, which redraws the table from the
  // list.
  app.commands.pending = pending::kReconcileStatementDates;
}

// Reads the whole journal file at each call, so it is asked only when the answer can matter.
bool statement_items_cleared(App& app, int statement) {
  return statement_has_cleared_items(read_journal_file(app.years.files.journal), app.reconcile.bank,
                                     statement);
}

// Enter on the date field.
void enter_statement_date(App& app, DateCursor& at) {
  Screen& screen = app.screen;
  const ListImage& accounts = app.lists.of(kAccountList);
  const int row = statement_row(at.statement);
  StatementField field;
  field.in_second_part = at.second_part;
  // What was typed exists only in the screen's cells, so both parts are read back from there.
  field.first = two_digit_value(text_at(screen, row, kFirstPart, 2));
  field.second = two_digit_value(text_at(screen, row, kSecondPart, 2));
  field.month_first = app.settings.month_first;
  field.leap_year = app.years.files.leap_year;
  field.statement = at.statement;
  field.last_used = last_statement(accounts, app.reconcile.bank);
  // statement_entry looks at the cleared items only for a blank first part; for other input the
  // journal need not be read.
  if (!at.second_part && field.first == 0)
    field.has_cleared_items = statement_items_cleared(app, at.statement);
  // The rules are decided there on plain values; the switch only carries them out. With the month
  // first, 13 in the first part comes back as ignored and 3 moves on to the day. Both refusals
  // leave the cursor and the stored dates alone.
  const StatementEntryResult result = statement_entry(field);
  switch (result.outcome) {
    case StatementEntry::ignored:
      break;
    case StatementEntry::to_second_part:
      at.second_part = true;
      set_part(screen, at, kSecondPart);
      break;
    case StatementEntry::store:
      store_statement_date(app, at.statement, result.date);
      break;
    case StatementEntry::erase:
      store_statement_date(app, at.statement, {});
      break;
    case StatementEntry::refuse_blank:
      show_refusal(screen, kBlankMonthRefusal);
      break;
    case StatementEntry::refuse_erase:
      show_refusal(screen, kClearedItemsRefusal);
      break;
  }
}

constexpr int kEraseQuestionRow = 13;

// F8: every date of the bank erased once the user says so; never while items
// are cleared on its statements, which would pass to the next dates entered.
void erase_all_dates(App& app) {
  Screen& screen = app.screen;
  put_text(screen, "Are You Sure?", kEraseQuestionRow, 0);
  put_text(screen, "\"y\" or \"n\")", kEraseQuestionRow + 1, 0);
  hide_cursor(screen);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  // Takes the scan code that follows, or the table would read it as a key of its own.
  if (got == key::kExtended) read_key(screen);
  // Any key but Y counts as no.
  if (upper_case_key(got) == 'Y') {
    const int bank = app.reconcile.bank;
    if (bank_has_cleared_items(read_journal_file(app.years.files.journal), bank)) {
      // Only the question goes, left of the table: the table stays whole
      // beside the refusal.
      show_refusal(screen, kClearedBankRefusal);
      clear_window(screen, kEraseQuestionRow, kEraseQuestionRow + 1, 0, kTableColumn - 1);
      return;
    }
    // The dates change in memory first and are saved once, after the last.
    for (int statement = 1; statement <= kStatementsPerBank; ++statement)
      set_statement_date(app.lists.of(kAccountList), bank, statement, {});
    save_list(app, kAccountList, ChangeAction::statement_date_erased);
  }
  // Reached after yes and no alike: the redraw also removes the question. The refusal above
  // returns with nothing pending, so the table goes on as it stands.
  app.commands.pending = pending::kReconcileStatementDates;
}

void move_left(Screen& screen, DateCursor& at) {
  // Taken once before the tests, so that one press makes one step. From 49 the cursor crosses the
  // slash to 47.
  const int cursor = screen.field.cursor;
  if (cursor == kFirstPart + 1) screen.field.cursor = kFirstPart;
  if (cursor == kSecondPart) {
    at.second_part = false;
    set_part(screen, at, kFirstPart + 1);
  }
  if (cursor == kSecondPart + 1) screen.field.cursor = kSecondPart;
}

void move_right(Screen& screen, DateCursor& at) {
  // Tested against the old position: otherwise a press on 46 would run through 47 and 49 to 50.
  // Crossing into the second part checks nothing, as both parts are checked again when the date is
  // stored.
  const int cursor = screen.field.cursor;
  if (cursor == kFirstPart) screen.field.cursor = kFirstPart + 1;
  if (cursor == kFirstPart + 1) {
    at.second_part = true;
    set_part(screen, at, kSecondPart);
  }
  if (cursor == kSecondPart) screen.field.cursor = kSecondPart + 1;
}

// One extended key of the table; false when the table is done.
bool statement_table_key(App& app, DateCursor& at) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  const ListImage& accounts = app.lists.of(kAccountList);
  const uint8_t scan = read_scan_code(app);
  if (app.commands.pending != pending::kNone) return false;
  switch (scan) {
    case key::kF6:
      field_clear(screen, kReverseAttribute);
      break;
    case key::kDel: {
      // Del blanks the one cell and shifts nothing. The reverse attribute is borrowed for the
      // blank, so that the highlighted field shows no hole.
      const uint8_t saved = screen.current_attribute;
      screen.current_attribute = kReverseAttribute;
      put_char(screen, ' ', statement_row(at.statement), screen.field.cursor);
      screen.current_attribute = saved;
      break;
    }
    case key::kLeft:
      move_left(screen, at);
      break;
    case key::kRight:
      move_right(screen, at);
      break;
    case key::kUp:
      if (at.statement > 1) enter_row(app, at, at.statement - 1);
      break;
    case key::kDown:
      if (can_move_down(accounts, state.bank, at.statement)) enter_row(app, at, at.statement + 1);
      break;
    case key::kF1:
      if (const int chosen = statement_chosen_by_f1(accounts, state.bank, at.statement);
          chosen != 0) {
        // Returning with nothing pending lets the chain move on to the choice of a list for this
        // statement. When F1 finds no dated statement the key does nothing.
        state.statement = chosen;
        return false;
      }
      break;
    case key::kF8:
      erase_all_dates(app);
      // Still none only when the erasing was refused; the table then stays open.
      return app.commands.pending == pending::kNone;
    default:
      break;
  }
  return true;
}

}  // namespace

void choose_bank(App& app, bool ask) {
  Screen& screen = app.screen;
  ReconcileState& state = app.reconcile;
  draw_bank_choice(app);
  // A fresh start comes with bank 0, which puts the bar on bank 1.
  if (state.bank < 1 || state.bank > kBankCount) state.bank = 1;
  put_bank_bar(screen, state.bank, kReverseAttribute);
  if (ask && !ask_for_bank(app, state.bank)) return;
  // Reached with or without a question, so a resumed list also works on a newly read journal.
  // Leaving the question skips the load.
  load_working_set(app);
}

void edit_statement_dates(App& app) {
  // On the way straight back to a list the table is passed over; the flag stays set for the steps
  // that follow.
  if (app.reconcile.resume) return;
  Screen& screen = app.screen;
  draw_statement_table(app);
  DateCursor at{
      starting_statement(app.lists.of(kAccountList), app.reconcile.bank, app.reconcile.statement),
      false};
  enter_row(app, at, at.statement);
  while (true) {
    // Needed on every pass: the keys move the cursor, and F8's question hides it.
    show_field_cursor(screen);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (is_digit_key(got) || got == ' ') {
      field_insert(screen, got);
    } else if (got == key::kBackspace) {
      // Goes to the first cell of the part, not one cell back, and erases nothing.
      screen.field.cursor = screen.field.first;
    } else if (got == key::kEnter) {
      enter_statement_date(app, at);
    } else if (got == key::kEsc) {
      app.commands.pending = pending::kReconcileBankChoice;
    } else if (got == key::kExtended && !statement_table_key(app, at)) {
      return;
    }
    if (app.commands.pending != pending::kNone) return;
  }
}

void reconcile_bank_statement(App& app) {
  ReconcileState& state = app.reconcile;
  CommandState& commands = app.commands;
  ResumeStep from = ResumeStep::bank_choice;
  if (commands.pending == pending::kResumeReconciliation) {
    // The code is used up here, so that the loop begins with its first step, the bank.
    commands.pending = pending::kNone;
    from = resume_step(state, app.lists.of(kAccountList));
  } else {
    state.bank = 0;
    state.statement = 0;
  }
  state.return_mark = false;
  // Set only when the list itself can be shown again. If the statement has lost its date, the bank
  // is kept but the date table has to appear.
  state.resume = from == ResumeStep::list;
  bool ask_bank = from == ResumeStep::bank_choice;
  while (true) {
    // Only the chain's own codes keep it going; anything else is the menu's.
    const uint8_t code = commands.pending;
    // Relies on the codes of the four steps lying together, from kReconcileBankChoice up to
    // kReconcileList.
    if (code != pending::kNone &&
        (code < pending::kReconcileBankChoice || code > pending::kReconcileList)) {
      app.reports.working_set.clear();
      return;
    }
    // Each step follows one pattern: its own code is cleared, and the step runs if nothing is
    // pending. So kReconcileStatementDates skips the bank, is cleared at the table and runs from
    // there, while a code set by a step holds back the later ones until the next round.
    if (commands.pending == pending::kReconcileBankChoice) commands.pending = pending::kNone;
    if (commands.pending == pending::kNone) {
      choose_bank(app, ask_bank);
      // Only the first round may take the bank without a key; a later return to this step asks.
      ask_bank = true;
    }
    if (commands.pending == pending::kReconcileStatementDates) commands.pending = pending::kNone;
    if (commands.pending == pending::kNone) edit_statement_dates(app);
    if (commands.pending == pending::kReconcileListChoice) commands.pending = pending::kNone;
    if (commands.pending == pending::kNone) choose_list_kind(app);
    if (commands.pending == pending::kReconcileList) commands.pending = pending::kNone;
    if (commands.pending == pending::kNone) show_reconciliation_list(app);
  }
}

}  // namespace morvane
