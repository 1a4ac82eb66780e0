/*
 * Builds one accounting year in memory from a shape and a seed, then writes it out as the year
 * list and eight data files. Writer fills the three list images by fixed rules, then generates the
 * journal one transaction at a time; a transaction may append to the breakdown, special and
 * comment buffers and keeps the number of the record it added. Random choices all come from one
 * Dice, so the same shape gives the same draws, and a draw added or moved changes what follows it.
 * The buffers must be complete before the data files are written from them.
 */
#include "support/tool_year.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/records.h"
#include "lists/list_file.h"
#include "years/data_file_names.h"
#include "years/year_list.h"
#include "years/year_state.h"

namespace morvane::testing {
namespace {

constexpr int kNamedProperties = 240;  // 241-250 stay unnamed and unused
constexpr int kReceiptAccounts = 20;   // 1-20 receipts, 21-40 disbursements
constexpr int kNamedPayors = 120;

// Replaces a file already there. A failed open leaves the stream in a failed state, so the one
// test after the write covers both.
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

template <std::size_t N>
void append(std::vector<uint8_t>& file, const std::array<uint8_t, N>& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}

class Dice {
 public:
  explicit Dice(uint32_t seed) : random_(seed) {}
  // low..high inclusive, the same with every standard library.
  int64_t between(int64_t low, int64_t high) {
    // The standard fixes the output of mt19937 but leaves its distributions to each library, hence
    // the plain modulo. Needs high >= low. For between(1, 12) the width is 12, so a raw value of
    // 25 gives 1 + 25 % 12 = 2.
    return low + static_cast<int64_t>(random_() % static_cast<uint64_t>(high - low + 1));
  }
  bool one_in(int64_t n) { return between(1, n) == 1; }

 private:
  std::mt19937 random_;
};

// Packs one code per bank, two bits apart: bank 1 from bit 2, bank 2 from bit 4, bank 3 from bit
// 6. Passing 0 for a side matches no bank, so flags_of(2, 0) marks bank 2 as receiving and the
// others as not used.
uint8_t flags_of(int receiving, int paying) {
  uint8_t flags = 0;
  for (int bank = 1; bank <= 3; ++bank) {
    const uint8_t code = bank == receiving ? kReceipt : bank == paying ? kDisbursement : kNotUsed;
    flags = static_cast<uint8_t>(flags | (code << (2 * bank)));
  }
  return flags;
}

// The test for 7 comes first, so 77 becomes 770 MAIN ST, UNIT 6 and not a LOT name.
std::string property_name(int n) {
  if (n % 7 == 0) return std::to_string(n * 10) + " MAIN ST, UNIT " + std::to_string(n % 9 + 1);
  if (n % 11 == 0) return "LOT: " + std::to_string(n) + " (NORTH; EAST)";
  return "PROPERTY " + std::to_string(n) + "  OAK AVENUE";
}

// Holds the contents of the files while they grow. write appends to these buffers without clearing
// them, so an instance serves for one call.
class Writer {
 public:
  explicit Writer(const ToolYearShape& shape) : shape_(shape), dice_(shape.seed) {
    // Each of these three files starts with one blank record. Breakdown records count from 0, so
    // this keeps number 0 free to mark a chain's end and the first chain starts at 1; special and
    // comment records count from 1, so the first text gets link 2.
    breakdown_.assign(kBreakdownRecordSize, ' ');
    special_.assign(kSpecialRecordSize, ' ');
    comment_.assign(kCommentRecordSize, ' ');
  }

  void write(const std::filesystem::path& dir) {
    const std::filesystem::path drive = dir / std::string(1, shape_.drive);
    std::filesystem::create_directories(drive);
    write_year_list(dir);
    write_lists();
    write_journal();
    const DataFileNames names = data_file_names(shape_.year, static_cast<uint8_t>(shape_.drive));
    auto path_of = [&](DataFile file) {
      // The first three characters of the stored name are cut off and the rest is placed under the
      // drive's directory.
      return drive / names.names[static_cast<int>(file)].substr(3);
    };
    write_file(path_of(DataFile::property_list), as_bytes(properties_));
    write_file(path_of(DataFile::account_list), as_bytes(accounts_));
    write_file(path_of(DataFile::payor_payee_list), as_bytes(payors_));
    write_file(path_of(DataFile::journal), journal_);
    write_file(path_of(DataFile::special), special_);
    write_file(path_of(DataFile::comment), comment_);
    write_file(path_of(DataFile::address), std::vector<uint8_t>(kBlankAddressFileSize, 0));
    write_file(path_of(DataFile::breakdown), breakdown_);
  }

