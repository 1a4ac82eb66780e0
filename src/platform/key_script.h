// Key scripts for tests and the headless driver: what a user types, e.g.
// "Y{F5}D{Enter}{Alt+D}{Up}". Braces name keys; other characters are typed
// as they are. Extended keys become 0 and their scan code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/pc_keyboard.h"

namespace morvane {

struct ScriptedKey {
  uint8_t byte = 0;
  // How many times key_waiting must have answered "no" before this key
  // shows up there ({Poll N}); a blocking read takes it at once.
  int polls_before_visible = 0;
};

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Named keys: {Enter} {Esc} {Bksp} {Tab} {Space} {Ctrl+C} {Ctrl+X} {F1}..{F10}
// {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
// {Ctrl+Right} {Alt+A}..{Alt+Z} {Alt+1}..{Alt+4} {LBrace} {Byte N} {Poll N}.
std::vector<ScriptedKey> parse_key_script(std::string_view script);

}  // namespace morvane
