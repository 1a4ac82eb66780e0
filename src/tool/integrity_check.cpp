/*
 * Looks through a year's data for inconsistencies and gathers a text for what it finds, changing
 * nothing in the data. check_year builds a fresh Checker and runs it once: file sizes first, then
 * the lists, then the journal records in rising number, then the address index. A journal record
 * leads on to its comment, special payor/payee and breakdown records, and owner tables shared by
 * the whole pass remember which transaction reached a record first. A finding rarely stops the
 * pass; a broken or shared allocation chain is left early, and the next record follows.
 */
#include "tool/integrity_check.h"

#include <array>

#include "journal/money.h"
#include "journal/plain_texts.h"
#include "journal/records.h"
#include "journal/year_transactions.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

using std::to_string;

struct FileShape {
  DataFile file;
  int record_size;
  const char* what;
};
// The three list files are not here: a list has one exact size, so a multiple of a record size
// would prove nothing about it.
constexpr std::array<FileShape, 5> kRecordFiles = {{
    {DataFile::journal, kJournalRecordSize, "journal"},
    {DataFile::special, kSpecialRecordSize, "special payor/payee"},
    {DataFile::comment, kCommentRecordSize, "comment"},
    {DataFile::address, kAddressSlotSize, "address"},
    {DataFile::breakdown, kBreakdownRecordSize, "breakdown"},
}};

struct ListFile {
  DataFile file;
  ListKind kind;
};
constexpr std::array<ListFile, 3> kListFiles = {{
    {DataFile::property_list, kPropertyList},
    {DataFile::payor_payee_list, kPayorPayeeList},
    {DataFile::account_list, kAccountList},
}};

class Checker {
 public:
  // The members are built in the order they are declared, and breakdown_owner_ takes its size from
  // breakdown_, so breakdown_ must stay declared before it. Special and comment links count from
  // 1, hence one place more than records: 12 records give places 0 to 12, with 0 for no link.
  // Breakdown records count from 0, so there the record count is enough.
  explicit Checker(const YearData& data)
      : data_(data),
        breakdown_(std::vector<uint8_t>(data.of(DataFile::breakdown))),
        breakdown_owner_(breakdown_.record_count(), 0),
        special_owner_(records_held(DataFile::special, kSpecialRecordSize) + 1, 0),
        comment_owner_(records_held(DataFile::comment, kCommentRecordSize) + 1, 0) {}

  // Good for one call only: the findings are moved out, and the owner tables stay filled, so a
  // second run would report linked records as shared. Transactions go in rising number, which
  // makes the owner of a shared record the lowest-numbered transaction that reached it.
  std::vector<Finding> run() {
    check_sizes();
    for (const ListFile& list : kListFiles) check_display_order(list.file);
    check_list_bytes();
    for (uint32_t n = 1; n <= journal_records(data_); ++n) check_transaction(n);
    check_address_index();
    return std::move(findings_);
  }

 private:
  void report(DataFile file, std::string text) { findings_.push_back({file, std::move(text)}); }

  void check_sizes() {
    for (const FileShape& shape : kRecordFiles) {
      const std::int64_t size = data_.size(shape.file);
      if (size % shape.record_size != 0) {
        report(shape.file, "size " + to_string(size) + " is not a whole number of " +
                               to_string(shape.record_size) + "-byte records");
      }
    }
    // The division drops an incomplete record at the end, which the loop above has already
    // reported.
    const std::int64_t journal = data_.size(DataFile::journal) / kJournalRecordSize;
    if (journal > kMaxTransactions) {
      report(DataFile::journal,
             "holds " + to_string(journal) + " records; a year has at most 9,999 transactions");
    }
    // Links are 16 bits: records past 65,535 belong to no transaction, and
    // next numbers taken from such a size once wrapped onto records in use.
    check_reach(DataFile::special, kSpecialRecordSize, kMaxLinkedRecord);
    check_reach(DataFile::comment, kCommentRecordSize, kMaxLinkedRecord);
    // Breakdown records are numbered from 0, so a file whose highest number is kMaxBreakdownRecord
    // holds one record more than that number.
    check_reach(DataFile::breakdown, kBreakdownRecordSize, std::int64_t{kMaxBreakdownRecord} + 1);
    if (data_.size(DataFile::address) < kBlankAddressFileSize) {
      report(DataFile::address, "size " + to_string(data_.size(DataFile::address)) +
                                    " is shorter than its 360-byte index");
    }
    for (const ListFile& list : kListFiles) {
      if (data_.size(list.file) != kListFileSize) {
        report(list.file,
               "size " + to_string(data_.size(list.file)) + " is not the 11000 bytes of a list");
      }
    }
  }

