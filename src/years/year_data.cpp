/*
 * Builds a year's three lists from bytes already in memory, matching what read_list_file makes
 * from disk.
 */
#include "years/year_data.h"

#include <algorithm>

#include "lists/list_file.h"

namespace morvane {

void load_year_lists(YearData& data) {
  constexpr std::array<std::pair<ListKind, DataFile>, 3> kLists = {{
      {kPropertyList, DataFile::property_list},
      {kPayorPayeeList, DataFile::payor_payee_list},
      {kAccountList, DataFile::account_list},
  }};
  for (const auto& [kind, file] : kLists) {
    ListImage& image = data.lists.of(kind);
    image.fill(0);
    const std::vector<uint8_t>& bytes = data.of(file);
    // The smaller size bounds the copy: excess bytes are dropped, and a short file leaves zeros.
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    repair_display_order(image);
  }
}

}  // namespace morvane
