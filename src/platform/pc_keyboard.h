// The letter keys of the PC keyboard: Alt+letter delivers the scan code of
// the key's position, row by row (16-25 Q-P, 30-38 A-L, 44-50 Z-M).
#pragma once

#include <array>
#include <cstdint>

namespace morvane {

// The letter of each scan code below 64, 0 where the code is no letter key.
extern const std::array<char, 64> kScanCodeLetters;

// The scan code of a letter key (either case), or 0.
uint8_t alt_letter_scan_code(char letter);
// The letter of a scan code, or 0 when it is no letter key.
char scan_code_letter(uint8_t code);

}  // namespace morvane
