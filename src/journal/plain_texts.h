// The plain texts that the export, the change log's report and the tool's
// other reports share: ISO dates, exact amounts, UTF-8 from the PC
// character set, CSV fields and JSON strings. The writers below put a text
// in place (the returned place follows the last byte written) for the
// export's rows, which are made without a string per field; the functions
// at the end give the same texts as strings.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace morvane {

// "1991-01-05"; empty for a date that does not exist in the year.
std::string iso_date(int year, bool leap_year, uint8_t month, uint8_t day);

// The exact amount as the screens show it without the blanks: "-1,234.56";
// "-1234.56" without the thousands commas.
std::string amount_text(int64_t cents);
std::string plain_amount_text(int64_t cents);

// Text from the PC character set as UTF-8, control bytes blanked (line
// feeds kept when asked).
std::string utf8_text(std::string_view text, bool keep_line_feeds = false);
// A name as it may stand in an account name or a tag value of a journal:
// the characters that separate accounts, tags and comments (':' ',' ';')
// blanked, runs of blanks made one, the ends trimmed.
std::string journal_name(std::string_view text);

std::string csv_field(std::string_view text);
std::string json_string(std::string_view text);

// Kept texts (the export's names and row parts) reach kCopySlack bytes past
// their ends, so that they are copied in whole blocks of that size, running
// past their ends on both sides (put_kept).
inline constexpr std::size_t kCopySlack = 16;

namespace text_writing {

// Appended in place: the returned place follows the last byte written.
inline char* put_text(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
// A text kept in the export's texts or its row parts, copied kCopySlack
// bytes at a time (see kCopySlack): faster than a call to copy a few dozen
// bytes of a length that changes from one text to the next.
inline char* put_kept(char* at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += kCopySlack) {
    std::memcpy(at + i, text.data() + i, kCopySlack);
  }
  return at + text.size();
}
inline constexpr std::size_t kNumberRoom = 24;
inline constexpr std::size_t kAmountRoom = 40;

// "00" to "99", for writing two digits at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

inline char* put_two_digits(char* at, uint64_t n) {
  std::memcpy(at, &kDigitPairs[2 * n], 2);
  return at + 2;
}

// How many digits `value` has (0 has one).
template <typename Unsigned>
int digit_count(Unsigned value) {
  int count = 1;
  for (; value >= 10'000; value /= 10'000) count += 4;
  return count + (value >= 10) + (value >= 100) + (value >= 1000);
}

// The numbers below 1,000 in one to three digits (the first `size` of the
// text) and in exactly three, each written as one four-byte store: the
// byte after the digits is left for the next write to cover.
struct SmallNumber {
  std::array<char, 3> digits;
  uint8_t size;
};
inline constexpr std::size_t kSmallNumbers = 1000;
inline constexpr auto kSmallNumberTexts = [] {
  std::array<SmallNumber, kSmallNumbers> texts{};
  for (std::size_t n = 0; n < kSmallNumbers; ++n) {
    const std::array<char, 3> all = {static_cast<char>('0' + n / 100),
                                     static_cast<char>('0' + n / 10 % 10),
                                     static_cast<char>('0' + n % 10)};
    const std::size_t size = n >= 100 ? 3 : n >= 10 ? 2 : 1;
    for (std::size_t i = 0; i < size; ++i) texts[n].digits[i] = all[3 - size + i];
    texts[n].size = static_cast<uint8_t>(size);
  }
  return texts;
}();
inline constexpr auto kThreeDigitTexts = [] {
  std::array<std::array<char, 4>, kSmallNumbers> texts{};
  for (std::size_t n = 0; n < kSmallNumbers; ++n) {
    texts[n] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                static_cast<char>('0' + n % 10), '\0'};
  }
  return texts;
}();
static_assert(sizeof(SmallNumber) == 4);

inline char* put_small(char* at, unsigned n) {
  std::memcpy(at, &kSmallNumberTexts[n], sizeof(SmallNumber));
  return at + kSmallNumberTexts[n].size;
}
inline char* put_three_digits(char* at, unsigned n) {
  std::memcpy(at, kThreeDigitTexts[n].data(), kThreeDigitTexts[n].size());
  return at + 3;
}

// Whole units (in groups of three with the commas): below a million, as
// nearly all are, in one or two groups; beyond, with the length known
// first, the digits are written from the end backwards two at a time.
template <typename Unsigned>
char* put_whole_units(char* at, Unsigned whole, bool commas) {
  if (whole < 1000) return put_small(at, static_cast<unsigned>(whole));
  if (whole < 1'000'000) {
    at = put_small(at, static_cast<unsigned>(whole / 1000));
    if (commas) *at++ = ',';
    return put_three_digits(at, static_cast<unsigned>(whole % 1000));
  }
  const int digits = digit_count(whole);
  char* const end = at + (commas ? digits + (digits - 1) / 3 : digits);
  char* to = end;
  if (commas) {
    for (; whole >= 1000; whole /= 1000) {
      to -= 3;  // exactly three bytes: what follows is written already
      std::memcpy(to, kThreeDigitTexts[whole % 1000].data(), 3);
      *--to = ',';
    }
  }
  for (; whole >= 100; whole /= 100) put_two_digits(to -= 2, whole % 100);
  if (whole >= 10) {
    put_two_digits(to - 2, whole);
  } else {
    to[-1] = static_cast<char>('0' + whole);
  }
  return end;
}

