// Accounts, properties and journal records for the account totals and
// print transactions tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "test_journal_fixture.h"

namespace morvane::testing {

struct Totals {
  // Accounts 1 RENT (R), 2 LATE FEES (R), 5 REPAIRS (D), 6 TAXES (D), 9
  // erased (no kind); properties 3 ELM STREET and 7 OAK "THE" AVENUE.
  Totals() {
    for (auto& image : lists.images) make_blank_list(image);
    account(1, "RENT", 'R');
    account(2, "LATE FEES", 'R');
    account(5, "REPAIRS", 'D');
    account(6, "TAXES", 'D');
    set_item_name(lists.of(kAccountList), 9, "OLD ACCOUNT");
    set_item_name(lists.of(kPropertyList), 3, "ELM STREET");
    set_item_name(lists.of(kPropertyList), 7, "OAK \"THE\" AVENUE");
    set_item_name(lists.of(kPayorPayeeList), 4, "SMITH REALTY");
    breakdown.assign(kBreakdownRecordSize, ' ');
  }

  void account(int number, const std::string& name, uint8_t kind) {
    set_item_name(lists.of(kAccountList), number, name);
    set_item_byte_40(lists.of(kAccountList), number, kind);
  }

  JournalRecord& receipt(int32_t amount, uint8_t month, uint8_t account, uint16_t property = 3) {
    return add(journal_record(amount, kReceipt), month, account, property);
  }
  JournalRecord& disbursement(int32_t amount, uint8_t month, uint8_t account,
                              uint16_t property = 3) {
    return add(journal_record(amount, kNotUsed, kDisbursement), month, account, property);
  }
  JournalRecord& transfer(int32_t amount, uint8_t month) {
    return add(journal_record(amount, kDisbursement, kReceipt), month, 0, 0);
  }
  // An allocation over properties 3 and 7 (and 4); the shares are appended
  // to the breakdown file as one chain.
  JournalRecord& allocated(JournalRecord& record, std::vector<std::pair<uint8_t, int32_t>> shares) {
    const auto first = static_cast<uint32_t>(breakdown.size() / kBreakdownRecordSize);
    record.property = static_cast<uint16_t>(kAllocationBase + first);
    for (std::size_t at = 0; at < shares.size(); ++at) {
      BreakdownRecord part;
      part.next = at + 1 < shares.size() ? static_cast<uint16_t>(first + at + 1) : 0;
      part.property = shares[at].first;
      part.amount = shares[at].second;
      auto bytes = encode(part);
      breakdown.insert(breakdown.end(), bytes.begin(), bytes.end());
    }
    return record;
  }

  std::vector<uint8_t> journal() const { return journal_bytes(records); }
  BreakdownImage breakdown_image() const { return BreakdownImage(breakdown); }

  ListState lists;
  std::vector<JournalRecord> records;
  std::vector<uint8_t> breakdown;

 private:
  JournalRecord& add(JournalRecord record, uint8_t month, uint8_t account, uint16_t property) {
    record.month = month;
    record.account = account;
    record.property = property;
    record.payor_payee = 4;
    records.push_back(record);
    return records.back();
  }
};

}  // namespace morvane::testing
