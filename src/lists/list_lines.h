// The texts of the list screens and of the printed list, built as plain
// strings so that the screens and the printer only place them.
#pragma once

#include <string>
#include <string_view>

#include "lists/list_state.h"

namespace morvane {

// The screen line of entry `item` (1-250): its number padded to 5, then for
// an entry with a name the name padded to 45 characters in all, followed for
// an account by two blanks, its kind and two blanks (50), for a payor/payee
// by two blanks, its tentative account in 5 and its tentative property in 3
// (55). An empty entry is its number and blanks to 45, 50 or 55.
std::string format_list_line(const ListImage& list, ListKind kind, int item);
// The length of every line of a kind: 45, 55 or 50.
int list_line_width(ListKind kind);

// The column heading (at row 2, column 12, and in the printed list).
std::string_view list_heading(ListKind kind);
// "PROPERTY LIST", "PAYOR/PAYEE LIST" or "ACCOUNT LIST".
std::string_view list_title(ListKind kind);

// Help rows of the list screen, each 80 characters.
std::string list_help_row_21();
std::string list_help_row_22();
std::string list_help_row_23();
inline constexpr std::string_view kSelectHelp =
    "To Select: Press Adjacent Letter -OR- Press 'Enter'";
inline constexpr std::string_view kAddressKeyHelp = "F9 = Add Addresses";
// Bar mode: the left part of rows 21-23, each padded to blank what it replaces.
std::string bar_help_row_21();
std::string bar_help_row_22();
std::string bar_help_row_23();

// The amend and change-sequence help over rows 21-23 (240 characters).
std::string amend_help_text();
inline constexpr std::string_view kAmendPickHelp = "F1 = Acct#/Prop#";
std::string reorder_help_text();

// The right-hand column of the picker's letters: 72 for payor/payees, 67 otherwise.
int pick_letter_column(ListKind kind);
// The right edge of the pick box: 74 for payor/payees, 69 otherwise.
int pick_box_right(ListKind kind);
// The account and property boxes of a payor/payee's own pick are framed
// with double lines, every other box with single lines.
bool pick_box_is_double(ListKind kind, int pick_code, int running_command);

// End column of a tentative number field that shows `value`: the first
// column plus one for a value above 9 and one more above 99.
int number_field_end(int first_column, int value);

// Printed list.
// Lines a page holds before the paper changes: the first page's 51 entry
// lines follow the title and heading, which count as 7.
class ListPrintPage {
 public:
  // True before a line that starts a new sheet: the form feed goes first.
  bool starts_new_page() const { return counter_ == kPageEnd; }
  void begin_new_page() { counter_ = 1; }
  // Counts a printed line; true when the page is now full.
  bool count_line() { return ++counter_ == kPageEnd; }

 private:
  static constexpr int kPageEnd = 58;
  int counter_ = 7;
};

// "YEAR 1993 - PROPERTY LIST" after 27 blanks, then LF CR LF.
std::string print_title_line(ListKind kind, std::string_view year_text);
// The column heading after 12 blanks, then LF CR LF.
std::string print_heading_line(ListKind kind);
// A list line after 15 blanks, then CR LF.
std::string print_entry_line(std::string_view list_line);
inline constexpr std::string_view kPrinterWakeUp = "\x08\r";
inline constexpr std::string_view kFormFeed = "\r\f";

}  // namespace morvane
