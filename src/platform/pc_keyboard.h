// The keys of the PC keyboard as the program reads them: plain keys as
// their codes, extended keys as 0 and then a scan code. Alt+letter delivers
// the scan code of the key's position, row by row (16-25 Q-P, 30-38 A-L,
// 44-50 Z-M).
#pragma once

#include <array>
#include <cstdint>

namespace morvane {

// Key codes as read_key delivers them; extended keys come as 0 and then a scan code.
namespace key {
inline constexpr uint8_t kExtended = 0;
// As a scan code: no key (a key a screen took back, such as F10 kept on a screen by its question).
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kEnterOnBlank = 'a';
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kF3 = 61;
inline constexpr uint8_t kF4 = 62;
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF7 = 65;
inline constexpr uint8_t kF8 = 66;
inline constexpr uint8_t kF9 = 67;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlRight = 116;
}  // namespace key

// A lower-case letter as the upper-case one; every other key as it is.
constexpr uint8_t upper_case_key(uint8_t got) {
  return got >= 'a' && got <= 'z' ? static_cast<uint8_t>(got - 'a' + 'A') : got;
}

constexpr bool is_digit_key(uint8_t got) {
  return got >= '0' && got <= '9';
}

// Enter, whether or not the field it was pressed on was blank.
constexpr bool is_enter_key(uint8_t got) {
  return got == key::kEnter || got == key::kEnterOnBlank;
}

// The letter of each scan code below 64, 0 where the code is no letter key.
extern const std::array<char, 64> kScanCodeLetters;

// The scan code of a letter key (either case), or 0.
uint8_t alt_letter_scan_code(char letter);
// The scan code that Alt gives with a letter, a digit, '-' or '='; 0 for other keys.
uint8_t alt_key_scan_code(char c);
// The scan code of function key F`number` (1-10).
constexpr uint8_t function_key_scan_code(int number) {
  return static_cast<uint8_t>(key::kF1 + number - 1);
}
// The letter of a scan code, or 0 when it is no letter key.
char scan_code_letter(uint8_t code);

}  // namespace morvane
