// One file of a year replaced by any bytes (which file: FUZZED_FILE, a
// file letter, or 'D' for the year list): the plain functions that read it
// run over the bytes directly, then the whole program opens the year and
// goes through the screens that read that file, on a scripted keyboard.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "balances/bank_balances.h"
#include "checks/check_format.h"
#include "journal/breakdown_chain.h"
#include "lists/addresses.h"
#include "lists/list_file.h"
#include "lists/list_lines.h"
#include "support/harness.h"
#include "support/year_check.h"
#include "years/year_list.h"

using namespace morvane;

namespace {

// Every screen that reads a year's files, one after the other, each left with F10.
constexpr char kThroughTheScreens[] =
    "x"
    "h{F7}{PgDn}{PgUp}{F10}"
    "m{PgDn}{F10}n{PgDn}{F10}l{PgDn}{F10}"
    "l{F9}{PgDn}{PgDn}{PgDn}{PgDn}{Esc}{F10}"
    "d1{Enter}{F10}d3{Enter}{F10}d{PgUp}{Enter}{F10}"
    "a{F10}"
    "e1{Enter}3{Enter}{F10}"
    "f1{Enter}{Enter}{Enter}{F10}"
    "i{Enter}{Enter}{Enter}{Enter}{F10}"
    "o{Esc}"
    "p{Enter}";
// The leading 'y' sets choose_year at the opening prompt; the keys after it go to the year
// chooser.
constexpr char kThroughTheChooser[] = "y{Down}{Up}{Alt+D}{Enter}x";

// A shorter input leaves zeros at the end of the image and a longer one is cut at N, so functions
// that take a whole image can run on input of any length.
template <std::size_t N>
std::array<uint8_t, N> image_of(const uint8_t* data, std::size_t size) {
  std::array<uint8_t, N> image{};
  std::copy_n(data, std::min(size, N), image.begin());
  return image;
}

void read_list(const uint8_t* data, std::size_t size, ListKind kind) {
  ListImage list = image_of<kListFileSize>(data, size);
  stored_check_format(list);
  for (int bank = 1; bank <= kBankCount; ++bank) {
    bank_name(list, bank);
    for (int statement = 1; statement <= kStatementsPerBank; ++statement) {
      statement_date(list, bank, statement);
    }
  }
  for (int item = 1; item <= kListItemCount; ++item) {
    item_at_place(list, item);
    format_list_line(list, kind, item);
  }
  // The repair comes before items_by_place because the check below demands a full permutation,
  // which the input's own bytes need not hold.
  repair_display_order(list);
  auto places = items_by_place(list);
  std::vector<bool> seen(kListItemCount + 1);
  for (int place = 1; place <= kListItemCount; ++place) {
    int item = places[static_cast<std::size_t>(place)];
    // The range tests come first, so seen is never indexed by a bad item. With as many places as
    // items, no repeat means each item has exactly one place; if places 1 and 2 both held item 5,
    // the second would abort.
    if (item < 1 || item > kListItemCount || seen[static_cast<std::size_t>(item)]) std::abort();
    seen[static_cast<std::size_t>(item)] = true;
  }
  for (int item = 1; item <= kListItemCount; ++item) point_at_item(list, item);
}

void read_journal(const uint8_t* data, std::size_t size) {
  // The bytes go in at their real length, not as a padded image, and a reported breach is ignored:
  // only the run itself is under test.
  bank_balances_of(std::span<const uint8_t>(data, size), [](const BalanceBreach&) {});
}

void read_breakdown(const uint8_t* data, std::size_t size) {
  BreakdownImage image(std::vector<uint8_t>(data, data + size));
  for (uint32_t first = 1; first < image.record_count(); ++first) {
    uint32_t visited = 0;
    walk_allocation_chain(
        first, [&](uint32_t r) { return image.at(r); },
        [&](uint32_t, const BreakdownRecord&) {
          // The count starts afresh for each first record. With 4 records a fifth visit aborts,
          // since a chain that repeats no record ends by the fourth.
          if (++visited > image.record_count()) std::abort();  // a chain never loops
        });
  }
}

void read_address_index(const uint8_t* data, std::size_t size) {
  AddressIndex index = image_of<kAddressIndexBytes>(data, size);
  for (int payor = 1; payor <= kListItemCount; ++payor) {
    // The input's true size goes in beside the padded image, so a slot is judged against the real
    // end of the file.
    int slot = address_slot(index, payor, static_cast<int64_t>(size));
    // Slot 0 passes; any other must start inside the file, so with 1000 bytes a slot at offset
    // 1000 aborts.
    if (slot != 0 && (slot < kFirstAddressSlot || address_slot_offset(slot) >= int64_t(size))) {
      std::abort();
    }
  }
  allocate_address_slot(index);
}

void read_year_list(const uint8_t* data, std::size_t size) {
  YearList list{image_of<kYearListSize>(data, size)};
  YearList before = list;
  keep_active_index_in_range(list);
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    chooser_year_line(year, drive_code_at(list, index_of_year(year)));
  }
  // Bytes past the list serve as key pairs, 32 at most; five such bytes give two pairs and the odd
  // one is left out.
  for (std::size_t i = kYearListSize; i + 1 < size && i < kYearListSize + 64; i += 2) {
    apply_chooser_key(list, data[i], data[i + 1]);
  }
  // The third list is built again from the same bytes, so it equals before, which was copied ahead
  // of the index correction and the keys.
  merge_year_list_changes(before, list, YearList{image_of<kYearListSize>(data, size)});
}

void read_directly(const uint8_t* data, std::size_t size) {
  switch (FUZZED_FILE) {
    case 'I':
      read_list(data, size, kPropertyList);
      break;
    case 'A':
      read_list(data, size, kAccountList);
      break;
    case 'P':
      read_list(data, size, kPayorPayeeList);
      break;
    case 'J':
      read_journal(data, size);
      break;
    case 'B':
      read_breakdown(data, size);
      break;
    case 'E':
      read_address_index(data, size);
      break;
    case 'D':
      read_year_list(data, size);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  read_directly(data, size);
  testing::Harness h(FUZZED_FILE == 'D' ? kThroughTheChooser : kThroughTheScreens);
  // The populated year is written first, since it would otherwise replace the file under test.
  testing::write_populated_year(h.dir.path());
  std::filesystem::path file = FUZZED_FILE == 'D'
                                   ? h.file("MVND")
                                   : h.dir.path() / "C" / (std::string("MVN1993") + FUZZED_FILE);
  // Written at the input's own length, so the program also meets files that are cut short or too
  // long.
  testing::write_bytes(file, std::vector<uint8_t>(data, data + size));
  h.run();
  return 0;
}
