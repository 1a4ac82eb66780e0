/*
 * Maps backslash-separated names to host paths, wraps descriptors with full-length reads and
 * writes, and replaces files by writing a staged copy that is renamed over its target. Names go
 * through resolve(), which settles the drive directory and matches each component ignoring case;
 * the open and stage methods build on that path. A staged file must be committed and closed before
 * its rename, and the directory is synced after it. Sets of files add a record naming the stages,
 * so that an interrupted set can be finished later. Files share their Drives' fault plan, and a
 * rehearsing file keeps its writes in memory instead.
 */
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
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace morvane {
namespace {

// The name is appended even when it is absolute, so callers that may hold an absolute path test
// for that first, as follow_links and from_working_dir do.
std::string join_path(const std::string& dir, const std::string& name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.append(dir).append(1, '/').append(name);
  return joined;
}

// stat follows links, so a symbolic link to a directory can serve as a drive.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `dir` whose name matches `component` ignoring case, or the
// component itself when none does (a name to create).
std::string match_component(const std::string& dir, const std::string& component) {
  // The exact spelling wins before the directory is listed. With both "Data" and "DATA" present,
  // asking for "DATA" gives that one, while "data" gives whichever the listing returns first.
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

// "a/b" gives "a", and a bare "b" gives ".", so the result can be opened and synced as a
// directory.
std::string parent_directory(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Syncing a file does not make its directory entry durable. A creation, rename or removal is only
// sure to survive a power loss once the directory holding the entry has been synced as well.
bool sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
  // Without this test the subtraction below would wrap round for a suffix longer than the text.
  if (suffix.size() > text.size()) return false;
  return ::strcasecmp(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

// This asks the descriptor, not the path, so the answer is about the file actually opened even if
// the path has since come to name another.
bool is_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool is_symbolic_link(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool exists_but_not_regular(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Opens `path` without ever waiting on it: O_NONBLOCK keeps a FIFO or a
// device from blocking the open, the descriptor is kept only for a regular
// file, and then reads and writes block again as usual. -1 with errno set
// on a failure; `not_regular` tells the other refusal.
int open_regular(const std::string& path, int flags, bool& not_regular) {
  not_regular = false;
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    // Some special files fail in the open itself: a FIFO without a reader, opened for writing
    // only, gives ENXIO. They are looked up here so that they are still reported as not regular.
    // The lookup may change errno, which is why it is kept and put back.
    not_regular = error != ENOENT && exists_but_not_regular(path);
    errno = error;
    return -1;
  }
  if (!is_regular_file(fd)) {
    ::close(fd);
    // errno says nothing useful on this path, since the open succeeded, so callers must look at
    // not_regular before they turn errno into a reason.
    not_regular = true;
    return -1;
  }
  int status = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is taken away; the other status flags are written back as they were read.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The file a path names once its symbolic links are followed (the path
// itself when it is no link); nothing for a loop of links.
std::optional<std::string> follow_links(std::string path) {
  // Each pass follows one link, so a chain of 39 links still resolves on the fortieth pass, and
  // one of 40 is given up as a loop.
  constexpr int kMostLinks = 40;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info {};
    // A path that does not exist is returned as it stands. A dangling link therefore yields the
    // name its target would have, which stage_at can then create.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    // readlink neither terminates the text nor reports that it was cut short, so a result that
    // fills the buffer may be incomplete and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    std::string named(target, static_cast<std::size_t>(length));
    // A relative target counts from the directory of the link, not from the working directory:
    // /a/b leading to "c" becomes /a/c.
    path = named.front() == '/' ? named : join_path(parent_directory(path), named);
  }
  return std::nullopt;
}

mode_t new_file_mode() {
  // The mask can only be read by setting it, so it is put straight back. stage_at needs the result
  // because mkostemp creates files with mode 0600; a mask of 022 gives 0644 here.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string base_name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A staged copy is named after its target, ".stage-" and six letters or
// digits that make it unique, so a copy a stop left behind is known again.
constexpr char kStageMark[] = ".stage-";
// mkostemp requires the name to end in six X characters, which it overwrites with the unique part.
constexpr char kStageUnique[] = "XXXXXX";
// Both sizes include a terminating zero that is taken off again: 7 characters for the mark and 6
// for the unique part make 13.
constexpr std::size_t kStageSuffixLength = sizeof kStageMark - 1 + sizeof kStageUnique - 1;

// For the target "A.DAT", "A.DAT.stage-x1Y2z3" matches. The length test leaves exactly six
// characters after the prefix, so neither a longer name nor another file's stage can match. Case
// counts here, unlike in name lookup.
bool is_stage_of(const std::string& name, const std::string& target_name) {
  const std::string prefix = target_name + kStageMark;
  if (name.size() != target_name.size() + kStageSuffixLength) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// The name of the file a staged copy's name belongs to, within the same
// directory; empty when the name is no staged copy's.
std::string target_of_stage(const std::string& name) {
  // The name must be longer than the 13-character suffix, so that at least one character is left
  // for the target.
  if (name.size() <= kStageSuffixLength) return {};
  std::string target = name.substr(0, name.size() - kStageSuffixLength);
  // Names read back from a set's record pass through here, so a target that is a directory
  // reference or contains a slash or a zero byte is turned down before it is joined to a
  // directory.
  bool plain = target != "." && target != ".." &&
               target.find_first_of(std::string("/\0", 2)) == std::string::npos;
  return plain && is_stage_of(name, target) ? target : std::string();
}

// Device and inode are compared because one directory can be reached by different spellings or
// through links. A directory that cannot be examined equals nothing.
bool same_directory(const std::string& one, const std::string& other) {
  struct stat first {};
  struct stat second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The kind of file a path names, as a refusal says it.
std::string not_regular_reason(mode_t mode) {
  if (S_ISDIR(mode)) return "Is a Directory";
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a Device";
  if (S_ISSOCK(mode)) return "Is a Socket";
  return "Not a Regular File";
}

// stat follows links, so the identity is that of the file finally reached. Any failure gives
// nothing, not just a missing file.
std::optional<FileIdentity> identity_at(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// A set's record names a handful of files; anything longer is not one.
constexpr std::size_t kMostSetRecordBytes = 4096;

}  // namespace

// The counted faults tests set on a Drives, shared with every file it
// opens, which the tool's workers write side by side: hence the lock.
class FaultPlan {
 public:
  enum class Kind { read, write, commit };

  void add(Kind kind, const std::string& suffix, int n, std::optional<std::int64_t> offset) {
    const std::lock_guard lock(mutex_);
    // A count of zero or less sets no fault; stored, it would only count down away from zero and
    // never fire.
    if (n > 0) faults_.push_back({kind, suffix, n, offset});
  }
  // Counts one write or commit; true when a fault fires on it.
  bool fires(Kind kind, const std::string& dos_name, std::int64_t offset) {
    const std::lock_guard lock(mutex_);
    bool fired = false;
    // One operation counts against every fault it matches, so the loop does not stop at the first
    // that fires. A write fault for ".DAT" with n = 3 lets two matching writes pass and fires on
    // the third.
    for (auto& fault : faults_) {
      if (fault.kind != kind || !ends_with_ignoring_case(dos_name, fault.suffix)) continue;
      // An operation at another offset is skipped before the countdown, so for a fault with an
      // offset, n counts only operations at that offset.
      if (fault.offset && *fault.offset != offset) continue;
      if (--fault.countdown == 0) fired = true;
    }
    // A fault fires once and is then dropped, which also keeps waiting() down to the faults still
    // to come.
    std::erase_if(faults_, [](const Fault& fault) { return fault.countdown == 0; });
    return fired;
  }
  int waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(faults_.size());
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    faults_.clear();
  }

  // The crash test's hook: counts every write point (a write, or the rename
  // that puts a staged file in place) and kills the process outright just
  // before the one the environment names.
  void read_kill_point(const Drives::Environment& environment) {
    const std::lock_guard lock(mutex_);
    // The environment is asked once per plan, by the first open or staging. Changing the variable
    // afterwards has no effect.
    if (kill_point_read_) return;
    kill_point_read_ = true;
    auto text = environment(kKillAtWriteVariable);
    if (!text) return;
    char* end = nullptr;
    long n = std::strtol(text->c_str(), &end, 10);
    // The whole text must be a positive decimal number. An empty text, "12x" or "0" leaves the
    // kill point unset.
    if (end != text->c_str() && *end == '\0' && n > 0) kill_at_ = n;
  }
  void pass_write_point() {
    const std::lock_guard lock(mutex_);
    ++write_points_;
    // SIGKILL cannot be caught and no destructor runs, so staged copies stay on disk as after a
    // real crash. With 3 set, two write points pass and the process ends before the third takes
    // effect.
    if (kill_at_ && write_points_ == *kill_at_) ::raise(SIGKILL);
  }
  long write_points() const {
    const std::lock_guard lock(mutex_);
    return write_points_;
  }

 private:
  struct Fault {
    Kind kind;
    std::string suffix;
    int countdown;  // matching operations up to and including the one that fails
    // Without an offset the fault matches operations at any position.
    std::optional<std::int64_t> offset;
  };
  // Mutable because the const counters lock it too.
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  bool kill_point_read_ = false;
  std::optional<long> kill_at_;
  long write_points_ = 0;
};

std::string open_error_text(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "Permission Denied";
    case ENOENT:
      return "No Such File or Directory";
    case EISDIR:
      return "Is a Directory";
    case ENOTDIR:
      return "Not a Directory";
    case ELOOP:
      return "Too Many Levels of Symbolic Links";
    case EROFS:
      return "Read-Only File System";
    case ETXTBSY:
      return "Text File Busy";
    case ENXIO:
    case ENODEV:
      return "No Such Device";
    case EIO:
      return "Input/Output Error";
    case ENOSPC:
      return "No Space Left on Device";
    case EMFILE:
    case ENFILE:
      return "Too Many Open Files";
    case ENAMETOOLONG:
      return "File Name Too Long";
    default:
      return "Error " + std::to_string(error);
  }
}

// Drives::open also sets ENOENT when the name cannot be resolved, so an absent drive counts as
// missing just like an absent file.
bool File::missing() const {
  return fd_ < 0 && !not_regular_ && error_ == ENOENT;
}

std::string File::failure_reason() const {
  // This comes first because an open that refuses to follow a link fails with ELOOP, which would
  // otherwise read as too many levels of links.
  if (symbolic_link_) return "Is a Symbolic Link";
  return not_regular_ ? "Not a Regular File" : open_error_text(error_);
}

File::File(File&& other) noexcept {
  *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten. The other object gives its
    // own up as -1, so that its destructor does not close the one taken over.
    close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    not_regular_ = other.not_regular_;
    symbolic_link_ = other.symbolic_link_;
    created_ = other.created_;
    fail_writes_ = other.fail_writes_;
    faults_ = std::move(other.faults_);
    dos_name_ = std::move(other.dos_name_);
    host_path_ = std::move(other.host_path_);
    // Moving from an optional leaves it engaged, so it is exchanged with an empty one to end the
    // rehearsal in the other object.
    overlay_ = std::exchange(other.overlay_, std::nullopt);
  }
  return *this;
}

File::~File() {
  close();
}

// Returns less than `count` only at the end of the file. An error gives -1 even when some bytes
// have already arrived in the buffer.
long File::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  // A rehearsal branches off before the fault plan is asked, so rehearsed reads use up no faults;
  // write() does the same, and counts no write points either.
  if (overlay_) return rehearse_read(buffer, count);
  if (faults_ && faults_->fires(FaultPlan::Kind::read, dos_name_, ::lseek(fd_, 0, SEEK_CUR))) {
    return -1;
  }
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
  if (overlay_) return rehearse_write(buffer, count);
  // Reports that nothing was written, without touching the disk or counting a write point.
  if (fail_writes_) return 0;
  if (faults_) faults_->pass_write_point();
  if (faults_ && faults_->fires(FaultPlan::Kind::write, dos_name_, ::lseek(fd_, 0, SEEK_CUR))) {
    // A failing write leaves half its bytes behind, as a disk that fills up might: of 512 bytes,
    // 256 are written and 256 reported. Callers notice by comparing the result with the count they
    // asked for.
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
    // An error after some progress returns the bytes already written; -1 means that none were. The
    // caller has to treat any result short of `count` as a failure.
    if (put < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

bool File::seek(std::int64_t offset) {
  // While rehearsing only the overlay's position moves. The descriptor keeps its own, so ordinary
  // reads and writes carry on from there once the rehearsal ends.
  if (overlay_ && fd_ >= 0 && offset >= 0) {
    overlay_->position = offset;
    overlay_->positioned = true;
    return true;
  }
  return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset;
}

// All or nothing for the caller: a range that runs past the end of the file returns false, though
// the buffer may have been partly filled. The file position moves in any case once the seek
// succeeds.
bool File::read_at(std::int64_t offset, void* buffer, std::size_t count) {
  return seek(offset) && read(buffer, count) == static_cast<long>(count);
}

bool File::write_at(std::int64_t offset, const void* buffer, std::size_t count) {
  return seek(offset) && write(buffer, count) == static_cast<long>(count);
}

std::int64_t File::length() const {
  if (fd_ >= 0 && overlay_) {
    // The overlay takes the size of the file on first need, and that may happen here.
    if (!measure_overlay()) return -1;
    return overlay_->written.length;
  }
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

bool File::commit() {
  // Nothing rehearsed has reached the disk, so there is nothing to commit.
  if (fd_ >= 0 && overlay_) return true;
  if (fd_ < 0 || fail_writes_) return false;
  if (faults_ && faults_->fires(FaultPlan::Kind::commit, dos_name_, 0)) return false;
  if (::fsync(fd_) != 0) return false;
  // A file created by this open also needs its directory entry synced. The flag is cleared only on
  // success, so a later commit tries the directory again.
  if (created_) {
    if (!sync_directory(parent_directory(host_path_))) return false;
    created_ = false;
  }
  return true;
}

bool File::truncate(std::int64_t length) {
  if (fd_ >= 0 && length >= 0 && overlay_) {
    if (!measure_overlay()) return false;
    RehearsedBytes& written = overlay_->written;
    written.length = length;
    // The part still read from disk only ever shrinks. Cutting a 1000-byte file to 100 and then
    // extending it to 500 must give zeros from 100 on, not the old bytes.
    overlay_->disk_length = std::min(overlay_->disk_length, length);
    // Runs beginning at or after the new end go entirely. As runs never overlap, only the last one
    // left can still cross the end: 20 bytes at 90 are cut to 10 for a length of 100.
    std::erase_if(written.runs, [&](const auto& run) { return run.first >= length; });
    if (!written.runs.empty()) {
      auto& [start, bytes] = *written.runs.rbegin();
      if (start + static_cast<std::int64_t>(bytes.size()) > length)
        bytes.resize(static_cast<std::size_t>(length - start));
    }
    return true;
  }
  return fd_ >= 0 && length >= 0 && ::ftruncate(fd_, length) == 0;
}

bool File::begin_rehearsal() {
  if (fd_ < 0) return false;
  // Starting again drops whatever an earlier rehearsal held. The file's size and position are not
  // taken yet; measure_overlay and place_overlay do that on first use.
  overlay_ = Overlay{};
  return true;
}

// Requires a rehearsal to be under way. The size is taken once and then kept, so rehearsed changes
// of length are not overwritten by the size on disk.
bool File::measure_overlay() const {
  Overlay& overlay = *overlay_;
  if (overlay.measured) return true;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  // Three lengths start out equal: the rehearsed length, the original size handed back with the
  // result, and the extent still readable from disk, which truncate() lowers.
  overlay.written.length = overlay.written.disk_length = overlay.disk_length = info.st_size;
  overlay.measured = true;
  return true;
}

bool File::place_overlay() {
  Overlay& overlay = *overlay_;
  if (!overlay.positioned) {
    // Without an earlier seek the rehearsal starts where the descriptor stands, and at 0 if that
    // position cannot be found.
    overlay.position = std::max<std::int64_t>(::lseek(fd_, 0, SEEK_CUR), 0);
    overlay.positioned = true;
  }
  return measure_overlay();
}

// Hands the rehearsed runs to the caller and returns the file to ordinary use without writing
// anything. The result is empty when no rehearsal was on or the file's size could not be taken.
File::RehearsedBytes File::end_rehearsal() {
  RehearsedBytes written;
  if (overlay_ && measure_overlay()) written = std::move(overlay_->written);
  overlay_.reset();
  return written;
}

// The disk's bytes where the rehearsal wrote none and the file still
// reaches, zeros where it was extended, the rehearsed bytes over them.
long File::rehearse_read(void* buffer, std::size_t count) {
  if (!place_overlay()) return -1;
  Overlay& overlay = *overlay_;
  const std::int64_t start = overlay.position;
  // With length 100, a read of 20 at 90 ends at 100 and gives 10 bytes. At 120 the outer max keeps
  // the end at 120, so the size is 0 and not negative.
  const std::int64_t end =
      std::max(start, std::min(overlay.written.length, start + static_cast<std::int64_t>(count)));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const auto size = static_cast<std::size_t>(end - start);
  // Zeroing first settles every gap that neither the disk nor a run fills below.
  std::fill(bytes, bytes + size, std::uint8_t{0});
  const std::int64_t disk_end = std::min(end, overlay.disk_length);
  for (std::int64_t at = start; at < disk_end;) {
    const ssize_t got =
        ::pread(fd_, bytes + (at - start), static_cast<std::size_t>(disk_end - at), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // The file on disk ends earlier than when it was measured; the rest stays zero.
    if (got == 0) break;
    at += got;
  }
  const auto& runs = overlay.written.runs;
  // upper_bound finds the first run beginning after `start`, but the one before it may reach into
  // the range. With 20 bytes at 10 and a read of 25 to 40, stepping back finds that run, and its
  // bytes 15 to 19 go to the front of the buffer.
  auto run = runs.upper_bound(start);
  if (run != runs.begin()) --run;
  for (; run != runs.end() && run->first < end; ++run) {
    const std::int64_t from = std::max(start, run->first);
    const std::int64_t to =
        std::min(end, run->first + static_cast<std::int64_t>(run->second.size()));
    // The run stepped back to may end at or before the start, and then it has nothing to give.
    if (from >= to) continue;
    std::copy(run->second.begin() + (from - run->first), run->second.begin() + (to - run->first),
              bytes + (from - start));
  }
  overlay.position = end;
  return static_cast<long>(size);
}

// Merged with every run it overlaps or touches, so the runs stay apart.
long File::rehearse_write(const void* buffer, std::size_t count) {
  if (!place_overlay()) return -1;
  Overlay& overlay = *overlay_;
  auto& runs = overlay.written.runs;
  const std::int64_t start = overlay.position;
  const std::int64_t end = start + static_cast<std::int64_t>(count);
  // Looks for the first run to merge. The run before `start` joins when it ends exactly there or
  // later, so neighbouring writes grow one run.
  auto first = runs.upper_bound(start);
  if (first != runs.begin()) {
    auto before = std::prev(first);
    if (before->first + static_cast<std::int64_t>(before->second.size()) >= start) first = before;
  }
  std::int64_t merged_start = start;
  std::int64_t merged_end = end;
  auto last = first;
  // With runs covering 0 to 10 and 20 to 25, writing 10 bytes at 10 touches both, and one run from
  // 0 to 25 replaces them.
  for (; last != runs.end() && last->first <= end; ++last) {
    merged_start = std::min(merged_start, last->first);
    merged_end = std::max(merged_end, last->first + static_cast<std::int64_t>(last->second.size()));
  }
  std::vector<std::uint8_t> merged(static_cast<std::size_t>(merged_end - merged_start));
  for (auto run = first; run != last; ++run)
    std::copy(run->second.begin(), run->second.end(), merged.begin() + (run->first - merged_start));
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // The new bytes go in last, so they win wherever they overlap older ones.
  std::copy(bytes, bytes + count, merged.begin() + (start - merged_start));
  // The old runs must go first: emplace does not replace an existing key, so a run already
  // starting at merged_start would make it drop the new bytes.
  runs.erase(first, last);
  runs.emplace(merged_start, std::move(merged));
  overlay.written.length = std::max(overlay.written.length, end);
  overlay.position = end;
  return static_cast<long>(count);
}

std::optional<std::time_t> File::modification_time() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return info.st_mtime;
}

bool File::set_modification_time(std::time_t when) {
  if (fd_ < 0) return false;
  // Access and modification time are both set, to the whole second.
  timespec times[2] = {{when, 0}, {when, 0}};
  return ::futimens(fd_, times) == 0;
}

std::optional<FileIdentity> File::identity() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// Does not wait: false means the lock is held elsewhere or could not be taken. An flock lock
// belongs to this opening of the file, so a second File on the same file conflicts even within one
// process, and closing this one gives the lock up.
bool File::try_lock_exclusive() {
  return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

bool File::try_lock_shared() {
  return fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
}

bool File::close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  // Forgotten even when close reports an error, because Linux has released the number by then and
  // a second close could hit a descriptor opened since. Closing again is harmless and returns
  // true.
  fd_ = -1;
  return ok;
}

Drives::Drives(std::string working_dir, Environment environment)
    : working_dir_(std::move(working_dir)),
      environment_(std::move(environment)),
      faults_(std::make_shared<FaultPlan>()) {}

std::optional<std::string> Drives::drive_root(char letter, bool make) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  // A drive named in the environment is used as given: if it is no directory the drive does not
  // exist, and neither creation nor the working directory stands in for it.
  if (auto named = environment_(std::string("MORVANE_DRIVE_") + letter)) {
    if (!is_directory(*named)) return std::nullopt;
    return *named;
  }
  std::string root = join_path(working_dir_, match_component(working_dir_, std::string(1, letter)));
  // The directory is looked at again after a failed mkdir, since another process may have created
  // it between the first look and the call.
  if (!is_directory(root) && (!make || ::mkdir(root.c_str(), 0777) != 0) && !is_directory(root)) {
    return std::nullopt;
  }
  return root;
}

std::optional<std::string> Drives::host_path(const std::string& dos_name) {
  // Resolving a name this way creates the directory of a missing drive, unless the environment
  // names that drive. existing_identity passes false to avoid that.
  return resolve(dos_name, true);
}

// Each component is matched within the path found so far, so "C:\DATA\A.DAT" may come out as the
// drive's directory followed by Data/a.dat. Components that do not exist keep the given spelling,
// so the result can name a file to create. A name without a drive starts from the working
// directory, even with a leading backslash.
std::optional<std::string> Drives::resolve(const std::string& dos_name, bool make_drive) {
  std::string path;
  std::string rest;
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    auto root = drive_root(dos_name[0], make_drive);
    if (!root) return std::nullopt;
    path = *root;
    rest = dos_name.substr(2);
  } else {
    path = working_dir_;
    rest = dos_name;
  }
  std::size_t start = 0;
  // The last component sets `start` to one past the size, which ends the loop. An empty rest runs
  // once, adds nothing and leaves the starting directory.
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

// Gives the directory a missing drive would need, from the environment or under the working
// directory. Nothing is returned when the name has no drive letter or its drive is there.
std::optional<std::string> Drives::missing_drive_directory(const std::string& dos_name) {
  if (dos_name.size() < 2 || dos_name[1] != ':') return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_name[0])));
  if (letter < 'A' || letter > 'Z' || drive_root(letter)) return std::nullopt;
  if (auto named = environment_(std::string("MORVANE_DRIVE_") + letter)) return *named;
  return join_path(working_dir_, std::string(1, letter));
}

void Drives::fail_write(const std::string& suffix, int n, std::optional<std::int64_t> offset) {
  faults_->add(FaultPlan::Kind::write, suffix, n, offset);
}

void Drives::fail_read(const std::string& suffix, int n) {
  faults_->add(FaultPlan::Kind::read, suffix, n, std::nullopt);
}

void Drives::fail_commit(const std::string& suffix, int n) {
  faults_->add(FaultPlan::Kind::commit, suffix, n, std::nullopt);
}

long Drives::write_points() const {
  return faults_->write_points();
}

int Drives::faults_waiting() const {
  return faults_->waiting();
}

// Counted faults vanish for files already open too, as they share the plan. The standing failure
// by suffix was copied into each file when it was opened, so those files keep it.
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

bool Drives::denied(const std::string& dos_name, bool for_writing) const {
  for (const auto& denial : denials_) {
    // A denial of reading also denies writing, while any other denial applies only when the file
    // is wanted for writing.
    bool applies = denial.what == Denied::reading || for_writing;
    if (applies && ends_with_ignoring_case(dos_name, denial.suffix)) return true;
  }
  return false;
}

File Drives::open(const std::string& dos_name, OpenMode mode) {
  faults_->read_kill_point(environment_);
  File file;
  file.dos_name_ = dos_name;
  auto path = host_path(dos_name);
  if (!path) {
    file.error_ = ENOENT;  // no such drive
    return file;
  }
  int flags = 0;
  switch (mode) {
    case OpenMode::read_only:
      flags = O_RDONLY;
      break;
    case OpenMode::read_write:
      flags = O_RDWR;
      break;
    case OpenMode::create_truncate:
      // Emptied only once it is known to be a regular file of its own name: a
      // symbolic link planted there is refused, never followed to truncate
      // what it names.
      flags = O_RDWR | O_CREAT | O_NOFOLLOW;
      break;
    case OpenMode::own_read_only:
      flags = O_RDONLY | O_NOFOLLOW;
      break;
    case OpenMode::own_read_write:
      flags = O_RDWR | O_NOFOLLOW;
      break;
    case OpenMode::create_new:
      flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  // Asked before the open, which may create the file. The answer tells commit() whether the
  // directory entry must be synced as well.
  bool existed = path_exists(*path);
  const bool reading_only = mode == OpenMode::read_only || mode == OpenMode::own_read_only;
  // Denials stand in for permissions on a file that is there, so they do not hinder creating a new
  // one.
  if (existed && denied(dos_name, !reading_only)) {
    file.error_ = EACCES;
    return file;
  }
  int fd = open_regular(*path, flags, file.not_regular_);
  if (fd >= 0 && mode == OpenMode::create_truncate && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    errno = error;
  }
  if (fd < 0) {
    file.error_ = errno;
    // Set only for the modes that refuse links, where a link is itself the reason for the failure.
    file.symbolic_link_ = (flags & O_NOFOLLOW) != 0 && is_symbolic_link(*path);
    return file;
  }
  file.fd_ = fd;
  file.created_ = !existed;
  file.fail_writes_ = writes_fail(dos_name);
  file.faults_ = faults_;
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
  // A directory that already exists makes mkdir fail, so the result is true only for one newly
  // made and synced into its parent.
  if (::mkdir(path->c_str(), 0777) == 0) return sync_directory(parent_directory(*path));
  return false;
}

std::optional<std::string> Drives::linked_path(const std::string& dos_name) {
  auto path = host_path(dos_name);
  if (!path) return std::nullopt;
  return follow_links(*path);
}

StagedFile Drives::stage_file(const std::string& dos_name, IfMissing if_missing, AtLink at_link) {
  faults_->read_kill_point(environment_);
  const bool follow = at_link == AtLink::follow;
  // When following, the path is resolved to the final file, so the stage lies beside that file and
  // the rename leaves the link in place. Otherwise the entry itself is replaced, link or not.
  auto target = follow ? linked_path(dos_name) : host_path(dos_name);
  if (!target) return {};
  std::string why;
  return stage_at(std::move(*target), dos_name, if_missing, follow, why);
}

// The stage is made in the target's own directory, because a rename cannot cross file systems. On
// every refusal the returned object holds no stage and `why` tells the reason.
StagedFile Drives::stage_at(std::string target, const std::string& name, IfMissing if_missing,
                            bool follow, std::string& why) {
  StagedFile staged;
  mode_t mode = new_file_mode();
  struct stat info {};
  const bool exists =
      (follow ? ::stat(target.c_str(), &info) : ::lstat(target.c_str(), &info)) == 0;
  // Kept at once, before another call can change errno. Only ENOENT means that the target may be
  // created; any other error refuses the staging.
  const int missing_error = exists ? 0 : errno;
  if (exists && S_ISLNK(info.st_mode)) {
    // Only the link is replaced: the file it leads to is neither written nor asked.
    if (denied(name, true)) {
      why = open_error_text(EACCES);
      return staged;
    }
  } else if (exists) {
    // What could not be written in place is not replaced behind its back.
    if (!S_ISREG(info.st_mode)) {
      why = not_regular_reason(info.st_mode);
      return staged;
    }
    if (denied(name, true)) {
      why = open_error_text(EACCES);
      return staged;
    }
    bool not_regular = false;
    // A rename needs permission on the directory only, so it would replace even a write-protected
    // file. Opening the target for writing, without changing it, makes its own permissions count.
    int probe = open_regular(target, O_WRONLY | (follow ? 0 : O_NOFOLLOW), not_regular);
    if (probe < 0) {
      why = not_regular ? std::string("Not a Regular File") : open_error_text(errno);
      return staged;
    }
    ::close(probe);
    // The replacement keeps the old permission bits, so a file with mode 0640 stays 0640.
    mode = info.st_mode & 07777;
  } else if (missing_error != ENOENT || if_missing == IfMissing::refuse) {
    why = open_error_text(missing_error);
    return staged;
  }
  // A fresh name made exclusively, so nothing already there (a link least of all) is written.
  std::string temporary = target + kStageMark + kStageUnique;
  // The X characters are overwritten in place, so afterwards `temporary` holds the real name.
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    why = open_error_text(errno);
    return staged;
  }
  if (::fchmod(fd, mode) != 0) {
    why = open_error_text(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return staged;
  }
  staged.file_.fd_ = fd;
  // Faults are matched by the name the caller used and not by the stage's, so a suffix such as
  // ".DAT" still applies.
  staged.file_.fail_writes_ = writes_fail(name);
  staged.file_.faults_ = faults_;
  staged.file_.dos_name_ = name;
  staged.file_.host_path_ = temporary;
  staged.temporary_ = std::move(temporary);
  staged.target_ = std::move(target);
  return staged;
}

std::string Drives::from_working_dir(const std::string& path) const {
  return path.starts_with('/') ? path : join_path(working_dir_, path);
}

StagedFile Drives::stage_host_file(const std::string& path, std::string& why) {
  faults_->read_kill_point(environment_);
  auto target = follow_links(from_working_dir(path));
  if (!target) {
    why = open_error_text(ELOOP);
    return {};
  }
  return stage_at(std::move(*target), path, IfMissing::create, true, why);
}

bool Drives::install_files(std::vector<StagedFile>& files) {
  // Every file is committed and closed before the first rename, so a failed write anywhere leaves
  // all the targets as they were.
  for (StagedFile& file : files) {
    if (!file.complete()) {
      for (StagedFile& each : files) each.discard();
      return false;
    }
  }
  std::set<std::string> directories;
  bool ok = true;
  for (StagedFile& file : files) {
    const std::string directory = parent_directory(file.target_);
    if (!file.rename_over_target()) {
      // The renames already done are not undone. Those files have no temporary name left, so
      // discard() below removes only the stages not yet in place.
      ok = false;
      break;
    }
    directories.insert(directory);
  }
  for (StagedFile& file : files) file.discard();
  // The sync stands before the &&, so every directory is synced even after a failure. The set
  // holds each directory once, however many files went into it.
  for (const std::string& directory : directories) ok = sync_directory(directory) && ok;
  return ok;
}

bool Drives::make_host_directory(const std::string& path, std::string& why) {
  const std::string directory = from_working_dir(path);
  if (::mkdir(directory.c_str(), 0777) == 0) {
    if (sync_directory(parent_directory(directory))) return true;
    why = open_error_text(errno);
    return false;
  }
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::stat(directory.c_str(), &info) == 0) {
    // A directory that is already there counts as success, also when reached through a link.
    if (S_ISDIR(info.st_mode)) return true;
    why = open_error_text(ENOTDIR);
    return false;
  }
  why = open_error_text(error);
  return false;
}

std::optional<FileIdentity> Drives::host_identity(const std::string& path) {
  return identity_at(from_working_dir(path));
}

Drives::HostPlace Drives::host_place(const std::string& path) {
  HostPlace place;
  const auto target = follow_links(from_working_dir(path));
  if (!target) return place;
  // Empty when the file does not exist yet. The directory's identity and the name then still tell
  // where it would be made, so two spellings of one new file can be compared.
  place.file = identity_at(*target);
  place.directory = identity_at(parent_directory(*target));
  place.name = base_name(*target);
  return place;
}

bool Drives::replace_file(const std::string& dos_name, const void* data, std::size_t count,
                          IfMissing if_missing) {
  StagedFile staged = stage_file(dos_name, if_missing);
  if (!staged.is_open()) return false;
  // On a short write the staged object is destroyed on return and takes its copy with it, so the
  // old file stays untouched.
  if (staged.file().write(data, count) != static_cast<long>(count)) return false;
  return staged.install();
}

std::optional<FileIdentity> Drives::identity(const std::string& dos_name) {
  auto path = host_path(dos_name);
  if (!path) return std::nullopt;
  return identity_at(*path);
}

std::optional<FileIdentity> Drives::existing_identity(const std::string& dos_name) {
  auto path = resolve(dos_name, false);
  if (!path) return std::nullopt;
  return identity_at(*path);
}

StagedFile::StagedFile(StagedFile&& other) noexcept {
  *this = std::move(other);
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    // The name is taken by exchange so that the other object is certain to be left without one;
    // its destructor would otherwise remove the stage now owned here.
    temporary_ = std::exchange(other.temporary_, {});
    target_ = std::move(other.target_);
  }
  return *this;
}

StagedFile::~StagedFile() {
  discard();
}

bool StagedFile::complete() {
  if (temporary_.empty()) return false;
  // A closed file whose stage still has a name was completed earlier, so completing again does
  // nothing. install() can therefore follow an earlier complete().
  if (!file_.is_open()) return true;
  bool ok = file_.commit();
  ok = file_.close() && ok;
  if (!ok) discard();
  return ok;
}

bool StagedFile::install() {
  if (!complete()) return false;
  // The data was committed before the rename, so the name leads to either the old contents or all
  // of the new. If syncing the directory then fails, the result is false although the new file is
  // already in place.
  if (rename_over_target()) return sync_directory(parent_directory(target_));
  discard();
  return false;
}

bool StagedFile::rename_over_target() {
  if (file_.faults_) file_.faults_->pass_write_point();
  // A failure keeps the temporary name, and the caller decides whether to discard the stage or
  // leave it for a later attempt.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  // The stage is the target now. Clearing the name keeps discard() and the destructor from
  // removing anything.
  temporary_.clear();
  return true;
}

void StagedFile::discard() {
  file_.close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool Drives::update_file(const std::string& dos_name, std::size_t size, const Change& change) {
  // The hold spans reading, changing and replacing, so two updates made this way cannot overwrite
  // each other's result. It also means that a stage found by the next step is not one another such
  // update is still writing.
  DirectoryHold hold = hold_directory_of(dos_name);
  if (!hold.held()) return false;
  remove_leftover_stages(dos_name);
  // The result always has `size` bytes: with a size of 128, a 100-byte file gains 28 zeros and a
  // longer one is cut. A missing file starts as all zeros.
  std::vector<uint8_t> bytes(size, 0);
  File current = open(dos_name, OpenMode::read_only);
  if (current.is_open()) {
    if (current.read(bytes.data(), bytes.size()) < 0) return false;
    current.close();
  } else if (!current.missing()) {
    // A file that is there but cannot be opened is a failure; treating it as empty would replace
    // its contents with zeros.
    return false;
  }
  change(bytes);
  return replace_file(dos_name, bytes.data(), bytes.size());
}

bool Drives::remove_file(const std::string& dos_name) {
  auto path = host_path(dos_name);
  return path && ::unlink(path->c_str()) == 0;
}

bool Drives::rename_aside(const std::string& dos_name, const std::string& new_dos_name) {
  const auto from = host_path(dos_name);
  const auto to = host_path(new_dos_name);
  if (!from || !to || parent_directory(*from) != parent_directory(*to)) return false;
  struct stat info {};
  // lstat makes a symbolic link fail this test, so links are not moved aside.
  if (::lstat(from->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // RENAME_NOREPLACE makes the kernel refuse an existing new name in the same step, leaving no gap
  // between a check and the rename.
  if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) != 0) {
    return false;
  }
  return sync_directory(parent_directory(*from));
}

DirectoryHold::DirectoryHold(const std::string& host_directory, bool shared)
    : fd_(::open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  // Waits until the lock is free, starting over when a signal interrupts it. Any other error
  // leaves the object holding nothing, so callers must ask held(). Closing the descriptor gives
  // the lock up.
  while (::flock(fd_, shared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

DirectoryHold::DirectoryHold(DirectoryHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryHold& DirectoryHold::operator=(DirectoryHold&& other) noexcept {
  if (this != &other) {
    // Closing the descriptor lets go of the directory held so far.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryHold::~DirectoryHold() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryHold Drives::hold_directory(const std::string& dos_directory) {
  auto path = host_path(dos_directory);
  if (!path) return {};
  return DirectoryHold(*path, false);
}

DirectoryHold Drives::hold_directory_shared(const std::string& dos_directory) {
  auto path = host_path(dos_directory);
  if (!path) return {};
  return DirectoryHold(*path, true);
}

DirectoryHold Drives::hold_directory_of(const std::string& dos_name) {
  // Links are followed as stage_file can follow them, so the directory held is the one where the
  // stage of a followed name is made.
  auto target = linked_path(dos_name);
  if (!target) return {};
  return DirectoryHold(parent_directory(*target), false);
}

void Drives::remove_leftover_stages(const std::string& dos_name, AtLink at_link) {
  auto target = at_link == AtLink::follow ? linked_path(dos_name) : host_path(dos_name);
  if (!target) return;
  const std::string directory = parent_directory(*target);
  const std::string name = base_name(*target);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> leftovers;
  while (dirent* entry = ::readdir(listing)) {
    // Names are collected first and removed once the listing is closed, so the directory does not
    // change while it is being read.
    if (is_stage_of(entry->d_name, name)) leftovers.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& leftover : leftovers) ::unlink(join_path(directory, leftover).c_str());
  if (!leftovers.empty()) sync_directory(directory);
}

bool Drives::close_set(const std::string& directory, const std::string& record_name,
                       bool all_in_place) {
  // The renames are synced before the record is removed. Otherwise a power loss could keep the
  // removal but lose a rename, and nothing would tell that the set is unfinished. A set not fully
  // in place keeps its record.
  if (!sync_directory(directory) || !all_in_place) return false;
  return remove_file(record_name) && sync_directory(directory);
}

bool Drives::install_together(const std::string& dos_directory, std::vector<StagedFile>& files) {
  auto directory = host_path(dos_directory);
  if (!directory) return false;
  std::string record;
  for (StagedFile& file : files) {
    // One staged beside a link's target would be renamed over that target,
    // a file outside the set (the source of a backup, say).
    if (file.temporary_.empty() || !same_directory(parent_directory(file.temporary_), *directory)) {
      return false;
    }
    // The record is one stage name to a line, without directories; target_of_stage derives each
    // target from it again.
    record += base_name(file.temporary_) + '\n';
  }
  for (StagedFile& file : files) {
    // Every stage must be on disk before the record is, since a committed record promises that the
    // whole set can be put in place.
    if (!file.complete()) return false;
  }
  const std::string record_name = dos_directory + kSetInstallRecord;
  StagedFile record_file = stage_file(record_name, IfMissing::create, AtLink::replace);
  if (!record_file.is_open() ||
      record_file.file().write(record.data(), record.size()) != static_cast<long>(record.size()) ||
      !record_file.install()) {
    return false;
  }
  // From here the set goes forward only: the record is in place, so a failed rename does not stop
  // the remaining ones, and nothing is rolled back.
  bool all_in_place = true;
  for (StagedFile& file : files) {
    if (file.rename_over_target()) continue;
    // The record names it: finish_interrupted_set tries again.
    all_in_place = false;
    file.file_.close();
    // Clearing the name keeps the destructor from removing a stage the record still refers to.
    file.temporary_.clear();
  }
  return close_set(*directory, record_name, all_in_place);
}

// True means that nothing is left to finish, which includes a directory that cannot be resolved or
// has no record. It may be repeated: if a stop came after the first of two renames, the first
// stage is gone and skipped, and only the second is renamed.
bool Drives::finish_interrupted_set(const std::string& dos_directory) {
  auto directory = host_path(dos_directory);
  if (!directory) return true;
  const std::string record_name = dos_directory + kSetInstallRecord;
  // A record never committed: its set never began.
  remove_leftover_stages(record_name, AtLink::replace);
  File record = open(record_name, OpenMode::read_only);
  // A record that exists but cannot be opened is a failure, since an unfinished set may be behind
  // it.
  if (!record.is_open()) return record.missing();
  std::string text(kMostSetRecordBytes, '\0');
  long got = record.read(text.data(), text.size());
  record.close();
  if (got < 0) return false;
  text.resize(static_cast<std::size_t>(got));
  bool all_in_place = true;
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a newline ends at the end of the text.
    std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string name = text.substr(start, end - start);
    start = end + 1;
    const std::string target = target_of_stage(name);
    const std::string staged = join_path(*directory, name);
    if (target.empty() || !path_exists(staged)) continue;  // put in place before the stop
    faults_->pass_write_point();
    if (::rename(staged.c_str(), join_path(*directory, target).c_str()) != 0) all_in_place = false;
  }
  return close_set(*directory, record_name, all_in_place);
}

// Copies from the source's current position to the destination's. A short write counts as a
// failure, and what was copied before either failure stays in the destination.
CopyResult copy_to_end(File& source, File& destination) {
  std::vector<char> block(kCopyBlockSize);
  while (true) {
    long got = source.read(block.data(), block.size());
    if (got < 0) return CopyResult::read_failed;
    if (got == 0) return CopyResult::copied;
    if (destination.write(block.data(), static_cast<std::size_t>(got)) != got) {
      return CopyResult::write_failed;
    }
  }
}

Drives::Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied because a later change to the environment may invalidate the pointer. A variable set
    // to an empty text is returned as such, distinct from one that is not set.
    return std::string(value);
  };
}

}  // namespace morvane
