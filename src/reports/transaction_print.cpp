#include "reports/transaction_print.h"

#include <algorithm>

#include "journal/listing_block.h"
#include "journal/money.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

int codes_equal_to(const JournalRecord& record, uint8_t code) {
  int count = 0;
  for (int bank = 1; bank <= 3; ++bank) count += record.bank_effect(bank) == code ? 1 : 0;
  return count;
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
  return allocations && record.allocated() && codes_equal_to(record, kNotUsed) == 2;
}

std::string allocation_heading_line(uint32_t number) {
  return std::string(26, ' ') + "Allocations In Transaction " + std::to_string(number) + "\r\n";
}

std::string allocation_line(const ListImage& properties, int property, int32_t share, bool receipt,
                            uint8_t currency) {
  std::string name = item_name_text(properties, property);
  std::replace(name.begin(), name.end(), '\0', ' ');
  const std::string amount = std::string(1, static_cast<char>(currency)) + format_amount(share);
  const std::string blanks(16, ' ');
  return padded("Prop " + std::to_string(property), 9) + padded(name, 41) +
         (receipt ? amount + blanks : blanks + amount) + "\r\n";
}

}  // namespace morvane
