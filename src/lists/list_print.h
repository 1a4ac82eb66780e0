// F7 on the list screen: the current list on the printer.
#pragma once

namespace morvane {

struct App;

// Title, heading and one line per named entry in display order, with a
// paper-change prompt after every full page. A key pressed while it runs
// stops it after the current entry.
void print_list(App& app);

}  // namespace morvane
