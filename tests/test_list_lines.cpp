/*
 * Checks the fixed texts of the list screen and the list printout: entry lines, headings, help
 * rows, the frame of the pick box and the page breaks. The columns matter as much as the words,
 * because screen and printer place these strings by position, so many checks are on exact widths
 * and offsets. The last test runs the page counter alone, without a printer.
 */
#include <gtest/gtest.h>

#include "lists/list_file.h"
#include "lists/list_lines.h"

namespace morvane {
namespace {

// resize also cuts a text longer than the width, so the result has exactly that many characters.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

struct LineCase {
  ListKind kind;
  const char* name;
  uint8_t byte_40;
  uint8_t byte_41;
  const char* after_name;  // what follows the 40 name columns
};

// A line is 5 columns of number, 40 of name and a tail set by the list: none for properties, 5
// columns for accounts, 10 for payors/payees. That gives widths of 45, 50 and 55. An entry without
// a name keeps its full width but shows a blank tail, even when bytes 40 and 41 are set.
TEST(FormatListLine, NamedAndEmptyEntriesOfEachList) {
  const LineCase cases[] = {
      {kPropertyList, "ELM STREET", 0, 0, ""},
      {kPropertyList, "", 0, 0, ""},
      {kAccountList, "RENT", 'R', 0, "  R  "},
      {kAccountList, "", 'D', 0, "     "},
      // An account whose kind was never given shows a blank there.
      {kAccountList, "REPAIRS", 0, 0, "     "},
      // Tentative account 7, no tentative property: the 7 and seven blanks.
      {kPayorPayeeList, "SMITH", 7, 0, "  7       "},
      {kPayorPayeeList, "SMITH", 0, 12, "       12 "},
      {kPayorPayeeList, "SMITH", 250, 250, "  250  250"},
      {kPayorPayeeList, "", 5, 5, "          "},
  };
  for (const auto& c : cases) {
    ListImage list{};
    make_blank_list(list);
    set_item_name(list, 7, c.name);
    set_item_byte_40(list, 7, c.byte_40);
    set_item_byte_41(list, 7, c.byte_41);
    std::string line = format_list_line(list, c.kind, 7);
    EXPECT_EQ(line, "7    " + padded(c.name, 40) + c.after_name) << c.kind << " " << c.name;
    EXPECT_EQ(static_cast<int>(line.size()), list_line_width(c.kind));
  }
}

TEST(FormatListLine, NameEndsAtItsFirstNulAndThreeDigitNumbersKeepTheColumns) {
  ListImage list{};
  make_blank_list(list);
  std::string name = "AB";
  // The NUL is appended on its own because a plain literal would end there. The record holds "CD"
  // too, but the line stops at "AB" and pads with blanks.
  name += '\0';
  name += "CD";
  set_item_name(list, 250, name);
  EXPECT_EQ(format_list_line(list, kPropertyList, 250), "250  " + padded("AB", 40));
  // Forty characters fill the name columns exactly.
  set_item_name(list, 1, std::string(40, 'X'));
  EXPECT_EQ(format_list_line(list, kPropertyList, 1), "1    " + std::string(40, 'X'));
}

TEST(ListTexts, HeadingsAndHelpRows) {
  EXPECT_EQ(list_heading(kPropertyList),
            "   NO.              PROPERTY NAME                       ");
  EXPECT_EQ(list_heading(kPayorPayeeList),
            "   NO.       PAYOR/PAYEE NAME          TENTATIVE ACCT/PROP");
  EXPECT_EQ(list_heading(kAccountList), "   NO.       ACCOUNT NAME       RECEIPT/DISBURSEMENT");
  for (const std::string& row : {list_help_row_21(), list_help_row_22(), list_help_row_23()}) {
    EXPECT_EQ(row.size(), 80u) << row;
  }
  EXPECT_EQ(list_help_row_23().substr(65), "F10 = Main Menu");
  // The 240 characters are three screen rows of 80, so offsets 80 and 160 begin the second and
  // third row.
  EXPECT_EQ(amend_help_text().size(), 240u);
  EXPECT_EQ(amend_help_text().substr(160, 7), "\"Enter\"");
  std::string reorder = reorder_help_text();
  ASSERT_EQ(reorder.size(), 240u);
  EXPECT_EQ(reorder.substr(64, 16), "\x18 = Up a Field  ");
  EXPECT_EQ(reorder.substr(80, 34), "F9 = Exchange Item with Item Below");
  EXPECT_EQ(reorder.substr(160 + 56), "ESC = Exit Exchange Mode");
}

// The payor/payee box reaches 5 columns further right than the others, and the letters stand 2
// columns inside the right border: 74 and 72, or 69 and 67.
TEST(ListTexts, PickBoxFrame) {
  EXPECT_EQ(pick_box_right(kPayorPayeeList), 74);
  EXPECT_EQ(pick_box_right(kAccountList), 69);
  EXPECT_EQ(pick_letter_column(kPayorPayeeList), 72);
  EXPECT_EQ(pick_letter_column(kPropertyList), 67);
  EXPECT_TRUE(pick_box_is_double(kAccountList, 6, 2));
  EXPECT_TRUE(pick_box_is_double(kPropertyList, 20, 8));
  EXPECT_FALSE(pick_box_is_double(kAccountList, 6, 13));
  EXPECT_FALSE(pick_box_is_double(kAccountList, 2, 2));
  EXPECT_FALSE(pick_box_is_double(kPayorPayeeList, 6, 2));
}

// The result is the column of the last digit: 100 starting at 67 ends at 69. Zero still takes one
// column.
TEST(ListTexts, NumberFieldEnd) {
  EXPECT_EQ(number_field_end(62, 0), 62);
  EXPECT_EQ(number_field_end(62, 9), 62);
  EXPECT_EQ(number_field_end(62, 10), 63);
  EXPECT_EQ(number_field_end(67, 100), 69);
}

TEST(ListPrintLines, TitleHeadingAndEntry) {
  EXPECT_EQ(print_title_line(kAccountList, "1993"),
            std::string(27, ' ') + "YEAR 1993 - ACCOUNT LIST\n\r\n");
  EXPECT_EQ(print_heading_line(kPropertyList),
            std::string(12, ' ') + std::string(list_heading(kPropertyList)) + "\n\r\n");
  EXPECT_EQ(print_entry_line("1    A"), std::string(15, ' ') + "1    A\r\n");
}

TEST(ListPrintPage, FiftyOneLinesOnTheFirstPageThenFiftySeven) {
  ListPrintPage page;
  int lines = 0;
  std::vector<int> page_ends;
  for (int entry = 1; entry <= 200; ++entry) {
    // starts_new_page is asked before an entry is counted, and count_line reports the line that
    // fills the page. The first page holds 51 entries and later ones 57, so the ends fall at 51,
    // 108 and 165; the next would be 222, past the 200 entries here.
    if (page.starts_new_page()) page.begin_new_page();
    ++lines;
    if (page.count_line()) page_ends.push_back(lines);
  }
  EXPECT_EQ(page_ends, (std::vector<int>{51, 108, 165}));
}

}  // namespace
}  // namespace morvane
