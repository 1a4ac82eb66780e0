// The escape-sequence collector fed items as the terminal library hands
// them over, with timeouts, resizes and noise between, read with every kind
// of wait, muted and not; whatever arrives must come out as whole keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_collector.h"
#include "platform/terminal_input.h"

using namespace morvane;

namespace {

// Three bytes an item: what it is, then its code.
class FuzzedInput : public InputSource {
 public:
  FuzzedInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  Arrival next(int, InputItem& item) override {
    if (at_ + 3 > size_) return Arrival::closed;
    uint8_t what = data_[at_];
    uint32_t code = static_cast<uint32_t>(data_[at_ + 1] | (data_[at_ + 2] << 8));
    at_ += 3;
    switch (what % 8) {
      case 0:
        return Arrival::timeout;
      case 1:
        item = {InputItem::Kind::library_key, code};
        return Arrival::item;
      case 2:
        item = {InputItem::Kind::resize, 0};
        return Arrival::item;
      case 3:
        item = {InputItem::Kind::noise, code};
        return Arrival::item;
      case 4:
        item = {InputItem::Kind::character, 0x1B};
        return Arrival::item;
      default:
        // Mostly what follows ESC in a sequence: ASCII, now and then anything.
        item = {InputItem::Kind::character, what % 8 == 7 ? code * 7u : code & 0x7F};
        return Arrival::item;
    }
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedInput input(data, size);
  KeyCollector collector(input, library_key_bytes, 25);
  bool expecting_scan_code = false;
  for (int reads = 0; reads < 100000; ++reads) {
    collector.set_muted(size > 0 && data[reads % size] == 0xFF);
    InputEvent event = collector.read(reads % 3 == 0 ? -1 : 10);
    while (collector.has_key()) {
      uint8_t key = collector.take_key();
      expecting_scan_code = !expecting_scan_code && key == 0;
    }
    // An extended key's 0 and its scan code are queued together.
    if (expecting_scan_code) std::abort();
    if (event == InputEvent::closed) return 0;
  }
  std::abort();  // the collector never ends the input
}
