// A journal of ten transactions on open year files, for the prompt and
// Delete/Restore tests.
#pragma once

#include <string>
#include <vector>

#include "lists/list_file.h"
#include "test_journal_fixture.h"

namespace morvane::testing {

inline std::vector<uint8_t> text_record(const std::string& text, std::size_t width) {
  std::vector<uint8_t> bytes(width, ' ');
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

inline std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::vector<uint8_t> breakdown_bytes(std::initializer_list<BreakdownRecord> records) {
  std::vector<uint8_t> bytes(kBreakdownRecordSize, ' ');
  for (const auto& record : records) {
    auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

// Ten receipts of payor/payee, property and account 1: 3 and 7 deleted; 5
// a disbursement to a special payor/payee with a comment, an allocation and
// a cleared mark; 2 a damaged special payor/payee without its name record.
inline std::vector<JournalRecord> ten_transactions() {
  std::vector<JournalRecord> records;
  for (int n = 1; n <= 10; ++n) {
    JournalRecord record = journal_record(n * 100, kReceipt);
    record.payor_payee = 1;
    record.property = 1;
    record.account = 1;
    if (n == 3 || n == 7) record.flags |= kDeletedBit;
    records.push_back(record);
  }
  JournalRecord& five = records[4];
  five = journal_record(50000, kDisbursement);
  five.payor_payee = kSpecialPayorPayee;
  five.special_link = 2;
  five.comment_link = 2;
  five.property = kAllocationBase + 1;
  five.account = 2;
  five.cleared_statements = 0x0002;
  five.check_number = 1001;
  records[1].payor_payee = kSpecialPayorPayee;
  return records;
}

// `records` on 1991's open files, with the special payor/payee, comment
// and breakdown records transaction 5 names, and blank lists.
inline void put_ten_transaction_files(YearFiles& year, const std::vector<JournalRecord>& records) {
  year.put(kJournalName, journal_bytes(records));
  year.put(kSpecialName, joined({text_record("", 40), text_record("ONE-OFF PLUMBER", 40)}));
  year.put(kCommentName, joined({text_record("", 70), text_record("NEW PIPES", 70)}));
  year.put(kBreakdownName, breakdown_bytes({{2, 12, 0, 30000}, {0, 30, 0, 20000}}));
  year.open_files();
  year.files().year_two_digits = "91";
  for (auto& image : year.h.app.lists.images) make_blank_list(image);
}

// Those transactions on the year's open files, with a few list names.
struct Journal : YearFiles {
  explicit Journal(std::string_view keys, std::vector<JournalRecord> records = ten_transactions())
      : YearFiles(keys) {
    put_ten_transaction_files(*this, records);
    set_item_name(h.app.lists.of(kPayorPayeeList), 1, "SMITH REALTY");
    set_item_name(h.app.lists.of(kPropertyList), 1, "ELM STREET");
    set_item_name(h.app.lists.of(kAccountList), 1, "RENT");
    set_item_name(h.app.lists.of(kAccountList), 2, "REPAIRS");
    set_statement_date(h.app.lists.of(kAccountList), 1, 2, {2, 28});
  }
  App& app() { return h.app; }
  std::string message(int row) const {
    std::string text = h.text(row, 1, 78);
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
};

}  // namespace morvane::testing
