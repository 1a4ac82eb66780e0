#include "support/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/harness.h"

namespace morvane::testing {
namespace {

std::string trim_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int weekday_of(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

void write_scenario(const Scenario& scenario, const std::vector<std::string>& screen) {
  std::ofstream out(scenario.path, std::ios::trunc);
  for (const auto& line : scenario.header) out << line << "\n";
  out << "screen:\n";
  for (const auto& line : screen) out << line << "\n";
}

}  // namespace

Scenario load_scenario(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read scenario " + path);
  Scenario scenario;
  scenario.path = path;
  std::string line;
  bool in_screen = false;
  while (std::getline(in, line)) {
    if (in_screen) {
      scenario.screen.push_back(trim_right(line));
      continue;
    }
    if (line == "screen:") {
      in_screen = true;
      continue;
    }
    scenario.header.push_back(line);
    if (line.empty() || line[0] == '#') continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) throw std::runtime_error("bad scenario line: " + line);
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (name == "keys") {
      scenario.keys += value;
    } else if (name == "status") {
      scenario.status = std::stoi(value);
    } else if (name == "fixture") {
      scenario.fixture = value;
    } else if (name == "date") {
      int year = 0, month = 0, day = 0;
      std::sscanf(value.c_str(), "%d-%d-%d", &year, &month, &day);
      scenario.date = {year, month, day, weekday_of(year, month, day)};
    } else if (name == "year-list") {
      std::istringstream words(value);
      std::string word;
      words >> word;
      scenario.year_list.push_back({0, std::stoi(word)});
      while (words >> word) {
        auto equals = word.find('=');
        scenario.year_list.push_back(
            {std::stoi(word.substr(0, equals)), std::stoi(word.substr(equals + 1))});
      }
    } else {
      throw std::runtime_error("unknown scenario field: " + name);
    }
  }
  while (scenario.screen.size() < 25) scenario.screen.emplace_back();
  return scenario;
}

ScenarioOutcome play_scenario(const Scenario& scenario) {
  Harness h(scenario.keys, scenario.date);
  if (!scenario.fixture.empty()) {
    std::filesystem::path source =
        std::filesystem::path(scenario.path).parent_path().parent_path() / "fixtures" /
        scenario.fixture;
    std::filesystem::copy(source, h.dir.path(), std::filesystem::copy_options::recursive);
  }
  if (!scenario.year_list.empty()) {
    std::vector<uint8_t> bytes(751, 0);
    for (auto [index, value] : scenario.year_list) bytes.at(index) = static_cast<uint8_t>(value);
    write_bytes(h.file("MVND"), bytes);
  }
  ScenarioOutcome outcome;
  outcome.status = h.run();
  for (int row = 0; row < 25; ++row) outcome.screen.push_back(trim_right(h.row(row)));

  std::ostringstream diff;
  if (outcome.status != scenario.status) {
    diff << "status: expected " << (scenario.status ? std::to_string(*scenario.status) : "waiting")
         << ", got " << (outcome.status ? std::to_string(*outcome.status) : "waiting") << "\n";
  }
  for (int row = 0; row < 25; ++row) {
    if (outcome.screen[row] != scenario.screen[row]) {
      diff << "row " << row << "\n  expected: " << scenario.screen[row]
           << "\n  actual:   " << outcome.screen[row] << "\n";
    }
  }
  outcome.diff = diff.str();
  if (!outcome.diff.empty() && std::getenv("MORVANE_UPDATE_SCENARIOS") != nullptr) {
    write_scenario(scenario, outcome.screen);
    outcome.diff.clear();
  }
  return outcome;
}

}  // namespace morvane::testing
