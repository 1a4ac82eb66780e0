/*
 * Builds list rows, headings, help texts and print lines as strings, without touching screen or
 * printer. format_list_line sets the layout the rest follows: list_line_width gives its length,
 * the picker's letters and box edge stand to the right of it, and print_entry_line puts the same
 * text on paper. The switches over the list kind leave the payor/payee case to the final return.
 */
#include "lists/list_lines.h"

#include <array>

#include "app/commands.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

constexpr int kNumberWidth = 5;
constexpr int kNameLineWidth = 45;

// Text that is already longer is not cut; it pushes whatever follows to the right.
void pad_to(std::string& text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
}

std::string row_of(std::string_view left, std::size_t right_start, std::string_view right) {
  std::string row(left);
  pad_to(row, right_start);
  row += right;
  pad_to(row, 80);
  return row;
}

}  // namespace

int list_line_width(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return 45;
    case kAccountList:
      return 50;
    case kPayorPayeeList:
      break;
  }
  return 55;
}

std::string format_list_line(const ListImage& list, ListKind kind, int item) {
  std::string line = std::to_string(item);
  pad_to(line, kNumberWidth);
  // An entry without a name shows no kind, account or property, even when bytes 40 and 41 are set.
  if (name_length(item_name(list, item)) == 0) {
    pad_to(line, list_line_width(kind));
    return line;
  }
  line += item_name_to_nul(list, item);
  pad_to(line, kNameLineWidth);
  if (kind == kAccountList) {
    uint8_t account_kind = item_byte_40(list, item);
    // An account whose kind was never given shows a blank there.
    line += "  ";
    line += account_kind == 0 ? ' ' : static_cast<char>(account_kind);
    line += "  ";
  } else if (kind == kPayorPayeeList) {
    line += "  ";
    std::string account = tentative_account(list, item) == 0
                              ? std::string(" ")
                              : std::to_string(tentative_account(list, item));
    // Account 12 and property 7 give "12" with three blanks, then "7" with two: 8 characters that
    // bring the line from 47 to 55.
    pad_to(account, 5);
    line += account;
    std::string property = tentative_property(list, item) == 0
                               ? std::string()
                               : std::to_string(tentative_property(list, item));
    pad_to(property, 3);
    line += property;
  }
  return line;
}

std::string_view list_heading(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return "   NO.              PROPERTY NAME                       ";
    case kAccountList:
      return "   NO.       ACCOUNT NAME       RECEIPT/DISBURSEMENT";
    case kPayorPayeeList:
      break;
  }
  return "   NO.       PAYOR/PAYEE NAME          TENTATIVE ACCT/PROP";
}

std::string_view list_title(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return "PROPERTY LIST";
    case kAccountList:
      return "ACCOUNT LIST";
    case kPayorPayeeList:
      break;
  }
  return "PAYOR/PAYEE LIST";
}

std::string list_help_row_21() {
  return "F2 = Change Sequence of Items    ESC = Go Back    PgUp = Back Up a Page in List ";
}
std::string list_help_row_22() {
  return "F8 = Amend or Add to List                         PgDn = Go to Next Page in List";
}
std::string list_help_row_23() {
  return row_of("F7 = Print List", 65, "F10 = Main Menu");
}

// Wide enough to cover the "ESC = Go Back" of the view help, which does
// not apply while the bar moves.
std::string bar_help_row_21() {
  std::string row = "\x19 = Down a Line";
  pad_to(row, 50);
  return row;
}
std::string bar_help_row_22() {
  std::string row = "\x18 = Up a Line";
  pad_to(row, 25);
  return row;
}
std::string bar_help_row_23() {
  return "ESC = Exit Entry Mode";
}

// Codes 18 to 1B hex are arrows in the PC character set. The three rows run on in one string at 80
// characters each, so a change in the length of one shifts those after it.
std::string amend_help_text() {
  return std::string(
             "\x19 = Down w/o Entering           \x18 = Up a Line           F6 = Erase Current "
             "Field") +
         "\x1a = Advance in Field        \x1b = Backup in Field       Backspace = Backup & Erase" +
         "\"Enter\" = Advance a Field and Enter                        ESC = Exit Entry Mode";
}

std::string reorder_help_text() {
  return row_of("F8 = Exchange Item with Item Above", 64, "\x18 = Up a Field  ") +
         row_of("F9 = Exchange Item with Item Below", 64, "\x19 = Down a Field") +
         row_of("", 56, "ESC = Exit Exchange Mode");
}

// List lines start in column 15, so a payor/payee line of 55 ends in column 69 and an account line
// of 50 in column 64; the letter stands three columns further right, and the box edge two beyond
// that.
int pick_letter_column(ListKind kind) {
  return kind == kPayorPayeeList ? 72 : 67;
}

int pick_box_right(ListKind kind) {
  return kind == kPayorPayeeList ? 74 : 69;
}

// Double lines need a tentative pick whose account or property list is now shown, and a running
// command other than the payor/payee list itself. The same pick made from that menu command gets
// single lines.
bool pick_box_is_double(ListKind kind, int pick_code, int running_command) {
  bool tentative = pick_code == pick::kTentativeAccount || pick_code == pick::kTentativeProperty;
  return kind != kPayorPayeeList && tentative && running_command != menu::kPayorPayeeList;
}

int number_field_end(int first_column, int value) {
  return first_column + (value > 9 ? 1 : 0) + (value > 99 ? 1 : 0);
}

std::string print_title_line(ListKind kind, std::string_view year_text) {
  std::string line(27, ' ');
  line += "YEAR ";
  line += year_text;
  line += " - ";
  line += list_title(kind);
  line += "\n\r\n";
  return line;
}

std::string print_heading_line(ListKind kind) {
  std::string line(12, ' ');
  line += list_heading(kind);
  line += "\n\r\n";
  return line;
}

// The 15 blanks here and the 12 before the heading match the screen columns of both, so the
// printed columns line up as they do on the screen.
std::string print_entry_line(std::string_view list_line) {
  std::string line(15, ' ');
  line += list_line;
  line += "\r\n";
  return line;
}

}  // namespace morvane
