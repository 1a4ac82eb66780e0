/*
 * Plays a parsed key script back as console input. read_key, key_waiting and delay each present
 * first, so when ScriptExhausted is thrown the kept copy already shows the display as it stood at
 * that call.
 */
#include "platform/scripted_console.h"

#include "platform/cp437.h"

namespace morvane {

ScriptedConsole::ScriptedConsole(std::string_view script, bool monochrome)
    : monochrome_(monochrome) {
  type(script);
}

void ScriptedConsole::type(std::string_view script) {
  for (const auto& key : parse_key_script(script)) keys_.push_back(key);
}

namespace {

std::string text_of_row(const Display& display, int row) {
  std::string text;
  for (int col = 0; col < kCols; ++col) text += utf8_of(display.character(row, col));
  return text;
}

}  // namespace

void ScriptedConsole::present() {
  // Before attach there is no display to copy, and the last copy stays.
  if (display_ != nullptr) presented_ = *display_;
}

uint8_t ScriptedConsole::read_key() {
  present();
  if (keys_.empty()) throw ScriptExhausted();
  uint8_t byte = keys_.front().byte;
  keys_.pop_front();
  return byte;
}

bool ScriptedConsole::key_waiting() {
  present();
  if (keys_.empty()) return false;
  // With a count of 2, two calls answer false and the third true; only the front key counts down.
  if (keys_.front().polls_before_visible > 0) {
    --keys_.front().polls_before_visible;
    return false;
  }
  return true;
}

bool ScriptedConsole::delay(int) {
  present();
  // Nothing will ever arrive: the program would wait here for good.
  if (keys_.empty()) throw ScriptExhausted();
  // A delay uses up one poll of the front key, just as key_waiting does.
  return key_waiting();
}

std::string ScriptedConsole::row_text(int row) const {
  return text_of_row(*display_, row);
}

std::string ScriptedConsole::presented_row_text(int row) const {
  return text_of_row(presented_, row);
}

std::string ScriptedConsole::screen_text() const {
  std::string text;
  for (int row = 0; row < kRows; ++row) text += row_text(row) + "\n";
  return text;
}

}  // namespace morvane
