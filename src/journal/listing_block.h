// The listing block: one transaction laid out the same way on every screen
// and printout that lists transactions. Plain text built from the current
// transaction, the lists in memory and the settings; the listing screens
// (transaction_listing.h) put it on the screen, the printer or a print file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "journal/journal_state.h"
#include "lists/list_state.h"

namespace morvane {

// ". " forty times.
inline constexpr char kDottedLine[] =
    ". . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ";
inline constexpr char kListingAllocatedName[] = "Allocated to Several Properties";
// Screen rows a block takes, whatever its kind.
inline constexpr int kListingBlockRows = 6;
// Columns of the currency symbol of the receipt and disbursement amounts on line 1.
inline constexpr int kReceiptColumn = 50;
inline constexpr int kDisbursementColumn = 66;
inline constexpr int kAmountCells = 14;  // the symbol and the 13-character amount
// Where the clearing texts stand on the screen.
inline constexpr int kClearingColumn = 65;

// What the block needs beside the transaction.
struct ListingSettings {
  bool month_first = true;
  uint8_t currency = '$';
  std::string year_two_digits;  // "93"
  // Delete/Restore shows a deleted transaction in full.
  bool show_deleted = false;
  // The selected-transaction reports' property (1-250): an allocated
  // transaction, whose amount the report has made that property's share, is
  // listed with that property's name and "  (Allocation)". 0 otherwise.
  int selected_property = 0;
};

enum class ListingKind : uint8_t { deleted, transfer, receipt, disbursement };

// The block's texts, without line ends. Lines 2-4 are `body`; a transfer has
// two body lines and an empty row. The clearing texts (screen only) stand
// at column 65 of the body rows.
struct ListingBlock {
  ListingKind kind = ListingKind::receipt;
  std::string first_line;  // "Transaction n    Has Been Deleted" for a deleted one
  std::array<std::string, 3> body;
  std::array<std::string, 3> clearing;
  std::string comment_line;
};

ListingBlock listing_block(const CurrentTransaction& transaction, uint32_t number,
                           const ListState& lists, const ListingSettings& settings);

// The printed form: every line ends with CR LF, a transfer's third line
// with LF CR LF; no clearing texts.
std::string printed_listing(const ListingBlock& block);
// The same appended to `out`.
void append_printed_listing(const ListingBlock& block, std::string& out);

// "Not Clrd Bk#2" when `statement` is 0; "Clrd Bk#2 3/31" with the date of
// that statement of bank `bank`, and "Clrd Bk#2" alone when the statement
// has no date (month 0, or a number past the table).
std::string clearing_text(const ListImage& accounts, int bank, int statement);

// "3/5/92", the two date parts in the order of the date setting.
std::string listing_date(uint8_t month, uint8_t day, bool month_first,
                         const std::string& year_two_digits);

}  // namespace morvane
