// Puts the terminal back as the shell had it when the program ends by a signal, an escaping
// exception or the loss of its terminal, where the console's own shut-down never runs.
#pragma once

namespace morvane {

// Remembers the terminal modes the shell had; called before the terminal library changes them.
void save_shell_modes();

// Prepares the bytes that undo the terminal library's settings (from the terminal's own
// capabilities) and arms the guard; called once the library has started.
void arm_terminal_guard();

// The console has restored the terminal itself; the guard has nothing left to do.
void disarm_terminal_guard();

// Writes the prepared bytes and restores the shell's modes, once; safe in a signal handler.
void restore_terminal() noexcept;

// Makes an escaping exception and every signal that ends the program restore the terminal while
// the guard is armed. Safe to call more than once.
void install_terminal_guard();

}  // namespace morvane
