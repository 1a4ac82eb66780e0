// One check as printer lines: which transactions are printed as checks, the
// text of every item for a transaction, and the lines a format lays them
// out in. Plain functions; print_checks.h sends the lines to the printer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/check_format.h"
#include "journal/journal_state.h"
#include "lists/list_state.h"

namespace morvane {

// Whether transaction `number` is printed, for which amount, or why not.
enum class CheckRefusal : uint8_t {
  none,
  deleted_or_too_large,
  transfer,
  positive_receipt,
  negative_disbursement,
};
struct CheckDecision {
  CheckRefusal refusal = CheckRefusal::none;
  int32_t amount = 0;  // the amount printed: a receipt's sign turned
  bool operator==(const CheckDecision&) const = default;
};
// A payment prints: a disbursement of 0 or more, or a receipt of 0 or less
// for its amount turned positive; no check is above 99,999.99.
CheckDecision decide_check(const JournalRecord& record);
// "Not Printing No. 7 Because Is a Bank Transfer".
std::string refusal_message(CheckRefusal refusal, uint32_t number, uint8_t currency);

// The refusals of a run, listed at its end when Alt+S let the run go on
// past them: each refusal's message, a page of `rows` lines at a time.
struct RefusedCheck {
  uint32_t number = 0;
  CheckRefusal refusal = CheckRefusal::none;
};
std::vector<std::vector<std::string>> refused_check_pages(const std::vector<RefusedCheck>& refused,
                                                          uint8_t currency, std::size_t rows);

// What the items print for one transaction.
struct CheckSettings {
  bool month_first = true;
  uint8_t currency = '$';
  std::string year_two_digits;  // "93"
};
struct CheckTexts {
  std::string date;
  std::string comment;
  std::string words;
  std::string numeral;
  std::string payee;
  std::string transaction;
  std::string check_number;
  std::array<std::string, 3> address;
  std::string account_name;
  std::string property_name;
  std::string account_number;
  std::string property_number;
};
// `amount` as decided; `address` the payor/payee's 120 address bytes, empty
// when there is none (or for a special payor/payee).
CheckTexts check_texts(const CurrentTransaction& transaction, uint32_t number, int32_t amount,
                       const ListState& lists, std::span<const uint8_t> address,
                       const CheckSettings& settings);
std::string_view item_text(const CheckTexts& texts, uint8_t item);

// Exactly `format.lines` lines, without line ends, none longer than 80
// characters. Each row's item starts at its column, or straight after the
// text before it when that runs past the column; rows end at the first
// empty one, and a row whose line is past the check's last ends it too.
std::vector<std::string> check_lines(const CheckFormat& format, const CheckTexts& texts);

// Bytes up to the first NUL, other control characters as blanks, padded
// with blanks to (or cut at) `width`: what a name field prints.
std::string printable_field(std::string_view bytes, std::size_t width);

}  // namespace morvane
