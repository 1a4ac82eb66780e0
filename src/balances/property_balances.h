// The property balance pass: every property's receipts less its
// disbursements over the journal, with allocated amounts taken share by share
// from their breakdown chains. Sums are 64-bit, so no valid year (250
// properties of up to 9,999 transactions) can wrap them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "journal/records.h"
#include "lists/list_state.h"

namespace morvane {

struct PropertyBalances {
  // Entry 0 is all properties together, entry p property p (1-250).
  std::array<int64_t, kListItemCount + 1> entries{};

  int64_t all() const { return entries[0]; }
  int64_t of(int property) const { return entries[static_cast<std::size_t>(property)]; }
  bool any_negative() const;
};

// The direction a record with `flags` moves the property balances: +1 when
// it pays into some bank, -1 when it pays out of one, 0 for a deleted record
// and a transfer. Every figure by property (the screens', the owner
// statements') takes a record's sign from here.
int property_direction(uint8_t flags);

// Breakdown records fetched a block at a time when a chain first reaches
// them, each block read once, and never past record 65,535 however large
// the file is.
class BreakdownBlocks {
 public:
  // Reads whole records from record `first` into `into`: the count read.
  using ReadRecords = std::function<std::size_t(uint32_t first, std::span<uint8_t> into)>;
  static constexpr uint32_t kBlockRecords = 4096;
  static constexpr uint32_t kBlocks = (kMaxBreakdownRecord + 1) / kBlockRecords;
  static_assert(kBlocks * kBlockRecords == kMaxBreakdownRecord + 1);

  explicit BreakdownBlocks(ReadRecords read);
  // The bytes of record r and of the records after it in its block (whole
  // 8-byte records), empty past the end of the file.
  std::span<const uint8_t> records_from(uint32_t r) {
    if (r > kMaxBreakdownRecord) return {};
    const Block& block = block_of(r);
    const uint32_t at = r % kBlockRecords;
    if (at >= block.records) return {};
    return {block.bytes.get() + std::size_t{at} * kBreakdownRecordSize,
            std::size_t{block.records - at} * kBreakdownRecordSize};
  }
  // The 8 bytes of record r, or nullptr past the end of the file.
  const uint8_t* record(uint32_t r) {
    const std::span<const uint8_t> records = records_from(r);
    return records.empty() ? nullptr : records.data();
  }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t records = 0;  // whole records the file had there
  };
  const Block& block_of(uint32_t r) {
    const Block& block = blocks_[r / kBlockRecords];
    return block.bytes ? block : read_block(r / kBlockRecords);
  }
  const Block& read_block(uint32_t index);

  ReadRecords read_;
  std::array<Block, kBlocks> blocks_;
};

// Adds whole journal records (24 bytes each; a trailing part record is
// ignored) to the balances. A deleted record and a bank transfer change
// nothing; a receipt adds its amount to the total and to its property or to
// each property of its allocation, a disbursement subtracts it. Of two
// shares a damaged chain gives one property, the later counts, as the
// allocation screen shows it.
void add_property_records(PropertyBalances& balances, std::span<const uint8_t> records,
                          BreakdownBlocks& breakdown);

// Pages of the property balances: 15 places a page, the first at place 1,
// 16, ... 241. The first place after a page move (the same place at the
// first or last page).
inline constexpr int kPropertyPageRows = 15;
inline constexpr int kLastPropertyPageFirst = 241;
int previous_property_page(int first_place);
int next_property_page(int first_place);

}  // namespace morvane
