#define NCURSES_WIDECHAR 1

#include "platform/terminal_console.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"

namespace morvane {
namespace {

// Without ESCDELAY the library waits a whole second before it takes ESC as the Esc key.
constexpr int kDefaultEscapeDelayMs = 25;
// Longest escape sequence collected before it is dropped as noise.
constexpr std::size_t kMaxSequence = 32;

// What the signal and terminate handlers need to put the terminal back, prepared while the
// console opens so that the handlers only write bytes and restore the saved modes.
struct TerminalGuard {
  volatile std::sig_atomic_t armed = 0;
  char restore[512]{};
  std::size_t restore_length = 0;
  termios shell_modes{};
  bool have_shell_modes = false;
};
TerminalGuard guard;
std::terminate_handler previous_terminate = nullptr;

void restore_terminal() noexcept {
  if (!guard.armed) return;
  guard.armed = 0;
  if (::write(STDOUT_FILENO, guard.restore, guard.restore_length) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
  if (guard.have_shell_modes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &guard.shell_modes);
}

extern "C" void on_fatal_signal(int signal_number) {
  restore_terminal();
  std::signal(signal_number, SIG_DFL);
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
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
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

void arm_guard() {
  std::string text;
  append_capability(text, "sgr0");
  append_capability(text, "clear");
  if (text.find("\033[2J") == std::string::npos && text.find("\033[J") == std::string::npos) {
    text += "\033[H\033[2J";
  }
  append_capability(text, "cnorm");
  append_capability(text, "rmkx");
  append_capability(text, "rmcup");
  guard.restore_length = std::min(text.size(), sizeof guard.restore);
  std::memcpy(guard.restore, text.data(), guard.restore_length);
  guard.armed = 1;
}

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

// Where the locale cannot show a glyph, the nearest plain character keeps frames and arrows
// readable.
char32_t plain_fallback(uint8_t code) {
  switch (code) {
    case 0x18:
    case 0x1E:
      return U'^';
    case 0x19:
    case 0x1F:
      return U'v';
    case 0x10:
    case 0x1A:
      return U'>';
    case 0x11:
    case 0x1B:
      return U'<';
    case 0xC4:
      return U'-';
    case 0xCD:
      return U'=';
    case 0xB3:
    case 0xBA:
      return U'|';
    case 0xFF:
      return U' ';
    default:
      break;
  }
  if (code >= 0xB3 && code <= 0xDA) return U'+';
  if ((code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF)) return U'#';
  if (code >= 0x20 && code < 0x7F) return code;
  return U'?';
}

bool locale_can_show(char32_t glyph) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, static_cast<wchar_t>(glyph), &state) != static_cast<std::size_t>(-1);
}

// PC colour numbers (blue 1, red 4, brown 6) in the terminal library's numbering.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 is the library's default pair, set to white on black, so that it serves attribute 07h.
short pair_of(int fg, int bg, int foregrounds) {
  return static_cast<short>(bg * foregrounds + (fg ^ 7));
}

KeyBytes curses_key(int code, int modifiers) {
  switch (code) {
    case KEY_UP:
      return dos_key(NamedKey::up, modifiers);
    case KEY_DOWN:
      return dos_key(NamedKey::down, modifiers);
    case KEY_LEFT:
      return dos_key(NamedKey::left, modifiers);
    case KEY_RIGHT:
      return dos_key(NamedKey::right, modifiers);
    case KEY_HOME:
    case KEY_FIND:
      return dos_key(NamedKey::home, modifiers);
    case KEY_END:
    case KEY_SELECT:
      return dos_key(NamedKey::end, modifiers);
    case KEY_PPAGE:
      return dos_key(NamedKey::page_up, modifiers);
    case KEY_NPAGE:
      return dos_key(NamedKey::page_down, modifiers);
    case KEY_IC:
      return dos_key(NamedKey::insert, modifiers);
    case KEY_DC:
      return dos_key(NamedKey::del, modifiers);
    case KEY_SR:
      return dos_key(NamedKey::up, modifiers | kShift);
    case KEY_SF:
      return dos_key(NamedKey::down, modifiers | kShift);
    case KEY_SLEFT:
      return dos_key(NamedKey::left, modifiers | kShift);
    case KEY_SRIGHT:
      return dos_key(NamedKey::right, modifiers | kShift);
    case KEY_SHOME:
      return dos_key(NamedKey::home, modifiers | kShift);
    case KEY_SEND:
      return dos_key(NamedKey::end, modifiers | kShift);
    case KEY_SPREVIOUS:
      return dos_key(NamedKey::page_up, modifiers | kShift);
    case KEY_SNEXT:
      return dos_key(NamedKey::page_down, modifiers | kShift);
    case KEY_SIC:
      return dos_key(NamedKey::insert, modifiers | kShift);
    case KEY_SDC:
      return dos_key(NamedKey::del, modifiers | kShift);
    case KEY_BTAB:
      return dos_key(NamedKey::back_tab, modifiers);
    case KEY_ENTER:
      return {13};
    case KEY_BACKSPACE:
      return {8};
    // The keypad in application mode: its keys still type their digits.
    case KEY_A1:
      return {'7'};
    case KEY_A3:
      return {'9'};
    case KEY_B2:
      return {'5'};
    case KEY_C1:
      return {'1'};
    case KEY_C3:
      return {'3'};
    default:
      break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    // The terminal database numbers F13-F24 as Shift+F1-F12, then Ctrl, Ctrl+Shift and Alt.
    constexpr int group_modifiers[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt};
    const int n = code - KEY_F0 - 1;
    return dos_key(function_key(n % 12 + 1), modifiers | group_modifiers[n / 12]);
  }
  if (code > KEY_MAX) {
    if (const char* name = keyname(code)) return decode_key_name(name);
  }
  return {};
}

}  // namespace

void install_terminal_guard() {
  static bool terminate_hooked = false;
  if (!terminate_hooked) {
    previous_terminate = std::set_terminate(on_terminate);
    terminate_hooked = true;
  }
  // Again on each call: the terminal library sets its own handlers when it starts.
  install_signal_handlers();
}

std::unique_ptr<Console> open_terminal_console(std::string& error) {
  std::unique_ptr<TerminalConsole> console(new TerminalConsole());
  if (!console->start(error)) return nullptr;
  return console;
}

TerminalConsole::~TerminalConsole() {
  shut_down();
}

bool TerminalConsole::start(std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "MORVANE must run in a terminal.";
    return false;
  }
  // The terminal library needs the character set of the locale; the program's own texts,
  // numbers and dates keep the plain C conventions.
  std::setlocale(LC_ALL, "");
  const std::string character_set = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_CTYPE, character_set.c_str());

  ask_to_grow();
  guard.have_shell_modes = ::tcgetattr(STDIN_FILENO, &guard.shell_modes) == 0;
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("MORVANE cannot use the terminal type \"") + (term ? term : "") + "\".";
    return false;
  }
  if (LINES < kRows || COLS < kCols) {
    const std::string found = std::to_string(COLS) + "x" + std::to_string(LINES);
    endwin();
    error = "MORVANE needs a terminal of at least 80x25 characters; this one is " + found + ".";
    return false;
  }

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
  escape_delay_ms_ = escape_delay_from_environment();
  set_escdelay(escape_delay_ms_);

  choose_colours();
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(code));
    glyphs_[code] = locale_can_show(glyph) ? glyph : plain_fallback(static_cast<uint8_t>(code));
  }

  arm_guard();
  install_terminal_guard();
  open_ = true;
  werase(stdscr);
  return true;
}

