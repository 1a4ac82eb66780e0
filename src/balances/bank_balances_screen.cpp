/*
 * Paints the bank balance screen and runs its key loop. Each turn of show_bank_balances reads the
 * journal, draws the frame, headings, names and amounts, then answers keys until one leaves or
 * asks for a rebuild. The amounts come from app.balances.banks, so the journal read has to precede
 * the painting. Control passes to other screens through app.commands.pending, tested before each
 * opening and after the key reads that can set it.
 */
#include "balances/bank_balances_screen.h"

#include <array>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/balance_check.h"
#include "balances/balance_lines.h"
#include "balances/bank_names.h"
#include "balances/property_balances_screen.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// The box covers rows 1-22 and columns 0-79. The rules at 26 and 53 split it into panels of
// columns 1-25, 27-52 and 54-78, and the key line lies below it on row 23.
constexpr int kFrameTop = 1;
constexpr int kFrameBottom = 22;
constexpr std::array<int, 2> kColumnRules = {26, 53};
constexpr int kBankHeadingRow = 4;
constexpr int kCurrentHeadingRow = 5;
constexpr int kCurrentRow = 6;
constexpr int kClearedHeadingRow = 7;
constexpr int kReadingRow = 13;
constexpr int kKeyRow = 23;
// Where each bank's heading and current balance begin, and its statement rows.
constexpr std::array<int, kBankCount> kBankColumns = {2, 28, 55};
// Bank 3's statement rows begin at 54, right beside the rule at 53 and one column left of its
// heading.
constexpr std::array<int, kBankCount> kStatementColumns = {2, 28, 54};

constexpr char kKeyHelp[] =
    "F8 = Enter Name of a Bank                   F7 = Show Balances for Each Property";
constexpr char kBankNumberPrompt[] =
    "Enter Number of Bank (1, 2, or 3) for Entry of Name                            ";

std::string reading_notice(const App& app) {
  return "Now Reading " + std::to_string(journal_record_count(app.years.files.journal)) +
         " Transactions and Calculating";
}

void read_balances(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::blink);
  put_text_centred(screen, reading_notice(app), kReadingRow);
  // Made current before the computation, so that text written in the current attribute during it
  // stands out as an error.
  use_attribute(screen, Attribute::error);
  compute_bank_balances(app);
  clear_rows(screen, kReadingRow, kReadingRow);
}

void draw_frame(Screen& screen) {
  use_attribute(screen, Attribute::normal);
  draw_box(screen, kFrameTop, 0, kFrameBottom, 79, LineStyle::double_line);
  for (int col : kColumnRules) {
    draw_box_column(screen, col, kFrameTop, kFrameBottom, LineStyle::double_line);
  }
}

// The 14 statement rows of bank 1-3, rows 8-21: a row without a statement
// stays blank.
void show_statement_column(App& app, int bank) {
  const ListImage& accounts = app.lists.of(kAccountList);
  const DataFileSet& files = app.years.files;
  for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
    const std::string text = statement_row_text(
        statement_date(accounts, bank, statement), files.year_two_digits, app.settings.month_first,
        app.balances.banks.cleared_balance(bank, statement), app.settings.currency);
    // Statement 1 lands on row 8 and statement 14 on row 21, the last row inside the frame.
    put_text(app.screen, text, kClearedHeadingRow + statement, kStatementColumns[bank - 1]);
  }
}

// The bank headings are written in whatever attribute is current, so this relies on draw_frame
// having just set the normal one.
void show_balances(App& app) {
  Screen& screen = app.screen;
  for (int bank = 1; bank <= kBankCount; ++bank) {
    put_text(screen, "Bank Account " + std::to_string(bank), kBankHeadingRow,
             kBankColumns[bank - 1]);
  }
  use_attribute(screen, Attribute::name_line);
  put_text(screen, "------------------Current Balances After All Transactions-------------------",
           kCurrentHeadingRow, 2);
  put_text(screen, "---------Balances of Cleared Transactions After Each Bank Statement---------",
           kClearedHeadingRow, 2);
  use_attribute(screen, Attribute::normal);
  show_bank_names(app);
  use_attribute(screen, Attribute::balance);
  for (int bank = 1; bank <= kBankCount; ++bank) {
    put_text(screen, money_text(app.balances.banks.balance(bank), app.settings.currency),
             kCurrentRow, kBankColumns[bank - 1]);
  }
  use_attribute(screen, Attribute::menu_panel);
  for (int bank = 1; bank <= kBankCount; ++bank) show_statement_column(app, bank);
}

void open_screen(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  show_title(screen, "DISPLAY BANK BALANCES");
  // Must come before the frame: clearing the notice wipes the whole of row 13, which would cut the
  // box sides and both rules.
  read_balances(app);
  use_attribute(screen, Attribute::normal);
  // Colours columns 2-77 of the balance row. The rules and the three balances are written over it
  // afterwards.
  set_attributes(screen, kCurrentRow, 2, 76, attribute_of(screen, Attribute::box_interior));
  draw_frame(screen);
  show_balances(app);
}

// Waits for 1, 2 or 3. Keys are read whole: the scan code of an extended
// key (Alt+N is 0 and then 49, the code of '1') is never taken for a digit.
int choose_bank_to_name(Screen& screen) {
  // The key help it replaces reaches the last column.
  clear_rows(screen, kKeyRow, kKeyRow);
  put_text(screen, kBankNumberPrompt, kKeyRow, 0);
  while (true) {
    const uint8_t got = read_key(screen);
    if (got == key::kExtended) {
      // The scan code is read only to discard it. This read has no access to the App, so a global
      // key leaves no command pending here.
      read_key(screen);
      continue;
    }
    // '3' is 51, less 48 gives bank 3. Other keys, Esc included, go round again, so a bank has to
    // be chosen once F8 is pressed.
    if (got >= '1' && got < '1' + kBankCount) return got - '0';
  }
}

// After leave a command is pending for the caller; rebuild opens the screen again with a fresh
// journal read.
enum class Next { stay, rebuild, leave };

// One key of the screen's loop.
Next answer_key(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::prompt);
  // Written again for each key, which also puts the help back after the bank number prompt has
  // replaced it.
  put_text(screen, kKeyHelp, kKeyRow, 0);
  use_attribute(screen, Attribute::normal);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEnter || got == key::kEsc) {
    app.commands.pending = pending::kMainMenu;
    return Next::leave;
  }
  if (got != key::kExtended) return Next::stay;
  const uint8_t scan = read_scan_code(app);
  // A balance breach leaves a command pending too: F7 and F8 then do nothing.
  if (app.commands.pending != pending::kNone) return Next::leave;
  if (scan == key::kF7) {
    show_property_balances(app);
    // If the property screen left another command pending, the loop in show_bank_balances returns
    // instead of rebuilding.
    return Next::rebuild;
  }
  if (scan == key::kF8) {
    enter_bank_name(app, choose_bank_to_name(screen));
    // Editing the name turned the field cursor on.
    hide_cursor(screen);
    // F10, F5 or F4 ended the name: on at once.
    if (app.commands.pending != pending::kNone) return Next::leave;
  }
  return Next::stay;
}

}  // namespace

void show_bank_balances(App& app) {
  while (true) {
    // This command means the present screen, so it is used up here; left pending, it would make
    // the next test return at once.
    if (app.commands.pending == pending::kBackToBankBalances) {
      app.commands.pending = pending::kNone;
    }
    if (app.commands.pending != pending::kNone) return;
    open_screen(app);
    Next next = Next::stay;
    while (next == Next::stay) next = answer_key(app);
    if (next == Next::leave) return;
  }
}

}  // namespace morvane
