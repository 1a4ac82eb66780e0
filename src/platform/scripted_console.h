// A console fed from a key script: takes no time for delays, and throws
// ScriptExhausted when the program waits for a key that the script does not
// have, so that a test can inspect the screen there. Presenting keeps a copy
// of the display, as a terminal would show it.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_script.h"

namespace morvane {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script ran out") {}
};

class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string_view script = {}, bool monochrome = false);

  void type(std::string_view script);
  std::size_t keys_left() const { return keys_.size(); }

  void attach(const Display* display) override { display_ = display; }
  uint8_t read_key() override;
  bool key_waiting() override;
  bool delay(int milliseconds) override;
  void present() override;
  void beep() override { ++beeps_; }
  bool monochrome() const override { return monochrome_; }
  void shut_down() override { shut_down_ = true; }

  int beeps() const { return beeps_; }
  bool was_shut_down() const { return shut_down_; }
  const Display& display() const { return *display_; }
  uint8_t character(int row, int col) const { return display_->character(row, col); }
  uint8_t attribute(int row, int col) const { return display_->attribute(row, col); }
  // One row as UTF-8 text, CP437 glyphs translated, NUL shown as a blank.
  std::string row_text(int row) const;
  // The same row as last presented (blank before the first presentation).
  std::string presented_row_text(int row) const;
  std::string screen_text() const;

 private:
  std::deque<ScriptedKey> keys_;
  const Display* display_ = nullptr;
  Display presented_{};
  bool monochrome_;
  bool shut_down_ = false;
  int beeps_ = 0;
};

}  // namespace morvane