  // `most` records (counting a filler) are all that links can name.
  void check_reach(DataFile file, int record_size, std::int64_t most) {
    // Counted from the file's size and not from the bytes read, because those stop at what links
    // reach and would never show the excess.
    const std::int64_t records = data_.size(file) / record_size;
    if (records <= most) return;
    report(file, "holds " + to_string(records) + " records; a link reaches record 65,535 at most");
  }

  // Whole records of the file as read (never more than links reach).
  std::size_t records_held(DataFile file, int record_size) const {
    return data_.of(file).size() / static_cast<std::size_t>(record_size);
  }

  // The order bytes as stored (not as repaired at loading).
  void check_display_order(DataFile file) {
    const std::vector<uint8_t>& bytes = data_.of(file);
    std::array<int, kListItemCount + 1> holder{};
    for (int item = 1; item <= kListItemCount; ++item) {
      // Item n's place is the byte at offset n. A file too short to have that byte gives 0, which
      // the range test below reports. That test must also come before holder is indexed, as a byte
      // can be as high as 255 and holder ends at 250.
      const int place = static_cast<std::size_t>(item) < bytes.size() ? bytes[item] : 0;
      if (place < 1 || place > kListItemCount) {
        report(file, "item " + to_string(item) + ": display place " + to_string(place) +
                         " is outside 1-250, so the display order is not a permutation");
      } else if (holder[place] != 0) {
        report(file, "items " + to_string(holder[place]) + " and " + to_string(item) +
                         " share display place " + to_string(place) +
                         ", so the display order is not a permutation");
      } else {
        // The first item keeps the place. If items 3, 7 and 9 all store place 5, the findings name
        // 3 and 7, then 3 and 9.
        holder[place] = item;
      }
    }
  }

  bool in_use(ListKind kind, int number) const {
    // The range is tested first, so that item_in_use is not asked about a number outside the list.
    return number >= 1 && number <= kListItemCount && item_in_use(data_.lists.of(kind), number);
  }

  void check_list_bytes() {
    const ListImage& accounts = data_.lists.of(kAccountList);
    for (int item = 1; item <= kListItemCount; ++item) {
      // Account kinds are checked for unnamed entries too, and 0 passes as no kind. The finding
      // shows the byte as a number, since to_string widens it to int: a stored 'X' reads as 88.
      const uint8_t kind = account_kind(accounts, item);
      if (kind != 0 && kind != 'R' && kind != 'D') {
        report(DataFile::account_list, "item " + to_string(item) + ": kind byte " +
                                           to_string(kind) + " is neither R nor D");
      }
    }
    const ListImage& payors = data_.lists.of(kPayorPayeeList);
    for (int item = 1; item <= kListItemCount; ++item) {
      // Unlike the accounts above, a payor/payee without a name is passed over, so whatever its
      // tentative fields hold is not reported.
      if (!item_in_use(payors, item)) continue;
      check_entry(DataFile::payor_payee_list, "item " + to_string(item) + ": tentative ",
                  kAccountList, tentative_account(payors, item));
      check_entry(DataFile::payor_payee_list, "item " + to_string(item) + ": tentative ",
                  kPropertyList, tentative_property(payors, item));
    }
  }

  // A reference to list entry `number` (0 = none) that must name an entry in use.
  void check_entry(DataFile file, const std::string& where, ListKind kind, int number) {
    if (number == 0 || in_use(kind, number)) return;
    // Indexed by ListKind, so the words must stay in the order of its values.
    static constexpr const char* kWhat[] = {"property", "payor/payee", "account"};
    report(file,
           where + kWhat[kind] + " " + to_string(number) +
               (number > kListItemCount ? " is not a list entry" : " is an entry without a name"));
  }

