// The input half of the terminal console: items read through the terminal library.
#pragma once

#include <cstdint>

#include "platform/key_collector.h"

namespace morvane {

class TerminalInput final : public InputSource {
 public:
  // An error or the end of input on the terminal is `closed`: the terminal has gone away (its
  // window closed without a hang-up signal reaching the program).
  Arrival next(int timeout_ms, InputItem& item) override;
};

// The PC bytes of a terminal library key code.
KeyBytes library_key_bytes(uint32_t code, int modifiers);

}  // namespace morvane
