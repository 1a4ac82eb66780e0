// The output half of the terminal console: draws the program's 80x25 cell buffer through the
// terminal library, redrawing only the rows that changed since the last presentation.
#pragma once

#include <array>

#include "platform/console.h"

namespace morvane {

// The terminal's bracketed-paste mode: pasted text then comes between markers, which the key
// collector reads, so that a line break in it is no Enter. Set while the program runs; unset by
// the console's shut-down and by the terminal guard. Terminals without the mode ignore both.
inline constexpr char kBracketedPasteOn[] = "\033[?2004h";
inline constexpr char kBracketedPasteOff[] = "\033[?2004l";

class TerminalScreen {
 public:
  // Chooses the colours and glyphs once the terminal library has started, and sets the
  // bracketed-paste mode.
  void start();
  // Unsets the bracketed-paste mode before the terminal library lets the terminal go.
  void finish();
  bool monochrome() const { return monochrome_; }
  bool too_small() const { return too_small_; }

  void present(const Display* display);
  // The terminal has changed size: everything shown is redrawn, or a notice asks for 80x25.
  void on_resize(const Display* display);
  // Whatever is shown next is drawn in full.
  void forget_shown() { shown_valid_ = false; }
  // Blank screen, cursor visible at the top left.
  void blank();

 private:
  void choose_colours();
  void draw_row(const Display& display, int row);
  void show_enlarge_notice();

  bool monochrome_ = false;
  bool sixteen_colours_ = false;
  bool too_small_ = false;
  int cursor_shown_ = -1;  // last curs_set value, -1 before the first
  std::array<char32_t, 256> glyphs_{};
  Display shown_{};  // what the terminal shows, to redraw only changed rows
  bool shown_valid_ = false;
};

}  // namespace morvane
