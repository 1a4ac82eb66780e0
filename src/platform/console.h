// The console: presents the program's own 80x25 cell buffer and delivers keys.
#pragma once

#include <array>
#include <cstdint>

namespace morvane {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// The text page exactly as a PC adapter holds it: cell (row, col) is the
// character byte at (row * 80 + col) * 2 followed by its attribute byte.
struct Display {
  std::array<uint8_t, kRows * kCols * 2> cells{};
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = true;

  uint8_t character(int row, int col) const { return cells[(row * kCols + col) * 2]; }
  uint8_t attribute(int row, int col) const { return cells[(row * kCols + col) * 2 + 1]; }
};

// Thrown by a console whose terminal has gone away (an error or the end of its input): the program
// ends as on a hang-up.
struct TerminalGone {};

class Console {
 public:
  virtual ~Console() = default;

  // The buffer to present; owned by the screen state, which outlives the console's use of it.
  virtual void attach(const Display* display) = 0;

  // Next key byte: extended keys arrive as 0 followed by the scan code.
  // Presents the display first when it has to wait.
  virtual uint8_t read_key() = 0;

  // Shows the display now, without waiting for anything.
  virtual void present() = 0;

  // Whether a key byte is ready, without consuming it.
  virtual bool key_waiting() = 0;

  // Waits about `milliseconds`, returning early when a key is waiting.
  // Returns whether a key is waiting.
  virtual bool delay(int milliseconds) = 0;

  virtual void beep() = 0;

  // True for the monochrome attribute table (no colours, or NO_COLOR set).
  virtual bool monochrome() const = 0;

  // Exit actions: blank the terminal, cursor visible at the top left, terminal modes restored.
  virtual void shut_down() = 0;
};

}  // namespace morvane
