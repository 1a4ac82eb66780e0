// The main menu: the program's main loop and its command dispatch.
#pragma once

#include <cstdint>

#include "app/commands.h"

namespace morvane {

struct App;

// Never returns: the program ends from inside it.
[[noreturn]] void main_menu(App& app);
// Runs the command of the current row.
void run_command(App& app);
// F10, F5 and F4 after a screen has read a scan code into the last key.
void map_global_key(App& app);
// After an extended key's 0: reads its scan code into the last key, applies
// map_global_key to it and returns it.
uint8_t read_scan_code(App& app);
void menu_help_line(App& app);

}  // namespace morvane
