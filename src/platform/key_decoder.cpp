/*
 * Works in two stages: one measures where an escape sequence ends, the other turns the measured
 * sequence into PC key bytes. A caller feeds the growing input to escape_sequence_length until it
 * is nonzero, cuts the input there, tests it with paste_marker and passes what is no marker to
 * decode_escape_sequence. Decoding branches on the byte after ESC, and extended keys meet in
 * dos_key, which looks up the scan code for the key and its modifiers. Terminal database names
 * take a separate way through decode_key_name to the same table. Nothing is kept between calls, so
 * waiting and leftover bytes are the caller's business.
 */
#include "platform/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>

#include "platform/pc_keyboard.h"

namespace morvane {
namespace {

// The byte that follows the 0 of an extended key, one for each modifier state that dos_key tells
// apart. The rows of the table must stay in the order of NamedKey, since the enum value is the
// index.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by NamedKey.
constexpr std::array<ScanCodes, 23> kScanCodes{{
    {key::kUp, key::kUp, 141, 152},
    {key::kDown, key::kDown, 145, 160},
    {key::kLeft, key::kLeft, 115, 155},
    {key::kRight, key::kRight, key::kCtrlRight, 157},
    {key::kHome, key::kHome, 119, 151},
    {key::kEnd, key::kEnd, 117, 159},
    {key::kPgUp, key::kPgUp, 132, 153},
    {key::kPgDn, key::kPgDn, 118, 161},
    {key::kIns, key::kIns, 146, 162},
    {key::kDel, key::kDel, 147, 163},
    {key::kF1, 84, 94, 104},
    {key::kF2, 85, 95, 105},
    {key::kF3, 86, 96, 106},
    {key::kF4, 87, 97, 107},
    {key::kF5, 88, 98, 108},
    {key::kF6, 89, 99, 109},
    {key::kF7, 90, 100, 110},
    {key::kF8, 91, 101, 111},
    {key::kF9, 92, 102, 112},
    {key::kF10, 93, 103, 113},
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 15, 15},      // Shift+Tab
}};

// "N" of a "1;N" parameter as modifier bits; Meta counts as Alt.
int modifiers_of(int parameter) {
  // 0 stands for an absent field and 1 for no modifier, so both give no bits. 5 gives 4, which is
  // kCtrl; 9 gives 8, which is kMeta and comes back as kAlt.
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  if (bits & kMeta) bits = (bits & ~kMeta) | kAlt;
  return bits;
}

// Splits "5;3" into numbers; empty fields are 0. Nothing for any other byte.
std::optional<std::vector<int>> parameters(std::string_view text) {
  // Empty text gives an empty list, while "5;" gives 5 and 0, so the size tells callers how many
  // fields were sent.
  std::vector<int> out;
  if (text.empty()) return out;
  while (true) {
    const auto end = text.find(';');
    const auto field = text.substr(0, end);
    int value = 0;
    if (!field.empty()) {
      const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      // The whole field must be a number that fits an int; "<0" and an overflowing number both
      // reject the whole list.
      if (ec != std::errc{} || ptr != field.data() + field.size()) return std::nullopt;
    }
    out.push_back(value);
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

// Final letters shared by the CSI and SS3 forms.
std::optional<NamedKey> letter_key(char c) {
  switch (c) {
    case 'A':
      return NamedKey::up;
    case 'B':
      return NamedKey::down;
    case 'C':
      return NamedKey::right;
    case 'D':
      return NamedKey::left;
    case 'H':
      return NamedKey::home;
    case 'F':
      return NamedKey::end;
    case 'P':
      return NamedKey::f1;
    case 'Q':
      return NamedKey::f2;
    case 'R':
      return NamedKey::f3;
    case 'S':
      return NamedKey::f4;
    default:
      return std::nullopt;
  }
}

// Lower-case a-d: arrows with a modifier in rxvt's encoding.
std::optional<NamedKey> rxvt_arrow(char c) {
  if (c < 'a' || c > 'd') return std::nullopt;
  // In the order of the final letters A to D, right before left, which is not the order of
  // NamedKey.
  constexpr NamedKey arrows[] = {NamedKey::up, NamedKey::down, NamedKey::right, NamedKey::left};
  return arrows[c - 'a'];
}

// The modifiers here are those the number itself implies, such as Shift for 25; decode_csi adds
// the ones sent in other ways.
struct TildeKey {
  NamedKey key;
  int modifiers;
};

// ESC [ n ~ (vt220, xterm, PuTTY, Linux console, rxvt).
std::optional<TildeKey> tilde_key(int n) {
  // The numbers skip 16, 22, 27 and 30, so each run has its own offset: 15 is F5, 17 is F6, 23 is
  // F11 and 28 is F5 with Shift. Numbers not listed, 200 and 201 of the paste markers among them,
  // are no key.
  switch (n) {
    case 1:
    case 7:
      return TildeKey{NamedKey::home, 0};
    case 2:
      return TildeKey{NamedKey::insert, 0};
    case 3:
      return TildeKey{NamedKey::del, 0};
    case 4:
    case 8:
      return TildeKey{NamedKey::end, 0};
    case 5:
      return TildeKey{NamedKey::page_up, 0};
    case 6:
      return TildeKey{NamedKey::page_down, 0};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return TildeKey{function_key(n - 10), 0};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return TildeKey{function_key(n - 11), 0};
    case 23:
    case 24:
      return TildeKey{function_key(n - 12), 0};
    // rxvt and the Linux console send Shift+F3..F10 as the numbers after F12.
    case 25:
    case 26:
      return TildeKey{function_key(n - 22), kShift};
    case 28:
    case 29:
      return TildeKey{function_key(n - 23), kShift};
    case 31:
    case 32:
    case 33:
    case 34:
      return TildeKey{function_key(n - 24), kShift};
    default:
      return std::nullopt;
  }
}

// Everything after "ESC [".
KeyBytes decode_csi(std::string_view body, int modifiers) {
  if (body.empty()) return {};
  if (body[0] == '[') {  // Linux console F1..F5
    if (body.size() == 2 && body[1] >= 'A' && body[1] <= 'E') {
      return dos_key(function_key(body[1] - 'A' + 1), modifiers);
    }
    return {};
  }
  if (body[0] == 'M') return {};  // mouse report
  const char final_byte = body.back();
  const auto params = parameters(body.substr(0, body.size() - 1));
  if (!params) return {};  // private markers (newer mouse reports, replies) and intermediates
  // A missing field reads as 0, which modifiers_of takes as no modifier.
  const auto param = [&](std::size_t i) { return i < params->size() ? (*params)[i] : 0; };

  switch (final_byte) {
    case '~':
    case '$':
    case '^':
    case '@': {
      const auto key = tilde_key(param(0));
      if (!key) return {};
      // Modifiers come from up to four places and are merged: a leading ESC, the number, the
      // second field and the final byte. "3;5~" is Del with 4, Ctrl, and gives 0, 147.
      int bits = modifiers | key->modifiers | modifiers_of(param(1));
      if (final_byte == '$') bits |= kShift;
      if (final_byte == '^') bits |= kCtrl;
      if (final_byte == '@') bits |= kCtrl | kShift;
      return dos_key(key->key, bits);
    }
    case 'Z':
      return dos_key(NamedKey::back_tab, modifiers);
    default:
      break;
  }
  if (const auto key = letter_key(final_byte)) {
    // "1;5C" is the usual form; some terminals drop the 1 and send "5C".
    const int parameter = params->size() >= 2 ? param(1) : param(0);
    return dos_key(*key, modifiers | modifiers_of(parameter));
  }
  if (const auto key = rxvt_arrow(final_byte)) return dos_key(*key, modifiers | kShift);
  return {};
}

// Everything after "ESC O".
KeyBytes decode_ss3(std::string_view body, int modifiers) {
  // The body must not be empty; decode checks that before it calls.
  const char final_byte = body.back();
  const auto params = parameters(body.substr(0, body.size() - 1));
  if (!params) return {};
  // The last field holds the modifier, so "5P" and "1;5P" both mean Ctrl+F1.
  const int parameter = params->empty() ? 0 : params->back();
  if (const auto key = letter_key(final_byte)) {
    return dos_key(*key, modifiers | modifiers_of(parameter));
  }
  if (const auto key = rxvt_arrow(final_byte)) return dos_key(*key, modifiers | kCtrl);
  // The numeric keypad in application mode still types its characters.
  if (final_byte >= 'p' && final_byte <= 'y') return {static_cast<uint8_t>('0' + final_byte - 'p')};
  // The two strings pair up by position and must keep equal lengths: 'M' is Enter, 'j' is '*', 'X'
  // is '='.
  constexpr std::string_view keypad_finals = "MjklmnoX";
  constexpr std::string_view keypad_chars = "\r*+,-./=";
  if (const auto at = keypad_finals.find(final_byte); at != std::string_view::npos) {
    return {static_cast<uint8_t>(keypad_chars[at])};
  }
  return {};
}

// Each leading ESC is stripped by a recursive call that adds Alt: ESC ESC [ A becomes ESC [ A with
// kAlt, which is Alt+Up, 0 and 152.
KeyBytes decode(std::string_view seq, int modifiers) {
  if (seq.size() < 2) return {key::kEsc};
  const std::string_view body = seq.substr(2);
  switch (seq[1]) {
    case key::kEsc:
      // ESC before a sequence is Alt with the key; a doubled ESC alone is still Esc.
      if (seq.size() == 2) return {key::kEsc};
      return decode(seq.substr(1), modifiers | kAlt);
    case '[':
      return decode_csi(body, modifiers);
    case 'O':
      if (!body.empty()) return decode_ss3(body, modifiers);
      // ESC O with nothing after it is Alt+O, so it goes on to the scan code lookup below.
      break;
    default:
      if (!body.empty()) return {};
      break;
  }
  if (const uint8_t scan = alt_key_scan_code(static_cast<char>(seq[1])); scan != 0)
    return {0, scan};
  return {};
}

// These three tests take unsigned bytes: as a signed char, a byte from 0x80 up would be negative.
// The ranges do not overlap.
bool is_parameter_byte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// Returns 0 while more bytes are needed. The two fixed-length forms are checked first, because the
// general scan would take their '[' or 'M' for the final byte and leave the rest to be read as
// typed characters.
std::size_t csi_length(std::string_view in) {
  if (in.size() < 3) return 0;
  if (in[2] == '[') return in.size() >= 4 ? 4 : 0;  // ESC [ [ letter
  if (in[2] == 'M') return in.size() >= 6 ? 6 : 0;  // mouse: three bytes of button and position
  // After a private marker, '$' is an intermediate byte with the final byte still to come, so it
  // must not end the sequence there.
  const bool private_marker = std::string_view("<=>?").find(in[2]) != std::string_view::npos;
  for (std::size_t i = 2; i < in.size(); ++i) {
    const auto b = static_cast<uint8_t>(in[i]);
    if (is_parameter_byte(b)) continue;
    if (b == '$' && !private_marker) return i + 1;  // rxvt's Shift form ends in '$'
    if (is_intermediate_byte(b)) continue;
    if (is_final_byte(b)) return i + 1;
    // The index leaves the stray byte out of the length: ESC [ 1 ESC gives 3, and the second ESC
    // is read again as the start of a key.
    return i;  // a stray byte ends the sequence; it starts the next key
  }
  return 0;
}

// Digits and ';' may come before the final byte. A byte that fits neither is left out: ESC O and a
// carriage return give 2, which decodes as Alt+O.
std::size_t ss3_length(std::string_view in) {
  for (std::size_t i = 2; i < in.size(); ++i) {
    const auto b = static_cast<uint8_t>(in[i]);
    if ((b >= '0' && b <= '9') || b == ';') continue;
    return is_final_byte(b) ? i + 1 : i;
  }
  return 0;
}

}  // namespace

// Extended keys from sequences and from database names get their two bytes here. The first test
// that matches decides, so the order of the tests is the precedence: Up with Ctrl and Shift gives
// 141, the Ctrl code.
KeyBytes dos_key(NamedKey key, int modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  if (modifiers & (kAlt | kMeta)) return {0, codes.alt};
  if (modifiers & kCtrl) return {0, codes.ctrl};
  if (modifiers & kShift) return {0, codes.shift};
  return {0, codes.plain};
}

std::size_t escape_sequence_length(std::string_view input) {
  // A lone ESC may be the Esc key or the start of a sequence; only the caller's time limit can
  // tell.
  if (input.size() < 2) return 0;
  switch (input[1]) {
    case key::kEsc: {
      // ESC ESC [ A measures 3 without its first ESC and 4 with it. A doubled ESC alone stays
      // unfinished, as an arrow may still follow.
      const std::size_t inner = escape_sequence_length(input.substr(1));
      return inner == 0 ? 0 : inner + 1;
    }
    case '[':
      return csi_length(input);
    case 'O':
      return ss3_length(input);
    default:
      return 2;
  }
}

KeyBytes decode_escape_sequence(std::string_view sequence) {
  return decode(sequence, 0);
}

// Compares the whole sequence, so the caller must cut it to its measured length first.
PasteMarker paste_marker(std::string_view sequence) {
  if (sequence == "\033[200~") return PasteMarker::start;
  if (sequence == "\033[201~") return PasteMarker::end;
  return PasteMarker::none;
}

KeyBytes decode_key_name(std::string_view name) {
  struct Named {
    std::string_view name;
    NamedKey key;
  };
  constexpr Named kNames[] = {
      {"kUP", NamedKey::up},       {"kDN", NamedKey::down},       {"kLFT", NamedKey::left},
      {"kRIT", NamedKey::right},   {"kHOM", NamedKey::home},      {"kEND", NamedKey::end},
      {"kPRV", NamedKey::page_up}, {"kNXT", NamedKey::page_down}, {"kIC", NamedKey::insert},
      {"kDC", NamedKey::del},
  };
  // The keypad's extra positions in application mode: its digits.
  constexpr std::string_view kKeypad[][2] = {
      {"ka2", "8"}, {"kb1", "4"}, {"kb3", "6"}, {"kc2", "2"}};
  // Looked up before the name is split, because the digit in "ka2" is part of the name and no
  // modifier.
  for (const auto& [keypad_name, digit] : kKeypad) {
    if (name == keypad_name) return {static_cast<uint8_t>(digit[0])};
  }

  // "kRIT5" splits into "kRIT" and 5, which is Ctrl+Right, 0 and 116. Without a digit the stem is
  // the whole name.
  const auto digits = name.find_first_of("0123456789");
  const std::string_view stem = name.substr(0, digits);
  // Without a number the name means the Shift form ("kUP" is Shift+Up).
  int parameter = 2;
  if (digits != std::string_view::npos) {
    const std::string_view number = name.substr(digits);
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parameter);
    // The number must reach the end of the name, so "kRIT5x" means no key.
    if (ec != std::errc{} || ptr != number.data() + number.size()) return {};
  }
  for (const auto& entry : kNames) {
    if (entry.name == stem) return dos_key(entry.key, modifiers_of(parameter));
  }
  return {};
}

}  // namespace morvane
