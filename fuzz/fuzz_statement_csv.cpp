// A bank's CSV statement on any bytes: read in both date orders, matched
// against a small journal and summed up, so a damaged download can never
// read outside its bytes, overflow a figure or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "reconcile/statement_import.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::vector<WorkingEntry> entries;
  for (uint16_t n = 1; n <= 8; ++n) {
    WorkingEntry entry;
    entry.number = n;
    entry.record.flags = static_cast<uint8_t>((n % 2 == 0 ? 1 : 2) << 2);
    entry.record.amount = static_cast<int32_t>(n * 1000);
    entry.record.month = static_cast<uint8_t>(n % 13);
    entry.record.day = static_cast<uint8_t>(n * 4 % 32);
    entry.record.check_number = static_cast<uint16_t>(n % 3 == 0 ? 1000 + n : 0);
    entries.push_back(entry);
  }
  for (bool month_first : {true, false}) {
    const StatementFile file = read_statement_csv(bytes, month_first);
    if (file.error.empty() == file.accounts.empty()) std::abort();
    for (const StatementAccount& account : file.accounts) {
      const StatementMatch match =
          match_statement(account.lines, entries, 1993, 1, 2, {1993, 12, 31});
      if (match.lines.size() != account.lines.size()) std::abort();
      import_summary_lines(account, match, 0, '$');
      follow_up_lines(account, match, month_first);
    }
  }
  looks_like_ofx(bytes, "x.csv");
  ofx_is_whole(bytes);
  return 0;
}
