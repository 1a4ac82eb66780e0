#include "platform/terminal_guard.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ending_save.h"
#include "platform/terminal_output.h"

namespace morvane {
namespace {

// What the handlers need, prepared beforehand so that they only write bytes and set modes.
struct GuardState {
  volatile std::sig_atomic_t armed = 0;
  char restore[512]{};
  std::size_t restore_length = 0;
  termios shell_modes{};
  bool have_shell_modes = false;
};
GuardState guard;
std::terminate_handler previous_terminate = nullptr;

// The signals whose default action ends the program and that a handler can catch. SIGPIPE is not
// among them: the program ignores it, so that a failed printer write is reported.
// SIGKILL and SIGSTOP cannot be caught; SIGTSTP stops rather than ends and the terminal library
// handles it.
const std::vector<int>& terminating_signals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                             SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM,
                             SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
    list.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
    list.push_back(SIGPWR);
#endif
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) list.push_back(rt);
    return list;
  }();
  return signals;
}

extern "C" void on_fatal_signal(int signal_number) {
  // A hang-up or a request to end keeps what a screen held unsaved; a fault writes nothing.
  if (is_ending_request(signal_number)) write_ending_save();
  restore_terminal();
  // The handler was installed to reset itself: raised again, the signal takes its default action
  // as soon as this handler returns.
  std::raise(signal_number);
}

void on_terminate() {
  restore_terminal();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND;
  // No request to end breaks into a handler that is writing the held save.
  sigemptyset(&action.sa_mask);
  for (const int signal_number : terminating_signals()) {
    if (is_ending_request(signal_number)) sigaddset(&action.sa_mask, signal_number);
  }
  for (const int signal_number : terminating_signals()) {
    struct sigaction current {};
    // A signal the parent had us ignore stays ignored.
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Appends a terminal capability without its padding delays ("$<5>").
void append_capability(std::string& out, const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  for (std::string_view rest = text; !rest.empty();) {
    if (rest.starts_with("$<")) {
      const auto close = rest.find('>');
      if (close != std::string_view::npos) {
        rest.remove_prefix(close + 1);
        continue;
      }
    }
    out += rest.front();
    rest.remove_prefix(1);
  }
}

}  // namespace

void save_shell_modes() {
  guard.have_shell_modes = ::tcgetattr(STDIN_FILENO, &guard.shell_modes) == 0;
}

void arm_terminal_guard() {
  std::string text;
  append_capability(text, "sgr0");
  append_capability(text, "clear");
  if (text.find("\033[2J") == std::string::npos && text.find("\033[J") == std::string::npos) {
    text += "\033[H\033[2J";
  }
  append_capability(text, "cnorm");
  text += kBracketedPasteOff;
  append_capability(text, "rmkx");
  append_capability(text, "rmcup");
  guard.restore_length = std::min(text.size(), sizeof guard.restore);
  std::memcpy(guard.restore, text.data(), guard.restore_length);
  guard.armed = 1;
}

void disarm_terminal_guard() {
  guard.armed = 0;
}

void restore_terminal() noexcept {
  if (!guard.armed) return;
  guard.armed = 0;
  if (::write(STDOUT_FILENO, guard.restore, guard.restore_length) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
  if (guard.have_shell_modes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &guard.shell_modes);
}

void install_terminal_guard() {
  static bool terminate_hooked = false;
  if (!terminate_hooked) {
    previous_terminate = std::set_terminate(on_terminate);
    terminate_hooked = true;
  }
  // Again on each call: the terminal library sets its own handlers when it starts.
  install_signal_handlers();
}

}  // namespace morvane
