// The program-wide state: one plain struct per subsystem, each defined in
// the folder that owns it, together with the platform the program runs on.
#pragma once

#include <cstdint>

#include "balances/balance_state.h"
#include "changelog/change_log_state.h"
#include "journal/journal_state.h"
#include "lists/list_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "reconcile/reconcile_state.h"
#include "reports/report_state.h"
#include "screen/screen.h"
#include "years/year_state.h"

namespace morvane {

struct Platform {
  Console& console;
  Drives& drives;
  Printer& printer;
  const Clock& clock;
  Settings settings;
};

struct App;

// What runs next: screens leave a code here and return; the main menu acts on it.
struct CommandState {
  uint8_t pending = 0;
  uint8_t running = 0;
  uint16_t remembered_transaction = 0;
  // Asked before F10, F5 or F4 leaves a screen that may hold typed work
  // (the transaction form sets it); false keeps the screen, the key then
  // counting as none there.
  bool (*confirm_leave)(App&) = nullptr;
};

struct StartupState {
  bool choose_year = false;
};

struct App {
  explicit App(const Platform& platform)
      : console(platform.console),
        drives(platform.drives),
        printer(platform.console, platform.printer),
        clock(platform.clock),
        settings(platform.settings),
        screen(platform.console) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Console& console;
  Drives& drives;
  PresentingPrinter printer;
  const Clock& clock;
  const Settings settings;

  Screen screen;
  CommandState commands;
  StartupState startup;
  YearState years;
  ListState lists;
  JournalState journal;
  ReportState reports;
  BalanceState balances;
  ReconcileState reconcile;
  ChangeLogState changelog;
};

}  // namespace morvane
