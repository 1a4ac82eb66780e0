/*
 * Builds the files of a blank year in a test directory, and changes or decodes single files.
 * write_blank_year marks the year's drive in MVND, then asks year_file for the path of each file
 * it writes. write_list_entry works on a finished list file: it reads the whole file, patches one
 * record and writes it back. Hex fixtures go line by line from read_hex_file to parse_hex_bytes,
 * which does the checking of each word.
 */
#include "support/year_data.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/harness.h"

namespace morvane::testing {

std::vector<uint8_t> blank_list_file() {
  std::vector<uint8_t> bytes(11000, 0);
  // Byte p holds p itself for 1 to 250; byte 0 and the bytes from 251 on stay 0.
  for (int p = 1; p <= 250; ++p) bytes[p] = static_cast<uint8_t>(p);
  return bytes;
}

std::filesystem::path year_file(const std::filesystem::path& dir, int year, char drive, char letter,
                                NameCase letter_case) {
  std::string name = "MVN" + std::to_string(year) + letter;
  if (letter_case == NameCase::lower) {
    // Only the file name is lowered, not the drive directory: dir/C/mvn1993i.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return dir / std::string(1, drive) / name;
}

void write_blank_year(const std::filesystem::path& dir, int year, char drive,
                      NameCase letter_case) {
  std::vector<uint8_t> year_list = read_bytes(dir / "MVND");
  year_list.resize(751, 0);
  // Year 1993 gives 34: byte 0 becomes 34 and byte 34 the drive letter. The year must be 1960 or
  // later, since 1959 would put the letter on byte 0.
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

namespace morvane::testing {

void write_list_entry(const std::filesystem::path& list_file, int n, const std::string& name,
                      uint8_t byte40, uint8_t byte41) {
  constexpr std::size_t kRecordsAt = 453, kRecordSize = 42, kNameSize = 40;
  std::vector<uint8_t> bytes = read_bytes(list_file);
  bytes.resize(11000, 0);
  // Entry 1 starts at 495 and entry 250 at 10953, ending inside the 11000 bytes.
  uint8_t* record = bytes.data() + kRecordsAt + kRecordSize * static_cast<std::size_t>(n);
  // Clearing the record first removes the tail of a longer old name.
  std::fill(record, record + kRecordSize, uint8_t{0});
  std::copy_n(name.begin(), std::min(name.size(), kNameSize), record);
  record[40] = byte40;
  record[41] = byte41;
  write_bytes(list_file, bytes);
}

std::vector<uint8_t> parse_hex_bytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const auto star = word.find('*');
    std::size_t used = 0;
    const unsigned long byte = std::stoul(word.substr(0, star), &used, 16);
    // "2G" parses as 2 with one character used, so comparing lengths refuses it. Without a star,
    // min gives the whole word's length.
    if (byte > 0xFF || used != std::min(star, word.size())) {
      throw std::runtime_error("not a hex byte: " + word);
    }
    const std::size_t count = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
    bytes.insert(bytes.end(), count, static_cast<uint8_t>(byte));
  }
  return bytes;
}

std::vector<uint8_t> read_hex_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<uint8_t> bytes;
  for (std::string line; std::getline(in, line);) {
    const auto more = parse_hex_bytes(line.substr(0, line.find('#')));
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

}  // namespace morvane::testing
