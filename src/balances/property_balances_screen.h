// The property balances screen, opened with F7 from the bank balances.
#pragma once

namespace morvane {

struct App;

inline constexpr char kNegativePropertyWarning[] = "There is a Property With a Negative Balance";

// Reads the whole journal and shows every property's balance, 15 places a
// page in the property list's display order. Leaves with the pending
// command back to the bank balances (Enter, Esc) or a global key's command.
void show_property_balances(App& app);

}  // namespace morvane