 private:
  static std::vector<uint8_t> as_bytes(const ListImage& image) {
    return {image.begin(), image.end()};
  }

  // Byte 0 holds the year's index and the byte at that index its drive letter, which makes the
  // year both listed and active.
  void write_year_list(const std::filesystem::path& dir) const {
    YearList list;
    const int index = index_of_year(shape_.year);
    list.bytes[0] = static_cast<uint8_t>(index);
    list.bytes[static_cast<std::size_t>(index)] = static_cast<uint8_t>(shape_.drive);
    write_file(dir / "MVND", {list.bytes.begin(), list.bytes.end()});
  }

  void write_lists() {
    for (ListImage* image : {&properties_, &accounts_, &payors_}) make_blank_list(*image);
    for (int n = 1; n <= kNamedProperties; ++n) set_item_name(properties_, n, property_name(n));
    for (int n = 1; n <= 2 * kReceiptAccounts; ++n) {
      const bool receipt = n <= kReceiptAccounts;
      set_item_name(accounts_, n, (receipt ? "RENT: " : "REPAIRS, ") + std::to_string(n));
      set_item_byte_40(accounts_, n, receipt ? 'R' : 'D');
    }
    for (int n = 1; n <= kNamedPayors; ++n) {
      std::string name = "PAYOR " + std::to_string(n) + (n % 5 == 0 ? " & SONS, INC." : "");
      // Quotes and backslashes, which CSV and JSON must carry over exactly.
      if (n % 7 == 0) name += " \"A\\B\"";
      set_item_name(payors_, n, name);
    }
    // The display order reversed, as a reordered list keeps it.
    for (int n = 1; n <= kListItemCount; ++n) {
      // Covers the unnamed items as well, so that each place from 1 to kListItemCount is given
      // once.
      set_display_order(properties_, n, static_cast<uint8_t>(kListItemCount + 1 - n));
    }
    set_bank_name(payors_, 1, "FIRST NATIONAL");
    set_bank_name(payors_, 2, "SAVINGS & LOAN");
    for (int month = 1; month <= 12; ++month) {
      set_statement_date(accounts_, 1, month, {static_cast<uint8_t>(month), 28});
    }
    set_statement_date(accounts_, 2, 1, {6, 30});
  }

  void write_journal() {
    // Counts the transactions 1, 5, 9 and so on, rounding up: 9999 transactions give 10002 / 4 =
    // 2500 chains.
    const uint32_t allocated = shape_.shares == 0 ? 0 : (shape_.transactions + 3) / 4;
    // Limits a chain to one share per named property, so that none comes up twice in it. Shares
    // without transactions to hold them are refused here too.
    if (shape_.shares > allocated * uint32_t{kNamedProperties}) {
      throw std::invalid_argument("more shares than the properties can hold");
    }
    uint32_t chain = 0;
    for (uint32_t n = 1; n <= shape_.transactions; ++n) {
      uint32_t count = 0;
      if (chain < allocated && n % 4 == 1) {
        // The remainder goes to the first chains, one share each. With 65285 shares over 2500
        // chains, the first 285 get 27 and the other 2215 get 26.
        count = shape_.shares / allocated + (chain < shape_.shares % allocated ? 1 : 0);
        ++chain;
      }
      append(journal_, encode(transaction(count)));
    }
  }

