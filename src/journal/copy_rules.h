// The rules of copying a range of transactions, within the year (Repeat
// Prior Transactions) or into another year: which transactions are copied,
// what each copy carries, whether the whole range fits the files it goes to,
// and what the copies name that the destination's lists do not have.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "journal/journal_state.h"
#include "journal/records.h"
#include "lists/list_state.h"

namespace morvane {

// Normal copies take the new date, no check number and no clearing, and
// leave deleted transactions out; a total duplication copies everything as
// it is, deleted transactions included.
enum class CopyMode : uint8_t { normal, total_duplication };

// The next record numbers of the four files a copy goes to.
struct NextRecords {
  uint32_t journal = 1;
  uint32_t special = 1;
  uint32_t comment = 1;
  uint32_t breakdown = 1;
};

// What one transaction of the range gives its copy to write.
struct CopySource {
  JournalRecord record;
  uint32_t shares = 0;        // allocated amounts that are not 0
  bool special_text = false;  // a special name with something in it
  bool comment_text = false;  // a comment with something in it
};
CopySource copy_source_of(const CurrentTransaction& transaction);

bool is_copied(const JournalRecord& record, CopyMode mode);

// The records the whole range needs, counted before anything is written:
// the first thing that does not fit, or none.
enum class CopyShortage : uint8_t { none, transactions, breakdown, special, comment };
CopyShortage check_copies_fit(std::span<const CopySource> sources, CopyMode mode,
                              const NextRecords& next);

// Whether a month and day are a date of a year with the given leap flag.
bool is_date_of_year(int month, int day, bool leap_year);

// Makes the transaction read from the source into its copy, with links that
// ask the storage for new special, comment and breakdown records of its
// own (so correcting the copy never touches the source's). A special
// payor/payee without a special record is copied with a blank name and no
// record; a link left on another payor/payee is dropped.
void prepare_copy(CurrentTransaction& transaction, CopyMode mode, uint8_t month, uint8_t day,
                  const NextRecords& next);

// Whether the transaction names a property (its own or one of its shares),
// payor/payee or account that has no name in `lists` (indexed by ListKind).
bool names_empty_entry(const CurrentTransaction& transaction,
                       const std::array<ListImage, 3>& lists);

}  // namespace morvane
