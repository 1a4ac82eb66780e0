#include "balances/property_balances.h"

#include <algorithm>

namespace morvane {
namespace {

// Per flags byte, the direction a record moves the property balances: +1
// when it pays into some bank, -1 when it pays out of one, 0 for a deleted
// record and a transfer (codes 2, 1 and 3 in some order, summing to 6).
constexpr std::array<int8_t, 256> make_directions() {
  std::array<int8_t, 256> table{};
  for (int flags = 0; flags < 256; ++flags) {
    if ((flags & kDeletedBit) != 0) continue;
    int sum = 0;
    bool in = false;
    bool out = false;
    for (int bank = 1; bank <= kBankCount; ++bank) {
      const int code = bank_effect_in(static_cast<uint8_t>(flags), bank);
      sum += code;
      in = in || code == kReceipt;
      out = out || code == kDisbursement;
    }
    if (sum == kReceipt + kDisbursement + kNotUsed) continue;
    table[static_cast<std::size_t>(flags)] = static_cast<int8_t>((in ? 1 : 0) - (out ? 1 : 0));
  }
  return table;
}
constexpr std::array<int8_t, 256> kDirections = make_directions();

constexpr bool is_property(int number) {
  return number >= 1 && number <= kListItemCount;
}

}  // namespace

int property_direction(uint8_t flags) {
  return kDirections[flags];
}

bool PropertyBalances::any_negative() const {
  return std::any_of(entries.begin() + 1, entries.end(), [](int64_t entry) { return entry < 0; });
}

BreakdownBlocks::BreakdownBlocks(ReadRecords read) : read_(std::move(read)) {}

const BreakdownBlocks::Block& BreakdownBlocks::read_block(uint32_t index) {
  constexpr std::size_t kBytes = std::size_t{kBlockRecords} * kBreakdownRecordSize;
  Block& block = blocks_[index];
  block.bytes = std::make_unique_for_overwrite<uint8_t[]>(kBytes);
  block.records = static_cast<uint32_t>(std::min<std::size_t>(
      read_(index * kBlockRecords, {block.bytes.get(), kBytes}), kBlockRecords));
  return block;
}

namespace {

// Adds the shares of allocation chains to the balances. A chain ends, as
// every walk of a chain does, at a link that does not rise and at a record
// past the end of the file.
class ChainAdder {
 public:
  ChainAdder(PropertyBalances& balances, BreakdownBlocks& breakdown)
      : entries_(balances.entries), breakdown_(breakdown) {}

  // The chain from record `first`, in `direction`.
  void add(uint32_t first, int direction) {
    // The shares of one run of a chain come in rising property order, so
    // until a property fails to rise none can be named twice.
    int previous = 0;
    uint32_t descent = 0;
    walk(first, [&](uint32_t r, const uint8_t* share) {
      const int property = share[kBreakdownPropertyAt];
      // One test for the rare cases: no property (0 or above 250) or a fall.
      if (property <= previous || property > kListItemCount) [[unlikely]] {
        if (!is_property(property)) return true;
        descent = r;
        return false;
      }
      previous = property;
      entries_[property] += direction * int64_t{get_i32(share + kBreakdownAmountAt)};
      return true;
    });
    if (descent != 0) add_from_descent(first, descent, direction);
  }

 private:
  // Calls visit(r, record) for each record of the chain from `first` until
  // it returns false.
  template <typename Visit>
  void walk(uint32_t first, Visit&& visit) {
    uint32_t r = first;
    while (true) {
      const std::span<const uint8_t> run = breakdown_.records_from(r);
      if (run.empty()) return;  // past the end of the file
      const uint8_t* share = run.data();
      const uint8_t* const end = share + run.size();
      // Along records that follow one another in the block, the next
      // record's place does not wait for the link just read.
      for (; share != end; share += kBreakdownRecordSize) {
        if (!visit(r, share)) return;
        const uint32_t next = get_u16(share + kBreakdownNextAt);
        if (next == r + 1) [[likely]] {
          r = next;
          continue;
        }
        if (next <= r) return;
        r = next;
        break;
      }
      // A link elsewhere, or the block's end: look record r up.
    }
  }

  // The rest of a chain from the record whose property did not rise (a
  // later run, or a damaged chain): a property named again replaces its
  // earlier share, as the allocation screen shows it.
  void add_from_descent(uint32_t first, uint32_t descent, int direction) {
    const uint32_t walk_number = ++descents_;
    auto count = [&](const uint8_t* share, bool already_added) {
      const int property = share[kBreakdownPropertyAt];
      if (!is_property(property)) return;
      const int64_t change = direction * int64_t{get_i32(share + kBreakdownAmountAt)};
      if (!already_added) {
        if (named_in_[property] == walk_number) entries_[property] -= added_[property];
        entries_[property] += change;
      }
      named_in_[property] = walk_number;
      added_[property] = change;
    };
    walk(first, [&](uint32_t r, const uint8_t* share) {
      if (r == descent) return false;
      count(share, true);
      return true;
    });
    walk(descent, [&](uint32_t, const uint8_t* share) {
      count(share, false);
      return true;
    });
  }

  std::array<int64_t, kListItemCount + 1>& entries_;
  BreakdownBlocks& breakdown_;
  // For each property, the last such walk that named it (walks counted from
  // 1) and what its share added.
  uint32_t descents_ = 0;
  std::array<uint32_t, kListItemCount + 1> named_in_{};
  std::array<int64_t, kListItemCount + 1> added_{};
};

}  // namespace

void add_property_records(PropertyBalances& balances, std::span<const uint8_t> records,
                          BreakdownBlocks& breakdown) {
  auto& entries = balances.entries;
  ChainAdder chains(balances, breakdown);
  const std::size_t count = records.size() / kJournalRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + i * kJournalRecordSize;
    const int direction = kDirections[record[kJournalFlagsAt]];
    if (direction == 0) continue;
    const int64_t amount = direction * int64_t{get_i32(record + kJournalAmountAt)};
    entries[0] += amount;
    const uint16_t property = get_u16(record + kJournalPropertyAt);
    if (property > kAllocationBase) {
      chains.add(property - kAllocationBase, direction);
    } else if (is_property(property)) {
      entries[property] += amount;
    }
  }
}

int previous_property_page(int first_place) {
  return first_place <= 1 ? first_place : std::max(1, first_place - kPropertyPageRows);
}

int next_property_page(int first_place) {
  return first_place >= kLastPropertyPageFirst
             ? first_place
             : std::min(kLastPropertyPageFirst, first_place + kPropertyPageRows);
}

}  // namespace morvane
