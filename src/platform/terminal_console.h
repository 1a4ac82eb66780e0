// The console on a Linux terminal, through ncurses: the terminal guard (terminal_guard.h) puts the
// terminal back however the program ends, the screen (terminal_output.h) draws the cell buffer,
// and the key collector (key_collector.h) turns terminal input into PC key bytes.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/key_collector.h"
#include "platform/terminal_input.h"
#include "platform/terminal_output.h"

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
  void present() override;
  void beep() override;
  bool monochrome() const override { return screen_.monochrome(); }
  void shut_down() override;

 private:
  friend std::unique_ptr<Console> open_terminal_console(std::string& error);

  TerminalConsole();
  bool start(std::string& error);
  // Reads at most one key's worth of input, waiting up to timeout_ms (-1 for ever). False when
  // nothing arrived in time. Throws TerminalGone when the terminal's input has ended.
  bool read_input(int timeout_ms);

  bool open_ = false;
  const Display* display_ = nullptr;
  TerminalScreen screen_;
  TerminalInput input_;
  KeyCollector keys_;
};

// Starts the terminal console; nullptr and a one-line `error` when the terminal cannot be used
// (not a terminal, unknown type, one that cannot place the cursor, smaller than 80x25).
std::unique_ptr<Console> open_terminal_console(std::string& error);

}  // namespace morvane
