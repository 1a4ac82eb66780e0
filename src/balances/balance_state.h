// State of the balance screens.
#pragma once

namespace morvane {

struct BalanceState {};

}  // namespace morvane
