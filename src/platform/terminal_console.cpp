#include "platform/terminal_console.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/ending_save.h"
#include "platform/terminal_guard.h"

// Last: its capability macros have names as plain as "lines" and "cursor_visible".
#include <term.h>

namespace morvane {
namespace {

// Without ESCDELAY the library waits a whole second before it takes ESC as the Esc key.
constexpr int kDefaultEscapeDelayMs = 25;

struct Size {
  int rows = 0;
  int cols = 0;
  bool fits() const { return rows >= kRows && cols >= kCols; }
};

Size terminal_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

// Asks a too small terminal window to grow to 80x25 (xterm's window-size request; terminals that
// do not take it ignore it) and gives it a moment to do so.
void ask_to_grow() {
  Size size = terminal_size();
  if (size.rows == 0 || size.fits()) return;
  const std::string request = "\033[8;" + std::to_string(std::max(size.rows, kRows)) + ";" +
                              std::to_string(std::max(size.cols, kCols)) + "t";
  if (::write(STDOUT_FILENO, request.data(), request.size()) < 0) return;
  for (int tries = 0; tries < 10 && !size.fits(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size = terminal_size();
  }
}

int escape_delay_from_environment() {
  if (const char* text = std::getenv("ESCDELAY")) {
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec == std::errc{} && ptr == end && value >= 0) return value;
  }
  return kDefaultEscapeDelayMs;
}

bool has_capability(const char* name) {
  const char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<char*>(-1);
}

std::string terminal_type() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

// Whether the terminal's description can be found and places the cursor anywhere on the screen;
// checked before the terminal library takes the terminal over.
bool terminal_type_usable(std::string& error) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    error = "MORVANE cannot use the terminal type \"" + terminal_type() + "\".";
    return false;
  }
  const bool places_cursor = has_capability("cup");
  del_curterm(cur_term);
  if (!places_cursor) {
    error = "MORVANE needs a terminal that can place the cursor; the terminal type \"" +
            terminal_type() + "\" cannot.";
    return false;
  }
  return true;
}

// The library's locale for the character set; the program's own texts, numbers and dates keep
// the plain C conventions.
void use_locale_character_set() {
  std::setlocale(LC_ALL, "");
  const std::string character_set = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_CTYPE, character_set.c_str());
}

void set_terminal_modes() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // Keypad transmit mode also switches the numeric keypad to application mode, where some
  // terminals stop typing digits; cursor keys stay in their application mode.
  if (const char* smkx = tigetstr("smkx");
      smkx != nullptr && smkx != reinterpret_cast<char*>(-1) && std::strstr(smkx, "\033=")) {
    putp("\033>");
  }
}

}  // namespace

std::unique_ptr<Console> open_terminal_console(std::string& error) {
  std::unique_ptr<TerminalConsole> console(new TerminalConsole());
  if (!console->start(error)) return nullptr;
  return console;
}

TerminalConsole::TerminalConsole()
    : keys_(input_, library_key_bytes, escape_delay_from_environment()) {}

TerminalConsole::~TerminalConsole() {
  shut_down();
}

bool TerminalConsole::start(std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "MORVANE must run in a terminal.";
    return false;
  }
  use_locale_character_set();
  if (!terminal_type_usable(error)) return false;

  ask_to_grow();
  save_shell_modes();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    error = "MORVANE cannot use the terminal type \"" + terminal_type() + "\".";
    return false;
  }
  if (LINES < kRows || COLS < kCols) {
    const std::string found = std::to_string(COLS) + "x" + std::to_string(LINES);
    endwin();
    error = "MORVANE needs a terminal of at least 80x25 characters; this one is " + found + ".";
    return false;
  }
  set_terminal_modes();
  set_escdelay(escape_delay_from_environment());
  screen_.start();

  arm_terminal_guard();
  install_terminal_guard();
  open_ = true;
  return true;
}

void TerminalConsole::attach(const Display* display) {
  display_ = display;
  screen_.forget_shown();
}

void TerminalConsole::present() {
  if (open_) screen_.present(display_);
}

bool TerminalConsole::read_input(int timeout_ms) {
  InputEvent event = InputEvent::timeout;
  {
    // A held save is written only at a wait like this one, never part-way through a change.
    EndingSignalsLetThrough waiting;
    event = keys_.read(timeout_ms);
  }
  switch (event) {
    case InputEvent::timeout:
      return false;
    case InputEvent::closed:
      throw TerminalGone();
    case InputEvent::resize:
      screen_.on_resize(display_);
      keys_.set_muted(screen_.too_small());
      return true;
    case InputEvent::input:
      return true;
  }
  return true;
}

uint8_t TerminalConsole::read_key() {
  if (!open_) return 27;
  while (!keys_.has_key()) {
    present();
    read_input(-1);
  }
  return keys_.take_key();
}

bool TerminalConsole::key_waiting() {
  if (!open_) return false;
  if (keys_.has_key()) return true;
  present();
  while (!keys_.has_key() && read_input(0)) {
  }
  return keys_.has_key();
}

bool TerminalConsole::delay(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  if (!open_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
  }
  present();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!keys_.has_key()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    read_input(static_cast<int>(left));
  }
  return keys_.has_key();
}

void TerminalConsole::beep() {
  if (open_) ::beep();
}

void TerminalConsole::shut_down() {
  if (!open_) return;
  open_ = false;
  screen_.blank();
  screen_.finish();
  endwin();
  disarm_terminal_guard();
}

}  // namespace morvane
