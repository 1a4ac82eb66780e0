// A year's transactions read from its files as they lie in memory
// (YearData): the kind and banks from the bank-effect codes, the shares of
// each property from the allocation chain, and the special name and comment
// from their files; what the command-line tool and the change log's
// descriptions tell of a transaction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "years/year_data.h"

namespace morvane {

enum class TransactionKind { receipt, disbursement, transfer, damaged };

// What the three bank-effect codes make: one Receipt and two Not Used a
// receipt, one Disbursement and two Not Used a disbursement, one of each a
// transfer; anything else is no kind a stored record can have.
struct BankSides {
  TransactionKind kind = TransactionKind::damaged;
  int bank = 0;       // the receiving bank (receipt, transfer) or the paying one
  int from_bank = 0;  // the paying bank of a transfer
};
// What the bank codes in a record's flags make.
constexpr BankSides bank_sides_of_flags(uint8_t flags) {
  BankSides sides;
  int receipts = 0;
  int disbursements = 0;
  int unused = 0;
  for (int bank = 1; bank <= kBankCount; ++bank) {
    switch (bank_effect_in(flags, bank)) {
      case kReceipt:
        ++receipts;
        sides.bank = bank;
        break;
      case kDisbursement:
        ++disbursements;
        sides.from_bank = bank;
        break;
      case kNotUsed:
        ++unused;
        break;
      default:
        return {};
    }
  }
  if (receipts == 1 && disbursements == 1) {
    sides.kind = TransactionKind::transfer;
  } else if (receipts == 1 && unused == 2) {
    sides.kind = TransactionKind::receipt;
  } else if (disbursements == 1 && unused == 2) {
    sides.kind = TransactionKind::disbursement;
    sides.bank = sides.from_bank;
    sides.from_bank = 0;
  } else {
    return {};
  }
  return sides;
}
// The codes of the three banks take the flags' six bits above the lowest
// two: each of their 64 settings looked up, for passes over every record.
inline constexpr int kBankCodesShift = 2;
static_assert(bank_effect_in(kReceipt << kBankCodesShift, 1) == kReceipt);
inline constexpr auto kBankSidesOfCodes = [] {
  std::array<BankSides, 1 << (2 * kBankCount)> table{};
  for (std::size_t codes = 0; codes < table.size(); ++codes) {
    table[codes] = bank_sides_of_flags(static_cast<uint8_t>(codes << kBankCodesShift));
  }
  return table;
}();
// What a record's bank codes make.
inline BankSides bank_sides(const JournalRecord& record) {
  return kBankSidesOfCodes[record.flags >> kBankCodesShift];
}

// The part of a transaction's amount booked to one property; property 0
// for the amount of a transaction with no property.
struct Share {
  int property = 0;
  int32_t amount = 0;
};

// The shares of a record, in property order: its single property (or none)
// with the whole amount, or every property of its allocation chain. As when
// the allocation is loaded for correction, a record naming no property 1-250
// counts for none and, of two records for one property, the later counts.
// A transfer has no shares.
std::vector<Share> shares_of(const JournalRecord& record, const BreakdownImage& breakdown);
// The same into `shares`, whose memory a caller keeps from one record to the next.
void shares_into(const JournalRecord& record, const BreakdownImage& breakdown,
                 std::vector<Share>& shares);
// The same for a record the caller knows is no transfer.
void non_transfer_shares_into(const JournalRecord& record, const BreakdownImage& breakdown,
                              std::vector<Share>& shares);

// The amount not covered by the shares (non-zero only in damaged files).
int64_t unallocated_amount(const JournalRecord& record, const std::vector<Share>& shares);

// The special name and the comment a record links to, without their
// trailing blanks; blank for no link or a link past the end of the file.
std::string special_name_of(const YearData& data, const JournalRecord& record);
std::string comment_of(const YearData& data, const JournalRecord& record);
// The same read in place, valid while `data` is.
std::string_view special_text_of(const YearData& data, const JournalRecord& record);
std::string_view comment_text_of(const YearData& data, const JournalRecord& record);

// Journal record n (1 to the records read), or nothing past them.
std::optional<JournalRecord> journal_record_at(const YearData& data, uint32_t n);
// The same for n known to be among them, without the optional, whose copy
// costs a pass over every record more than the record itself.
JournalRecord journal_record_of(const YearData& data, uint32_t n);
uint32_t journal_records(const YearData& data);

}  // namespace morvane
