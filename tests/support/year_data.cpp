#include "support/year_data.h"

#include <cctype>

#include "support/harness.h"

namespace morvane::testing {

std::vector<uint8_t> blank_list_file() {
  std::vector<uint8_t> bytes(11000, 0);
  for (int p = 1; p <= 250; ++p) bytes[p] = static_cast<uint8_t>(p);
  return bytes;
}

std::filesystem::path year_file(const std::filesystem::path& dir, int year, char drive, char letter,
                                NameCase letter_case) {
  std::string name = "MVN" + std::to_string(year) + letter;
  if (letter_case == NameCase::lower) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return dir / std::string(1, drive) / name;
}

void write_blank_year(const std::filesystem::path& dir, int year, char drive,
                      NameCase letter_case) {
  std::vector<uint8_t> year_list = read_bytes(dir / "MVND");
  year_list.resize(751, 0);
  year_list[0] = static_cast<uint8_t>(year - 1959);
  year_list[year - 1959] = static_cast<uint8_t>(drive);
  write_bytes(dir / "MVND", year_list);
  auto file = [&](char letter) { return year_file(dir, year, drive, letter, letter_case); };
  for (char letter : {'I', 'A', 'P'}) write_bytes(file(letter), blank_list_file());
  write_bytes(file('J'), {});
  write_bytes(file('S'), std::vector<uint8_t>(40, ' '));
  write_bytes(file('C'), std::vector<uint8_t>(70, ' '));
  write_bytes(file('E'), std::vector<uint8_t>(360, 0));
  write_bytes(file('B'), std::vector<uint8_t>(8, ' '));
}

}  // namespace morvane::testing
