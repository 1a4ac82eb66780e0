#include "years/year_data.h"

#include <algorithm>

#include "journal/records.h"
#include "lists/list_file.h"

namespace morvane {

std::size_t readable_bytes(DataFile file) {
  switch (file) {
    case DataFile::journal:
      return std::size_t{kMaxTransactions} * kJournalRecordSize;
    case DataFile::breakdown:
      return (std::size_t{kMaxBreakdownRecord} + 1) * kBreakdownRecordSize;
    case DataFile::special:
      return std::size_t{kMaxLinkedRecord} * kSpecialRecordSize;
    case DataFile::comment:
      return std::size_t{kMaxLinkedRecord} * kCommentRecordSize;
    case DataFile::address:
      return std::size_t{address_slot_offset(kLastAddressSlot + 1)};
    default:
      return kListFileSize;
  }
}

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
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    repair_display_order(image);
  }
}

}  // namespace morvane
