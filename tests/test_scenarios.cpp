// Screen scenarios: each file under tests/scenarios is one CTest; the
// driver itself is tested here on small scenarios whose checks are wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/scenario.h"
#include "support/year_data.h"

namespace morvane {
namespace {

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
  // The failure quotes the whole text, so a failed search shows what was there instead of a bare
  // false.
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

TEST(Scenario, FromFile) {
  const char* path = std::getenv("MORVANE_SCENARIO");
  // The scenario's path comes from the environment, so a plain run of the test binary has none and
  // skips instead of failing.
  if (path == nullptr) GTEST_SKIP() << "run through CTest: one test per scenario file";
  auto outcome = testing::play_scenario_file(path);
  EXPECT_EQ(outcome.diff, "") << "in " << path;
}

// Fixtures and golden files are found beside the scenario folder.
testing::ScenarioOutcome play(const std::string& text) {
  // A mistake in the scenario text makes the parser throw, which fails the calling test before
  // anything is played.
  return testing::play_scenario(
      testing::parse_scenario(text, std::string(MORVANE_SCENARIO_DIR) + "/driver_test.scn"));
}

// Each checkpoint sees the screen where the program waits after its keys:
// the bar is on row 10 after "x" and on row 12 only after {Down}.
TEST(ScenarioDriver, AWrongCheckpointNamesItsLineRowAndBothTexts) {
  const auto outcome = play(
      "keys: x\n"
      "screen: 10\n"
      "                                   Search Again\n"
      "attributes: 12\n"
      ".........................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n"
      "keys: {Down}\n"
      "screen: 12\n"
      "                            Make Blank Year List Fil\n"
      "attributes: 12\n"
      ".........................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n");
  EXPECT_EQ(outcome.diff,
            "line 4, after keys \"x\":\n"
            "  row 12\n"
            "    expected: .........................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n"
            "    actual:   ...........................MMMMMMMMMMMMMMMMMMMMMMMMMM\n"
            "line 7, after keys \"{Down}\":\n"
            "  row 12\n"
            "    expected:                             Make Blank Year List Fil\n"
            "    actual:                               Make Blank Year List File\n");
  // What an update writes holds what was seen, and passes.
  EXPECT_EQ(play(outcome.rewritten).diff, "");
  // A replay would also pass if the wrong checks had been dropped, so this looks for the row as it
  // was seen, under its own heading.
  EXPECT_TRUE(contains(outcome.rewritten, "attributes: 12\n...........................MMMM"));
}

TEST(ScenarioDriver, FileAndStatusChecks) {
  const auto outcome = play(
      "keys: x{Down}{Enter}\n"  // Make Blank Year List File: the chooser then waits
      "file: MVND size 750\n"
      "file: MVND at 750: 00 00\n"
      "file: MVND absent\n"
      "file: D/MVN1991J size 0\n"
      "status: 0\n");
  EXPECT_EQ(outcome.diff,
            "line 2, after keys \"x{Down}{Enter}\":\n"
            "  size\n    expected: 750\n    actual:   751\n"
            "line 3, after keys \"x{Down}{Enter}\":\n"
            "  bytes at 750:\n    expected: 00 00\n    actual:   00 (it ends after 751 bytes)\n"
            "line 4, after keys \"x{Down}{Enter}\":\n"
            "  expected no file, found one of 751 bytes\n"
            "line 5, after keys \"x{Down}{Enter}\":\n"
            "  expected the file, found none\n"
            "line 6, after keys \"x{Down}{Enter}\":\n"
            "  status\n    expected: 0\n    actual:   still waiting for a key\n");
  EXPECT_EQ(play(outcome.rewritten).diff, "");
}

TEST(ScenarioDriver, AProgramThatEndsEarlyLeavesCheckpointsAndKeysOver) {
  const auto outcome = play(
      "keys: x{Down}{Down}{Enter}\n"  // Terminate the Program
      "screen: 10\n"
      "                                   Search Again\n"
      "keys: {Down}\n"
      "status: 0\n");
  EXPECT_EQ(outcome.diff,
            "line 2, after keys \"x{Down}{Down}{Enter}\":\n"
            "  not reached: the program ended with status 0\n"
            "the program ended with 2 key bytes unread\n");
  // Without a status line a scenario has to finish with the program waiting, so even an end with
  // status 0 is a difference.
  EXPECT_EQ(play("keys: x{Down}{Down}{Enter}\n").diff,
            "the program ended with status 0 where the scenario expects it to wait for a key\n");
}

TEST(ScenarioDriver, PrinterChecks) {
  // PINE and PINE ROAD both print as 316 bytes, so the size cannot tell them apart. The first
  // difference is the R (52) against a space (20) at byte 277.
  const auto outcome = play(
      "year: 1991 D\n"
      "property: 1 ELM STREET\n"
      "property: 2 OAK AVENUE\n"
      "property: 3 PINE\n"  // the golden file has PINE ROAD
      "keys: xm{F7}\n"
      "printer: at 0: 08 0A\n"
      "printer: size 300\n"
      "printer: golden lists_property_print.prn\n");
  EXPECT_TRUE(contains(outcome.diff,
                       "line 6, after keys \"xm{F7}\":\n"
                       "  bytes at 0:\n    expected: 08 0A\n    actual:   08 0D\n"));
  EXPECT_TRUE(contains(outcome.diff,
                       "line 7, after keys \"xm{F7}\":\n"
                       "  size\n    expected: 300\n    actual:   316\n"));
  EXPECT_TRUE(contains(outcome.diff,
                       "line 8, after keys \"xm{F7}\":\n"
                       "  differs from lists_property_print.prn at byte 277 "
                       "(expected 52, printed 20); 316 bytes expected, 316 printed\n"
                       "    expected:           3    PINE ROAD "));
  // The mismatch hands back one golden file whose content is what was printed, with spaces where
  // ROAD stood.
  ASSERT_EQ(outcome.golden_files.size(), 1u);
  EXPECT_TRUE(contains(outcome.golden_files[0].second, "3    PINE  "));
}

// A year's files made blank with list entries, a hex fixture decoded on
// copy, and checks before the first key.
TEST(ScenarioDriver, YearAndFixtureSetUp) {
  // A list name fills 40 bytes: REPAIRS is 7 letters and 33 NULs, SMITH 5 and 35. The two bytes
  // given after the bar follow it. The offsets fit items of 42 bytes, as 537 + 5 * 42 = 747.
  const auto outcome = play(
      "year: 1991 D\n"
      "account: 2 REPAIRS | D\n"
      "payor: 7 SMITH | 2 3\n"
      "fixture: journal_damaged D\n"
      "file: MVND at 0: 20\n"
      "file: MVND at 32: 44\n"
      "file: D/MVN1991A at 537: 52 45 50 41 49 52 53 00*33 44 00\n"
      "file: D/MVN1991P at 747: 53 4D 49 54 48 00*35 02 03\n"
      "file: D/MVN1991J size 154\n"
      "file: D/MVN1991B at 8: 02 00 03 00 64 00 00 00\n"
      "file: D/MVN1991E size 360\n");
  EXPECT_EQ(outcome.diff, "");
}

TEST(ScenarioDriver, BadScenariosNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"keys: x\nstatus: 0\nkeys: y\n", ":2: status: must be the last check"},
      {"keys: x\nyear: 1991 D\n", ":2: year: comes before the first key or check"},
      {"property: 1 ELM\n", ":1: property: needs a year: line before it"},
      {"year: 1991 4\n", ":1: year: YEAR DRIVE-LETTER"},
      {"colour: 7\n", ":1: unknown scenario field: colour"},
      {"screen: 20-30\n", ":1: rows out of 0-24"},
      {"file: MVND shape\n", ":1: unknown file test"},
  };
  for (const auto& [text, message] : cases) {
    // EXPECT_THROW would not show the message, so the exception is caught by hand and reaching
    // ADD_FAILURE means the parser took a bad scenario.
    try {
      testing::parse_scenario(text, "bad.scn");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(contains(error.what(), message)) << text;
    }
  }
}

TEST(ScenarioDriver, HexBytes) {
  EXPECT_EQ(testing::parse_hex_bytes("20*3 0a FF"),
            (std::vector<uint8_t>{0x20, 0x20, 0x20, 0x0A, 0xFF}));
  EXPECT_THROW(testing::parse_hex_bytes("123"), std::runtime_error);
  EXPECT_THROW(testing::parse_hex_bytes("G1"), std::exception);
}

}  // namespace
}  // namespace morvane
