// Drives and files: the program names files the DOS way (D:\MVN\MVN1991I,
// MVND); only this layer turns those names into host paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// own_read_only, own_read_write and create_new (which never opens a file
// already there) open only a regular file of the name itself, never one that
// a symbolic link there leads to: for a file whose history must not be lost,
// such as the change log, to which a planted link would otherwise send its
// writes, or pass another file off as its history.
enum class OpenMode {
  read_only,
  read_write,
  create_truncate,
  own_read_only,
  own_read_write,
  create_new
};

class FaultPlan;

// Test only: when the environment names a number n here, the process kills
// itself with SIGKILL just before its n-th write point (see
// Drives::write_points), as a crash or a power cut would stop it there.
inline constexpr char kKillAtWriteVariable[] = "MORVANE_KILL_AT_WRITE";

// What makes a file or directory itself whatever names reach it: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open file. Move-only; closes itself. No operation throws: each result can be tested.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  bool is_open() const { return fd_ >= 0; }
  const std::string& dos_name() const { return dos_name_; }
  // Why the open failed: missing() when there is no such file (or no such
  // drive); failure_reason() otherwise, as "Permission Denied".
  bool missing() const;
  std::string failure_reason() const;

  // Bytes read, or -1 on an error.
  long read(void* buffer, std::size_t count);
  // Bytes written (short on a full disk or an injected fault), or -1 on an error.
  long write(const void* buffer, std::size_t count);
  bool seek(std::int64_t offset);
  // Reads or writes `count` bytes at `offset`; false unless all of them moved.
  bool read_at(std::int64_t offset, void* buffer, std::size_t count);
  bool write_at(std::int64_t offset, const void* buffer, std::size_t count);
  // Length in bytes, or -1.
  std::int64_t length() const;
  // Commits the data to disk (and the directory entry of a file just created).
  bool commit();
  // Cuts the file to `length` bytes (not committed).
  bool truncate(std::int64_t length);
  std::optional<std::time_t> modification_time() const;
  bool set_modification_time(std::time_t when);
  std::optional<FileIdentity> identity() const;
  // Exclusive advisory lock held until close; false when another process holds it.
  bool try_lock_exclusive();
  // Shared advisory lock held until close: any number of readers hold it
  // together; false while a process holds the exclusive one.
  bool try_lock_shared();
  bool close();

  // A rehearsal of writes: while it lasts, write_at and write put their
  // bytes in memory instead of on disk, read_at, read and length see them
  // over the file's bytes, truncate sets the length they see, and commit
  // succeeds without touching the disk; no write point and no fault is
  // counted. So the records a write would change can be known before it is
  // made. False when the file is not open.
  bool begin_rehearsal();
  bool rehearsing() const { return overlay_.has_value(); }
  // What a rehearsal wrote: runs of bytes by offset (touching writes merged
  // into one run), and the length it left the file at.
  // The file's length is measured at the rehearsal's first read, write,
  // truncate or length, so a file it leaves alone costs no system call.
  struct RehearsedBytes {
    std::map<std::int64_t, std::vector<std::uint8_t>> runs;
    std::int64_t length = 0;
    std::int64_t disk_length = 0;  // the file's length on disk, which the rehearsal leaves
  };
  // What the rehearsal under way has written (nothing when none is); its
  // lengths are known once it wrote anything.
  const RehearsedBytes* rehearsed() const { return overlay_ ? &overlay_->written : nullptr; }
  // Ends the rehearsal: nothing it wrote stays.
  RehearsedBytes end_rehearsal();
  // The same when what it wrote is not wanted.
  void discard_rehearsal() { overlay_.reset(); }

 private:
  friend class Drives;
  friend class StagedFile;
  friend class EndingSave;
  int fd_ = -1;
  int error_ = 0;  // errno of a failed open
  bool not_regular_ = false;
  bool symbolic_link_ = false;  // refused: a link where the file itself was asked for
  bool created_ = false;
  bool fail_writes_ = false;
  std::shared_ptr<FaultPlan> faults_;
  std::string dos_name_;
  std::string host_path_;
  struct Overlay {
    RehearsedBytes written;
    std::int64_t disk_length = 0;  // disk bytes below this are seen where nothing was written
    std::int64_t position = 0;
    bool measured = false;    // the lengths are known
    bool positioned = false;  // the position is known
  };
  // The overlay's lengths and position taken from the file when first needed.
  bool measure_overlay() const;
  bool place_overlay();
  // Mutable so that length(), a const query, may measure it.
  mutable std::optional<Overlay> overlay_;

  long write_bytes(const void* buffer, std::size_t count);
  long rehearse_read(void* buffer, std::size_t count);
  long rehearse_write(const void* buffer, std::size_t count);
};

