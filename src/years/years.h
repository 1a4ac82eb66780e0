// Entry points of the accounting-year subsystem used by start-up and the menu.
#pragma once

namespace morvane {

struct App;

// The year chooser: returns once the active year has a data drive.
void choose_year(App& app);
// After the year list is read: the chooser when needed, then the year's
// data-file names, its lists and its journal files.
void open_active_year(App& app);
// Main menu "Change to Another Year".
void change_to_another_year(App& app);

}  // namespace morvane