void TerminalConsole::choose_colours() {
  const char* no_color = std::getenv("NO_COLOR");
  if ((no_color != nullptr && *no_color != '\0') || !has_colors()) {
    monochrome_ = true;
    return;
  }
  start_color();
  if (COLORS < 8 || COLOR_PAIRS < 64) {
    monochrome_ = true;
    return;
  }
  sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= 128;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  const int foregrounds = sixteen_colours_ ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const short pair = pair_of(fg, bg, foregrounds);
      if (pair == 0) continue;
      const short fg_colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      init_pair(pair, fg_colour, kCursesColour[bg]);
    }
  }
}

void TerminalConsole::attach(const Display* display) {
  display_ = display;
  shown_valid_ = false;
}

void TerminalConsole::draw_row(int row) {
  cchar_t cells[kCols];
  for (int col = 0; col < kCols; ++col) {
    const uint8_t attribute = display_->attribute(row, col);
    uint8_t code = display_->character(row, col);
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    attr_t style = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (monochrome_) {
      // The monochrome adapter: background 7 is reverse, foreground 1 underline, bit 3 bold,
      // and black on black hides the character.
      if (bg == 7) {
        style |= A_REVERSE;
      } else if ((fg & 7) == 1 && bg == 0) {
        style |= A_UNDERLINE;
      } else if ((fg & 7) == 0 && bg == 0) {
        code = ' ';
      }
      if (fg & 8) style |= A_BOLD;
    } else {
      int shown_fg = fg;
      if (!sixteen_colours_ && (fg & 8)) {
        style |= A_BOLD;
        shown_fg = fg & 7;
      }
      pair = pair_of(shown_fg, bg, sixteen_colours_ ? 16 : 8);
    }
    const wchar_t text[2] = {static_cast<wchar_t>(glyphs_[code]), L'\0'};
    setcchar(&cells[col], text, style, pair, nullptr);
  }
  // The n-string call neither wraps nor advances, so the bottom-right cell is safe to write.
  mvwadd_wchnstr(stdscr, row, 0, cells, kCols);
}

