// Golden files: printer bytes kept in tests/golden/ and compared whole.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace morvane::testing {

// The bytes of golden file `name`; MORVANE_UPDATE_SCENARIOS=1 rewrites it
// from `actual` first.
inline std::string golden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(MORVANE_SCENARIO_DIR) + "/../golden/" + name;
  if (std::getenv("MORVANE_UPDATE_SCENARIOS") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace morvane::testing
