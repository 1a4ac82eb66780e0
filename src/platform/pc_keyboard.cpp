#include "platform/pc_keyboard.h"

namespace morvane {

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

char scan_code_letter(uint8_t code) {
  return code < kScanCodeLetters.size() ? kScanCodeLetters[code] : 0;
}

}  // namespace morvane
