// The main menu: the program's main loop and its command dispatch.
#pragma once

#include <cstdint>

namespace morvane {

struct App;

// Pending-command codes the menu acts on.
namespace pending {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kMainMenu = 1;
inline constexpr uint8_t kBalances = 9;
inline constexpr uint8_t kChangeYear = 17;
inline constexpr uint8_t kResumeReconciliation = 255;
}  // namespace pending

inline constexpr int kFirstMenuRow = 2;
inline constexpr int kLastMenuRow = 18;

// Never returns: the program ends from inside it.
[[noreturn]] void main_menu(App& app);
// Runs the command of the current row.
void run_command(App& app);
// F10, F5 and F4 after a screen has read a scan code into the last key.
void map_global_key(App& app);
void menu_help_line(App& app);

}  // namespace morvane
