/*
 * Builds a pseudo-random year of journal and breakdown bytes in memory from a shape and a seed,
 * and adds up the expected property balances from the same values it encodes. Generator::run makes
 * the journal records one by one; an allocated one first has its shares written as a linked chain
 * of breakdown records and then points to the chain's first record. The random choices all draw
 * from one Dice, so adding, dropping or reordering a draw changes what follows for a given seed.
 */
#include "support/generated_year.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "journal/records.h"

namespace morvane::testing {
namespace {

// Also the highest property number, so it must fit Share::property and the last entry of
// property_sums.
constexpr int kProperties = 250;

class Dice {
 public:
  explicit Dice(uint32_t seed) : random_(seed) {}
  // low..high inclusive, the same on every standard library.
  int64_t between(int64_t low, int64_t high) {
    // The standard fixes the raw mt19937 sequence but not the results of the library's
    // distributions, hence the plain remainder. For 1 to 28 a draw of 30 gives 1 + 30 % 28 = 3.
    // high must not be below low.
    return low + static_cast<int64_t>(random_() % static_cast<uint64_t>(high - low + 1));
  }
  bool one_in(int64_t n) { return between(1, n) == 1; }

 private:
  std::mt19937 random_;
};

// Packs three two-bit codes into bits 2-3, 4-5 and 6-7; bits 0 and 1 stay clear.
uint8_t flags_of(uint8_t bank1, uint8_t bank2, uint8_t bank3) {
  return static_cast<uint8_t>((bank1 << 2) | (bank2 << 4) | (bank3 << 6));
}

template <std::size_t N>
void append(std::vector<uint8_t>& file, const std::array<uint8_t, N>& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}

struct Share {
  uint8_t property;
  int32_t amount;
};

// How many shares each allocated transaction gets: `shares` spread evenly.
std::vector<uint32_t> share_counts(uint32_t allocated, uint32_t shares) {
  // 10 shares over 4 transactions give 3, 3, 2, 2. The tests for zero avoid dividing by it when
  // nothing is allocated.
  std::vector<uint32_t> counts(allocated, allocated == 0 ? 0 : shares / allocated);
  for (uint32_t i = 0; allocated != 0 && i < shares % allocated; ++i) ++counts[i];
  return counts;
}

class Generator {
 public:
  explicit Generator(const YearShape& shape) : shape_(shape), dice_(shape.seed) {
    // Fills record 0, so that chains start at record 1 and a link of 0 can mean the end of a
    // chain.
    year_.breakdown.assign(kBreakdownRecordSize, ' ');
  }

  GeneratedYear run() {
    // Rounded up because transactions 1, 5, 9 and so on allocate: 5 transactions make 2
    // allocations.
    const uint32_t allocated = shape_.shares == 0 ? 0 : (shape_.transactions + 3) / 4;
    // Within this limit the even spread gives no transaction more than 250 shares, which
    // make_shares needs to keep its properties distinct.
    if (shape_.shares > allocated * uint32_t{kProperties}) {
      throw std::invalid_argument("more shares than the allocations' properties can hold");
    }
    const std::vector<uint32_t> counts = share_counts(allocated, shape_.shares);
    uint32_t chain = 0;
    for (uint32_t n = 1; n <= shape_.transactions; ++n) {
      const bool allocates = chain < allocated && n % 4 == 1;
      // With fewer shares than allocations the later counts are 0, and those transactions become
      // ordinary records.
      JournalRecord record = transaction(allocates ? counts[chain++] : 0);
      append(year_.journal, encode(record));
    }
    // A half still held back must be written now, or its chain would lack shares that the sums
    // already include.
    flush_deferred(true);
    return std::move(year_);
  }

