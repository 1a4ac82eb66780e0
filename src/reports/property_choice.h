// The name beside a report screen's property field.
#pragma once

namespace morvane {

struct App;

inline constexpr char kAllPropertiesChoice[] = "Transactions with All Properties Shown ";

// Writes the chosen property's 40-character name (or the all-properties
// text when the report selection has no property) in reverse at column 18
// of the current field's row; the delinquency report has it at row 8,
// column 24.
void show_property_choice(App& app);

}  // namespace morvane