// A whole new file written beside the file it is to replace, under a fresh
// name, and put in its place by install() only once it is complete, so a
// failure at any point leaves the old file (or its absence) as it was. A
// staged file not installed is removed when it goes.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  ~StagedFile();

  bool is_open() const { return file_.is_open(); }
  // The new contents go through this file (writes are counted as writes to the target).
  File& file() { return file_; }
  // Commits the contents, so that files put in place together can all be
  // made safe before any of them is; false when the commit fails.
  bool complete();
  // Completes the file when that is still to do and renames it over the
  // target; false when either fails, the target then untouched.
  bool install();
  void discard();

 private:
  friend class Drives;
  friend class EndingSave;  // writes and renames it with signal-safe calls alone
  // The rename alone, counted as a write point; false when it fails.
  bool rename_over_target();
  File file_;
  std::string temporary_;
  std::string target_;
};

// An exclusive hold on a directory that every copy of the program takes
// before it replaces files there that another copy may replace too: a lock
// on the directory itself, since a lock on a file would stay with the old
// file once a rename replaced it. A reader that must see the files as one
// set takes it shared. Move-only; released when it goes.
class DirectoryHold {
 public:
  DirectoryHold() = default;
  DirectoryHold(const DirectoryHold&) = delete;
  DirectoryHold& operator=(const DirectoryHold&) = delete;
  DirectoryHold(DirectoryHold&& other) noexcept;
  DirectoryHold& operator=(DirectoryHold&& other) noexcept;
  ~DirectoryHold();
  bool held() const { return fd_ >= 0; }

 private:
  friend class Drives;
  DirectoryHold(const std::string& host_directory, bool shared);
  int fd_ = -1;
};

// The file in a directory that records a set of staged files being put in
// place together (Drives::install_together), until all of them are.
inline constexpr char kSetInstallRecord[] = ".morvane-set";

class Drives {
 public:
  using Environment = std::function<std::optional<std::string>(const std::string&)>;

  // `working_dir` is the current directory of the current drive; drive
  // letter X is $MORVANE_DRIVE_X when set, else working_dir/X.
  Drives(std::string working_dir, Environment environment);

  // Opens an existing file whatever the letter case of its name on disk; a
  // created file gets the name exactly as given. Only a regular file opens:
  // a FIFO or a device in its place is refused without waiting on it. A file
  // to create or empty (a report) is never reached through a symbolic link
  // of its own name: the link is refused and what it names left alone.
  File open(const std::string& dos_name, OpenMode mode);
  bool exists(const std::string& dos_name);
  bool make_directory(const std::string& dos_name);
  // Writes `data` to a new file beside `dos_name`, commits it and renames
  // it over the old one, so a failure leaves the old file whole. A symbolic
  // link is followed to the file it names, and the file keeps its mode. An
  // existing file that cannot be opened for writing is not replaced; a
  // missing one is made unless `if_missing` says to refuse.
  enum class IfMissing { create, refuse };
  // What a name that is a symbolic link stands for: the file it leads to
  // (whose directory then gets the staged copy), or only the link itself,
  // which the new file replaces, so that nothing outside the name's own
  // directory is touched.
  enum class AtLink { follow, replace };
  bool replace_file(const std::string& dos_name, const void* data, std::size_t count,
                    IfMissing if_missing = IfMissing::create);
  // The staging replace_file writes through, for contents written in parts
  // or several files put in place together; not open when the file may not
  // be replaced (as above) or the new file cannot be made.
  StagedFile stage_file(const std::string& dos_name, IfMissing if_missing = IfMissing::create,
                        AtLink at_link = AtLink::follow);
  // The identity of the file or directory a DOS name reaches ("D:\" is the
  // root of drive D, "" the working directory), links followed; nothing
  // when it does not exist.
  std::optional<FileIdentity> identity(const std::string& dos_name);
  // The same, but a drive whose directory is not there is not made: nothing
  // of the host is changed by asking.
  std::optional<FileIdentity> existing_identity(const std::string& dos_name);

