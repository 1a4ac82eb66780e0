// The whole program on a year made of any bytes, driven by any keys: the
// input is split into the keys and the nine files (the year list and the
// year's eight), each part's length in a byte pair before it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/year_check.h"
#include "years/year_state.h"

using namespace morvane;

namespace {

class Parts {
 public:
  Parts(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next part, or nothing once the input is used up.
  std::optional<std::vector<uint8_t>> next() {
    if (at_ + 2 > size_) return std::nullopt;
    std::size_t length = std::size_t{data_[at_]} | (std::size_t{data_[at_ + 1]} << 8);
    at_ += 2;
    length = std::min(length, size_ - at_);
    std::vector<uint8_t> part(data_ + at_, data_ + at_ + length);
    at_ += length;
    return part;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Keys as bytes typed; the script's own brace becomes the key it names.
std::string key_script(const std::vector<uint8_t>& keys) {
  std::string script;
  for (uint8_t key : keys) {
    if (key == '{') {
      script += "{LBrace}";
    } else if (key == 0) {
      script += "{Byte 0}";
    } else {
      script += static_cast<char>(key);
    }
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Parts parts(data, size);
  auto keys = parts.next();
  if (!keys) return 0;
  testing::Harness h(key_script(*keys));
  // The populated year, each file the input has a part for replaced by it.
  testing::write_populated_year(h.dir.path());
  if (auto year_list = parts.next()) testing::write_bytes(h.file("MVND"), *year_list);
  for (char letter : kDataFileLetters) {
    auto part = parts.next();
    if (!part) break;
    testing::write_bytes(h.dir.path() / "C" / (std::string("MVN1993") + letter), *part);
  }
  h.run();
  return 0;
}
