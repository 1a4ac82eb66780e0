// What a change-log entry did to the transactions, field by field, in the
// screens' money and date forms: the texts `morvane-tool log` prints.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changelog/change_log.h"
#include "journal/records.h"
#include "lists/list_state.h"
#include "years/year_state.h"

namespace morvane {

// One field of one transaction before and after an entry, or, with
// transaction 0, a record of another file ("file P record 12").
struct FieldChange {
  uint32_t transaction = 0;
  std::string field;   // "amount", "date", "payor/payee", "property shares", ...
  std::string before;  // "" when the transaction was not there yet
  std::string after;
  bool operator==(const FieldChange&) const = default;
};

// "4 SMITH & SONS" (UTF-8), or "4" for an entry without a name, for each
// list kind and entry 1-250; made once for a whole history.
using NumberedNames = std::array<std::array<std::string, kListItemCount + 1>, 3>;
NumberedNames numbered_names(const ListState& lists);

// What each list entry held before and after the list writes of a log that
// lie within it, found once for a whole history by undoing the applied writes
// from the lists as they are now, the last first.
class ListEntryHistory {
 public:
  struct Texts {
    std::string before;  // "12 ELM STREET", "SMITH (account 3, property 5)", "RENT R"
    std::string after;
  };
  ListEntryHistory(const ParsedChangeLog& log, const ListState& lists);
  // Of a write of `log` (by its address there); nothing for a write that is
  // not a list's within one entry, or reaches past the list.
  const Texts* of(const RecordWrite& write) const;

 private:
  std::map<const RecordWrite*, Texts> texts_;
};

struct DescribeContext {
  const ListState* lists = nullptr;      // names and statement dates; none: numbers alone
  const NumberedNames* names = nullptr;  // the names of `lists` made beforehand, when given
  bool month_first = true;
  std::string year_two_digits;  // "91"
  // The bytes of a record the entry did not write, as they stood at the
  // entry (they must stay put while describe_change runs); nothing when it
  // cannot be known (it then reads as blank).
  std::function<std::optional<std::span<const uint8_t>>(char file, uint32_t record)> record;
  // The list entries' texts at each write, when known.
  const ListEntryHistory* list_entries = nullptr;
};

// The fields of every journal record the entry wrote that differ before and
// after: bank, amount, date, check number, payor/payee, property shares,
// account, comment, cleared statements, deleted; the special name, comment
// and shares read through their links from the entry's own writes first.
// Records of other files than the four are listed with transaction 0.
std::vector<FieldChange> describe_change(const ChangeEntry& entry, const DescribeContext& context);

// The entry (1-250) of a list's whole-file save (file I, P or A, record 0)
// whose bytes all lie within that entry's record; nothing for any other write.
std::optional<int> list_entry_of_write(const RecordWrite& write);

// What a rewrite of one journal record in place did, from the record
// before and after: a statement cleared or un-cleared, else its check
// number set or erased, else the record deleted or restored, else corrected.
ChangeAction journal_rewrite_action(const JournalRecord& before, const JournalRecord& after);

// "2026-12-21 06:40:12 UTC" and "2026-12-21T06:40:12Z".
std::string utc_time_text(int64_t seconds);
std::string iso_utc_time(int64_t seconds);
// The first second of a day "2026-12-21" (UTC); nothing for another form
// or a day that does not exist.
std::optional<int64_t> utc_day_start(std::string_view iso_date);

}  // namespace morvane
