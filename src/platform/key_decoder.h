// Turns what a terminal sends for a key into the bytes a PC keyboard read returns:
// a character, or 0 followed by the scan code of an extended key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvane {

using KeyBytes = std::vector<uint8_t>;

// Keys with an extended code of their own.
enum class NamedKey : uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  back_tab,
};

// F1..F12 by number.
constexpr NamedKey function_key(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + n - 1);
}

// Modifier bits, numbered as terminals do in the "1;N" parameter (N = 1 + bits).
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kMeta = 8;

// The PC bytes of `key` pressed with `modifiers`. Alt wins over Ctrl, Ctrl over Shift, as in the
// PC keyboard handler; Shift leaves cursor keys as they are.
KeyBytes dos_key(NamedKey key, int modifiers);

// Length of the escape sequence at the front of `input`, which starts with ESC; 0 while it is
// unfinished. Bytes after the returned length belong to the next key.
std::size_t escape_sequence_length(std::string_view input);

// The PC bytes of one escape sequence, ESC included, as long as it was when the terminal paused:
// a lone ESC is Esc, ESC and a letter or digit is Alt with it. Empty when the sequence means no
// key (mouse reports, unknown or cut-off sequences), so that none of it reaches a field.
KeyBytes decode_escape_sequence(std::string_view sequence);

// The markers a terminal in bracketed-paste mode sends around pasted text (ESC [ 200 ~ before it,
// ESC [ 201 ~ after it), told from other escape sequences, which decode as keys.
enum class PasteMarker : uint8_t { none, start, end };
PasteMarker paste_marker(std::string_view sequence);

// The PC bytes for a terminal database key name beyond the standard set, such as "kRIT5"
// (Ctrl+Right); empty for names that mean no key here.
KeyBytes decode_key_name(std::string_view name);

}  // namespace morvane