// The whole units of `size` cents, then the cents. Done in 32 bits when
// the amount fits, as nearly every amount does, since that is faster.
template <typename Unsigned>
char* put_unsigned_amount(char* at, Unsigned size, bool commas) {
  at = put_whole_units(at, size / 100, commas);
  *at++ = '.';
  return put_two_digits(at, size % 100);
}

// A record's numbers (transaction, check, list entry) are below a million;
// any other goes to the library.
inline char* put_number(char* at, int64_t value) {
  if (value >= 0 && value < 1'000'000) {
    return put_whole_units(at, static_cast<uint32_t>(value), false);
  }
  return std::to_chars(at, at + kNumberRoom, value).ptr;
}

// The sign, then the amount.
inline char* put_amount(char* at, int64_t cents, bool commas) {
  const uint64_t size =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  if (cents < 0) *at++ = '-';
  if (size <= std::numeric_limits<uint32_t>::max()) {
    return put_unsigned_amount(at, static_cast<uint32_t>(size), commas);
  }
  return put_unsigned_amount(at, size, commas);
}

// Appends what `write` puts at a place with room for `room` bytes.
template <typename Write>
void append_written(std::string& out, std::size_t room, Write write) {
  const std::size_t size = out.size();
  out.resize(size + room);
  out.resize(static_cast<std::size_t>(write(out.data() + size) - out.data()));
}

inline void append_amount(std::string& out, int64_t cents, bool commas) {
  append_written(out, kAmountRoom, [&](char* at) { return put_amount(at, cents, commas); });
}

// The UTF-8 of the PC characters 128-255, none longer than three bytes.
inline constexpr std::size_t kUtf8Room = 3;
struct HighGlyph {
  std::array<char, kUtf8Room> bytes;
  uint8_t size;
};
inline const std::array<HighGlyph, 128>& high_glyphs() {
  static const std::array<HighGlyph, 128> glyphs = [] {
    std::array<HighGlyph, 128> table{};
    for (std::size_t code = 128; code < 256; ++code) {
      const std::string text = utf8_of(static_cast<uint8_t>(code));
      HighGlyph& glyph = table[code - 128];
      glyph.size = static_cast<uint8_t>(text.size());
      std::memcpy(glyph.bytes.data(), text.data(), text.size());
    }
    return table;
  }();
  return glyphs;
}

inline char* put_high_glyph(char* at, uint8_t code) {
  const HighGlyph& glyph = high_glyphs()[code - 128];
  std::memcpy(at, glyph.bytes.data(), kUtf8Room);
  return at + glyph.size;
}

// One PC character as UTF-8, a control byte blanked: room for kUtf8Room
// bytes. Printable ASCII, nearly every character of a name or a comment,
// is written here; the characters from 128 up come from the table.
inline char* put_utf8_char(char* at, char ch) {
  const auto code = static_cast<uint8_t>(ch);
  if (code >= 32 && code < 127) {
    *at = ch;
  } else if (code >= 128) {
    return put_high_glyph(at, code);
  } else {
    *at = ' ';
  }
  return at + 1;
}

// Text from the PC character set as UTF-8, control bytes blanked (line
// feeds kept when asked): room for kUtf8Room bytes a character.
inline char* put_utf8(char* at, std::string_view text, bool keep_line_feeds = false) {
  for (char ch : text) {
    if (ch == '\n' && keep_line_feeds) {
      *at++ = ch;
    } else {
      at = put_utf8_char(at, ch);
    }
  }
  return at;
}

// PC text as a CSV field of its UTF-8, quoted when it holds a comma or a
// quote (control bytes are blanked, so no line ends remain): room for
// kUtf8Room bytes a character and the two quotes.
inline char* put_csv_utf8(char* at, std::string_view text) {
  // A plain loop: find_first_of searches the set afresh for each character.
  const bool quoted =
      std::any_of(text.begin(), text.end(), [](char ch) { return ch == ',' || ch == '"'; });
  if (!quoted) return put_utf8(at, text);
  *at++ = '"';
  for (char ch : text) {
    if (ch == '"') *at++ = '"';
    at = put_utf8_char(at, ch);
  }
  *at++ = '"';
  return at;
}

// PC text as a JSON string of its UTF-8 (no control bytes remain to escape):
// the same room.
inline char* put_json_utf8(char* at, std::string_view text) {
  *at++ = '"';
  for (char ch : text) {
    if (ch == '"' || ch == '\\') *at++ = '\\';
    at = put_utf8_char(at, ch);
  }
  *at++ = '"';
  return at;
}

// PC text as journal_name makes it: room for kUtf8Room bytes a character.
inline char* put_journal_name(char* at, std::string_view text) {
  char* const start = at;
  for (char ch : text) {
    if (ch == ':' || ch == ',' || ch == ';' || static_cast<uint8_t>(ch) <= ' ' || ch == '\x7f') {
      if (at != start && at[-1] != ' ') *at++ = ' ';
    } else {
      at = put_utf8_char(at, ch);
    }
  }
  if (at != start && at[-1] == ' ') --at;
  return at;
}

inline void append_utf8(std::string& out, std::string_view text, bool keep_line_feeds = false) {
  append_written(out, kUtf8Room * text.size(),
                 [&](char* at) { return put_utf8(at, text, keep_line_feeds); });
}

inline void append_csv_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

inline void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<uint8_t>(ch) < 32) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{static_cast<uint8_t>(ch)});
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace text_writing
}  // namespace morvane
