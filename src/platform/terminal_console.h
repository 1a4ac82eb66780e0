// The console on a Linux terminal, through ncurses.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/console.h"

namespace morvane {

class TerminalConsole final : public Console {
 public:
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void attach(const Display* display) override;
  uint8_t read_key() override;
  bool key_waiting() override;
  bool delay(int milliseconds) override;
  void beep() override;
  bool monochrome() const override { return monochrome_; }
  void shut_down() override;

 private:
  friend std::unique_ptr<Console> open_terminal_console(std::string& error);

  // One item read from the terminal: a character, or a function key code of the terminal library.
  struct Input {
    bool function_key;
    uint32_t code;
  };

  TerminalConsole() = default;
  bool start(std::string& error);
  void choose_colours();
  void present();
  void draw_row(int row);
  void show_enlarge_notice();
  void on_resize();
  // Reads at most one item (waiting up to timeout_ms, -1 for ever) and queues its key bytes.
  // False when nothing arrived in time.
  bool read_input(int timeout_ms);
  bool next_input(int timeout_ms, Input& input);
  void read_escape_sequence();
  void queue_character(uint32_t code);
  void queue_function_key(uint32_t code, int modifiers);

  bool open_ = false;
  bool monochrome_ = false;
  bool sixteen_colours_ = false;
  bool too_small_ = false;
  int escape_delay_ms_ = 25;
  int cursor_shown_ = -1;  // last curs_set value, -1 before the first
  std::array<char32_t, 256> glyphs_{};
  const Display* display_ = nullptr;
  Display shown_{};  // what the terminal shows, to redraw only changed rows
  bool shown_valid_ = false;
  std::deque<uint8_t> keys_;
  std::deque<Input> pending_;  // items read past the end of an escape sequence
};

// Starts the terminal console; nullptr and a one-line `error` when the terminal cannot be used
// (not a terminal, unknown type, smaller than 80x25).
std::unique_ptr<Console> open_terminal_console(std::string& error);

// Makes an escaping exception restore the terminal before the program ends; SIGTERM, SIGHUP and
// SIGINT do the same while the console is open. Safe to call more than once.
void install_terminal_guard();

}  // namespace morvane
