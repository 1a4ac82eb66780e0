// The property balance pass over the active year's files.
#pragma once

#include "balances/property_balances.h"

namespace morvane {

struct DataFileSet;

// Every property's balance from the year's journal, read block by block and
// never past transaction 9,999, and the breakdown chains it names.
PropertyBalances compute_property_balances(DataFileSet& files);

}  // namespace morvane