void TerminalConsole::present() {
  if (!open_ || too_small_) return;
  if (display_ == nullptr) {
    wrefresh(stdscr);
    return;
  }
  if (!shown_valid_) werase(stdscr);
  const std::size_t row_bytes = kCols * 2;
  for (int row = 0; row < kRows; ++row) {
    const std::size_t at = row * row_bytes;
    if (shown_valid_ && std::memcmp(&shown_.cells[at], &display_->cells[at], row_bytes) == 0) {
      continue;
    }
    draw_row(row);
  }
  shown_ = *display_;
  shown_valid_ = true;

  const int visible = display_->cursor_visible ? 1 : 0;
  if (visible != cursor_shown_) {
    curs_set(visible);
    cursor_shown_ = visible;
  }
  if (visible) {
    wmove(stdscr, std::clamp(display_->cursor_row, 0, kRows - 1),
          std::clamp(display_->cursor_col, 0, kCols - 1));
  }
  wrefresh(stdscr);
}

void TerminalConsole::show_enlarge_notice() {
  werase(stdscr);
  const std::string lines[] = {
      "Please enlarge the terminal to 80x25.",
      "It is now " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
  };
  for (int row = 0; row < 2 && row < LINES; ++row) {
    mvwaddnstr(stdscr, row, 0, lines[row].c_str(), COLS);
  }
  curs_set(0);
  cursor_shown_ = 0;
  wrefresh(stdscr);
}

void TerminalConsole::on_resize() {
  // The library has already resized its windows; what the terminal shows is unknown now.
  too_small_ = LINES < kRows || COLS < kCols;
  shown_valid_ = false;
  clearok(curscr, TRUE);
  if (too_small_) {
    show_enlarge_notice();
  } else {
    present();
  }
}

