#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_decoder.h"

namespace morvane {
namespace {

struct SequenceCase {
  const char* from;  // terminal that sends it
  std::string_view bytes;
  KeyBytes expected;
};

// What terminals send for keys, as bytes, against what a PC keyboard read returns.
const SequenceCase kSequences[] = {
    {"any, Esc pressed alone", "\x1b", {27}},
    {"xterm, Esc pressed twice at once", "\x1b\x1b", {27}},
    {"xterm Up", "\x1b[A", {0, 72}},
    {"xterm Down, application mode", "\x1bOB", {0, 80}},
    {"xterm Right", "\x1b[C", {0, 77}},
    {"xterm Left, application mode", "\x1bOD", {0, 75}},
    {"xterm Home", "\x1b[H", {0, 71}},
    {"xterm End, application mode", "\x1bOF", {0, 79}},
    {"xterm Insert", "\x1b[2~", {0, 82}},
    {"xterm Delete", "\x1b[3~", {0, 83}},
    {"xterm PgUp", "\x1b[5~", {0, 73}},
    {"xterm PgDn", "\x1b[6~", {0, 81}},
    {"xterm F1", "\x1bOP", {0, 59}},
    {"xterm F4", "\x1bOS", {0, 62}},
    {"xterm F5", "\x1b[15~", {0, 63}},
    {"xterm F6", "\x1b[17~", {0, 64}},
    {"xterm F10", "\x1b[21~", {0, 68}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {0, 116}},
    {"xterm Ctrl+Left", "\x1b[1;5D", {0, 115}},
    {"xterm Shift+Up is Up", "\x1b[1;2A", {0, 72}},
    {"xterm Alt+Up", "\x1b[1;3A", {0, 152}},
    {"xterm Ctrl+PgUp", "\x1b[5;5~", {0, 132}},
    {"xterm Shift+F1", "\x1b[1;2P", {0, 84}},
    {"xterm Shift+Tab", "\x1b[Z", {0, 15}},
    {"xterm keypad 5 without NumLock", "\x1b[E", {}},
    {"xterm mouse report", "\x1b[M !!", {}},
    {"xterm SGR mouse report", "\x1b[<0;12;5M", {}},
    {"xterm SGR mouse release", "\x1b[<0;12;5m", {}},
    {"xterm device attributes reply", "\x1b[?1;2c", {}},
    {"tmux Home", "\x1b[1~", {0, 71}},
    {"tmux End", "\x1b[4~", {0, 79}},
    {"tmux Up", "\x1bOA", {0, 72}},
    {"tmux Alt+Down after a doubled ESC", "\x1b\x1b[B", {0, 160}},
    {"PuTTY F1", "\x1b[11~", {0, 59}},
    {"PuTTY F4", "\x1b[14~", {0, 62}},
    {"PuTTY keypad 0, application mode", "\x1bOp", {'0'}},
    {"PuTTY keypad 9, application mode", "\x1bOy", {'9'}},
    {"PuTTY keypad point", "\x1bOn", {'.'}},
    {"PuTTY keypad Enter", "\x1bOM", {13}},
    {"Linux console F1", "\x1b[[A", {0, 59}},
    {"Linux console F5", "\x1b[[E", {0, 63}},
    {"Linux console F7", "\x1b[18~", {0, 65}},
    {"Linux console Shift+F3", "\x1b[25~", {0, 86}},
    {"rxvt Home", "\x1b[7~", {0, 71}},
    {"rxvt End", "\x1b[8~", {0, 79}},
    {"rxvt Ctrl+Right", "\x1bOc", {0, 116}},
    {"rxvt Shift+Right is Right", "\x1b[c", {0, 77}},
    {"rxvt Ctrl+PgDn", "\x1b[6^", {0, 118}},
    {"rxvt Shift+Insert is Insert", "\x1b[2$", {0, 82}},
    {"old Ctrl+Right without the 1", "\x1b[5C", {0, 116}},
    {"old Ctrl+Right in SS3 form", "\x1bO5C", {0, 116}},
    {"Alt+Q", "\x1bq", {0, 16}},
    {"Alt+P, upper case", "\x1bP", {0, 25}},
    {"Alt+A", "\033a", {0, 30}},
    {"Alt+L", "\x1bL", {0, 38}},
    {"Alt+Z", "\x1bz", {0, 44}},
    {"Alt+M", "\x1bm", {0, 50}},
    {"Alt+O, nothing after it", "\x1bO", {0, 24}},
    {"Alt+1", "\0331", {0, 120}},
    {"Alt+4", "\0334", {0, 123}},
    {"Alt with punctuation", "\x1b!", {}},
    {"unknown tilde key", "\x1b[99~", {}},
    {"unknown final", "\x1b[1;5X", {}},
    {"cut off after ESC [", "\x1b[", {}},
    {"cut off inside the parameters", "\x1b[1;", {}},
};

TEST(KeyDecoder, SequencesGiveThePcKeyBytes) {
  for (const auto& c : kSequences) {
    EXPECT_EQ(decode_escape_sequence(c.bytes), c.expected) << c.from;
  }
}

TEST(KeyDecoder, SequenceLengthSplitsInputIntoKeys) {
  const struct {
    std::string_view input;
    std::size_t length;
  } cases[] = {
      {"\x1b", 0},  // Esc, or the start of a sequence: wait
      {"\x1b[", 0},
      {"\x1b[1;5", 0},
      {"\x1b[M !", 0},      // mouse report still missing a byte
      {"\x1b[A\x1b[B", 3},  // two keys in one read
      {"\x1bOA", 3},
      {"\x1bO5C", 4},
      {"\x1b[[Ax", 4},
      {"\x1b[M !!x", 6},
      {"\x1b[<0;12;5Mx", 10},
      {"\x1b[15~x", 5},
      {"\x1b[2$x", 4},
      {"\033ab", 2},  // Alt+a, then 'b'
      {"\x1b\x1b[A", 4},
      {"\x1b[1\x1b[A", 3},  // a stray ESC ends the broken sequence
      {"\x1bO\r", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_sequence_length(c.input), c.length)
        << testing::PrintToString(std::string(c.input));
  }
}

TEST(KeyDecoder, TerminalDatabaseNames) {
  const struct {
    std::string_view name;
    KeyBytes expected;
  } cases[] = {
      {"kRIT5", {0, 116}}, {"kLFT5", {0, 115}}, {"kUP", {0, 72}}, {"kDC5", {0, 147}},
      {"kHOM3", {0, 151}}, {"kNXT5", {0, 118}}, {"ka2", {'8'}},   {"kxIN", {}},
      {"kRIT", {0, 77}},   {"kEND7", {0, 159}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_key_name(c.name), c.expected) << c.name;
}

TEST(Cp437, Glyphs) {
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
  EXPECT_EQ(cp437_to_unicode(0x18), U'↑');
  EXPECT_EQ(cp437_to_unicode(0x41), U'A');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
  EXPECT_EQ(cp437_to_unicode(0x9C), U'£');
  EXPECT_EQ(cp437_to_unicode(0xCD), U'═');
  EXPECT_EQ(cp437_to_unicode(0xFE), U'■');
  EXPECT_EQ(utf8_of(0xCD), "═");
  EXPECT_EQ(utf8_of(0x9C), "£");
  EXPECT_EQ(utf8_of(0x41), "A");
}

TEST(Cp437, EveryCodeIsPrintableAndTheUpperHalfReadsBack) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && (glyph < 0x80 || glyph >= 0xA0)) << code;
    if (code >= 0x80) {
      EXPECT_EQ(cp437_from_unicode(glyph), code);
    }
  }
  EXPECT_EQ(cp437_from_unicode(U'A'), std::nullopt);
}

}  // namespace
}  // namespace morvane
