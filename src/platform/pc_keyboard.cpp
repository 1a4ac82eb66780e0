/*
 * Translates characters to the scan codes that Alt gives with them, and codes back to letters.
 * Both directions read kScanCodeLetters, so a change to the table reaches both.
 */
#include "platform/pc_keyboard.h"

namespace morvane {

// Each row is laid out from the code of its first key: S, second in the row from 30, lands on 31.
// Slots between the rows stay 0.
const std::array<char, 64> kScanCodeLetters = [] {
  std::array<char, 64> letters{};
  auto place = [&](int first, const char* row) {
    for (int at = 0; row[at] != '\0'; ++at) letters[first + at] = row[at];
  };
  place(16, "QWERTYUIOP");
  place(30, "ASDFGHJKL");
  place(44, "ZXCVBNM");
  return letters;
}();

uint8_t alt_letter_scan_code(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  for (std::size_t code = 0; code < kScanCodeLetters.size(); ++code) {
    if (kScanCodeLetters[code] == letter) return static_cast<uint8_t>(code);
  }
  return 0;
}

uint8_t alt_key_scan_code(char c) {
  // The digit row follows the letters: 1-9 from 120, then 0, '-' and '='.
  constexpr uint8_t kAltOne = 120;
  if (const uint8_t letter = alt_letter_scan_code(c); letter != 0) return letter;
  // '3' gives 120 + 2 = 122.
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(kAltOne + c - '1');
  if (c == '0') return kAltOne + 9;
  if (c == '-') return kAltOne + 10;
  if (c == '=') return kAltOne + 11;
  return 0;
}

char scan_code_letter(uint8_t code) {
  return code < kScanCodeLetters.size() ? kScanCodeLetters[code] : 0;
}

}  // namespace morvane
