#define NCURSES_WIDECHAR 1

#include "platform/terminal_output.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace morvane {
namespace {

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
  // The straight lines inside this range were picked out above, so only corners and junctions
  // become a plus.
  if (code >= 0xB3 && code <= 0xDA) return U'+';
  if ((code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF)) return U'#';
  if (code >= 0x20 && code < 0x7F) return code;
  return U'?';
}

// Relies on the character set of LC_CTYPE, so the locale must be set before the glyph table is
// built.
bool locale_can_show(char32_t glyph) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, static_cast<wchar_t>(glyph), &state) != static_cast<std::size_t>(-1);
}

// A mode setting written straight to the terminal; a terminal that is gone takes nothing.
void write_mode(std::string_view text) {
  if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
}

// PC colour numbers (blue 1, red 4, brown 6) in the terminal library's numbering.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 is the library's default pair, set to white on black, so that it serves attribute 07h.
short pair_of(int fg, int bg, int foregrounds) {
  // The exclusive-or swaps foregrounds 0 and 7 to put white on black at 0. With 16 foregrounds,
  // attribute 1Fh gives 1 * 16 + (15 ^ 7) = 24.
  return static_cast<short>(bg * foregrounds + (fg ^ 7));
}

}  // namespace

void TerminalScreen::start() {
  choose_colours();
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(code));
    glyphs_[code] = locale_can_show(glyph) ? glyph : plain_fallback(static_cast<uint8_t>(code));
  }
  werase(stdscr);
  write_mode(kBracketedPasteOn);
}

void TerminalScreen::finish() {
  write_mode(kBracketedPasteOff);
}

void TerminalScreen::choose_colours() {
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  if ((no_color != nullptr && *no_color != '\0') || !has_colors()) {
    monochrome_ = true;
    return;
  }
  start_color();
  // Both counts are set by start_color(). 64 pairs cover 8 backgrounds by 8 foregrounds; the 128
  // below cover 8 by 16.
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
      // Bright colours sit 8 above their plain ones: PC 12, bright red, becomes COLOR_RED + 8.
      const short fg_colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      init_pair(pair, fg_colour, kCursesColour[bg]);
    }
  }
}

void TerminalScreen::draw_row(const Display& display, int row) {
  cchar_t cells[kCols];
  for (int col = 0; col < kCols; ++col) {
    const uint8_t attribute = display.attribute(row, col);
    uint8_t code = display.character(row, col);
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
        // Only foregrounds 0 to 7 have pairs here. Unmasked, 12 on black would give pair 11, which
        // is red on blue.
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

void TerminalScreen::present(const Display* display) {
  if (too_small_) return;
  if (display == nullptr) {
    wrefresh(stdscr);
    return;
  }
  // Clears leftovers outside the 80x25 area too, such as on a larger terminal.
  if (!shown_valid_) werase(stdscr);
  const std::size_t row_bytes = kCols * 2;
  for (int row = 0; row < kRows; ++row) {
    const std::size_t at = row * row_bytes;
    if (shown_valid_ && std::memcmp(&shown_.cells[at], &display->cells[at], row_bytes) == 0) {
      continue;
    }
    draw_row(*display, row);
  }
  shown_ = *display;
  shown_valid_ = true;

  const int visible = display->cursor_visible ? 1 : 0;
  if (visible != cursor_shown_) {
    curs_set(visible);
    cursor_shown_ = visible;
  }
  // Placed after the rows, because drawing a row moves the window's cursor.
  if (visible) {
    wmove(stdscr, std::clamp(display->cursor_row, 0, kRows - 1),
          std::clamp(display->cursor_col, 0, kCols - 1));
  }
  wrefresh(stdscr);
}

void TerminalScreen::show_enlarge_notice() {
  werase(stdscr);
  const std::string lines[] = {
      "Please enlarge the terminal to 80x25.",
      "It is now " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
  };
  for (int row = 0; row < 2 && row < LINES; ++row) {
    mvwaddnstr(stdscr, row, 0, lines[row].c_str(), COLS);
  }
  curs_set(0);
  // Recorded so that the next full presentation turns a visible cursor back on.
  cursor_shown_ = 0;
  wrefresh(stdscr);
}

void TerminalScreen::on_resize(const Display* display) {
  // The library has already resized its windows; what the terminal shows is unknown now.
  too_small_ = LINES < kRows || COLS < kCols;
  // Must precede present(), which would otherwise skip rows equal to the old copy.
  shown_valid_ = false;
  clearok(curscr, TRUE);
  if (too_small_) {
    show_enlarge_notice();
  } else {
    present(display);
  }
}

void TerminalScreen::blank() {
  werase(stdscr);
  wmove(stdscr, 0, 0);
  curs_set(1);
  wrefresh(stdscr);
}

}  // namespace morvane
