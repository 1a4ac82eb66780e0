// F7 on the list screen: the list on the printer, page by page.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "lists/list_lines.h"
#include "support/golden.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using testing::golden;
using testing::ListWorld;
using testing::screen_title;

// The search resumes one character after each hit, which makes no difference for "\r\n" and "\f",
// as neither can overlap itself.
int count_of(const std::string& text, std::string_view what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The printed line of entry `item` named "P<item>".
std::string entry(int item) {
  // Rebuilt by hand from 15 blanks, 5 columns of number and 40 of name, so the expected output
  // does not depend on format_list_line.
  std::string number = std::to_string(item);
  number.resize(5, ' ');
  std::string name = "P" + std::to_string(item);
  name.resize(40, ' ');
  return std::string(15, ' ') + number + name + "\r\n";
}

// Entry lines printed: every CR LF but those ending the title and the heading.
int entry_lines(const std::string& output) {
  // Title and heading each end in "\n\r\n", which holds one CR LF. The result is right only for
  // output that contains both exactly once; later pages do not repeat them.
  return count_of(output, "\r\n") - 2;
}

std::string head(ListKind kind) {
  return print_title_line(kind, "1993") + print_heading_line(kind);
}

TEST(PrintList, SixtyEntriesMakeTwoPages) {
  ListWorld w;
  w.name_many(kPropertyList, 60, "P");
  // The poll count holds Enter back while the first page prints, since a key seen between entries
  // would stop the printing. Enter then answers the paper prompt after entry 51.
  EXPECT_FALSE(w.run("m{F7}{Poll 1000}{Enter}"));
  const std::string& out = w.h.printer.output;
  EXPECT_EQ(out, golden("lists_print_60.prn", out));
  // Page two goes straight on with entry 52, without title or heading, and both pages close with
  // "\r\f".
  std::string expected = "\x08\r" + head(kPropertyList);
  for (int item = 1; item <= 51; ++item) expected += entry(item);
  expected += "\r\f";
  for (int item = 52; item <= 60; ++item) expected += entry(item);
  expected += "\r\f";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(w.h.text(23, 0, 31), "Printing of List Complete      ");
  EXPECT_EQ(screen_title(w.h), "PROPERTY LIST");
  // The run is handed on as one job while the list screen is still up.
  EXPECT_EQ(w.h.printer.jobs_ended, 1);
}

TEST(PrintList, WaitsForThePaperAfterAFullPage) {
  ListWorld w;
  w.name_many(kPropertyList, 60, "P");
  EXPECT_FALSE(w.run("m{F7}"));
  EXPECT_EQ(w.h.text(23, 0, 28), "Change Paper and Press Enter");
  EXPECT_EQ(entry_lines(w.h.printer.output), 51);
  // The form feed is sent after the prompt is answered, so none has gone out while the program
  // waits.
  EXPECT_EQ(count_of(w.h.printer.output, "\f"), 0);
}

TEST(PrintList, SkipsEmptyEntriesAndFollowsTheDisplayOrder) {
  ListWorld w;
  w.name(kPayorPayeeList, 4, "SMITH");
  set_item_byte_40(w.list(kPayorPayeeList), 4, 7);
  w.name(kPayorPayeeList, 9, "JONES");
  // Items 1 and 9 swap places so that the order stays a permutation. Item 9 then prints before
  // item 4 but keeps its own number.
  set_display_order(w.list(kPayorPayeeList), 9, 1);
  set_display_order(w.list(kPayorPayeeList), 1, 9);
  EXPECT_FALSE(w.run("l{F7}"));
  ListImage& list = w.list(kPayorPayeeList);
  EXPECT_EQ(w.h.printer.output, "\x08\r" + head(kPayorPayeeList) +
                                    print_entry_line(format_list_line(list, kPayorPayeeList, 9)) +
                                    print_entry_line(format_list_line(list, kPayorPayeeList, 4)) +
                                    "\r\f");
  EXPECT_EQ(print_title_line(kPayorPayeeList, "1993"),
            std::string(27, ' ') + "YEAR 1993 - PAYOR/PAYEE LIST\n\r\n");
}

TEST(PrintList, AListWithoutNamesPrintsItsTitleHeadingAndAFormFeed) {
  ListWorld w;
  EXPECT_FALSE(w.run("n{F7}"));
  EXPECT_EQ(w.h.printer.output, "\x08\r" + head(kAccountList) + "\r\f");
}

// Exactly 51 entries fill page one with nothing left for a second, so the end of the page and the
// end of the list must not each send a form feed.
TEST(PrintList, AFullLastPageEndsWithOneFormFeed) {
  ListWorld w;
  w.name_many(kPropertyList, 51, "P");
  EXPECT_FALSE(w.run("m{F7}{Poll 1000}{Enter}"));
  const std::string& out = w.h.printer.output;
  EXPECT_EQ(count_of(out, "\f"), 1);
  EXPECT_EQ(out.substr(out.size() - 2 - entry(51).size()), entry(51) + "\r\f");
}

TEST(PrintList, AKeyStopsThePrintingAfterTheCurrentEntry) {
  ListWorld w;
  w.name_many(kPropertyList, 10, "P");
  // The keyboard is polled once per entry here, so x arrives after the third. The page is still
  // ejected and the run reported as complete.
  EXPECT_FALSE(w.run("m{F7}{Poll 3}x"));
  EXPECT_EQ(w.h.printer.output,
            "\x08\r" + head(kPropertyList) + entry(1) + entry(2) + entry(3) + "\r\f");
  EXPECT_EQ(w.h.text(23, 0, 25), "Printing of List Complete");
  EXPECT_EQ(screen_title(w.h), "PROPERTY LIST");
  // The key that stopped the printing is used up and leaves no command behind.
  EXPECT_EQ(w.h.app.commands.pending, pending::kNone);
}

TEST(PrintList, F10AtThePaperChange) {
  // Account and payor/payee lists: printing stops and the menu follows.
  for (ListKind kind : {kAccountList, kPayorPayeeList}) {
    ListWorld w;
    w.name_many(kind, 60, "P");
    EXPECT_FALSE(w.run(std::string(kind == kAccountList ? "n" : "l") + "{F7}{Poll 1000}{F10}"));
    // The full page still gets its form feed before the main menu appears, and the nine remaining
    // entries are dropped.
    EXPECT_EQ(entry_lines(w.h.printer.output), 51);
    EXPECT_EQ(count_of(w.h.printer.output, "\f"), 1);
    EXPECT_EQ(screen_title(w.h), "MAIN MENU");
  }
  // The property list simply goes on.
  ListWorld w;
  w.name_many(kPropertyList, 60, "P");
  // F10 acts like Enter at this prompt, so all 60 entries print and the list screen stays.
  EXPECT_FALSE(w.run("m{F7}{Poll 1000}{F10}"));
  EXPECT_EQ(entry_lines(w.h.printer.output), 60);
  EXPECT_EQ(screen_title(w.h), "PROPERTY LIST");
}

}  // namespace
}  // namespace morvane
