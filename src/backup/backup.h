// Main menu "Backup Data Current Year": the active year's eight data files
// and the year list copied to a drive's root or its MVN subdirectory.
#pragma once

namespace morvane {

struct App;

// Returns with the pending command set when the user leaves, or with
// nothing pending after a finished backup.
void backup_current_year(App& app);

}  // namespace morvane