  // Files the user names by a host path (a command's --output) rather than
  // a DOS name; a relative path is taken from the working directory.
  // stage_host_file is the staging of replace_file for such a path, the
  // same unique name made exclusively beside the file: a symbolic link is
  // followed, so that the file it leads to is replaced, keeping its mode,
  // and the link stays a link. Only a regular file is replaced, or a new
  // name in an existing directory made; a directory, a FIFO, a device or a
  // socket is refused before anything is written, and so is a file that
  // cannot be opened for writing. Not open when refused, with `why` the
  // reason in a message's words ("Is a FIFO").
  StagedFile stage_host_file(const std::string& path, std::string& why);
  // Puts staged files in place, every one complete first, then each
  // renamed over its target, and commits each directory they went into
  // once. False when one cannot be completed (none is then in place) or a
  // rename or a commit fails (those renamed stay, the rest are removed).
  bool install_files(std::vector<StagedFile>& files);
  // Makes the directory a host path names, its parent committed, unless one
  // is there already (a link to one counts); false with `why` otherwise.
  bool make_host_directory(const std::string& path, std::string& why);
  // The identity of what a host path reaches, links followed; nothing when
  // it does not exist.
  std::optional<FileIdentity> host_identity(const std::string& path);
  // Where a host path leads once its links are followed: the identity of
  // the file there (none when there is none yet), of the directory it is
  // or would be made in, and its name there; so that a file that is not
  // there yet is known by its place.
  struct HostPlace {
    std::optional<FileIdentity> file;
    std::optional<FileIdentity> directory;
    std::string name;
  };
  HostPlace host_place(const std::string& path);
  // Replaces the file with `size` bytes: its bytes as they are on disk (as
  // far as they go, zeros after; all zeros when it is missing) after
  // `change` has edited them. Runs under an exclusive lock that every copy
  // of the program takes for the same file, so that two copies saving at
  // once each keep the other's changes. False when the file cannot be read
  // or replaced.
  using Change = std::function<void(std::vector<uint8_t>& bytes)>;
  bool update_file(const std::string& dos_name, std::size_t size, const Change& change);
  bool remove_file(const std::string& dos_name);
  // Renames a regular file to `new_dos_name` in the same directory, never
  // over a file there, and commits the directory; false when the file is
  // not a regular file of its own name or the new name is taken.
  bool rename_aside(const std::string& dos_name, const std::string& new_dos_name);

  // Waits for, then takes, the hold on a directory ("A:\", "A:\MVN\"); not
  // held when the directory cannot be opened. The shared hold is a reader's:
  // any number hold it together, none while a copy holds it to replace files.
  DirectoryHold hold_directory(const std::string& dos_directory);
  DirectoryHold hold_directory_shared(const std::string& dos_directory);
  // The hold on the directory a file lies in, its links followed.
  DirectoryHold hold_directory_of(const std::string& dos_name);
  // Removes the staged copies of a file that a stop (a crash, a power cut)
  // left beside it before they were installed. Only while no other copy of
  // the program can be staging that file: under the year's lock or a hold
  // on its directory. With AtLink::replace, only those beside the name itself.
  void remove_leftover_stages(const std::string& dos_name, AtLink at_link = AtLink::follow);
  // Puts staged files in place as one set: a record of the set is committed
  // in the directory first, and removed once every file is in place, so a
  // stop part-way is finished by finish_interrupted_set. Every file must be
  // staged in that directory (AtLink::replace): one staged elsewhere, beside
  // the target of a link, is refused, since renaming it would replace a
  // file outside the set. The caller holds the directory. False when a file
  // is refused or cannot be completed (nothing is then in place) or the
  // record cannot be written; a rename that fails leaves the record for
  // finish_interrupted_set.
  bool install_together(const std::string& dos_directory, std::vector<StagedFile>& files);
  // Puts in place what remains of a set that a stop interrupted after its
  // record was committed, and removes the record. The caller holds the
  // directory. Only names of staged copies of files in that directory are
  // taken from the record. False when a rename fails (the record then stays).
  bool finish_interrupted_set(const std::string& dos_directory);
  // Host path of a DOS name (the existing spelling where one matches), or nothing
  // when its drive does not exist.
  std::optional<std::string> host_path(const std::string& dos_name);
  // The host directory the drive of a DOS name stands for, when that
  // directory is not there (and cannot be made): a missing drive, named so
  // that the user can tell why its files cannot be found or made. Nothing
  // for a drive that is there and for a name without a drive.
  std::optional<std::string> missing_drive_directory(const std::string& dos_name);
  const std::string& working_dir() const { return working_dir_; }

