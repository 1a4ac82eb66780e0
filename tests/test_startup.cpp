/*
 * Runs the start-up of the program against a scripted console: the animated opening screen, its
 * prompt, and the search for the year list MVND. A test builds a Harness with a key script and,
 * where needed, a date, puts the file or a failure in place, and then calls run(). The result has
 * no value when the keys run out while the program still waits, and otherwise holds the exit
 * status. Files and failures have to be in place before run(), and keys added with type() are for
 * a further run, which starts again at the opening screen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "app/startup.h"
#include "support/harness.h"

namespace morvane {
namespace {

using testing::Harness;

// The first byte is the active year counted from 1959, so 34 means 1993.
std::vector<uint8_t> blank_year_list() {
  std::vector<uint8_t> bytes(751, 0);
  bytes[0] = 34;
  return bytes;
}

TEST(StartupAnimation, DrawsTheNameThenTheSubtitleInsideTheirArea) {
  const auto& cells = startup_animation();
  // The subtitle has 31 characters and takes the last 31 cells. The loop further down starts at
  // size() - 31, which would wrap round to a huge index in a shorter list, so the test has to stop
  // here first.
  ASSERT_GT(cells.size(), 31u);
  std::set<std::pair<int, int>> places;
  for (std::size_t at = 0; at + 31 < cells.size(); ++at) {
    EXPECT_GE(cells[at].row, 1);
    EXPECT_LE(cells[at].row, 5);
    EXPECT_GE(cells[at].col, 9);
    EXPECT_LE(cells[at].col, 70);
    EXPECT_GE(cells[at].glyph, 1);
    EXPECT_LE(cells[at].glyph, 10);  // box-drawing glyphs only
    EXPECT_TRUE(places.insert({cells[at].row, cells[at].col}).second) << "cell drawn twice";
  }
  std::string subtitle;
  for (std::size_t at = cells.size() - 31; at < cells.size(); ++at) {
    EXPECT_EQ(cells[at].row, 6);
    // The text collected so far gives the offset, so the subtitle must run from column 25 to 55
    // without a gap.
    EXPECT_EQ(cells[at].col, 25 + static_cast<int>(subtitle.size()));
    subtitle += kAnimationGlyphs[cells[at].glyph];
  }
  EXPECT_EQ(subtitle, "REAL ESTATE ACCOUNTING SOFTWARE");
}

TEST(Startup, OpeningScreenHasFramePromptAndFirstGlyphWhenAKeyStopsIt) {
  Harness h;  // no key at all: the first pause waits for good
  EXPECT_FALSE(h.run());
  EXPECT_EQ(
      h.row(0), "╔" + std::string() + [] {
        // The bar is three bytes in UTF-8, so a string cannot be filled with it by count and
        // character. With the two corners, 78 bars make a row of 80 cells.
        std::string s;
        for (int i = 0; i < 78; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(h.row(10).substr(0, 3), "╠");
  EXPECT_EQ(h.text(24, 11, 58), "PRESS 'Y' TO CHOOSE YEAR OR ANY OTHER KEY FOR DEFAULT YEAR");
  const auto& first = startup_animation().front();
  EXPECT_EQ(h.console.character(first.row, first.col),
            static_cast<uint8_t>(kAnimationGlyphs[first.glyph]));
  EXPECT_EQ(h.console.attribute(first.row, first.col), 0x71);
  const auto& second = startup_animation()[1];
  // The first cell is drawn before the first pause and the second after it. As no key ends that
  // pause, the second place must still be blank.
  EXPECT_EQ(h.console.character(second.row, second.col), ' ');
  EXPECT_FALSE(h.console.display().cursor_visible);
}

TEST(Startup, PromptAnswers) {
  struct Case {
    const char* keys;
    std::optional<int> status;
    bool choose_year;
  } cases[] = {
      {"P", 1, false},
      {"p", 1, false},
      {"y", std::nullopt, true},
      {"Y", std::nullopt, true},
      {"{F1}", std::nullopt, false},
      {"x", std::nullopt, false},
  };
  for (const auto& c : cases) {
    Harness h(c.keys);
    // With a year list in place, the menu for a missing list does not come up and take keys, so
    // the status depends on the prompt's answer alone.
    testing::write_bytes(h.file("MVND"), blank_year_list());
    EXPECT_EQ(h.run(), c.status) << c.keys;
    EXPECT_EQ(h.app.startup.choose_year, c.choose_year) << c.keys;
    EXPECT_EQ(h.console.keys_left(), 0u) << c.keys;  // the scan code was read and dropped
  }
}

TEST(Startup, MakeBlankYearListWritesTheFileAndOpensTheChooserOnThisYear) {
  struct Case {
    int today;
    // The index is the year less 1959, held between 1 and 127. 2026 gives 67, 1950 would give -9
    // and becomes 1, and 2200 would give 241 and becomes 127, which the chooser shows as 2086.
    int active_index;
  } cases[] = {{2026, 67}, {1993, 34}, {1960, 1}, {1950, 1}, {2086, 127}, {2200, 127}};
  for (const auto& c : cases) {
    Harness h("x{Down}{Enter}", CalendarDate{c.today, 6, 1, 0});
    EXPECT_FALSE(h.run());
    std::vector<uint8_t> expected(751, 0);
    expected[0] = static_cast<uint8_t>(c.active_index);
    EXPECT_EQ(testing::read_bytes(h.file("MVND")), expected) << c.today;
    EXPECT_EQ(h.text(0, 0, 7), "MORVANE");
    EXPECT_EQ(h.text(10, 24, 4), std::to_string(c.active_index + 1959)) << c.today;
  }
}

TEST(Startup, YearListMenuScreenAndLimits) {
  Harness h("x{Up}{Down}{Down}{Down}");
  EXPECT_FALSE(h.run());
  EXPECT_EQ(h.text(6, 22, 36), "Year List Not Found on Current Drive");
  EXPECT_EQ(h.attribute(6, 22), 0x06);
  EXPECT_EQ(h.text(10, 25, 31), "          Search Again         ");
  EXPECT_EQ(h.text(12, 27, 26), " Make Blank Year List File");
  EXPECT_EQ(h.row(21),
            "\"Enter\" = Choose Highlighted Program                            ↑ = Up a Field  ");
  EXPECT_EQ(h.row(22), std::string(64, ' ') + "↓ = Down a Field");
  // ↑ on the first choice stays; ↓ twice reaches the last and a third ↓ stays.
  EXPECT_EQ(h.attribute(14, 25), 0x70);
  // Choices are 31 columns wide from column 25, so checking 25 and 55 shows that the whole bar is
  // in reverse.
  EXPECT_EQ(h.attribute(14, 55), 0x70);
  EXPECT_EQ(h.attribute(10, 25), 0x17);
  EXPECT_EQ(h.attribute(12, 25), 0x17);
}

TEST(Startup, YearListMenuChoices) {
  {
    Harness h("x{Down}{Down}{Enter}");
    EXPECT_EQ(h.run(), 0);  // Terminate the Program
    EXPECT_FALSE(std::filesystem::exists(h.file("MVND")));
  }
  {
    Harness h("x{Enter}");
    EXPECT_FALSE(h.run());  // Search Again finds nothing and shows the menu again
    EXPECT_EQ(h.text(6, 22, 36), "Year List Not Found on Current Drive");
    EXPECT_EQ(h.attribute(10, 25), 0x70);
  }
}

TEST(Startup, ShortYearListIsReadAsFarAsItGoes) {
  Harness h("x");
  testing::write_bytes(h.file("MVND"), {40, 67});
  EXPECT_FALSE(h.run());
  EXPECT_EQ(h.app.years.year_list.bytes[0], 40);
  EXPECT_EQ(h.app.years.year_list.bytes[1], 67);
  EXPECT_EQ(h.app.years.year_list.bytes[2], 0);
}

TEST(Startup, FailedBlankYearListEndsTheProgramWithStatusOne) {
  Harness h("x{Down}{Enter}");
  h.drives.fail_writes_to("MVND");
  EXPECT_FALSE(h.run());
  EXPECT_NE(h.row(17).find("Error Writing Year File"), std::string::npos);
  EXPECT_EQ(h.console.beeps(), 1);
  // A failed write must not leave a partial MVND behind, or the next start would take it for a
  // real list.
  EXPECT_FALSE(std::filesystem::exists(h.file("MVND")));
  // The first run ended at the message for want of a key. This script goes the whole way again,
  // and its last Enter answers the message.
  h.console.type("x{Down}{Enter}{Enter}");
  EXPECT_EQ(h.run(), 1);
}

// MVND as something that is there but cannot be read.
enum class Unusable { unreadable, directory, fifo };

TEST(Startup, AYearListThatIsThereButCannotBeReadEndsTheProgram) {
  struct Case {
    Unusable kind;
    const char* message;
  } cases[] = {
      {Unusable::unreadable, "Cannot Open MVND - Permission Denied"},
      {Unusable::directory, "Cannot Open MVND - Not a Regular File"},
      {Unusable::fifo, "Cannot Open MVND - Not a Regular File"},
  };
  for (const auto& c : cases) {
    Harness h("x");
    switch (c.kind) {
      case Unusable::unreadable:
        testing::write_bytes(h.file("MVND"), blank_year_list());
        h.drives.deny_access_to("MVND", Drives::Denied::reading);
        break;
      case Unusable::directory:
        std::filesystem::create_directory(h.file("MVND"));
        break;
      case Unusable::fifo:
        // Opening a pipe for reading waits until something writes to it, so the program has to
        // look at the file type before it opens MVND, or this case would hang.
        ASSERT_EQ(::mkfifo(h.file("MVND").c_str(), 0666), 0);
        break;
    }
    auto type_before = std::filesystem::status(h.file("MVND")).type();
    EXPECT_FALSE(h.run()) << c.message;
    EXPECT_NE(h.row(17).find(c.message), std::string::npos) << h.row(17);
    EXPECT_EQ(h.console.beeps(), 1);
    h.console.type("x{Enter}");
    EXPECT_EQ(h.run(), 1) << c.message;
    // The menu for a missing list could write a blank one here. An unchanged type shows that the
    // directory or pipe was not replaced.
    EXPECT_EQ(std::filesystem::status(h.file("MVND")).type(), type_before)
        << "nothing made in its place: " << c.message;
    if (c.kind == Unusable::unreadable) {
      EXPECT_EQ(testing::read_bytes(h.file("MVND")), blank_year_list());
    }
  }
}

}  // namespace
}  // namespace morvane
