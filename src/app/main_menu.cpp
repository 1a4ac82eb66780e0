/*
 * Draws the main menu, turns a key or a pending code into a row, and runs the procedure that the
 * command table holds for that row. The choice travels in the screen's current row: choose_command
 * sets it and run_command reads it. Screens steer the loop through the pending command, which
 * map_global_key fills for them after a function key, and the menu takes a code found there in
 * place of a key press. The loop itself has no exit, so the program leaves it by an exception such
 * as the one end_program throws.
 */
#include "app/main_menu.h"

#include <array>
#include <string_view>

#include "app/app.h"
#include "app/exit.h"
#include "backup/backup.h"
#include "balances/bank_balances_screen.h"
#include "checks/print_checks.h"
#include "journal/correct_transaction.h"
#include "journal/delete_restore.h"
#include "journal/repeat_transactions.h"
#include "journal/transaction_screen.h"
#include "lists/list_screen.h"
#include "reconcile/reconcile_screen.h"
#include "reports/account_totals_screen.h"
#include "reports/delinquency_screen.h"
#include "reports/print_transactions.h"
#include "reports/selected_screen.h"
#include "years/years.h"

namespace morvane {
namespace {

// The table holds plain function pointers that take just the App, so each list needs a wrapper to
// supply its own argument.
void payor_payee_list(App& app) {
  open_list_editor(app, kPayorPayeeList);
}

void property_list(App& app) {
  open_list_editor(app, kPropertyList);
}

void account_list(App& app) {
  open_list_editor(app, kAccountList);
}

// Throws, so control does not come back to run_command; the exit status is 1, while Ctrl-C in the
// menu gives 0.
void exit_program(App&) {
  end_program(1);
}

// One row of the menu: its letter, its item and the screen procedure it runs.
struct MenuCommand {
  menu::Row row;
  std::string_view title;
  void (*run)(App&);
};

constexpr std::array<MenuCommand, menu::kRowCount> kMenuCommands = {{
    {menu::kEnterTransaction, "Enter Transaction", enter_transactions},
    {menu::kCorrectTransaction, "Correct Transaction", correct_transactions},
    {menu::kRepeatTransactions, "Repeat Prior Transactions", repeat_prior_transactions},
    {menu::kDeleteRestore, "Delete/Restore Transaction", delete_restore_screen},
    {menu::kPrintChecks, "Print Checks", print_checks},
    {menu::kPrintTransactions, "Print Transactions", print_transactions},
    {menu::kSelectedTransactions, "Read/Print Selected Transactions", read_print_selected},
    {menu::kBalances, "Display Bank/Property Balances", show_bank_balances},
    {menu::kAccountTotals, "Read/Print/File Account Totals", show_account_totals},
    {menu::kDelinquencyReport, "Delinquency Report", delinquency_report},
    {menu::kReconcile, "Reconcile Bank Statement", reconcile_bank_statement},
    {menu::kPayorPayeeList, "Payee/Payor List", payor_payee_list},
    {menu::kPropertyList, "Property List", property_list},
    {menu::kAccountList, "Account List", account_list},
    {menu::kBackup, "Backup Data Current Year", backup_current_year},
    {menu::kChangeYear, "Change to Another Year", change_to_another_year},
    {menu::kExitProgram, "Exit Program", exit_program},
}};

// command_on finds an entry by position, so the order is checked at compile time: row 9 must sit
// at index 7. An entry left out fails too, since the empty one at the end would have row 0.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kMenuCommands.size(); ++i) {
    if (kMenuCommands[i].row != menu::kFirstRow + static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(rows_in_order(), "the menu table lists its rows top to bottom");

// The row must be 2 to 18; nothing is checked here, run_command does it before the call.
const MenuCommand& command_on(int row) {
  return kMenuCommands[static_cast<std::size_t>(row - menu::kFirstRow)];
}

// The row of a letter key 'A'-'Q', or 0.
int row_of_letter(uint8_t letter) {
  for (const MenuCommand& command : kMenuCommands) {
    if (menu::letter_of(command.row) == letter) return command.row;
  }
  // 0 can mean "no such letter" because the rows start at 2.
  return 0;
}

// The longest title has 32 characters and fills columns 23 to 54, which leaves a gap before the
// right-hand letter.
constexpr int kItemColumn = 23;
constexpr int kLeftLetterColumn = 19;
constexpr int kRightLetterColumn = 58;

void draw_menu(App& app) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  clear_rows(screen, 1, 23);
  show_title(screen, "MAIN MENU");
  use_attribute(screen, Attribute::menu_panel);
  // 1520 cells are 19 rows of 80, so the panel covers rows 1 to 19 and stops above the rule on row
  // 20.
  set_attributes_long(screen, 1, 0, 1520, attribute_of(screen, Attribute::menu_panel));
  for (const MenuCommand& command : kMenuCommands) {
    put_text(screen, command.title, command.row, kItemColumn);
  }
  use_attribute(screen, Attribute::name_line);
  for (const MenuCommand& command : kMenuCommands) {
    auto letter = static_cast<uint8_t>(menu::letter_of(command.row));
    put_char(screen, letter, command.row, kLeftLetterColumn);
    put_char(screen, letter, command.row, kRightLetterColumn);
  }
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
  menu_help_line(app);
}

void move_bar(Screen& screen, int row) {
  // The old row must be repainted before the current row changes, because the highlight goes to
  // whichever row is current.
  highlight_menu_row(screen, Attribute::menu_panel);
  screen.current_row = static_cast<uint8_t>(row);
  highlight_menu_row(screen, Attribute::name_line);
}

// Waits for the menu's choice; returns with the current row set to the
// command to run.
void choose_command(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  while (true) {
    // A command run directly by another pending code keeps the remembered transaction.
    if (commands.pending == pending::kNone || commands.pending == pending::kMainMenu)
      commands.remembered_transaction = 0;
    if (commands.pending == pending::kMainMenu) return;
    if (commands.pending == pending::kResumeReconciliation) {
      // The code stays pending here, unlike the row codes below, so it is still set when the
      // reconciliation starts.
      screen.current_row = menu::kReconcile;
      return;
    }
    // A pending code stands for the key of its row's letter.
    uint8_t got = commands.pending != pending::kNone
                      ? static_cast<uint8_t>(commands.pending + menu::kLetterOffset)
                      : read_key(screen);
    // For example, pending 9 plus 63 is 72, the letter 'H', which row_of_letter turns back into
    // row 9.
    screen.last_key = got;
    commands.pending = pending::kNone;
    if (got == key::kCtrlC) end_program(0);
    got = upper_case_key(got);
    if (int row = row_of_letter(got); row != 0) {
      screen.current_row = static_cast<uint8_t>(row);
      return;
    }
    if (got == key::kEnter) return;
    // An extended key arrives as two reads, this marker and then its scan code; any other key left
    // over is ignored.
    if (got != key::kExtended) continue;
    uint8_t scan = read_key(screen);
    screen.last_key = scan;
    // The bar stops at the first and last rows and does not wrap.
    if (scan == key::kUp && screen.current_row != menu::kFirstRow)
      move_bar(screen, screen.current_row - 1);
    if (scan == key::kDown && screen.current_row != menu::kLastRow)
      move_bar(screen, screen.current_row + 1);
    if (scan == key::kF10) move_bar(screen, menu::kFirstRow);
    // No return is needed: the next pass finds the code and runs its row without reading a key.
    if (scan == key::kF4) commands.pending = pending::kBalances;
    if (scan == key::kF5) commands.pending = pending::kChangeYear;
  }
}

}  // namespace

void menu_help_line(App& app) {
  Screen& screen = app.screen;
  // In the PC character set \x18 and \x19 are the up and down arrows.
  put_text(screen, key_help_row("\"Enter\" = Choose Highlighted Program", "\x18 = Up a Field"), 21,
           0);
  put_text(screen, key_help_row("                -or-", "\x19 = Down a Field"), 22, 0);
  put_text(screen,
           "Press Letter = Program Opposite that Letter     F10 = Return to Top of Main Menu", 23,
           0);
}

void map_global_key(App& app) {
  uint8_t code = pending::kNone;
  switch (app.screen.last_key) {
    case key::kF10:
      code = pending::kMainMenu;
      break;
    case key::kF5:
      code = pending::kChangeYear;
      break;
    case key::kF4:
      code = pending::kBalances;
      break;
    default:
      // Any other key leaves the pending command as it was and asks for no confirmation.
      return;
  }
  // A screen may set confirm_leave to have its say first. If it refuses, the key is wiped and
  // nothing becomes pending, so the caller sees no key at all.
  if (app.commands.confirm_leave != nullptr && !app.commands.confirm_leave(app)) {
    app.screen.last_key = key::kNone;
    return;
  }
  app.commands.pending = code;
}

uint8_t read_scan_code(App& app) {
  app.screen.last_key = read_key(app.screen);
  map_global_key(app);
  return app.screen.last_key;
}

void main_menu(App& app) {
  while (true) {
    // Reaching the menu fulfils this code. Left set, it would make choose_command return at once
    // and the loop would spin without reading a key. Other codes are kept for choose_command.
    if (app.commands.pending == pending::kMainMenu) app.commands.pending = pending::kNone;
    app.balances.interest.release();
    draw_menu(app);
    // The current row must be set before the highlight, which paints that row.
    app.screen.current_row = menu::kFirstRow;
    highlight_menu_row(app.screen, Attribute::name_line);
    choose_command(app);
    if (app.commands.pending == pending::kMainMenu) continue;
    run_command(app);
  }
}

void run_command(App& app) {
  int row = app.screen.current_row;
  app.commands.running = static_cast<uint8_t>(row);
  // The range test keeps command_on inside its table; a row outside it runs nothing.
  if (row >= menu::kFirstRow && row <= menu::kLastRow) command_on(row).run(app);
  // Whatever the command printed goes out as a job of its own, even when its
  // screen left without ending the run itself.
  app.printer.end_job();
}

}  // namespace morvane
