// A deterministic year of journal and breakdown files, with the property
// balances its transactions were made to have, summed as they were made
// (never by reading the files back).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morvane::testing {

struct YearShape {
  uint32_t transactions = 0;  // journal records, 1-9,999
  uint32_t shares = 0;        // breakdown records of the allocations, at most 65,285
  uint32_t seed = 1991;
};

struct GeneratedYear {
  std::vector<uint8_t> journal;
  std::vector<uint8_t> breakdown;  // record 0 is filler
  // Entry 0 all properties together, entry p property p.
  std::array<int64_t, 251> property_sums{};
};

// Receipts, disbursements, transfers and deleted records; records with no
// property, with one, and allocated over 1-250 properties (a quarter of
// them, sharing `shares` between them). Some chains are written in two runs
// with other chains between, as a correction that added shares leaves them.
GeneratedYear generate_year(const YearShape& shape);

}  // namespace morvane::testing
