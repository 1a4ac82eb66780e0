#include "platform/host.h"

#include <unistd.h>

#include <climits>

namespace morvane {

std::string current_directory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

}  // namespace morvane
