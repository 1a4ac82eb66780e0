#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const void* data, std::size_t count) override {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0 && write_all(fd_, data, count);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Feeds a print command; the command is the user's own setting, run as
// they would run it from their shell.
class PipePrinter : public Printer {
 public:
  explicit PipePrinter(std::string command) : command_(std::move(command)) {}
  ~PipePrinter() override {
    if (pipe_ != nullptr) ::pclose(pipe_);
  }
  bool write(const void* data, std::size_t count) override {
    if (pipe_ == nullptr) {
      ::signal(SIGPIPE, SIG_IGN);
      pipe_ = ::popen(command_.c_str(), "w");
    }
    if (pipe_ == nullptr) return false;
    return std::fwrite(data, 1, count, pipe_) == count && std::fflush(pipe_) == 0;
  }

 private:
  std::string command_;
  FILE* pipe_ = nullptr;
};

}  // namespace

bool MemoryPrinter::write(const void* data, std::size_t count) {
  output.append(static_cast<const char*>(data), count);
  return true;
}

std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting) {
  std::string setting = printer_setting != nullptr ? printer_setting : "";
  if (!setting.empty() && setting[0] == '|')
    return std::make_unique<PipePrinter>(setting.substr(1));
  if (!setting.empty()) return std::make_unique<FilePrinter>(setting);
  return std::make_unique<FilePrinter>(working_dir + "/PRN.TXT");
}

}  // namespace morvane