 private:
  // A transaction with `share_count` shares (0: a single property or none).
  JournalRecord transaction(uint32_t share_count) {
    JournalRecord record;
    const int64_t kind = dice_.between(0, 9);
    const bool transfer = share_count == 0 && kind == 0;
    const bool receipt = kind <= 5;
    const uint8_t code = receipt ? kReceipt : kDisbursement;
    record.flags = transfer          ? flags_of(kDisbursement, kNotUsed, kReceipt)
                   : dice_.one_in(2) ? flags_of(code, kNotUsed, kNotUsed)
                                     : flags_of(kNotUsed, code, kNotUsed);
    const bool deleted = dice_.one_in(40);
    if (deleted) record.flags |= kDeletedBit;
    record.month = static_cast<uint8_t>(dice_.between(1, 12));
    record.day = static_cast<uint8_t>(dice_.between(1, 28));
    // Deleted records and transfers add nothing to the expected sums.
    const int sign = deleted || transfer ? 0 : receipt ? 1 : -1;
    if (share_count == 0) {
      record.amount = static_cast<int32_t>(dice_.between(-20'000, 99'999'999));
      record.property = static_cast<uint16_t>(dice_.one_in(20) ? 0 : dice_.between(1, kProperties));
      year_.property_sums[0] += sign * int64_t{record.amount};
      // Entry 0 has just received this amount, so a record without a property must not add it
      // there twice.
      year_.property_sums[record.property] +=
          record.property == 0 ? 0 : sign * int64_t{record.amount};
      return record;
    }
    std::vector<Share> shares = make_shares(share_count);
    int64_t amount = 0;
    for (const Share& share : shares) {
      amount += share.amount;
      year_.property_sums[share.property] += sign * int64_t{share.amount};
    }
    record.amount = static_cast<int32_t>(amount);
    year_.property_sums[0] += sign * amount;
    record.property = static_cast<uint16_t>(kAllocationBase + write_chain(shares));
    return record;
  }

  // Distinct properties from a random start, each with an amount, in
  // property order as the program writes them.
  std::vector<Share> make_shares(uint32_t count) {
    std::vector<Share> shares;
    const int64_t start = dice_.between(0, kProperties - 1);
    for (uint32_t i = 0; i < count; ++i) {
      // A start of 248 with 4 shares gives 249, 250, 1, 2, sorted below into 1, 2, 249, 250.
      const auto property = static_cast<uint8_t>((start + i) % kProperties + 1);
      shares.push_back({property, static_cast<int32_t>(dice_.between(-5'000, 150'000))});
    }
    std::sort(shares.begin(), shares.end(),
              [](const Share& a, const Share& b) { return a.property < b.property; });
    return shares;
  }

  uint32_t next_record() const {
    return static_cast<uint32_t>(year_.breakdown.size() / kBreakdownRecordSize);
  }

  // Writes the chain and returns its first record. One chain in eight keeps
  // the shares of its lower properties back, to be written after the chains
  // that follow it, as a correction that added them leaves a chain.
  uint32_t write_chain(std::vector<Share> shares) {
    // Must come before the first record number is taken, since it may append a held-back half.
    flush_deferred(false);
    const uint32_t first = next_record();
    // Only one half can be held at a time: deferred_ and link_at_ describe a single chain.
    const bool keep_back = deferred_.empty() && shares.size() >= 2 && dice_.one_in(8);
    const std::size_t kept = keep_back ? shares.size() / 2 : 0;
    // With 5 shares kept is 2: shares 3 to 5 move to the front and are written now, 1 and 2 wait
    // at the end.
    std::rotate(shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(kept), shares.end());
    const std::size_t now = shares.size() - kept;
    for (std::size_t i = 0; i < now; ++i) {
      const bool last = i + 1 == shares.size();
      const bool before_kept = i + 1 == now && kept != 0;
      // The link to the kept half is set when that half is written.
      const uint32_t next = last || before_kept ? 0 : next_record() + 1;
      if (before_kept) link_at_ = next_record();
      append(year_.breakdown, encode(BreakdownRecord{static_cast<uint16_t>(next),
                                                     shares[i].property, 0, shares[i].amount}));
    }
    if (kept != 0) {
      deferred_.assign(shares.begin() + static_cast<std::ptrdiff_t>(now), shares.end());
      deferred_wait_ = 2;
    }
    return first;
  }

  // The kept half of a chain, once two more chains (or the end) have come.
  void flush_deferred(bool now) {
    if (deferred_.empty()) return;
    // The wait of 2 is used up by the next two chains, so the half goes in just before the third.
    if (!now && deferred_wait_ > 0) {
      --deferred_wait_;
      return;
    }
    const uint16_t link = static_cast<uint16_t>(next_record());
    // The link is the record's first two bytes, low byte first; it replaces the 0 written as a
    // placeholder.
    year_.breakdown[link_at_ * kBreakdownRecordSize] = static_cast<uint8_t>(link);
    year_.breakdown[link_at_ * kBreakdownRecordSize + 1] = static_cast<uint8_t>(link >> 8);
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      const uint32_t next = i + 1 == deferred_.size() ? 0 : next_record() + 1;
      append(year_.breakdown,
             encode(BreakdownRecord{static_cast<uint16_t>(next), deferred_[i].property, 0,
                                    deferred_[i].amount}));
    }
    deferred_.clear();
  }

  YearShape shape_;
  Dice dice_;
  GeneratedYear year_;
  std::vector<Share> deferred_;
  int deferred_wait_ = 0;
  std::size_t link_at_ = 0;
};

}  // namespace

GeneratedYear generate_year(const YearShape& shape) {
  return Generator(shape).run();
}

}  // namespace morvane::testing
