// Turns what arrives from the terminal into PC key bytes: characters, keys the terminal library
// has decoded, and escape sequences collected byte by byte within the escape delay. Text the
// terminal brackets as pasted arrives as typed characters only: its line breaks, control
// characters and escape sequences act as no key. The source of input is injected, so that tests
// feed it bytes with delays of their choosing.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/key_decoder.h"

namespace morvane {

// One item from the terminal.
struct InputItem {
  enum class Kind : uint8_t {
    character,    // a Unicode character as typed
    library_key,  // a key code of the terminal library
    resize,       // the terminal window changed size
    noise,        // something that is no key (a mouse report)
  };
  Kind kind = Kind::character;
  uint32_t code = 0;
};

enum class Arrival : uint8_t {
  item,     // an item was read
  timeout,  // nothing came in time
  closed,   // the terminal's input is gone for good
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Waits up to `timeout_ms` (-1: for ever) for the next item.
  virtual Arrival next(int timeout_ms, InputItem& item) = 0;
};

// The PC bytes of a terminal library key code pressed with `modifiers`; empty for no key.
using LibraryKeyBytes = KeyBytes (*)(uint32_t code, int modifiers);

// What one read brought.
enum class InputEvent : uint8_t {
  input,    // something was read; key bytes may have been queued
  resize,   // the window changed size; the caller redraws
  timeout,  // nothing arrived in time
  closed,   // the terminal's input is gone
};

class KeyCollector {
 public:
  KeyCollector(InputSource& source, LibraryKeyBytes library_key, int escape_delay_ms)
      : source_(source), library_key_(library_key), escape_delay_ms_(escape_delay_ms) {}

  // Reads at most one key's worth of input, waiting up to `timeout_ms` (-1: for ever).
  InputEvent read(int timeout_ms);

  bool has_key() const { return !keys_.empty(); }
  // The next key byte; only when has_key().
  uint8_t take_key();

  // While muted, what is typed is dropped (keys typed at a notice would act on a screen nobody
  // sees).
  void set_muted(bool muted) { muted_ = muted; }

  // A paste whose end marker has not come: it ends after this long without input, so that a
  // terminal that loses the marker does not leave Enter and the function keys dead.
  static constexpr int kPasteSilenceMs = 500;
  bool pasting() const { return pasting_; }

 private:
  Arrival next(int timeout_ms, InputItem& item);
  void collect_escape_sequence();
  void queue(const KeyBytes& bytes);
  void queue_character(uint32_t code);
  void queue_pasted(uint32_t code);

  InputSource& source_;
  LibraryKeyBytes library_key_;
  int escape_delay_ms_;
  bool muted_ = false;
  bool closed_ = false;
  bool pasting_ = false;
  bool pasted_text_ = false;   // a character of the paste has been queued
  bool pasted_break_ = false;  // a line break after it, shown once more text follows
  int paste_silence_ms_ = 0;   // waited without input since the paste's last item
  std::deque<uint8_t> keys_;
  std::deque<InputItem> pending_;  // items read past the end of an escape sequence
};

}  // namespace morvane
