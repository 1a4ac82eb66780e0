// The main menu: the program's main loop and its command dispatch.
#pragma once

#include "app/commands.h"

namespace morvane {

struct App;

// Never returns: the program ends from inside it.
[[noreturn]] void main_menu(App& app);
// Runs the command of the current row.
void run_command(App& app);
// F10, F5 and F4 after a screen has read a scan code into the last key.
void map_global_key(App& app);
void menu_help_line(App& app);

}  // namespace morvane
