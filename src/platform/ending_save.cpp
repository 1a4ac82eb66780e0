#include "platform/ending_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace morvane {
namespace {

// What the ending needs, prepared when the save is made, so that writing it takes only system
// calls a signal handler may make.
struct HeldSave {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t written = 0;
  int fd = -1;
  int directory_fd = -1;
  const char* temporary = nullptr;
  const char* target = nullptr;
  const unsigned char* data = nullptr;
  std::size_t count = 0;
  volatile std::sig_atomic_t refused = 0;  // nothing is written: the save could not be logged
  // The log's record appended first: none when log_fd is -1.
  int log_fd = -1;
  off_t log_end = 0;
  const unsigned char* log_data = nullptr;
  std::size_t log_count = 0;
  std::function<void()>* prepare = nullptr;
  sigset_t requests{};
  sigset_t held_back{};  // the requests the save blocked, none of them blocked before
};
HeldSave held_save;
bool one_held = false;

constexpr int kEndingRequests[] = {SIGHUP, SIGTERM, SIGINT};

sigset_t ending_requests() {
  sigset_t set;
  sigemptyset(&set);
  for (const int request : kEndingRequests) sigaddset(&set, request);
  return set;
}

bool write_all(int fd, const unsigned char* data, std::size_t count) noexcept {
  while (count > 0) {
    const ssize_t wrote = ::write(fd, data, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The log's record, appended and committed; what a failure appended is cut off again.
bool append_log_record(const HeldSave& save) noexcept {
  if (save.log_fd < 0) return true;
  if (::lseek(save.log_fd, save.log_end, SEEK_SET) == save.log_end &&
      write_all(save.log_fd, save.log_data, save.log_count) && ::fsync(save.log_fd) == 0) {
    return true;
  }
  if (::ftruncate(save.log_fd, save.log_end) == 0) ::fsync(save.log_fd);
  return false;
}

// Nothing is written when the ending comes: the save could not be logged.
void refuse_save(HeldSave& save) noexcept {
  save.log_fd = -1;
  save.refused = 1;
}

// The owner's preparation, run while the ending signals are held back; one
// that throws refuses the save.
void run_preparation(HeldSave& save) noexcept {
  if (save.prepare == nullptr || !*save.prepare) return;
  try {
    (*save.prepare)();
  } catch (...) {
    refuse_save(save);
  }
}

}  // namespace

EndingSave::EndingSave(Drives& drives, const std::string& dos_name, const void* data,
                       std::size_t count) {
  if (one_held) return;
  staged_ = drives.stage_file(dos_name, Drives::IfMissing::refuse);
  if (!staged_.is_open()) return;
  const std::string& target = staged_.target_;
  const auto slash = target.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  HeldSave& save = held_save;
  save.directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  save.fd = staged_.file_.fd_;
  save.temporary = staged_.temporary_.c_str();
  save.target = target.c_str();
  save.data = static_cast<const unsigned char*>(data);
  save.count = count;
  save.written = 0;
  save.refused = 0;
  save.log_fd = -1;
  save.prepare = nullptr;
  save.requests = ending_requests();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &save.requests, &before);
  sigemptyset(&save.held_back);
  for (const int request : kEndingRequests) {
    if (sigismember(&before, request) == 0) sigaddset(&save.held_back, request);
  }
  save.armed = 1;
  one_held = held_ = true;
}

EndingSave::~EndingSave() {
  if (!held_) return;
  HeldSave& save = held_save;
  save.armed = 0;
  save.prepare = nullptr;
  save.log_fd = -1;
  if (save.written) staged_.temporary_.clear();  // it is the file now
  staged_.discard();
  if (save.directory_fd >= 0) ::close(save.directory_fd);
  save.directory_fd = -1;
  one_held = false;
  // A request that came while the save was held ends the program now, as it would have then.
  ::sigprocmask(SIG_UNBLOCK, &save.held_back, nullptr);
}

void EndingSave::set_preparation(std::function<void()> prepare) {
  if (!held_) return;
  prepare_ = std::move(prepare);
  held_save.prepare = &prepare_;
}

void EndingSave::prepare() noexcept {
  if (held_) run_preparation(held_save);
}

void EndingSave::log_first(const File& log, std::int64_t end,
                           std::span<const std::uint8_t> record) {
  if (!held_) return;
  HeldSave& save = held_save;
  save.log_fd = log.fd_;
  save.log_end = static_cast<off_t>(end);
  save.log_data = record.data();
  save.log_count = record.size();
  save.refused = log.fd_ < 0 ? 1 : 0;
}

void EndingSave::log_nothing() {
  if (!held_) return;
  held_save.log_fd = -1;
  held_save.refused = 0;
}

void EndingSave::refuse() {
  if (held_) refuse_save(held_save);
}

bool write_ending_save() noexcept {
  HeldSave& save = held_save;
  if (!save.armed) return false;
  save.armed = 0;
  if (save.refused) return false;
  const int saved_errno = errno;
  bool ok = append_log_record(save) && ::lseek(save.fd, 0, SEEK_SET) == 0 &&
            write_all(save.fd, save.data, save.count) && ::fsync(save.fd) == 0 &&
            ::rename(save.temporary, save.target) == 0;
  if (ok) {
    save.written = 1;
    if (save.directory_fd >= 0) ok = ::fsync(save.directory_fd) == 0;
  }
  errno = saved_errno;
  return ok;
}

bool is_ending_request(int signal_number) noexcept {
  for (const int request : kEndingRequests) {
    if (signal_number == request) return true;
  }
  return false;
}

EndingSignalsLetThrough::EndingSignalsLetThrough() {
  if (!held_save.armed) return;
  // Still held back here, so nothing the preparation changes is seen half made.
  run_preparation(held_save);
  opened_ = ::sigprocmask(SIG_UNBLOCK, &held_save.held_back, nullptr) == 0;
}

EndingSignalsLetThrough::~EndingSignalsLetThrough() {
  if (opened_) ::sigprocmask(SIG_BLOCK, &held_save.held_back, nullptr);
}

}  // namespace morvane
