// A year on drive C whose lists a test fills in before the program starts.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane::testing {

// The title in the middle of row 0.
inline std::string screen_title(const Harness& h) {
  std::string text = h.text(0, 20, 39);
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A name or address line as its 40 cells hold it once typed.
inline std::string padded(std::string text, std::size_t width = 40) {
  text.resize(width, ' ');
  return text;
}

inline std::string repeated(std::string_view keys, int times) {
  std::string script;
  for (int at = 0; at < times; ++at) script += keys;
  return script;
}

inline char list_letter(ListKind kind) {
  return kind == kPropertyList ? 'I' : kind == kAccountList ? 'A' : 'P';
}

struct ListWorld {
  ListWorld() {
    for (auto& list : lists) make_blank_list(list);
    address_file.assign(kBlankAddressFileSize, 0);
  }

  ListImage& list(ListKind kind) { return lists[kind]; }
  void name(ListKind kind, int item, std::string_view text) {
    set_item_name(lists[kind], item, text);
  }
  // Items 1..count named "<prefix><n>".
  void name_many(ListKind kind, int count, std::string_view prefix) {
    for (int item = 1; item <= count; ++item) {
      name(kind, item, std::string(prefix) + std::to_string(item));
    }
  }

  // Writes the year and its lists, then runs the program from start-up on
  // "x" (past the opening screen) and `keys`.
  std::optional<int> run(std::string_view keys) {
    write_blank_year(h.dir.path(), 1993, 'C');
    for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
      write_bytes(file(list_letter(kind)), {lists[kind].begin(), lists[kind].end()});
    }
    write_bytes(file('E'), address_file);
    h.console.type("x");
    h.console.type(keys);
    return h.run();
  }

  std::filesystem::path file(char letter) const {
    return year_file(h.dir.path(), 1993, 'C', letter);
  }
  std::vector<uint8_t> saved_bytes(ListKind kind) const {
    return read_bytes(file(list_letter(kind)));
  }
  ListImage saved(ListKind kind) const {
    ListImage image{};
    auto bytes = saved_bytes(kind);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
  }
  std::vector<uint8_t> addresses() const { return read_bytes(file('E')); }

  // Text of a list row from column 15, NULs shown as blanks.
  std::string line(int row, int width = 55) const {
    std::string text = h.text(row, 15, width);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
  }

  Harness h;
  std::array<ListImage, 3> lists{};
  std::vector<uint8_t> address_file;
};

}  // namespace morvane::testing
