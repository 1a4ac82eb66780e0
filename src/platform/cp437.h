// The PC character set (code page 437) as Unicode, for showing and reading screen cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// The glyph a PC adapter shows for `code`; 00h shows as a blank.
char32_t cp437_to_unicode(uint8_t code);

// The same glyph as UTF-8 text.
std::string utf8_of(uint8_t code);

// The code of a typed character from 80h upwards, or nothing when the PC set lacks it.
std::optional<uint8_t> cp437_from_unicode(char32_t glyph);

}  // namespace morvane