bool TerminalConsole::next_input(int timeout_ms, Input& input) {
  if (!pending_.empty()) {
    input = pending_.front();
    pending_.pop_front();
    return true;
  }
  wtimeout(stdscr, timeout_ms);
  wint_t code = 0;
  const int result = wget_wch(stdscr, &code);
  if (result == ERR) return false;
  input = {result == KEY_CODE_YES, static_cast<uint32_t>(code)};
  return true;
}

bool TerminalConsole::read_input(int timeout_ms) {
  Input input{};
  if (!next_input(timeout_ms, input)) return false;
  if (!input.function_key) {
    if (input.code == 0x1B) {
      read_escape_sequence();
    } else {
      queue_character(input.code);
    }
    return true;
  }
  switch (input.code) {
    case KEY_RESIZE:
      on_resize();
      break;
    case KEY_MOUSE: {
      MEVENT event;
      getmouse(&event);  // take the report off the library's queue; mice are not used
      break;
    }
    default:
      queue_function_key(input.code, 0);
      break;
  }
  return true;
}

// Collects the bytes that follow ESC within the escape delay and decodes them as one key.
void TerminalConsole::read_escape_sequence() {
  std::vector<Input> items{{false, 0x1B}};
  std::string bytes = "\033";
  std::size_t length = 0;
  while ((length = escape_sequence_length(bytes)) == 0 && bytes.size() < kMaxSequence) {
    Input input{};
    if (!next_input(escape_delay_ms_, input)) break;
    if (input.function_key) {
      // A key the library decoded right after ESC is that key with Alt.
      if (bytes.size() == 1 && input.code != KEY_RESIZE && input.code != KEY_MOUSE) {
        queue_function_key(input.code, kAlt);
        return;
      }
      pending_.push_front(input);
      break;
    }
    items.push_back(input);
    // Characters beyond ASCII belong to no sequence; a placeholder lets the decoder end there.
    bytes += static_cast<char>(input.code < 0x80 ? input.code : 0x80);
  }
  if (length == 0) length = bytes.size();
  for (std::size_t i = items.size(); i > length; --i) pending_.push_front(items[i - 1]);
  bytes.resize(length);
  if (too_small_) return;
  for (const uint8_t b : decode_escape_sequence(bytes)) keys_.push_back(b);
}

void TerminalConsole::queue_character(uint32_t code) {
  if (too_small_) return;  // keys typed at the notice would act on a screen nobody sees
  if (code == '\r' || code == '\n') {
    keys_.push_back(13);
  } else if (code == 0x7F || code == 0x08) {
    keys_.push_back(8);
  } else if (code == 0) {
    // Ctrl+Space: a 0 would announce an extended key that never comes.
  } else if (code < 0x80) {
    keys_.push_back(static_cast<uint8_t>(code));
  } else if (const auto pc = cp437_from_unicode(static_cast<char32_t>(code))) {
    keys_.push_back(*pc);
  }
}

void TerminalConsole::queue_function_key(uint32_t code, int modifiers) {
  if (too_small_) return;
  for (const uint8_t b : curses_key(static_cast<int>(code), modifiers)) keys_.push_back(b);
}

uint8_t TerminalConsole::read_key() {
  if (!open_) return 27;
  while (keys_.empty()) {
    present();
    read_input(-1);
  }
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalConsole::key_waiting() {
  if (!open_) return false;
  if (!keys_.empty()) return true;
  present();
  while (keys_.empty() && read_input(0)) {
  }
  return !keys_.empty();
}

bool TerminalConsole::delay(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  if (!open_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
  }
  present();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (keys_.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    read_input(static_cast<int>(left));
  }
  return !keys_.empty();
}

void TerminalConsole::beep() {
  if (open_) ::beep();
}

void TerminalConsole::shut_down() {
  if (!open_) return;
  open_ = false;
  werase(stdscr);
  wmove(stdscr, 0, 0);
  curs_set(1);
  wrefresh(stdscr);
  endwin();
  guard.armed = 0;
}

}  // namespace morvane