  void check_transaction(uint32_t n) {
    // Dereferenced without a test, so n must lie between 1 and journal_records, as the loop in
    // run() ensures.
    const JournalRecord record = *journal_record_at(data_, n);
    const std::string where = "record " + to_string(n) + ": ";
    const BankSides sides = bank_sides(record);
    if (sides.kind == TransactionKind::damaged) {
      report(DataFile::journal, where + "bank codes " + to_string(record.bank_effect(1)) + " " +
                                    to_string(record.bank_effect(2)) + " " +
                                    to_string(record.bank_effect(3)) +
                                    " make no receipt, disbursement or transfer");
    }
    if (iso_date(data_.year, data_.leap_year, record.month, record.day).empty()) {
      report(DataFile::journal, where + "date " + to_string(record.month) + "/" +
                                    to_string(record.day) + " does not exist in " +
                                    to_string(data_.year));
    }
    check_link(n, "comment", DataFile::comment, record.comment_link, kCommentRecordSize);
    if (record.payor_payee == kSpecialPayorPayee) {
      check_link(n, "special payor/payee", DataFile::special, record.special_link,
                 kSpecialRecordSize);
    }
    // A link kept from an earlier special payor/payee is written again when
    // the transaction is corrected back to one, so it owns its record too.
    check_owner(n, "comment", DataFile::comment, record.comment_link, comment_owner_);
    check_owner(n, "special payor/payee", DataFile::special, record.special_link, special_owner_);
    // A transfer's payor/payee, account and property are not looked at, and neither is an
    // allocation. The link checks have to stand above this line to cover transfers as well. A
    // record with damaged bank codes does go on to the checks below.
    if (sides.kind == TransactionKind::transfer) return;
    if (record.payor_payee != kSpecialPayorPayee) {
      check_entry(DataFile::journal, where, kPayorPayeeList, record.payor_payee);
    }
    check_entry(DataFile::journal, where, kAccountList, record.account);
    if (record.allocated()) {
      check_chain(n, record);
    } else {
      check_entry(DataFile::journal, where, kPropertyList, record.property);
    }
  }

  void check_link(uint32_t n, const char* what, DataFile file, uint32_t link, int size) {
    const std::size_t records = data_.of(file).size() / static_cast<std::size_t>(size);
    // Links count from 1, so with 12 records link 12 is the last good one and 13 is reported; 0,
    // no link, passes as well.
    if (link <= records) return;
    report(DataFile::journal, "record " + to_string(n) + ": " + what + " link " + to_string(link) +
                                  " is past the end of its file (" + to_string(records) +
                                  " records)");
  }

  // A text record is its transaction's own: a second transaction that links
  // it writes over the first one's text. `owners` has a place for every
  // record the file holds; a link past them is reported by check_link.
  void check_owner(uint32_t n, const char* what, DataFile file, uint32_t link,
                   std::vector<uint32_t>& owners) {
    // Keeps the index inside the table: for 12 records it has 13 places, so link 13 is turned away
    // here.
    if (link == 0 || link >= owners.size()) return;
    if (owners[link] == 0) {
      owners[link] = n;
      return;
    }
    report(file, "record " + to_string(link) + " (transaction " + to_string(n) + "): is the " +
                     what + " of transaction " + to_string(owners[link]) + " too");
  }

