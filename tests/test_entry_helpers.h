// A year on drive C with lists and journal files a test sets up, run from
// start-up through a key script, for the transaction entry screens.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "journal/records.h"
#include "test_journal_fixture.h"
#include "test_list_helpers.h"

namespace morvane::testing {

struct EntryWorld : ListWorld {
  // Files that replace the blank ones of the year before the run.
  std::optional<std::vector<uint8_t>> journal, special, comment, breakdown;
  // Files then made this long by letter, the rest a hole (a sparse file).
  std::map<char, std::uintmax_t> lengths;

  std::optional<int> run(std::string_view keys) {
    write_blank_year(h.dir.path(), 1993, 'C');
    for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
      write_bytes(file(list_letter(kind)), {lists[kind].begin(), lists[kind].end()});
    }
    write_bytes(file('E'), address_file);
    if (journal) write_bytes(file('J'), *journal);
    if (special) write_bytes(file('S'), *special);
    if (comment) write_bytes(file('C'), *comment);
    if (breakdown) write_bytes(file('B'), *breakdown);
    for (const auto& [letter, length] : lengths) std::filesystem::resize_file(file(letter), length);
    h.console.type("x");
    h.console.type(keys);
    return h.run();
  }

  std::vector<uint8_t> bytes(char letter) const { return read_bytes(file(letter)); }
  JournalRecord record(uint32_t n) const {
    auto all = bytes('J');
    EXPECT_GE(all.size(), n * kJournalRecordSize) << "no transaction " << n;
    if (all.size() < n * kJournalRecordSize) return {};
    return decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        all.data() + (n - 1) * kJournalRecordSize, kJournalRecordSize));
  }
  std::size_t transactions() const { return bytes('J').size() / kJournalRecordSize; }

  // Text of a row from `col`, NULs shown as blanks, trailing blanks cut.
  std::string shown(int row, int col = 0, int count = 80) const {
    std::string text = h.text(row, col, count);
    std::replace(text.begin(), text.end(), '\0', ' ');
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string screen() const {
    std::string all;
    for (int row = 0; row < 25; ++row) all += shown(row) + "\n";
    return all;
  }
};

}  // namespace morvane::testing
