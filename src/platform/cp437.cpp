/*
 * Maps screen codes to Unicode through two tables indexed by code, with plain ASCII passing
 * straight through, and encodes the result as UTF-8; the way back searches the upper table.
 */
#include "platform/cp437.h"

#include <string_view>

namespace morvane {
namespace {

// 00h-1Fh: the adapter draws these as symbols, not as control characters.
constexpr std::u32string_view kLow = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kHigh =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A glyph lost or added would shift every later code or let the index run past the end.
static_assert(kLow.size() == 0x20);
static_assert(kHigh.size() == 0x80);

}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
  if (code < 0x20) return kLow[code];
  if (code == 0x7F) return U'⌂';
  if (code < 0x80) return code;
  return kHigh[code - 0x80];
}

std::string utf8_of(uint8_t code) {
  const char32_t c = cp437_to_unicode(code);
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes: 82h is U+00E9, which becomes C3h A9h.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // every glyph of the set lies in the Basic Multilingual Plane
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Only the upper half is searched, so ASCII and the symbols of 00h-1Fh give nothing; U+00E9 is
// found at 2 and returns 82h.
std::optional<uint8_t> cp437_from_unicode(char32_t glyph) {
  const auto at = kHigh.find(glyph);
  if (at == std::u32string_view::npos) return std::nullopt;
  return static_cast<uint8_t>(0x80 + at);
}

}  // namespace morvane
