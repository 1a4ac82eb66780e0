#include "platform/key_collector.h"

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace morvane {
namespace {

// Longest escape sequence collected before it is dropped as noise.
constexpr std::size_t kMaxSequence = 32;
constexpr uint32_t kEscape = 0x1B;

}  // namespace

Arrival KeyCollector::next(int timeout_ms, InputItem& item) {
  if (!pending_.empty()) {
    item = pending_.front();
    pending_.pop_front();
    return Arrival::item;
  }
  if (closed_) return Arrival::closed;
  const Arrival arrival = source_.next(timeout_ms, item);
  if (arrival == Arrival::closed) closed_ = true;
  return arrival;
}

InputEvent KeyCollector::read(int timeout_ms) {
  InputItem item;
  // Inside a paste a long wait is cut into silences; the caller waits again.
  const bool cut = pasting_ && (timeout_ms < 0 || timeout_ms > kPasteSilenceMs);
  const int wait = cut ? kPasteSilenceMs : timeout_ms;
  switch (next(wait, item)) {
    case Arrival::timeout:
      if (pasting_) {
        paste_silence_ms_ += wait;
        if (paste_silence_ms_ >= kPasteSilenceMs) pasting_ = false;
      }
      return cut ? InputEvent::input : InputEvent::timeout;
    case Arrival::closed:
      return InputEvent::closed;
    case Arrival::item:
      break;
  }
  paste_silence_ms_ = 0;
  switch (item.kind) {
    case InputItem::Kind::character:
      if (item.code == kEscape) {
        collect_escape_sequence();
      } else if (pasting_) {
        queue_pasted(item.code);
      } else {
        queue_character(item.code);
      }
      break;
    case InputItem::Kind::library_key:
      // A pasted byte the library took for a key (0x7F as Backspace) is no key.
      if (!pasting_) queue(library_key_(item.code, 0));
      break;
    case InputItem::Kind::resize:
      return InputEvent::resize;
    case InputItem::Kind::noise:
      break;
  }
  return InputEvent::input;
}

uint8_t KeyCollector::take_key() {
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

// Collects the bytes that follow ESC within the escape delay and decodes them as one key. What is
// read past the end of the sequence is kept for the next read.
void KeyCollector::collect_escape_sequence() {
  std::vector<InputItem> items{{InputItem::Kind::character, kEscape}};
  std::string bytes = "\033";
  std::size_t length = 0;
  while ((length = escape_sequence_length(bytes)) == 0 && bytes.size() < kMaxSequence) {
    InputItem item;
    if (next(escape_delay_ms_, item) != Arrival::item) break;
    if (item.kind != InputItem::Kind::character) {
      // A key the library decoded right after ESC is that key with Alt.
      if (bytes.size() == 1 && item.kind == InputItem::Kind::library_key) {
        if (!pasting_) queue(library_key_(item.code, kAlt));
        return;
      }
      pending_.push_front(item);
      break;
    }
    items.push_back(item);
    // Characters beyond ASCII belong to no sequence; a placeholder lets the decoder end there.
    bytes += static_cast<char>(item.code < 0x80 ? item.code : 0x80);
  }
  if (length == 0) length = bytes.size();
  for (std::size_t i = items.size(); i > length; --i) pending_.push_front(items[i - 1]);
  bytes.resize(length);
  switch (paste_marker(bytes)) {
    case PasteMarker::start:
      pasting_ = true;
      pasted_text_ = pasted_break_ = false;
      return;
    case PasteMarker::end:
      pasting_ = false;
      return;
    case PasteMarker::none:
      break;
  }
  if (!pasting_) queue(decode_escape_sequence(bytes));
}

void KeyCollector::queue(const KeyBytes& bytes) {
  if (muted_) return;
  for (const uint8_t b : bytes) keys_.push_back(b);
}

// A character of pasted text. A line break inside it becomes one blank: a field takes the pasted
// lines as one line, their words still apart, and no break acts as Enter (a pasted "ONE", break,
// "TWO" is one list entry, not two). Breaks before the first character and after the last are
// dropped, so a whole line copied with its end types just its text. Other control characters are
// dropped: none of them is typing.
void KeyCollector::queue_pasted(uint32_t code) {
  if (code == '\r' || code == '\n') {
    pasted_break_ = pasted_text_;
    return;
  }
  if (code < 0x20 || code == 0x7F) return;
  if (pasted_break_) queue_character(' ');
  pasted_break_ = false;
  pasted_text_ = true;
  queue_character(code);
}

void KeyCollector::queue_character(uint32_t code) {
  if (code == '\r' || code == '\n') {
    queue({13});
  } else if (code == 0x7F || code == 0x08) {
    queue({8});
  } else if (code == 0) {
    // Ctrl+Space: a 0 would announce an extended key that never comes.
  } else if (code < 0x80) {
    queue({static_cast<uint8_t>(code)});
  } else if (const auto pc = cp437_from_unicode(static_cast<char32_t>(code))) {
    queue({*pc});
  }
}

}  // namespace morvane
