#include "balances/bank_balances.h"

#include "app/app.h"
#include "app/main_menu.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "screen/screen.h"

namespace morvane {
namespace {

bool within_quick_bound(int32_t value) {
  return value >= -kQuickPassBound && value <= kQuickPassBound;
}

// Two's-complement addition as 32-bit cents wrap: only a damaged file or an
// unchecked bank at 0 can come near it, and it must not be undefined.
int32_t wrapping_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapping_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

std::optional<bool> limit_passed(int32_t balance, int32_t amount, int sign) {
  if (within_quick_bound(balance) && within_quick_bound(amount)) return std::nullopt;
  const int64_t after = int64_t{balance} + sign * int64_t{amount};
  if (balance > 0 && after > kBalanceUpperLimit) return true;
  if (balance < 0 && after < kBalanceLowerLimit) return false;
  return std::nullopt;
}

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

std::optional<BalanceBreach> add_to_bank_balances(BankBalances& balances, uint8_t flags,
                                                  uint16_t cleared_statements, int32_t amount,
                                                  uint32_t n) {
  for (int b = 0; b < kBalanceBanks; ++b) {
    const int code = (flags >> (2 * (b + 1))) & 3;
    // A bank the transaction does not touch can pass no limit.
    if (code != kReceipt && code != kDisbursement) continue;
    int32_t& balance = balances.current[b];
    const int sign = code == kReceipt ? 1 : -1;
    if (auto upwards = limit_passed(balance, amount, sign)) {
      return BalanceBreach{n, b + 1, *upwards};
    }
    int32_t& cleared = balances.cleared[b][(cleared_statements >> (4 * b)) & 0x0F];
    if (code == kReceipt) {
      balance = wrapping_add(balance, amount);
      cleared = wrapping_add(cleared, amount);
    } else {
      balance = wrapping_sub(balance, amount);
      cleared = wrapping_sub(cleared, amount);
    }
  }
  return std::nullopt;
}

void finish_cleared_sums(BankBalances& balances) {
  for (auto& bank : balances.cleared) {
    for (int s = 1; s <= 13; ++s) bank[s + 1] = wrapping_add(bank[s + 1], bank[s]);
  }
}

BankBalances bank_balances_of(std::span<const uint8_t> journal,
                              const std::function<void(const BalanceBreach&)>& on_breach) {
  BankBalances balances;
  const std::size_t count = journal.size() / kJournalRecordSize;
  const uint8_t* record = journal.data();
  for (std::size_t i = 0; i < count; ++i, record += kJournalRecordSize) {
    const uint8_t flags = record[0];
    if ((flags & kDeletedBit) != 0) continue;
    const auto cleared = static_cast<uint16_t>(record[2] | (record[3] << 8));
    const auto amount =
        static_cast<int32_t>(uint32_t{record[4]} | (uint32_t{record[5]} << 8) |
                             (uint32_t{record[6]} << 16) | (uint32_t{record[7]} << 24));
    if (auto breach =
            add_to_bank_balances(balances, flags, cleared, amount, static_cast<uint32_t>(i + 1))) {
      if (on_breach) on_breach(*breach);
    }
  }
  finish_cleared_sums(balances);
  return balances;
}

std::string breach_message(const BalanceBreach& breach, uint8_t currency) {
  std::string text = "After Transaction " + std::to_string(breach.transaction) + " Bank Account " +
                     std::to_string(breach.bank);
  const std::string symbol(1, static_cast<char>(currency));
  return text + (breach.upwards ? " exceeds " + symbol + "9,999,999.00"
                                : " is less than " + symbol + "-9,999,999.00");
}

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
