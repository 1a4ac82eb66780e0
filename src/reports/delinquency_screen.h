// The delinquency report on the screen: the property and the account asked
// for, then the designated payor/payees month by month.
#pragma once

namespace morvane {

struct App;

// Menu row J. Returns with the pending command set.
void delinquency_report(App& app);

}  // namespace morvane
