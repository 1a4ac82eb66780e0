#define NCURSES_WIDECHAR 1

#include "platform/terminal_input.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace morvane {
namespace {

// After the library reported nothing: whether that was the terminal going away rather than a
// timeout. A hung-up terminal shows in poll; a wait for ever that ends with nothing read is the
// end of input or a read error.
bool input_is_gone(int timeout_ms, int read_errno) {
  pollfd terminal{STDIN_FILENO, POLLIN, 0};
  if (::poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return true;
  }
  return timeout_ms < 0 && read_errno != EINTR && read_errno != EAGAIN && read_errno != EILSEQ;
}

}  // namespace

Arrival TerminalInput::next(int timeout_ms, InputItem& item) {
  wtimeout(stdscr, timeout_ms);
  wint_t code = 0;
  errno = 0;
  const int result = wget_wch(stdscr, &code);
  if (result == ERR) return input_is_gone(timeout_ms, errno) ? Arrival::closed : Arrival::timeout;
  if (result != KEY_CODE_YES) {
    item = {InputItem::Kind::character, static_cast<uint32_t>(code)};
  } else if (code == KEY_RESIZE) {
    item = {InputItem::Kind::resize, static_cast<uint32_t>(code)};
  } else if (code == KEY_MOUSE) {
    MEVENT event;
    getmouse(&event);  // take the report off the library's queue; mice are not used
    item = {InputItem::Kind::noise, static_cast<uint32_t>(code)};
  } else {
    item = {InputItem::Kind::library_key, static_cast<uint32_t>(code)};
  }
  return Arrival::item;
}

KeyBytes library_key_bytes(uint32_t key_code, int modifiers) {
  const int code = static_cast<int>(key_code);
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

}  // namespace morvane
