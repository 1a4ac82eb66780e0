/*
 * Asks the system about the running process and makes two requests of it, about SIGPIPE and about
 * memory. The two queries return a fallback value when their calls fail; the two requests drop the
 * result, so a caller never learns of a refusal.
 */
#include "platform/host.h"

#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace morvane {

std::string current_directory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

std::string user_name() {
  const uid_t uid = ::getuid();
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    // The name points into `buffer`, so it has to be copied into the returned string here.
    return found->pw_name;
  }
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "uid " + std::to_string(uid);
}

void ignore_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

void back_memory_now(void* start, std::size_t size) {
  if (size == 0) return;
  // The request is made in whole pages; a page shared with other memory is
  // backed as a write would back it, its contents untouched.
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The mask relies on the page size being a power of two: with 4096-byte pages a start of 0x12345
  // becomes 0x12000.
  const auto from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  const auto to = reinterpret_cast<uintptr_t>(start) + size;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace morvane
