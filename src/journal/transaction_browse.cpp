/*
 * Turns typed cells or an arrow key's step into a journal number, and picks the help rows for the
 * prompt. The stepping functions take the current number and return the new one, reading no file
 * themselves. Steps through all transactions keep their stop-then-wrap state in the caller's
 * marks, while the deleted-only searches keep none and put each candidate to the caller's test.
 */
#include "journal/transaction_browse.h"

#include <algorithm>

namespace morvane {

uint16_t transaction_number_value(std::string_view cells) {
  std::size_t at = 0;
  while (at < cells.size() && static_cast<uint8_t>(cells[at]) <= ' ') ++at;
  uint16_t value = 0;
  for (; at < cells.size() && cells[at] >= '0' && cells[at] <= '9'; ++at) {
    // The cast keeps 16 bits: the prompt's four cells reach 9,999 at most, but a longer number
    // above 65,535 would wrap.
    value = static_cast<uint16_t>(value * 10 + (cells[at] - '0'));
  }
  return value;
}

BrowseStep next_transaction_number(uint32_t number, uint32_t last, TransactionLookup& marks) {
  if (last == 0) return {0, false};
  number = std::min(number, last);
  // A set mark means the stop at the last number was already reported, so this step wraps. With
  // last 5, 4 gives 5 with at_end, and the next call from 5 gives 1.
  if (marks.forward_wrap && number == last) {
    marks.forward_wrap = false;
    return {1, false};
  }
  if (number < last) ++number;
  if (number != last) return {number, false};
  marks.forward_wrap = true;
  return {number, true};
}

BrowseStep previous_transaction_number(uint32_t number, uint32_t last, TransactionLookup& marks) {
  if (last == 0) return {0, false};
  number = std::min(number, last);
  if (number > 1) {
    --number;
  } else if (number == 0) {
    // 0 counts as just above the last, so backward browsing enters at the end of the journal.
    number = last;
  }
  if (marks.backward_wrap && number == 1) {
    marks.backward_wrap = false;
    return {last, false};
  }
  if (number != 1) return {number, false};
  marks.backward_wrap = true;
  return {number, true};
}

BrowseStep next_deleted_number(uint32_t number, uint32_t last, const DeletedTest& deleted) {
  if (number == 0) return {0, false};
  number = std::min(number, last);
  // From the last number no step is taken and that number is itself tested.
  if (number < last) ++number;
  for (; number <= last; ++number) {
    if (deleted(number)) return {number, false};
  }
  return {last + 1, true};
}

BrowseStep previous_deleted_number(uint32_t number, uint32_t last, const DeletedTest& deleted) {
  number = std::min(number, last);
  // The number is unsigned, so 0 must not be decremented; it drops through to the none-found
  // result.
  if (number > 0) --number;
  for (; number > 0; --number) {
    if (deleted(number)) return {number, false};
  }
  return {0, true};
}

namespace {

constexpr std::string_view kGeneralKeys =
    "F4 = Bank Balances               F5 = Go To Another Year         F10 = Main Menu";
constexpr std::string_view kCorrectionKeys =
    "F4 = Bank Balances   F5 = Another Year    F9 = Delete/Restore   F10 = Main Menu";
constexpr std::string_view kChooseDisplayed = "\"Enter\" = Choose Transaction Displayed";
// The space after each arrow code also ends the hex escape, which would take in a following hex
// digit.
constexpr std::string_view kBrowseKeys = " - Or, Press \x18 or \x19 Keys";

constexpr HelpRows kGeneralHelp = {{
    {0, "To Display a Transaction - Enter Transaction Number and Press \"Enter\""},
    {24, kBrowseKeys},
    {0, "\"Enter\" = Choose Transaction Displayed                          ESC = Up a Field"},
    {0, kGeneralKeys},
}};
constexpr HelpRows kCorrectionHelp = {{
    {0, "To Display A Transaction - Enter Transaction Number and Press \"Enter\""},
    {24, kBrowseKeys},
    {0, kChooseDisplayed},
    {0, kCorrectionKeys},
}};
constexpr HelpRows kDeleteRestoreHelp = {{
    {0, "To Display Any Transaction - Enter Transaction Number and Press \"Enter\""},
    {26, " - or, Press \x18 or \x19 - For Deleted Transactions Only"},
    {0, "\"Enter\" = Choose Transaction Displayed for Delete or Restore Action"},
    {0, kCorrectionKeys},
}};
constexpr HelpRows kHighlightListHelp = {{
    {0, "\x18 or \x19 = Move Highlight                                            ESC = Go Back"},
    {0, ""},
    {0, "\"Enter\" = Choose Item Highlighted"},
    {0, kGeneralKeys},
}};

}  // namespace

const HelpRows& lookup_help_rows(LookupHelp set) {
  switch (set) {
    case LookupHelp::correction:
      return kCorrectionHelp;
    case LookupHelp::delete_restore:
      return kDeleteRestoreHelp;
    case LookupHelp::highlight_list:
      return kHighlightListHelp;
    default:
      return kGeneralHelp;
  }
}

}  // namespace morvane