  // For tests: every write to a file whose DOS name ends with `suffix`
  // (case-insensitive) comes out short, as on a full disk.
  void fail_writes_to(const std::string& suffix) { failing_suffixes_.push_back(suffix); }
  // For tests, single faults counted over every file opened with a name that
  // ends with `suffix`, from the moment the fault is set: the n-th write
  // (1 = the next one), counting only writes that start at `offset` when one
  // is given, comes out short with only the first half of its bytes written,
  // as on a disk that fills up; the n-th commit fails with the data left as
  // written. Each fault fires once.
  void fail_write(const std::string& suffix, int n, std::optional<std::int64_t> offset = {});
  void fail_commit(const std::string& suffix, int n);
  // The n-th read (counted the same way) fails as on a bad sector.
  void fail_read(const std::string& suffix, int n);
  // Write points passed so far: every write to a file and every rename that
  // puts a staged file in place, over all files.
  long write_points() const;
  // Counted faults set that have not fired yet.
  int faults_waiting() const;
  void clear_write_faults();
  // For tests: files whose DOS name ends with `suffix` (case-insensitive)
  // are refused as by their permissions: every open when reading is denied;
  // opens for writing and replacing them when writing is denied.
  enum class Denied { reading, writing };
  void deny_access_to(const std::string& suffix, Denied what) {
    denials_.push_back({suffix, what});
  }

 private:
  struct Denial {
    std::string suffix;
    Denied what;
  };
  // The directory drive `letter` stands for, made when it is missing and `make`.
  std::optional<std::string> drive_root(char letter, bool make = true);
  std::optional<std::string> resolve(const std::string& dos_name, bool make_drive);
  // A host path the user gave, a relative one taken from the working directory.
  std::string from_working_dir(const std::string& path) const;
  // The staging of a host target: the checks, then the fresh name. `name`
  // is the one faults and denials are matched against; `why` the refusal.
  StagedFile stage_at(std::string target, const std::string& name, IfMissing if_missing,
                      bool follow, std::string& why);
  // The host path a DOS name reaches once its symbolic links are followed.
  std::optional<std::string> linked_path(const std::string& dos_name);
  // A set's last step: the directory committed and, once every file of the
  // set is in place, its record removed.
  bool close_set(const std::string& directory, const std::string& record_name, bool all_in_place);
  bool writes_fail(const std::string& dos_name) const;
  bool denied(const std::string& dos_name, bool for_writing) const;

  std::string working_dir_;
  Environment environment_;
  std::vector<std::string> failing_suffixes_;
  std::shared_ptr<FaultPlan> faults_;
  std::vector<Denial> denials_;
};

Drives::Environment process_environment();

// Copies `source` from its current position to its end into `destination`
// in blocks of `kCopyBlockSize` bytes, each write checked.
inline constexpr std::size_t kCopyBlockSize = 11000;
enum class CopyResult { copied, read_failed, write_failed };
CopyResult copy_to_end(File& source, File& destination);

// The reason shown for an error number of the file system, in title case
// ("Permission Denied"); "Error " and the number for an uncommon one.
std::string open_error_text(int error);

}  // namespace morvane
