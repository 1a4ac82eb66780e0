#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc_keyboard.h"

extern char** environ;

namespace morvane {
namespace {

// How long a printer that is not ready is left before it is tried again.
constexpr int kWaitMilliseconds = 100;

enum class Put { done, failed, given_up };

// Writes all the bytes to a descriptor that never blocks. While it takes
// nothing, waits for it in steps, as long as `keep_waiting` says (for good
// without one).
Put write_all(int fd, const void* data, std::size_t count,
              const Printer::KeepWaiting* keep_waiting) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Put::failed;
    if (keep_waiting != nullptr && !(*keep_waiting)()) return Put::given_up;
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, keep_waiting != nullptr ? kWaitMilliseconds : -1);
  }
  return Put::done;
}

bool is_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens a file of the working directory that the program names itself: never
// through a symbolic link, and only a regular file. -1 with errno set.
int open_own_file(const std::string& path) {
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd >= 0 && is_regular_file(fd)) return fd;
  if (fd >= 0) ::close(fd);
  // Not a file to wait on, whatever it is: a FIFO without a reader refuses
  // the open with ENXIO.
  if (fd >= 0 || errno == ENXIO) errno = EINVAL;
  return -1;
}

// Appends to a file, opened on the first write so that merely starting the
// program leaves no empty print file behind. The descriptor never blocks: a
// FIFO without a reader refuses the open (ENXIO) and a full FIFO or a device
// that is not ready takes nothing, and the write waits for them as its
// caller allows.
class FilePrinter : public Printer {
 public:
  // `as_named`: the user's own setting, any kind of file, links followed.
  FilePrinter(std::string path, bool as_named) : path_(std::move(path)), as_named_(as_named) {}
  ~FilePrinter() override { close(); }
  using Printer::write;
  bool write(const void* data, std::size_t count) override { return put(data, count, nullptr); }
  bool write_waiting(const void* data, std::size_t count,
                     const KeepWaiting& keep_waiting) override {
    return put(data, count, &keep_waiting);
  }
  void end_job() override { close(); }

 private:
  bool put(const void* data, std::size_t count, const KeepWaiting* keep_waiting) {
    while (fd_ < 0 && !open()) {
      if (errno != ENXIO) return false;
      // No reader on the FIFO yet: try again once the caller has had its say.
      if (keep_waiting != nullptr && !(*keep_waiting)()) return false;
      ::poll(nullptr, 0, kWaitMilliseconds);
    }
    if (write_all(fd_, data, count, keep_waiting) == Put::done) return true;
    close();  // a FIFO whose reader went away takes a new reader on the next run
    return false;
  }
  bool open() {
    fd_ = as_named_
              ? ::open(path_.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)
              : open_own_file(path_);
    return fd_ >= 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  bool as_named_;
  int fd_ = -1;
};

// Feeds a print command; the command is the user's own setting, run by the
// shell as they would run it themselves. What it says goes to a file, never
// over the screen. The pipe never blocks the program: a command that does
// not read keeps the write waiting as its caller allows.
class PipePrinter : public Printer {
 public:
  PipePrinter(std::string command, std::string output_path)
      : command_(std::move(command)), output_path_(std::move(output_path)) {}
  ~PipePrinter() override { finish(); }
  using Printer::write;
  bool write(const void* data, std::size_t count) override { return put(data, count, nullptr); }
  bool write_waiting(const void* data, std::size_t count,
                     const KeepWaiting& keep_waiting) override {
    return put(data, count, &keep_waiting);
  }
  // Each run is one job: the command's input ends here, and the next run starts it anew.
  void end_job() override { stop(); }

 private:
  bool put(const void* data, std::size_t count, const KeepWaiting* keep_waiting) {
    if (fd_ < 0 && !start()) return false;
    if (write_all(fd_, data, count, keep_waiting) == Put::done) return true;
    stop();  // the command stopped reading; the next run starts it again
    return false;
  }
  bool start();
  void stop();
  void reap_finished();
  void finish();

  std::string command_;
  std::string output_path_;
  int fd_ = -1;
  std::vector<pid_t> children_;  // commands started, not yet known to have ended
};

bool PipePrinter::start() {
  reap_finished();
  const int output = open_own_file(output_path_);
  if (output < 0) return false;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ::close(output);
    return false;
  }
  // Only the program's end of the pipe: the command reads its input as usual.
  const int status = ::fcntl(ends[1], F_GETFL);
  if (status < 0 || ::fcntl(ends[1], F_SETFL, status | O_NONBLOCK) != 0) {
    ::close(output);
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  // The program ignores SIGPIPE; the command gets the usual action back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::string shell = "sh";
  std::string option = "-c";
  char* argv[] = {shell.data(), option.data(), command_.data(), nullptr};
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  ::close(output);
  if (failed != 0) {
    ::close(ends[1]);
    return false;
  }
  children_.push_back(child);
  fd_ = ends[1];
  return true;
}

// Closing the pipe ends the command's input; after a failure it finishes in its own time.
void PipePrinter::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  reap_finished();
}

void PipePrinter::reap_finished() {
  std::erase_if(children_, [](pid_t child) {
    int status = 0;
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    return got == child || (got < 0 && errno == ECHILD);
  });
}

// At the end the commands get the whole output handed over, as a print command run from the
// shell would.
void PipePrinter::finish() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  for (const pid_t child : children_) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

}  // namespace

bool MemoryPrinter::write(const void* data, std::size_t count) {
  if (++writes_ >= failing_write && failing_write != 0) return false;
  output.append(static_cast<const char*>(data), count);
  return true;
}

bool MemoryPrinter::write_waiting(const void* data, std::size_t count,
                                  const KeepWaiting& keep_waiting) {
  if (busy_writes > 0) {
    --busy_writes;
    if (!keep_waiting()) return false;
  }
  return write(data, count);
}

bool PresentingPrinter::write(const void* data, std::size_t count) {
  bool presented = false;
  return device_.write_waiting(data, count, [&] {
    if (!presented) console_.present();
    presented = true;
    return !user_gives_up();
  });
}

bool PresentingPrinter::user_gives_up() {
  while (console_.key_waiting()) {
    const uint8_t got = console_.read_key();
    if (got == key::kEsc) return true;
    if (got == key::kExtended && console_.read_key() == key::kF10) return true;
  }
  return false;
}

std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting) {
  std::string setting = printer_setting != nullptr ? printer_setting : "";
  if (!setting.empty() && setting[0] == '|') {
    return std::make_unique<PipePrinter>(setting.substr(1), working_dir + "/PRN.ERR");
  }
  if (!setting.empty()) return std::make_unique<FilePrinter>(setting, true);
  return std::make_unique<FilePrinter>(working_dir + "/PRN.TXT", false);
}

}  // namespace morvane
