// The change log on any bytes: the parse with its findings, whether its tail
// is a torn append, the replay against files of any bytes, and every entry
// described through the history (list entries too), so a damaged log can never read outside
// its bytes or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "changelog/change_description.h"
#include "changelog/change_log.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const ParsedChangeLog log = parse_change_log(bytes);
  if (log.whole_length < 0 || static_cast<std::size_t>(log.whole_length) > size) std::abort();
  unreadable_at(log, bytes);
  // The files hold the log's own bytes, from each offset.
  const RecordReader read = [bytes](char, int64_t offset,
                                    std::size_t count) -> std::optional<std::vector<uint8_t>> {
    if (offset < 0) return std::nullopt;
    if (static_cast<uint64_t>(offset) >= bytes.size()) return std::vector<uint8_t>{};
    const auto from = static_cast<std::size_t>(offset);
    const std::size_t take = std::min(count, bytes.size() - from);
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + take));
  };
  // Every file holds the log's own bytes.
  const std::vector<uint8_t> file_bytes(bytes.begin(), bytes.end());
  replay_change_log(log, [&](char) { return ReplayFile{&file_bytes, true}; });
  const RecordHistory history(log);
  // Blank lists: the undoing of every list write stays within them.
  ListState lists;
  const ListEntryHistory list_entries(log, lists);
  for (const LogRecord& record : log.records) {
    const auto* entry = std::get_if<ChangeEntry>(&record.body);
    if (entry == nullptr) continue;
    decide_unfinished(*entry, read);
    DescribeContext context;
    context.year_two_digits = "91";
    context.list_entries = &list_entries;
    context.record = [&](char file, uint32_t number) -> std::optional<std::span<const uint8_t>> {
      const std::vector<uint8_t>* found = history.after(file, number, entry->sequence);
      if (found == nullptr) return std::nullopt;
      return std::span<const uint8_t>(*found);
    };
    describe_change(*entry, context);
  }
  return 0;
}
