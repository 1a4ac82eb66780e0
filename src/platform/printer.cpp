#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace morvane {
namespace {

bool write_all(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// Appends to a file, opened on the first write so that merely starting the
// program leaves no empty print file behind.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { close(); }
  using Printer::write;
  bool write(const void* data, std::size_t count) override {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    if (write_all(fd_, data, count)) return true;
    close();  // a FIFO whose reader went away takes a new reader on the next run
    return false;
  }
  void end_job() override { close(); }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
};

// Feeds a print command; the command is the user's own setting, run by the
// shell as they would run it themselves. What it says goes to a file, never
// over the screen.
class PipePrinter : public Printer {
 public:
  PipePrinter(std::string command, std::string output_path)
      : command_(std::move(command)), output_path_(std::move(output_path)) {}
  ~PipePrinter() override { finish(); }
  using Printer::write;
  bool write(const void* data, std::size_t count) override {
    if (fd_ < 0 && !start()) return false;
    if (write_all(fd_, data, count)) return true;
    stop();  // the command stopped reading; the next run starts it again
    return false;
  }
  // Each run is one job: the command's input ends here, and the next run starts it anew.
  void end_job() override { stop(); }

 private:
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
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0666);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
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

bool PresentingPrinter::write(const void* data, std::size_t count) {
  console_.present();
  return device_.write(data, count);
}

std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting) {
  std::string setting = printer_setting != nullptr ? printer_setting : "";
  if (!setting.empty() && setting[0] == '|') {
    return std::make_unique<PipePrinter>(setting.substr(1), working_dir + "/PRN.ERR");
  }
  if (!setting.empty()) return std::make_unique<FilePrinter>(setting);
  return std::make_unique<FilePrinter>(working_dir + "/PRN.TXT");
}

}  // namespace morvane
