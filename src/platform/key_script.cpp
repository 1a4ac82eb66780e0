/*
 * Expands a script into the bytes that a keyboard read would deliver, one ScriptedKey for each.
 * parse_key_script walks the text once: a character outside braces is its own byte, while a braced
 * name is looked up in kNamedKeys and then tried as a function, Alt, Ctrl, Byte or Poll form. A
 * name that fits none of these throws KeyScriptError, so a misspelt key stops the parse.
 */
#include "platform/key_script.h"

#include <cctype>
#include <charconv>
#include <string>
#include <utility>

namespace morvane {
namespace {

struct NamedKey {
  std::string_view name;
  bool extended;
  uint8_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", false, key::kEnter},
    {"Esc", false, key::kEsc},
    {"Bksp", false, key::kBackspace},
    {"Tab", false, 9},
    {"Space", false, ' '},
    {"LBrace", false, '{'},
    {"Home", true, key::kHome},
    {"Up", true, key::kUp},
    {"PgUp", true, key::kPgUp},
    {"Left", true, key::kLeft},
    {"Right", true, key::kRight},
    {"End", true, key::kEnd},
    {"Down", true, key::kDown},
    {"PgDn", true, key::kPgDn},
    {"Ins", true, key::kIns},
    {"Del", true, key::kDel},
    {"Ctrl+Right", true, key::kCtrlRight},
};

// The whole text must be a number: an empty text, "5x" and a value too large for an int all throw.
int parse_number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw KeyScriptError("bad number in key script: " + std::string(text));
  }
  return value;
}

// The poll count goes on the leading 0 alone. Once that byte has been read the scan code is
// visible at once, so a wait never splits the pair.
void add_extended(std::vector<ScriptedKey>& keys, int code, int polls) {
  keys.push_back({0, polls});
  keys.push_back({static_cast<uint8_t>(code), 0});
}

}  // namespace

std::vector<ScriptedKey> parse_key_script(std::string_view script) {
  std::vector<ScriptedKey> keys;
  // Set by {Poll N} and handed to the next key by std::exchange, which clears it: in "{Poll
  // 2}{Up}x" the 0 of Up gets 2, while 72 and x get 0.
  int polls = 0;
  std::size_t at = 0;
  while (at < script.size()) {
    if (script[at] != '{') {
      keys.push_back({static_cast<uint8_t>(script[at]), std::exchange(polls, 0)});
      ++at;
      continue;
    }
    std::size_t close = script.find('}', at);
    if (close == std::string_view::npos) throw KeyScriptError("unclosed { in key script");
    std::string_view name = script.substr(at + 1, close - at - 1);
    at = close + 1;
    bool known = false;
    for (const auto& key : kNamedKeys) {
      if (key.name == name) {
        if (key.extended) {
          add_extended(keys, key.code, std::exchange(polls, 0));
        } else {
          keys.push_back({key.code, std::exchange(polls, 0)});
        }
        known = true;
      }
    }
    if (known) continue;
    // The digit test leaves other names that begin with F to the later branches; {F10} gives 0 and
    // 59 + 10 - 1 = 68.
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
      int number = parse_number(name.substr(1));
      if (number < 1 || number > 10) throw KeyScriptError("no such function key");
      add_extended(keys, function_key_scan_code(number), std::exchange(polls, 0));
    } else if (name.starts_with("Alt+") && name.size() == 5) {
      char which = name[4];
      uint8_t scan = alt_key_scan_code(which);
      if (scan == 0) throw KeyScriptError("no such Alt key: " + std::string(name));
      add_extended(keys, scan, std::exchange(polls, 0));
    } else if (name.starts_with("Ctrl+") && name.size() == 6 &&
               std::isalpha(static_cast<unsigned char>(name[5]))) {
      // Control codes count from '@' (64), so C in either case gives 67 - 64 = 3.
      keys.push_back({static_cast<uint8_t>(std::toupper(name[5]) - '@'), std::exchange(polls, 0)});
    } else if (name.starts_with("Byte ")) {
      keys.push_back({static_cast<uint8_t>(parse_number(name.substr(5))), std::exchange(polls, 0)});
    } else if (name.starts_with("Poll ")) {
      polls = parse_number(name.substr(5));
    } else {
      throw KeyScriptError("unknown key in script: {" + std::string(name) + "}");
    }
  }
  return keys;
}

}  // namespace morvane
