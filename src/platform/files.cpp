#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace morvane {
namespace {

std::string join_path(const std::string& dir, const std::string& name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.append(dir).append(1, '/').append(name);
  return joined;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `dir` whose name matches `component` ignoring case, or the
// component itself when none does (a name to create).
std::string match_component(const std::string& dir, const std::string& component) {
  if (path_exists(join_path(dir, component))) return component;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return component;
  std::string found = component;
  while (dirent* entry = ::readdir(listing)) {
    if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

std::string parent_directory(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
  if (suffix.size() > text.size()) return false;
  return ::strcasecmp(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

}  // namespace

// The counted faults tests set on a Drives, shared with every file it opens.
class FaultPlan {
 public:
  enum class Kind { write, commit };

  void add(Kind kind, const std::string& suffix, int n, std::optional<std::int64_t> offset) {
    if (n > 0) faults_.push_back({kind, suffix, n, offset});
  }
  // Counts one write or commit; true when a fault fires on it.
  bool fires(Kind kind, const std::string& dos_name, std::int64_t offset) {
    bool fired = false;
    for (auto& fault : faults_) {
      if (fault.kind != kind || !ends_with_ignoring_case(dos_name, fault.suffix)) continue;
      if (fault.offset && *fault.offset != offset) continue;
      if (--fault.countdown == 0) fired = true;
    }
    std::erase_if(faults_, [](const Fault& fault) { return fault.countdown == 0; });
    return fired;
  }
  int waiting() const { return static_cast<int>(faults_.size()); }
  void clear() { faults_.clear(); }

 private:
  struct Fault {
    Kind kind;
    std::string suffix;
    int countdown;  // matching operations up to and including the one that fails
    std::optional<std::int64_t> offset;
  };
  std::vector<Fault> faults_;
};

File::File(File&& other) noexcept {
  *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    created_ = other.created_;
    fail_writes_ = other.fail_writes_;
    faults_ = std::move(other.faults_);
    dos_name_ = std::move(other.dos_name_);
    host_path_ = std::move(other.host_path_);
  }
  return *this;
}

File::~File() {
  close();
}

long File::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  std::size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t got = ::read(fd_, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long File::write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  if (fail_writes_) return 0;
  if (faults_ && faults_->fires(FaultPlan::Kind::write, dos_name_, ::lseek(fd_, 0, SEEK_CUR))) {
    write_bytes(buffer, count / 2);
    return static_cast<long>(count / 2);
  }
  return write_bytes(buffer, count);
}

long File::write_bytes(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t put = ::write(fd_, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

bool File::seek(std::int64_t offset) {
  return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset;
}

bool File::read_at(std::int64_t offset, void* buffer, std::size_t count) {
  return seek(offset) && read(buffer, count) == static_cast<long>(count);
}

bool File::write_at(std::int64_t offset, const void* buffer, std::size_t count) {
  return seek(offset) && write(buffer, count) == static_cast<long>(count);
}

std::int64_t File::length() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

bool File::commit() {
  if (fd_ < 0 || fail_writes_) return false;
  if (faults_ && faults_->fires(FaultPlan::Kind::commit, dos_name_, 0)) return false;
  if (::fsync(fd_) != 0) return false;
  if (created_) {
    if (!sync_directory(parent_directory(host_path_))) return false;
    created_ = false;
  }
  return true;
}

bool File::truncate(std::int64_t length) {
  return fd_ >= 0 && length >= 0 && ::ftruncate(fd_, length) == 0;
}

std::optional<std::time_t> File::modification_time() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return info.st_mtime;
}

bool File::set_modification_time(std::time_t when) {
  if (fd_ < 0) return false;
  timespec times[2] = {{when, 0}, {when, 0}};
  return ::futimens(fd_, times) == 0;
}

bool File::try_lock_exclusive() {
  return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

bool File::close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

Drives::Drives(std::string working_dir, Environment environment)
    : working_dir_(std::move(working_dir)),
      environment_(std::move(environment)),
      faults_(std::make_shared<FaultPlan>()) {}

std::optional<std::string> Drives::drive_root(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  if (auto named = environment_(std::string("MORVANE_DRIVE_") + letter)) {
    if (!is_directory(*named)) return std::nullopt;
    return *named;
  }
  std::string root = join_path(working_dir_, match_component(working_dir_, std::string(1, letter)));
  if (!is_directory(root) && ::mkdir(root.c_str(), 0777) != 0 && !is_directory(root)) {
    return std::nullopt;
  }
  return root;
}

std::optional<std::string> Drives::host_path(const std::string& dos_name) {
  std::string path;
  std::string rest;
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    auto root = drive_root(dos_name[0]);
    if (!root) return std::nullopt;
    path = *root;
    rest = dos_name.substr(2);
  } else {
    path = working_dir_;
    rest = dos_name;
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string component = rest.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (component == "..") {
        return std::nullopt;  // names never climb out of their drive
      }
      path = join_path(path, match_component(path, component));
    }
    start = end + 1;
  }
  return path;
}

void Drives::fail_write(const std::string& suffix, int n, std::optional<std::int64_t> offset) {
  faults_->add(FaultPlan::Kind::write, suffix, n, offset);
}

void Drives::fail_commit(const std::string& suffix, int n) {
  faults_->add(FaultPlan::Kind::commit, suffix, n, std::nullopt);
}

int Drives::faults_waiting() const {
  return faults_->waiting();
}

void Drives::clear_write_faults() {
  failing_suffixes_.clear();
  faults_->clear();
}

bool Drives::writes_fail(const std::string& dos_name) const {
  for (const auto& suffix : failing_suffixes_) {
    if (ends_with_ignoring_case(dos_name, suffix)) return true;
  }
  return false;
}

File Drives::open(const std::string& dos_name, OpenMode mode) {
  File file;
  auto path = host_path(dos_name);
  if (!path) return file;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read_only:
      flags |= O_RDONLY;
      break;
    case OpenMode::read_write:
      flags |= O_RDWR;
      break;
    case OpenMode::create_truncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  bool existed = path_exists(*path);
  int fd = ::open(path->c_str(), flags, 0666);
  if (fd < 0) return file;
  file.fd_ = fd;
  file.created_ = !existed;
  file.fail_writes_ = writes_fail(dos_name);
  file.faults_ = faults_;
  file.dos_name_ = dos_name;
  file.host_path_ = *path;
  return file;
}

bool Drives::exists(const std::string& dos_name) {
  auto path = host_path(dos_name);
  return path && path_exists(*path);
}

bool Drives::make_directory(const std::string& dos_name) {
  auto path = host_path(dos_name);
  if (!path) return false;
  if (::mkdir(path->c_str(), 0777) == 0) return sync_directory(parent_directory(*path));
  return false;
}

bool Drives::replace_file(const std::string& dos_name, const void* data, std::size_t count) {
  auto path = host_path(dos_name);
  if (!path) return false;
  std::string temporary = *path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  File staged;
  staged.fd_ = fd;
  staged.fail_writes_ = writes_fail(dos_name);
  staged.host_path_ = temporary;
  bool ok = staged.write(data, count) == static_cast<long>(count) && staged.commit();
  ok = staged.close() && ok;
  if (ok && ::rename(temporary.c_str(), path->c_str()) == 0) {
    return sync_directory(parent_directory(*path));
  }
  ::unlink(temporary.c_str());
  return false;
}

bool Drives::remove_file(const std::string& dos_name) {
  auto path = host_path(dos_name);
  return path && ::unlink(path->c_str()) == 0;
}

Drives::Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace morvane
