// The key decoder on any bytes a terminal could send: every prefix of an
// escape sequence, the sequence as it stood when the terminal paused, and
// the input as a terminal database key name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  decode_key_name(input);
  if (input.empty() || input[0] != '\033') return 0;
  for (std::size_t end = 1; end <= input.size(); ++end) {
    std::string_view prefix = input.substr(0, end);
    std::size_t length = escape_sequence_length(prefix);
    if (length > prefix.size()) std::abort();  // a key never takes bytes it has not seen
    KeyBytes key = decode_escape_sequence(length == 0 ? prefix : prefix.substr(0, length));
    // A key is one byte, or 0 and a scan code.
    if (key.size() > 2 || (key.size() == 2 && key[0] != 0) || (key.size() == 1 && key[0] == 0)) {
      std::abort();
    }
  }
  return 0;
}
