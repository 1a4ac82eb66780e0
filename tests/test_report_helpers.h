// Journal and breakdown files built record by record for the report tests.
#pragma once

#include <cstdint>
#include <vector>

#include "journal/records.h"
#include "test_journal_fixture.h"

namespace morvane::testing {

enum class Kind { receipt, disbursement, transfer };

// A transaction of `kind` through bank 1 (a transfer from bank 1 to bank 2).
inline JournalRecord report_record(Kind kind, int32_t amount, uint8_t month, uint8_t day) {
  JournalRecord record;
  switch (kind) {
    case Kind::receipt:
      record = journal_record(amount, kReceipt);
      break;
    case Kind::disbursement:
      record = journal_record(amount, kDisbursement);
      break;
    case Kind::transfer:
      record = journal_record(amount, kDisbursement, kReceipt, kNotUsed);
      break;
  }
  record.month = month;
  record.day = day;
  return record;
}

inline JournalRecord with_lists(JournalRecord record, uint16_t property, uint8_t payor,
                                uint8_t account) {
  record.property = property;
  record.payor_payee = payor;
  record.account = account;
  return record;
}

// A breakdown file: the filler record 0, then the records given as
// (next, property, amount).
struct Share {
  uint16_t next;
  uint8_t property;
  int32_t amount;
};
inline std::vector<uint8_t> breakdown_bytes(const std::vector<Share>& shares) {
  std::vector<uint8_t> bytes(kBreakdownRecordSize, ' ');
  for (const Share& share : shares) {
    auto encoded = encode(BreakdownRecord{share.next, share.property, 0, share.amount});
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

}  // namespace morvane::testing
