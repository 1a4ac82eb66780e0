#include "app/main_menu.h"

#include <array>
#include <string_view>

#include "app/app.h"
#include "app/exit.h"
#include "lists/list_screen.h"
#include "years/years.h"

namespace morvane {
namespace {

constexpr std::array<std::string_view, 17> kMenuItems = {
    "Enter Transaction",
    "Correct Transaction",
    "Repeat Prior Transactions",
    "Delete/Restore Transaction",
    "Print Checks",
    "Print Transactions",
    "Read/Print Selected Transactions",
    "Display Bank/Property Balances",
    "Read/Print/File Account Totals",
    "Delinquency Report",
    "Reconcile Bank Statement",
    "Payee/Payor List",
    "Property List",
    "Account List",
    "Backup Data Current Year",
    "Change to Another Year",
    "Exit Program",
};

constexpr int kItemColumn = 23;
constexpr int kLeftLetterColumn = 19;
constexpr int kRightLetterColumn = 58;

void draw_menu(App& app) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  clear_rows(screen, 1, 23);
  show_title(screen, "MAIN MENU");
  use_attribute(screen, 13);
  set_attributes_long(screen, 1, 0, 1520, attribute_of(screen, 13));
  for (int row = kFirstMenuRow; row <= kLastMenuRow; ++row) {
    put_text(screen, kMenuItems[row - kFirstMenuRow], row, kItemColumn);
  }
  use_attribute(screen, 1);
  for (int row = kFirstMenuRow; row <= kLastMenuRow; ++row) {
    put_char(screen, static_cast<uint8_t>(row + 63), row, kLeftLetterColumn);
    put_char(screen, static_cast<uint8_t>(row + 63), row, kRightLetterColumn);
  }
  use_attribute(screen, 0);
  draw_rule(screen, 20);
  menu_help_line(app);
}

void move_bar(Screen& screen, int row) {
  highlight_menu_row(screen, 13);
  screen.current_row = static_cast<uint8_t>(row);
  highlight_menu_row(screen, 1);
}

// Waits for the menu's choice; returns with the current row set to the
// command to run.
void choose_command(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  while (true) {
    if (commands.pending < 2) commands.remembered_transaction = 0;
    if (commands.pending == pending::kMainMenu) return;
    if (commands.pending == pending::kResumeReconciliation) {
      screen.current_row = 12;
      return;
    }
    uint8_t got =
        commands.pending > 1 ? static_cast<uint8_t>(commands.pending + 63) : read_key(screen);
    screen.last_key = got;
    commands.pending = pending::kNone;
    if (got == key::kCtrlC) end_program(0);
    got = upper_case_key(got);
    if (got >= 'A' && got <= 'Q') {
      screen.current_row = static_cast<uint8_t>(got - 63);
      return;
    }
    if (got == key::kEnter) return;
    if (got != key::kExtended) continue;
    uint8_t scan = read_key(screen);
    screen.last_key = scan;
    if (scan == key::kUp && screen.current_row != kFirstMenuRow)
      move_bar(screen, screen.current_row - 1);
    if (scan == key::kDown && screen.current_row != kLastMenuRow)
      move_bar(screen, screen.current_row + 1);
    if (scan == key::kF10) move_bar(screen, kFirstMenuRow);
    if (scan == key::kF4) commands.pending = pending::kBalances;
    if (scan == key::kF5) commands.pending = pending::kChangeYear;
  }
}

}  // namespace

void menu_help_line(App& app) {
  Screen& screen = app.screen;
  put_text(screen, key_help_row("\"Enter\" = Choose Highlighted Program", "\x18 = Up a Field"), 21,
           0);
  put_text(screen, key_help_row("                -or-", "\x19 = Down a Field"), 22, 0);
  put_text(screen,
           "Press Letter = Program Opposite that Letter     F10 = Return to Top of Main Menu", 23,
           0);
}

void map_global_key(App& app) {
  switch (app.screen.last_key) {
    case key::kF10:
      app.commands.pending = pending::kMainMenu;
      break;
    case key::kF5:
      app.commands.pending = pending::kChangeYear;
      break;
    case key::kF4:
      app.commands.pending = pending::kBalances;
      break;
    default:
      break;
  }
}

void main_menu(App& app) {
  while (true) {
    if (app.commands.pending == pending::kMainMenu) app.commands.pending = pending::kNone;
    draw_menu(app);
    app.screen.current_row = kFirstMenuRow;
    highlight_menu_row(app.screen, 1);
    choose_command(app);
    if (app.commands.pending == pending::kMainMenu) continue;
    run_command(app);
  }
}

void run_command(App& app) {
  int row = app.screen.current_row;
  app.commands.running = static_cast<uint8_t>(row);
  switch (row) {
    case 13:
      open_list_editor(app, kPayorPayeeList);
      break;
    case 14:
      open_list_editor(app, kPropertyList);
      break;
    case 15:
      open_list_editor(app, kAccountList);
      break;
    case 17:
      change_to_another_year(app);
      break;
    case 18:
      end_program(1);
    default:
      // Commands still to come return to the menu at once.
      break;
  }
}

}  // namespace morvane
