// The floor of morvane-tool's balances: a process that only reads a year's
// eight files whole, as the tool does, and sums the amount fields of the
// journal and breakdown records. read_and_sum DIR YEAR DRIVE
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_whole(const std::string& path) {
  std::vector<unsigned char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  unsigned char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

int64_t sum_amounts(const std::vector<unsigned char>& file, std::size_t record, std::size_t at) {
  int64_t sum = 0;
  for (std::size_t offset = 0; offset + record <= file.size(); offset += record) {
    const unsigned char* p = file.data() + offset + at;
    sum += static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: read_and_sum DIR YEAR DRIVE\n");
    return 2;
  }
  const std::string prefix = std::string(argv[1]) + "/" + argv[3] + "/MVN" + argv[2];
  int64_t sum = 0;
  for (char letter : std::string("IAPJSCEB")) {
    const std::vector<unsigned char> file = read_whole(prefix + letter);
    if (letter == 'J') sum += sum_amounts(file, 24, 4);
    if (letter == 'B') sum += sum_amounts(file, 8, 4);
  }
  std::printf("%lld\n", static_cast<long long>(sum));
  return 0;
}