  // Kind 0 is a transfer only when there are no shares; with shares it is a receipt, like kinds 1
  // to 5. Kinds 6 to 9 are disbursements.
  JournalRecord transaction(uint32_t share_count) {
    JournalRecord record;
    const int64_t kind = dice_.between(0, 9);
    const bool transfer = share_count == 0 && kind == 0;
    const bool receipt = kind <= 5;
    const int bank = static_cast<int>(dice_.between(1, 2));
    record.flags = transfer  ? flags_of(bank, 3 - bank)
                   : receipt ? flags_of(bank, 0)
                             : flags_of(0, bank);
    if (dice_.one_in(40)) record.flags |= kDeletedBit;
    record.month = static_cast<uint8_t>(dice_.between(1, 12));
    record.day = static_cast<uint8_t>(dice_.between(1, 28));
    if (bank == 1 && dice_.one_in(2)) record.cleared_statements = record.month;
    if (dice_.one_in(3)) record.check_number = static_cast<uint16_t>(dice_.between(1, 9999));
    if (dice_.one_in(5))
      record.comment_link =
          add_text(comment_, kCommentRecordSize,
                   "NOTE, " + std::to_string(record.month) + ": PAID \"IN FULL\" C:\\RENT");
    // A transfer takes just an amount from here on; its payor/payee, account and property keep
    // their defaults.
    if (transfer) {
      record.amount = static_cast<int32_t>(dice_.between(1, 500'000));
      return record;
    }
    if (dice_.one_in(10)) {
      record.payor_payee = kSpecialPayorPayee;
      record.special_link = add_text(special_, kSpecialRecordSize, "ONE-OFF; \"VISITOR\"");
    } else {
      record.payor_payee = static_cast<uint8_t>(dice_.between(1, kNamedPayors));
    }
    record.account =
        static_cast<uint8_t>(receipt ? dice_.between(1, kReceiptAccounts)
                                     : dice_.between(kReceiptAccounts + 1, 2 * kReceiptAccounts));
    if (share_count == 0) {
      record.amount = static_cast<int32_t>(dice_.between(-2'000, 200'000));
      record.property =
          static_cast<uint16_t>(dice_.one_in(20) ? 0 : dice_.between(1, kNamedProperties));
      return record;
    }
    const int64_t start = dice_.between(0, kNamedProperties - 1);
    const uint32_t first = static_cast<uint32_t>(breakdown_.size() / kBreakdownRecordSize);
    int64_t amount = 0;
    for (uint32_t i = 0; i < share_count; ++i) {
      // Properties run on from a random start and wrap after 240: a start of 238 with three shares
      // gives 239, 240 and 1.
      const auto property = static_cast<uint8_t>((start + i) % kNamedProperties + 1);
      const auto share = static_cast<int32_t>(dice_.between(-500, 20'000));
      // A chain's records lie next to each other, so each points to the one after it and the last
      // holds 0. Three shares from record 1 hold 2, 3 and 0.
      const uint32_t next = i + 1 == share_count ? 0 : first + i + 1;
      append(breakdown_, encode(BreakdownRecord{static_cast<uint16_t>(next), property, 0, share}));
      amount += share;
    }
    // The journal amount is the sum of the shares, and the property field carries the chain's
    // first record number above kAllocationBase in place of a property.
    record.amount = static_cast<int32_t>(amount);
    record.property = static_cast<uint16_t>(kAllocationBase + first);
    return record;
  }

  // Pads or cuts the text to one record. The link is taken before the record is added, while the
  // size still counts just the earlier ones.
  static uint16_t add_text(std::vector<uint8_t>& file, int size, const std::string& text) {
    const auto link = static_cast<uint16_t>(file.size() / static_cast<std::size_t>(size) + 1);
    std::string record = text;
    record.resize(static_cast<std::size_t>(size), ' ');
    file.insert(file.end(), record.begin(), record.end());
    return link;
  }

  ToolYearShape shape_;
  Dice dice_;
  ListImage properties_{};
  ListImage accounts_{};
  ListImage payors_{};
  // Has no leading blank record: transaction n is the nth record.
  std::vector<uint8_t> journal_;
  std::vector<uint8_t> breakdown_;
  std::vector<uint8_t> special_;
  std::vector<uint8_t> comment_;
};

}  // namespace

void write_tool_year(const std::filesystem::path& dir, const ToolYearShape& shape) {
  Writer(shape).write(dir);
}

}  // namespace morvane::testing
