// Walking an allocation chain safely: a chain ends at a link that does not
// rise (a loop or a step back in a damaged file) and at a record that cannot
// be read, so damaged files can never hang or run out of bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "journal/records.h"

namespace morvane {

// read(r) gives breakdown record r, or nothing past the end of the file;
// visit(r, record) sees each record of the chain in order. Returns the last
// record number visited (0 for none).
template <typename Read, typename Visit>
uint32_t walk_allocation_chain(uint32_t first, Read&& read, Visit&& visit) {
  uint32_t last = 0;
  uint32_t r = first;
  while (r > last) {
    std::optional<BreakdownRecord> record = read(r);
    if (!record) break;
    visit(r, *record);
    last = r;
    r = record->next;
  }
  return last;
}

// The breakdown file in memory (records 0-65,535 as read_breakdown_file
// gives them), for passes that follow every chain.
class BreakdownImage {
 public:
  BreakdownImage() = default;
  explicit BreakdownImage(std::vector<uint8_t> bytes) : owned_(std::move(bytes)), bytes_(owned_) {}
  // The image of bytes that outlive it, read in place without a copy.
  static BreakdownImage viewing(std::span<const uint8_t> bytes) {
    BreakdownImage image;
    image.bytes_ = bytes;
    return image;
  }
  BreakdownImage(const BreakdownImage& other)
      : owned_(other.owned_), bytes_(other.owns() ? owned_ : other.bytes_) {}
  BreakdownImage& operator=(const BreakdownImage& other) {
    if (this != &other) *this = BreakdownImage(other);
    return *this;
  }
  // A moved vector keeps its memory, so the view stays on it.
  BreakdownImage(BreakdownImage&& other) noexcept
      : owned_(std::move(other.owned_)), bytes_(std::exchange(other.bytes_, {})) {}
  BreakdownImage& operator=(BreakdownImage&& other) noexcept {
    if (this != &other) {
      owned_ = std::move(other.owned_);
      bytes_ = std::exchange(other.bytes_, {});
    }
    return *this;
  }

  std::optional<BreakdownRecord> at(uint32_t r) const {
    std::size_t offset = std::size_t{r} * kBreakdownRecordSize;
    if (offset + kBreakdownRecordSize > bytes_.size()) return std::nullopt;
    return decode_breakdown_record(std::span<const uint8_t, kBreakdownRecordSize>(
        bytes_.data() + offset, kBreakdownRecordSize));
  }
  // Record r's bytes, nullptr past the end: for passes over every share.
  const uint8_t* record_bytes(uint32_t r) const {
    std::size_t offset = std::size_t{r} * kBreakdownRecordSize;
    return offset + kBreakdownRecordSize > bytes_.size() ? nullptr : bytes_.data() + offset;
  }
  uint32_t record_count() const {
    return static_cast<uint32_t>(bytes_.size() / kBreakdownRecordSize);
  }

 private:
  bool owns() const { return bytes_.data() == owned_.data(); }
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> bytes_;
};

}  // namespace morvane
