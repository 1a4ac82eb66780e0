/*
 * Checks the path from terminal bytes to PC key codes, and the code page 437 glyph tables. The
 * decoder tests hand over whole sequences and ask for the key, or ask how many bytes of a longer
 * input belong to the first key. The collector tests add time: a scripted source with its own
 * clock feeds KeyCollector, which must tell a lone Esc from the start of a sequence, treat pasted
 * text as typing and report resizes and the end of input. As no real clock is involved, the delays
 * are exact and the tests do not wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_collector.h"
#include "platform/key_decoder.h"

namespace morvane {
namespace {

// Cases where a hex digit follows ESC write it as \033, because \x takes in as many hex digits as
// follow and would swallow the letter or digit.
struct SequenceCase {
  const char* from;  // terminal that sends it
  std::string_view bytes;
  // A character is one byte and an extended key is 0 followed by its code. An empty list means
  // that the bytes give no key.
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
    // The sequence counts as complete here, so a lone ESC is the Esc key and ESC O is Alt+O. The
    // length function below must still wait in the first case.
    EXPECT_EQ(decode_escape_sequence(c.bytes), c.expected) << c.from;
  }
}

TEST(KeyDecoder, SequenceLengthSplitsInputIntoKeys) {
  // Length 0 asks for more bytes; any other length is what the first key uses up, leaving the rest
  // for the next call. In ESC O CR the CR cannot continue the sequence, so Alt+O takes 2 bytes and
  // Enter remains.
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
    // The inputs hold control characters, which PrintToString shows as escapes instead of sending
    // them to the terminal.
    EXPECT_EQ(escape_sequence_length(c.input), c.length)
        << testing::PrintToString(std::string(c.input));
  }
}

TEST(KeyDecoder, TerminalDatabaseNames) {
  // The digit at the end of a name is the modifier, numbered as in xterm's sequences: 5 is Ctrl, 3
  // is Alt, and 7 is both, where the Alt code is given. So kRIT5 equals ESC [1;5C, code 116.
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

// Bytes that arrive at given times on a clock of its own: a wait that ends before the next byte is
// due is a timeout and moves the clock on by the wait; a wait for ever when nothing is left is the
// terminal going away.
class TimedSource : public InputSource {
 public:
  struct Timed {
    // Time on the source's clock, not a pause. Items must be queued in rising order, since next()
    // looks only at the front one.
    int at_ms;
    InputItem item;
  };

  // `script`: characters, each after the pause given by the last "+N" before it (in ms).
  explicit TimedSource(std::string_view script) {
    // Pauses add up: ESC +20 [ +20 A puts the three bytes at 0, 20 and 40 ms.
    int at = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
      // A plus sign and the digits after it are always read as a pause, so a script cannot type a
      // plus, nor a digit directly after a pause.
      if (script[i] == '+') {
        std::size_t end = i + 1;
        int pause = 0;
        while (end < script.size() && script[end] >= '0' && script[end] <= '9') {
          pause = pause * 10 + (script[end++] - '0');
        }
        at += pause;
        // Steps back by one because the loop's ++i then lands on the first character after the
        // digits.
        i = end - 1;
        continue;
      }
      items.push_back({at, {InputItem::Kind::character, static_cast<uint8_t>(script[i])}});
    }
  }

  Arrival next(int timeout_ms, InputItem& item) override {
    // A wait with a limit still times out when the script is used up, so a pending ESC gets its
    // delay before an endless wait reports the end.
    if (items.empty()) {
      if (timeout_ms < 0) return Arrival::closed;
      now_ms += timeout_ms;
      return Arrival::timeout;
    }
    // A byte due exactly when the wait ends still arrives.
    if (timeout_ms >= 0 && items.front().at_ms > now_ms + timeout_ms) {
      now_ms += timeout_ms;
      return Arrival::timeout;
    }
    // An item whose time has already passed must not turn the clock back.
    now_ms = std::max(now_ms, items.front().at_ms);
    item = items.front().item;
    items.pop_front();
    return Arrival::item;
  }

  std::deque<Timed> items;
  int now_ms = 0;
};

KeyBytes no_library_keys(uint32_t, int) {
  return {};
}

// Everything the collector makes of the source's input until the terminal goes away.
KeyBytes collect_all(InputSource& source, int escape_delay_ms = 25) {
  KeyCollector collector(source, no_library_keys, escape_delay_ms);
  KeyBytes keys;
  // The limit of 100 reads keeps a collector that never reports the end from hanging the test. The
  // read that returns closed leaves the loop before its keys are taken, hence the second drain
  // below.
  for (int reads = 0; reads < 100 && collector.read(-1) != InputEvent::closed; ++reads) {
    while (collector.has_key()) keys.push_back(collector.take_key());
  }
  while (collector.has_key()) keys.push_back(collector.take_key());
  return keys;
}

TEST(KeyCollector, SequencesAreKeysOnlyWithinTheEscapeDelay) {
  // The delay of 25 ms is measured from byte to byte: Up with gaps of 20 ms takes 40 ms in all and
  // is still one key, while a single gap of 30 ms breaks it.
  const struct {
    const char* what;
    std::string_view script;
    KeyBytes expected;
  } cases[] = {
      {"Up in one burst", "\x1b[A", {0, 72}},
      {"Up with its bytes 20 ms apart", "\x1b+20[+20A", {0, 72}},
      {"Esc, then '[' and 'A' typed later", "\x1b+30[A", {27, '[', 'A'}},
      {"a sequence cut off inside is no key, the rest is typed", "\x1b[+30A", {'A'}},
      {"Esc alone, then a letter", "\x1b+100x", {27, 'x'}},
      {"Alt+X within the delay", "\x1b+10x", {0, 45}},
      {"two keys in one burst", "\x1b[A\x1b[B", {0, 72, 0, 80}},
      {"a key, then the next byte typed", "\x1b[15~q", {0, 63, 'q'}},
      {"Enter and Backspace", "\r\n\x7f\x08", {13, 13, 8, 8}},
      {"Esc as the last thing before the terminal goes", "\x1b", {27}},
  };
  for (const auto& c : cases) {
    TimedSource source(c.script);
    EXPECT_EQ(collect_all(source), c.expected) << c.what;
  }
}

TEST(KeyCollector, TheDelayIsTheOneGiven) {
  // The same 40 ms gap lies inside a delay of 50 and outside one of 35.
  TimedSource quick("\x1b+40[A");
  EXPECT_EQ(collect_all(quick, 50), (KeyBytes{0, 72}));
  TimedSource slow("\x1b+40[A");
  EXPECT_EQ(collect_all(slow, 35), (KeyBytes{27, '[', 'A'}));
}

TEST(KeyCollector, LibraryKeysResizeAndTheEndOfInput) {
  TimedSource source("");
  // Filled directly, because a script can express characters only.
  source.items = {
      {0, {InputItem::Kind::library_key, 7}},
      {0, {InputItem::Kind::character, 0x1B}},
      {0, {InputItem::Kind::library_key, 7}},  // the library's key right after ESC: with Alt
      {0, {InputItem::Kind::character, 0x1B}},
      {0, {InputItem::Kind::resize, 0}},  // ends the lone ESC and is reported after it
      {0, {InputItem::Kind::noise, 0}},
      {0, {InputItem::Kind::character, 0xE9}},  // é, code 130 on the PC
  };
  // Adding the modifiers to the code makes them visible in the result, so a lost Alt would show as
  // a plain 7.
  auto library = [](uint32_t code, int modifiers) {
    return KeyBytes{0, static_cast<uint8_t>(code + modifiers)};
  };
  KeyCollector collector(source, library, 25);
  std::vector<InputEvent> events;
  KeyBytes keys;
  for (InputEvent event = InputEvent::input; event != InputEvent::closed && events.size() < 20;) {
    event = collector.read(-1);
    events.push_back(event);
    while (collector.has_key()) keys.push_back(collector.take_key());
  }
  EXPECT_EQ(keys, (KeyBytes{0, 7, 0, 7 + kAlt, 27, 130}));
  // Seven items give six events before the end, as ESC and the library key after it are one read.
  // Noise counts as input though it gives no key.
  EXPECT_EQ(events, (std::vector<InputEvent>{
                        InputEvent::input, InputEvent::input, InputEvent::input, InputEvent::resize,
                        InputEvent::input, InputEvent::input, InputEvent::closed}));
  // Once gone, the terminal stays gone, even for a wait with a timeout.
  EXPECT_EQ(collector.read(0), InputEvent::closed);
}

TEST(KeyCollector, PastedTextIsTypedAndItsLineBreaksAreNoEnter) {
  // A run of line breaks between text becomes one blank. The last two cases place the silence that
  // ends an unfinished paste above 400 and at most 600 ms.
  const struct {
    const char* what;
    std::string_view script;
    KeyBytes expected;
  } cases[] = {
      {"two lines pasted, then Enter typed",
       "\x1b[200~ONE\nTWO\x1b[201~\r",
       {'O', 'N', 'E', ' ', 'T', 'W', 'O', 13}},
      {"CR LF and blank lines are one blank; breaks at the ends are dropped",
       "\x1b[200~\r\nab\r\n\r\ncd\r\n\x1b[201~",
       {'a', 'b', ' ', 'c', 'd'}},
      {"keys inside the paste act as none; after it they act again",
       "\x1b[200~a\x1b[A\x1b+100b\x1b[201~\x1b[A",
       {'a', 'b', 0, 72}},
      {"control characters in a paste are dropped",
       "\x1b[200~a\tb\x03\x08\x7f\x1b[201~",
       {'a', 'b'}},
      {"the markers' bytes arriving one by one",
       "\x1b+5[200+5~x\n+5y\x1b+5[201+5~",
       {'x', ' ', 'y'}},
      {"an end marker alone is no key", "\x1b[201~a\r", {'a', 13}},
      {"a paste whose end never comes ends after a silence", "\x1b[200~a\r+600\r", {'a', 13}},
      {"a pause shorter than the silence keeps the paste", "\x1b[200~a\r+400b\r", {'a', ' ', 'b'}},
  };
  for (const auto& c : cases) {
    TimedSource source(c.script);
    EXPECT_EQ(collect_all(source), c.expected) << c.what;
  }
}

TEST(KeyCollector, KeysTheLibraryDecodedInsideAPasteAreDropped) {
  TimedSource source("\x1b[200~a");
  // The same library key is queued inside the paste and again after its end marker; the single 0,
  // 7 expected must come from the second.
  source.items.push_back({0, {InputItem::Kind::library_key, 7}});
  for (char ch : std::string_view("b\x1b[201~")) {
    source.items.push_back({0, {InputItem::Kind::character, static_cast<uint8_t>(ch)}});
  }
  source.items.push_back({0, {InputItem::Kind::library_key, 7}});
  auto library = [](uint32_t code, int) { return KeyBytes{0, static_cast<uint8_t>(code)}; };
  KeyCollector collector(source, library, 25);
  KeyBytes keys;
  while (collector.read(-1) != InputEvent::closed) {
    while (collector.has_key()) keys.push_back(collector.take_key());
  }
  EXPECT_EQ(keys, (KeyBytes{'a', 'b', 0, 7}));
}

TEST(KeyDecoder, PasteMarkers) {
  EXPECT_EQ(paste_marker("\x1b[200~"), PasteMarker::start);
  EXPECT_EQ(paste_marker("\x1b[201~"), PasteMarker::end);
  EXPECT_EQ(paste_marker("\x1b[202~"), PasteMarker::none);
  // The number has to match as a whole, so a shorter one with the same beginning is no marker.
  EXPECT_EQ(paste_marker("\x1b[20~"), PasteMarker::none);
  // Neither marker is a key of its own.
  EXPECT_TRUE(decode_escape_sequence("\x1b[200~").empty());
  EXPECT_TRUE(decode_escape_sequence("\x1b[201~").empty());
}

TEST(KeyCollector, MutedKeysAreDropped) {
  TimedSource source("ab\x1b[Ac");
  KeyCollector collector(source, no_library_keys, 25);
  collector.set_muted(true);
  // Each read takes one key: a, b and then the three bytes of Up. They are dropped for good, so
  // nothing appears after unmuting until c is read.
  collector.read(-1);
  collector.read(-1);
  collector.read(-1);
  EXPECT_FALSE(collector.has_key());
  collector.set_muted(false);
  collector.read(-1);
  ASSERT_TRUE(collector.has_key());
  EXPECT_EQ(collector.take_key(), 'c');
}

TEST(Cp437, Glyphs) {
  // Codes below 0x20 and 0x7F give the PC's screen symbols, not control characters; 0 shows as a
  // blank.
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
    // Leaves out the control ranges below 0x20 and from 0x7F to 0x9F, which a terminal could act
    // on instead of showing.
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && (glyph < 0x80 || glyph >= 0xA0)) << code;
    if (code >= 0x80) {
      EXPECT_EQ(cp437_from_unicode(glyph), code);
    }
  }
  // The way back covers the upper half alone, so plain ASCII gives no code.
  EXPECT_EQ(cp437_from_unicode(U'A'), std::nullopt);
}

}  // namespace
}  // namespace morvane
