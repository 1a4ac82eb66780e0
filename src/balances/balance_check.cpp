#include "balances/balance_check.h"

#include <algorithm>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/bank_balances.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// Without `stay`, any key but F10, F5 and F4 leaves the main menu pending;
// with it, only those keys leave a command.
void wait_after_breach(App& app, bool stay) {
  Screen& screen = app.screen;
  const uint8_t before = app.commands.pending;
  uint8_t got = read_key(screen);
  screen.last_key = got;
  bool global = false;
  if (got == key::kExtended) {
    app.commands.pending = pending::kNone;
    read_scan_code(app);
    global = app.commands.pending != pending::kNone;
  }
  if (global) return;
  app.commands.pending = stay ? before : pending::kMainMenu;
}

// The cells the longest breach message covers: a shorter one written after
// it must not leave the longer one's tail standing.
void clear_breach_span(App& app) {
  std::size_t longest = 0;
  for (bool upwards : {false, true}) {
    const BalanceBreach widest{kMaxTransactions, kBankCount, upwards};
    longest = std::max(longest, breach_message(widest, app.settings.currency).size());
  }
  clear_window(app.screen, kBreachRow, kBreachRow, kBreachCol,
               kBreachCol + static_cast<int>(longest) - 1);
}

// True when a breach was shown.
bool run_balance_pass(App& app, bool stay) {
  File& journal = app.years.files.journal;
  bool breached = false;
  const BreachHandler show_breach = [&app, &breached, stay](const BalanceBreach& breach) {
    breached = true;
    clear_breach_span(app);
    use_attribute(app.screen, Attribute::name_line);
    put_text(app.screen, breach_message(breach, app.settings.currency), kBreachRow, kBreachCol);
    use_attribute(app.screen, Attribute::normal);
    wait_after_breach(app, stay);
  };
  BankBalances balances;
  // In one read, as a pass over the whole file reads fastest, and never past
  // the last number a transaction can have, however large a damaged or
  // sparse file is.
  std::vector<uint8_t>& bytes = app.balances.journal_bytes;
  bytes.resize(std::size_t{kMaxTransactions} * kJournalRecordSize);
  const std::size_t got = read_records_into(journal, journal_offset(1), kJournalRecordSize, bytes);
  add_journal_records(balances, {bytes.data(), got * kJournalRecordSize}, 1, show_breach);
  finish_cleared_sums(balances);
  app.balances.banks = balances;
  return breached;
}

}  // namespace

void compute_bank_balances(App& app) {
  run_balance_pass(app, false);
}

bool compute_bank_balances_while_editing(App& app) {
  return run_balance_pass(app, true);
}

}  // namespace morvane
