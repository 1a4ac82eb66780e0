// Read/Print/File Account Totals: the property, the kind of report and the
// months, then the totals on the screen, on the printer or in an import file.
#pragma once

namespace morvane {

struct App;

// The menu command; returns with the pending command set.
void show_account_totals(App& app);

// The import file of the totals just counted (kinds 3 and 4), named after
// the year and the report's property; returns with the pending command set.
struct MonthRange;
struct TotalsPass;
void write_lotus_file(App& app, const TotalsPass& pass, const MonthRange& months, bool year_totals);

}  // namespace morvane
