#include "balances/balance_check.h"

#include <algorithm>
#include <memory>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/bank_balances.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr std::size_t kPassBlockBytes = kPassBlockRecords * kJournalRecordSize;

void wait_after_breach(App& app) {
  Screen& screen = app.screen;
  uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kExtended) {
    app.commands.pending = pending::kNone;
    read_scan_code(app);
  }
  if (got != key::kExtended || app.commands.pending == pending::kNone) {
    app.commands.pending = pending::kMainMenu;
  }
}

}  // namespace

void compute_bank_balances(App& app) {
  File& journal = app.years.files.journal;
  const BreachHandler show_breach = [&app](const BalanceBreach& breach) {
    use_attribute(app.screen, Attribute::name_line);
    put_text(app.screen, breach_message(breach, app.settings.currency), kBreachRow, kBreachCol);
    use_attribute(app.screen, Attribute::normal);
    wait_after_breach(app);
  };
  BankBalances balances;
  // Block by block, and never past the last number a transaction can have,
  // however large a damaged or sparse file is.
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kPassBlockBytes);
  for (uint32_t n = 1; n <= kMaxTransactions;) {
    const std::size_t wanted = std::min<std::size_t>(kPassBlockRecords, kMaxTransactions - n + 1);
    const std::size_t got = read_records_into(journal, journal_offset(n), kJournalRecordSize,
                                              {block.get(), wanted * kJournalRecordSize});
    add_journal_records(balances, {block.get(), got * kJournalRecordSize}, n, show_breach);
    if (got < wanted) break;
    n += static_cast<uint32_t>(got);
  }
  finish_cleared_sums(balances);
  app.balances.banks = balances;
}

}  // namespace morvane
