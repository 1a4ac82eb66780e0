// The balances the command-line tool prints: the same passes and figures as
// the balance screens, as text for people and JSON for scripts.
#pragma once

#include <string>
#include <vector>

#include "balances/bank_balances.h"
#include "balances/property_balances.h"
#include "platform/settings.h"
#include "years/year_data.h"

namespace morvane {

struct YearBalances {
  BankBalances banks;
  // Each breach of the balance limit, in the order the pass met them.
  std::vector<BalanceBreach> breaches;
  PropertyBalances properties;
};

YearBalances year_balances(const YearData& data);
// The property pass's blocks of a breakdown file held in memory, `breakdown`
// kept alive while they are read.
BreakdownBlocks breakdown_blocks_of(const std::vector<uint8_t>& breakdown);
// The properties listed: in display order, those with a name or a balance.
std::vector<int> listed_properties(const YearData& data, const PropertyBalances& balances);

// The bank balances (current and after each statement with a date) under
// the bank names, then the balance of all properties and of each property
// in the list's display order that has a name or a balance.
std::string balances_text(const YearData& data, const YearBalances& balances,
                          const Settings& settings);
std::string balances_json(const YearData& data, const YearBalances& balances);

}  // namespace morvane