  // Follows the chain from the transaction's first breakdown record to a next of 0, claiming
  // records and adding up their amounts. Shares of 600 and 400 in records 5 and 8 satisfy an
  // amount of 1000. The returns inside the loop skip that comparison, because the total is then
  // only a part.
  void check_chain(uint32_t n, const JournalRecord& record) {
    const std::string owner = " (transaction " + to_string(n) + ")";
    std::array<bool, kListItemCount + 1> seen{};
    uint32_t r = record.first_breakdown();
    if (r >= breakdown_.record_count()) {
      report(DataFile::journal, "record " + to_string(n) + ": allocation chain starts at " +
                                    "breakdown record " + to_string(r) +
                                    ", past the end of its file (" +
                                    to_string(breakdown_.record_count()) + " records)");
      return;
    }
    int64_t total = 0;
    while (r != 0) {
      const BreakdownRecord share = *breakdown_.at(r);
      const std::string where = "record " + to_string(r) + owner + ": ";
      // The rest of a shared chain has been checked with its first owner.
      if (breakdown_owner_[r] != 0) {
        report(DataFile::breakdown,
               where + "is in the chain of transaction " + to_string(breakdown_owner_[r]) + " too");
        return;
      }
      // Claimed before the property and the next link are judged, so records of a chain that later
      // breaks off still count as taken. As a chain may only rise, it cannot meet its own claims,
      // and an owner found above is always another transaction.
      breakdown_owner_[r] = n;
      if (share.property < 1 || share.property > kListItemCount) {
        report(DataFile::breakdown,
               where + "property " + to_string(share.property) + " is not a list entry");
      } else {
        // A repeated property is reported, yet its amount still counts towards the total.
        if (seen[share.property]) {
          report(DataFile::breakdown, where + "property " + to_string(share.property) +
                                          " has a record earlier in the chain");
        }
        seen[share.property] = true;
        check_entry(DataFile::breakdown, where, kPropertyList, share.property);
      }
      total += share.amount;
      // This is what makes the loop end: each step must go to a higher number, so a link from
      // record 8 to 8 or to 5 stops the walk.
      if (share.next != 0 && share.next <= r) {
        report(DataFile::breakdown, where + "links back to record " + to_string(share.next) +
                                        ", so the chain does not rise");
        return;
      }
      // Tested before the step, because the top of the loop dereferences the record at r without a
      // test.
      if (share.next >= breakdown_.record_count()) {
        report(DataFile::breakdown,
               where + "links to record " + to_string(share.next) + ", past the end of its file");
        return;
      }
      r = share.next;
    }
    if (total != record.amount) {
      report(DataFile::journal, "record " + to_string(n) + ": allocation adds up to " +
                                    amount_text(total) + ", not its amount " +
                                    amount_text(record.amount));
    }
  }

  void check_address_index() {
    const std::vector<uint8_t>& bytes = data_.of(DataFile::address);
    const auto slots = static_cast<int>(bytes.size() / kAddressSlotSize);
    // One place for each value a byte can have, since slots outside the valid range are entered in
    // it too.
    std::array<int, 256> holder{};
    // The loop stops early in a file shorter than the index, which check_sizes has reported.
    for (int payor = 1; payor <= kListItemCount && static_cast<std::size_t>(payor) < bytes.size();
         ++payor) {
      const int slot = bytes[static_cast<std::size_t>(payor)];
      if (slot == 0) continue;
      const std::string where =
          "payor/payee " + to_string(payor) + ": address slot " + to_string(slot);
      if (slot < kFirstAddressSlot || slot > kLastAddressSlot) {
        report(DataFile::address, where + " is not an address slot");
      } else if (slot >= slots) {
        // Slots are counted from 0 at the start of the file: with room for 20, slot 19 is the
        // last.
        report(DataFile::address,
               where + " is past the end of the file (" + to_string(slots) + " slots)");
      } else if (holder[slot] != 0) {
        report(DataFile::address,
               where + " is the address of payor/payee " + to_string(holder[slot]) + " too");
      }
      // The latest payor/payee replaces the earlier one, so if 4, 9 and 12 share a valid slot, 9
      // is reported against 4 and 12 against 9.
      holder[slot] = payor;
    }
  }

  // Held by reference, so the year's data must outlive the Checker; the findings own their texts
  // and do not depend on it.
  const YearData& data_;
  BreakdownImage breakdown_;
  // The first transaction that links each record (0 = none yet): one look
  // a link, so the whole check stays linear.
  std::vector<uint32_t> breakdown_owner_;
  std::vector<uint32_t> special_owner_;
  std::vector<uint32_t> comment_owner_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> check_year(const YearData& data) {
  return Checker(data).run();
}

// The file name comes from `data`, so pass the year that the finding was made from.
std::string finding_line(const YearData& data, const Finding& finding) {
  return data.name(finding.file) + ": " + finding.text;
}

}  // namespace morvane
