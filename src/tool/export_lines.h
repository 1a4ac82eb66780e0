// The export of a year's transactions for other programs: a plain-text
// accounting journal (two dialects), CSV for spreadsheets and JSON for
// scripts. Deleted transactions are left out; amounts, dates and names
// come from the same rules as the screens.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/breakdown_chain.h"
#include "journal/plain_texts.h"
#include "journal/year_transactions.h"
#include "platform/settings.h"
#include "years/year_data.h"

namespace morvane {

enum class ExportFormat { hledger, ledger, csv, json };
std::optional<ExportFormat> export_format_named(std::string_view name);

// A record the export leaves out because it is damaged: its number and why.
struct ExportSkip {
  uint32_t transaction = 0;
  std::string reason;
};

// The export's output: one buffer of fixed capacity that rows are written
// into in place and that is handed to `sink` whole when the next piece does
// not fit, and by flush(). A piece larger than the buffer grows it.
class ExportOutput {
 public:
  using Sink = std::function<void(std::string_view)>;
  // Half a megabyte: fewer writes cost the page cache less, up to about
  // this size, past which the buffer's own memory costs more than it saves.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 19;
  explicit ExportOutput(Sink sink, std::size_t capacity = kPieceBytes);

  // Room for `n` bytes from the returned place on; written bytes are kept
  // by advance() with the place after the last of them.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) make_room(n);
    return at_;
  }
  void advance(char* to) { at_ = to; }
  void append(std::string_view text) {
    char* const to = room(text.size());
    if (!text.empty()) std::memcpy(to, text.data(), text.size());
    at_ = to + text.size();
  }
  void put(char ch) {
    *room(1) = ch;
    ++at_;
  }
  void flush();
  // The buffer, for a caller that has its memory backed before the first row.
  std::span<char> memory() { return {buffer_.get(), capacity_}; }

 private:
  void make_room(std::size_t n);
  Sink sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

// Texts made once and then only viewed: written into blocks that never
// move, so that a view stays valid while more texts are added.
class TextArena {
 public:
  // Room for `n` bytes from the returned place on; keep() takes the bytes
  // written there, up to `end`.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) add_block(n);
    return at_;
  }
  std::string_view keep(const char* end) {
    const std::string_view text(at_, static_cast<std::size_t>(end - at_));
    at_ += text.size();
    return text;
  }
  // Every text dropped (their views with them), the last block kept for reuse.
  void clear();

 private:
  void add_block(std::size_t n);
  static constexpr std::size_t kBlockBytes = std::size_t{16} << 10;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  std::vector<Block> blocks_;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

// Writes the export piece by piece: the heading, then each transaction's
// lines, then the ending.
class YearExport {
 public:
  YearExport(const YearData& data, ExportFormat format, const Settings& settings);
  void begin(ExportOutput& out) const;
  // Transaction n (1 to the journal's records): false, with the reason,
  // for a damaged record that cannot be exported. A deleted one adds nothing.
  bool add(ExportOutput& out, uint32_t n, std::string* reason);
  void end(ExportOutput& out) const;

  // A list entry or a special payor/payee in the forms of the export's
  // format, made once per entry rather than once per line: views of the
  // export's texts.
  struct EntryNames {
    // journal_name in a journal (for descriptions and account names), the
    // exact name as a CSV field in CSV, as a JSON string in JSON.
    std::string_view name;
    std::string_view tag;  // a journal's "4 SMITH & SONS": number and name, for tags
    // A property's part of a row or posting, whole: "4,SMITH & SONS," in
    // CSV, "\"property_number\": 4, \"property\": \"SMITH & SONS\", " in
    // JSON, "    ; property: 4 SMITH & SONS\n" in a journal.
    std::string_view property_part;
    // An account's share postings in a journal up to their amounts:
    // [0] a disbursement's ("expenses:..."), [1] a receipt's ("income:...").
    std::array<std::string_view, 2> share_heads;
  };
  using BankHeads = std::array<std::array<std::string_view, 2>, kBankCount + 1>;

 private:
  const YearData& data_;
  ExportFormat format_;
  Settings settings_;
  // The texts the names, heads and dates view, and those of the current
  // transaction's special payor/payee.
  TextArena texts_;
  TextArena special_texts_;
  BankHeads bank_heads_;
  // Viewing the year's breakdown bytes, which outlive the export.
  BreakdownImage breakdown_;
  // Indexed by ListKind and entry number (0 = none).
  std::array<std::array<EntryNames, kListItemCount + 1>, 3> names_;
  bool first_row_ = true;
  // Each day's date in the format's form, by date_index; empty for a day
  // the month does not have.
  static constexpr uint8_t kMonthsInYear = 12;
  static constexpr uint8_t kLongestMonth = 31;
  static constexpr std::size_t date_index(uint8_t month, uint8_t day) {
    return std::size_t{month} * (kLongestMonth + 1) + day;
  }
  static constexpr std::size_t kDateSlots = (kMonthsInYear + 1) * (kLongestMonth + 1);
  std::array<std::string_view, kDateSlots> dates_;
  std::string_view date_of(uint8_t month, uint8_t day) const;
  // Kept from one transaction to the next for their memory.
  EntryNames special_;
  std::vector<Share> shares_;
  std::vector<const EntryNames*> property_names_;
  std::string row_parts_;
};

// The whole export in one text, and the records left out.
std::string export_year(const YearData& data, ExportFormat format, const Settings& settings,
                        std::vector<ExportSkip>* skipped = nullptr);

}  // namespace morvane
