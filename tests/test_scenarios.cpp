// Screen scenarios: a fixture, a key script and the expected 25 rows,
// compared after the program has used up the script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/scenario.h"

namespace morvane {
namespace {

TEST(Scenario, FromFile) {
  const char* path = std::getenv("MORVANE_SCENARIO");
  if (path == nullptr) GTEST_SKIP() << "run through CTest: one test per scenario file";
  auto scenario = testing::load_scenario(path);
  auto outcome = testing::play_scenario(scenario);
  EXPECT_EQ(outcome.diff, "") << "in " << path;
}

}  // namespace
}  // namespace morvane
