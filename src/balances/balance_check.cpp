#include "balances/balance_check.h"

#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/bank_balances.h"
#include "journal/storage.h"
#include "screen/screen.h"

namespace morvane {
namespace {

void wait_after_breach(App& app) {
  Screen& screen = app.screen;
  uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kExtended) {
    screen.last_key = read_key(screen);
    app.commands.pending = pending::kNone;
    map_global_key(app);
  }
  if (got != key::kExtended || app.commands.pending == pending::kNone) {
    app.commands.pending = pending::kMainMenu;
  }
}

}  // namespace

void compute_bank_balances(App& app) {
  const std::vector<uint8_t> journal = read_whole_file(app.years.files.journal);
  app.balances.banks = bank_balances_of(journal, [&app](const BalanceBreach& breach) {
    use_attribute(app.screen, 1);
    put_text(app.screen, breach_message(breach, app.settings.currency), kBreachRow, kBreachCol);
    use_attribute(app.screen, 0);
    wait_after_breach(app);
  });
}

}  // namespace morvane
