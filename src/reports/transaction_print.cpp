/*
 * Builds the text of the printed transaction list as plain strings. An allocation line has two
 * parts, a fixed-width head with the property's number and name and a tail with the amount, and
 * one helper writes each part. allocation_line calls both helpers for a single line, while
 * AllocationLines makes the heads once in its constructor and then adds a tail per line, so the
 * two ways give the same text.
 */
#include "reports/transaction_print.h"

#include <algorithm>

#include "journal/listing_block.h"
#include "journal/money.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

int codes_equal_to(const JournalRecord& record, uint8_t code) {
  int count = 0;
  for (int bank = 1; bank <= 3; ++bank) count += record.bank_effect(bank) == code ? 1 : 0;
  return count;
}

// "Prop 7   " and the property's name in 41: the same width for every property.
constexpr std::size_t kAllocationHeadSize = 9 + 41;

// Appends to whatever `out` already holds, so widths are measured from `start` and not from 0.
// Property 7 gives "Prop 7" and three blanks, property 250 gives "Prop 250" and one. NULs in the
// name become blanks so that they do not reach the paper.
void append_allocation_head(std::string& out, const ListImage& properties, int property) {
  const std::size_t start = out.size();
  out += "Prop ";
  out += std::to_string(property);
  if (out.size() < start + 9) out.resize(start + 9, ' ');
  const ItemName name = item_name(properties, property);
  const std::size_t name_at = out.size();
  out.append(reinterpret_cast<const char*>(name.data()), name.size());
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(name_at), out.end(), '\0', ' ');
  out += ' ';
}

// The share in the receipts or the disbursements column, and the line end.
void append_allocation_amount(std::string& out, int32_t share, bool receipt, uint8_t currency) {
  constexpr std::size_t kColumnGap = 16;
  if (!receipt) out.append(kColumnGap, ' ');
  out += static_cast<char>(currency);
  out += format_amount(share);
  if (receipt) out.append(kColumnGap, ' ');
  out += "\r\n";
}

}  // namespace

std::string_view transaction_print_extension(bool allocations) {
  return allocations ? ".PTW" : ".PTO";
}

std::string transaction_page_header(std::string_view year, bool allocations) {
  return "YEAR " + std::string(year) + std::string(7, ' ') + "List of All Transactions - " +
         (allocations ? "Showing Allocations" : "Not Showing Allocations") + "\n\r\n" + "\t" +
         std::string(3 + 40, ' ') + "     Receipts   Disbursements\r\n" + kDottedLine + "\r\n";
}

bool lists_allocations(const JournalRecord& record, bool allocations) {
  // Two unused banks out of three leave exactly one in use, which is what keeps transfers out.
  return allocations && record.allocated() && codes_equal_to(record, kNotUsed) == 2;
}

std::string allocation_heading_line(uint32_t number) {
  return std::string(26, ' ') + "Allocations In Transaction " + std::to_string(number) + "\r\n";
}

std::string allocation_line(const ListImage& properties, int property, int32_t share, bool receipt,
                            uint8_t currency) {
  std::string line;
  append_allocation_head(line, properties, property);
  append_allocation_amount(line, share, receipt, currency);
  return line;
}

AllocationLines::AllocationLines(const ListImage& properties, uint8_t currency)
    : currency_(currency) {
  heads_.reserve((kListItemCount + 1) * kAllocationHeadSize);
  for (int property = 0; property <= kListItemCount; ++property)
    append_allocation_head(heads_, properties, property);
}

void AllocationLines::append(std::string& out, int property, int32_t share, bool receipt) const {
  // The heads lie end to end from property 0, so property 7 starts at 7 * 50 = 350. This holds
  // only while every head is exactly kAllocationHeadSize long.
  out.append(heads_, static_cast<std::size_t>(property) * kAllocationHeadSize, kAllocationHeadSize);
  append_allocation_amount(out, share, receipt, currency_);
}

}  // namespace morvane
