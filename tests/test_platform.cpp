/*
 * Checks the platform layer against real temporary directories: DOS drive names mapped to host
 * files, files replaced through staged copies, locks, shared libraries, key scripts, settings and
 * printers. The Drives tests root a Drives object at a fresh TempDir, act on it by DOS or host
 * name, then look at the directory itself, so a result is judged by what lies on disk and not just
 * by the returned value. Failures are armed on the Drives object by name before the call that is
 * to meet them. Printer tests run real files, FIFOs and shell commands, or put a printer double
 * under the console to see when the screen is shown. Tests that rest on file modes skip that part
 * where permissions do not bind the user.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "lists/list_print.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/key_script.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/shared_library.h"
#include "support/harness.h"

namespace morvane {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The map is captured by value, so the returned function stays valid after the temporary argument
// is gone. A name not in the map gives nullopt, which is how an unset variable looks; the tests
// therefore do not depend on the variables of the real process.
Drives::Environment environment_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// A drive letter without a variable is a subdirectory of the root directory, here D and C; one
// with a variable, E and F, is the directory the variable names.
TEST(Drives, DriveLettersAndCaseInsensitiveNames) {
  TempDir dir;
  TempDir elsewhere;
  Drives drives(dir.path().string(), environment_of({{"MORVANE_DRIVE_E", elsewhere.path().string()},
                                                     {"MORVANE_DRIVE_F", "/no/such/dir"}}));
  write_bytes(dir.path() / "D" / "mvn" / "mvn1991i", {1, 2, 3});
  // The file on disk has lower-case names and is asked for in upper case, so on a case-sensitive
  // file system a plain open of the translated path would not find it.
  File lower = drives.open("D:\\MVN\\MVN1991I", OpenMode::read_only);
  ASSERT_TRUE(lower.is_open());
  EXPECT_EQ(lower.length(), 3);

  File created = drives.open("C:\\MVN1993J", OpenMode::create_truncate);  // C made on first use
  ASSERT_TRUE(created.is_open());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "C" / "MVN1993J"));

  EXPECT_TRUE(drives.open("E:\\X", OpenMode::create_truncate).is_open());
  EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "X"));
  EXPECT_FALSE(drives.open("F:\\X", OpenMode::create_truncate).is_open());  // no disk in F:
  // From dir/C two steps up lead to the parent of the temporary directory, so this path would make
  // a file outside the drive; it has to fail even though the mode may create files.
  EXPECT_FALSE(drives.open("C:\\..\\..\\escape", OpenMode::create_truncate).is_open());
  // Opening for read and write does not create: of the modes used here, create_truncate is the one
  // that makes a new file.
  EXPECT_FALSE(drives.open("MISSING", OpenMode::read_write).is_open());
}

TEST(Drives, ReplaceFileKeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  write_bytes(dir.path() / "LIST", {9, 9, 9});
  std::vector<uint8_t> fresh(11000, 7);
  drives.fail_writes_to("LIST");
  // The old three bytes must survive a failed write, so the new contents cannot go straight into
  // LIST; they are written elsewhere and take its place at the end.
  EXPECT_FALSE(drives.replace_file("LIST", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "LIST"), (std::vector<uint8_t>{9, 9, 9}));
  // One entry is LIST itself. A copy left behind by the failed call would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary left";
  drives.clear_write_faults();
  EXPECT_TRUE(drives.replace_file("LIST", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "LIST"), fresh);
}

TEST(Drives, StagedFilesReplaceTheirTargetsOnlyWhenInstalled) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  write_bytes(dir.path() / "OLD", {1});
  // Counts the directory afresh at each call, so staged copies show up as extra entries for as
  // long as they exist.
  auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(dir.path()),
                         std::filesystem::directory_iterator());
  };
  {
    // The inner block ends the life of this StagedFile without install(). complete() by itself
    // does not touch the target, and the destructor removes the copy.
    StagedFile dropped = drives.stage_file("OLD");
    ASSERT_TRUE(dropped.is_open());
    EXPECT_EQ(dropped.file().write("new", 3), 3);
    EXPECT_TRUE(dropped.complete());
  }
  EXPECT_EQ(read_bytes(dir.path() / "OLD"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(entries(), 1) << "a staged file not installed is removed";

  StagedFile kept = drives.stage_file("OLD");
  StagedFile made = drives.stage_file("NEW");
  // With IfMissing::refuse a target that does not exist yields a StagedFile that is not open,
  // while the default lets NEW be staged although it does not exist either.
  EXPECT_FALSE(drives.stage_file("GONE", Drives::IfMissing::refuse).is_open());
  kept.file().write("ab", 2);
  made.file().write("c", 1);
  // The time is set on the staged copy before it is installed and must still be there when OLD is
  // opened afterwards, so installing may not touch the file's time.
  ASSERT_TRUE(kept.file().set_modification_time(1'000'000'000));
  // Both copies are completed before either is installed, so a failure to complete one would be
  // noticed while both targets are still as they were.
  EXPECT_TRUE(kept.complete() && made.complete());
  EXPECT_TRUE(kept.install() && made.install());
  EXPECT_EQ(read_bytes(dir.path() / "OLD"), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(read_bytes(dir.path() / "NEW"), (std::vector<uint8_t>{'c'}));
  EXPECT_EQ(drives.open("OLD", OpenMode::read_only).modification_time(), 1'000'000'000);
  EXPECT_EQ(entries(), 2);

  // The write faults count the staged file's writes and commit as the target's.
  drives.fail_commit("OLD", 1);
  StagedFile failing = drives.stage_file("OLD");
  failing.file().write("x", 1);
  // There is no complete() call here: install() runs into the armed commit fault by itself and
  // must then leave the target alone.
  EXPECT_FALSE(failing.install());
  EXPECT_EQ(read_bytes(dir.path() / "OLD"), (std::vector<uint8_t>{'a', 'b'}));
  // `failing` is still in scope, so the count of two (OLD and NEW) shows that the failed install()
  // removed the staged copy without waiting for the destructor.
  EXPECT_EQ(entries(), 2);
}

// Returned as a set because a directory is listed in no fixed order; the tests can then compare
// the whole contents at once, which also catches names that should not be there.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Drives, StagedFilesGoInPlaceAsOneSet) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  std::filesystem::create_directory(dir.path() / "A");
  write_bytes(dir.path() / "A" / "ONE", {1});
  std::vector<StagedFile> set;
  for (const char* name : {"A:\\ONE", "A:\\TWO"}) {
    set.push_back(drives.stage_file(name));
    ASSERT_EQ(set.back().file().write("n", 1), 1);
  }
  {
    // The hold lasts to the end of this block, so install_together has to work in a directory that
    // is already held through the same Drives.
    DirectoryHold hold = drives.hold_directory("A:\\");
    ASSERT_TRUE(hold.held());
    // The count is taken after staging and holding, so the difference covers the install alone:
    // two points for the record, then one rename each for ONE and TWO, which makes 4.
    const long points = drives.write_points();
    ASSERT_TRUE(drives.install_together("A:\\", set));
    EXPECT_EQ(drives.write_points() - points, 4) << "the record's write and rename, two renames";
  }
  EXPECT_EQ(names_in(dir.path() / "A"), (std::set<std::string>{"ONE", "TWO"}));
  EXPECT_EQ(read_bytes(dir.path() / "A" / "ONE"), (std::vector<uint8_t>{'n'}));

  // A record that cannot be written puts nothing in place.
  set.clear();
  set.push_back(drives.stage_file("A:\\ONE"));
  set.back().file().write("x", 1);
  // The record comes before the renames. When its first write fails nothing has been renamed yet,
  // so refusing the whole set leaves the directory as it was.
  drives.fail_write(kSetInstallRecord, 1);
  EXPECT_FALSE(drives.install_together("A:\\", set));
  // Dropping the StagedFile objects removes their copies, so this has to come before the directory
  // is listed.
  set.clear();
  EXPECT_EQ(read_bytes(dir.path() / "A" / "ONE"), (std::vector<uint8_t>{'n'}));
  EXPECT_EQ(names_in(dir.path() / "A"), (std::set<std::string>{"ONE", "TWO"}));

  // A name that is a link: a copy staged beside the file it leads to is
  // refused, one staged in the link's place replaces the link alone.
  write_bytes(dir.path() / "FAR", {5});
  // The link's target is relative to A, so FAR lies in the parent directory. A copy staged beside
  // FAR is thus in another directory than the set being installed.
  std::filesystem::create_symlink("../FAR", dir.path() / "A" / "LINK");
  set.push_back(drives.stage_file("A:\\ONE"));
  set.push_back(drives.stage_file("A:\\LINK"));
  for (StagedFile& file : set) file.file().write("x", 1);
  // One unsuitable member refuses the whole set: the copy for ONE would have been acceptable, yet
  // ONE keeps its old byte.
  EXPECT_FALSE(drives.install_together("A:\\", set));
  set.clear();
  EXPECT_EQ(read_bytes(dir.path() / "A" / "ONE"), (std::vector<uint8_t>{'n'}));
  // AtLink::replace stages the copy in A, beside the link, so the set is accepted. The rename then
  // puts a regular file where the link was and FAR keeps its contents.
  set.push_back(drives.stage_file("A:\\LINK", Drives::IfMissing::refuse, Drives::AtLink::replace));
  ASSERT_TRUE(set.back().is_open());
  set.back().file().write("r", 1);
  ASSERT_TRUE(drives.install_together("A:\\", set));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "A" / "LINK"));
  EXPECT_EQ(read_bytes(dir.path() / "A" / "LINK"), (std::vector<uint8_t>{'r'}));
  EXPECT_EQ(read_bytes(dir.path() / "FAR"), (std::vector<uint8_t>{5}));
  // Lists the parent directory, where the refused copy for LINK had been staged beside FAR;
  // clearing the set must have removed it.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"A", "FAR"}));
}

// What a stop part-way through a set leaves: the record, some copies still
// staged. Only staged copies of files in the record's own folder are put in place.
TEST(Drives, AnInterruptedSetIsFinishedFromItsRecord) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  const auto a = dir.path() / "A";
  std::filesystem::create_directories(a / "SUB");
  write_bytes(a / "ONE", {1});
  // The one copy the record may still put in place: it lies in A and its name is the target's
  // name, `.stage-` and six letters or digits.
  write_bytes(a / "ONE.stage-abc123", {'n'});
  write_bytes(a / "TWO", {'n'});  // put in place before the stop
  write_bytes(dir.path() / "VICTIM", {5});
  write_bytes(dir.path() / "VICTIM.stage-aaaaaa", {6});
  write_bytes(a / "SUB" / "X.stage-bbbbbb", {7});
  write_bytes(a / "LAST.stage-ab", {8});
  // Line by line: ONE's copy exists and is installed; TWO's copy is gone because it was already
  // renamed, which is no error; the lines with a slash lead out of A or into SUB and are passed
  // over; plain ONE is no staged name; the last holds a NUL, and code that cut it there would
  // arrive at LAST.stage-ab, which does exist.
  const std::string record =
      "ONE.stage-abc123\nTWO.stage-zzz999\n../VICTIM.stage-aaaaaa\nSUB/X.stage-bbbbbb\n"
      "ONE\nLAST.stage-ab" +
      std::string(1, '\0') + "cdef\n";
  // Built from the string's iterators and not from a C string, so the NUL and the characters after
  // it reach the file.
  write_bytes(a / kSetInstallRecord, std::vector<uint8_t>(record.begin(), record.end()));
  ASSERT_TRUE(drives.finish_interrupted_set("A:\\"));
  EXPECT_EQ(read_bytes(a / "ONE"), (std::vector<uint8_t>{'n'}));
  EXPECT_EQ(read_bytes(dir.path() / "VICTIM"), (std::vector<uint8_t>{5}));
  // LAST.stage-ab stays because its name was not taken as a staged one, and the record itself is
  // gone once the set is finished.
  EXPECT_EQ(names_in(a), (std::set<std::string>{"ONE", "TWO", "SUB", "LAST.stage-ab"}));
  EXPECT_EQ(names_in(a / "SUB"), (std::set<std::string>{"X.stage-bbbbbb"}));
  EXPECT_TRUE(drives.finish_interrupted_set("A:\\")) << "nothing to finish";
}

TEST(Drives, LeftoverStagesOfAFileAreRemoved) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  for (const char* name : {"MVND", "MVND.stage-Qw3rty", "MVND.stage-0a1b2c", "MVND.stage-abc",
                           "MVND.stage-abc12$", "MVNDX.stage-abc123", "OTHER.stage-abc123"}) {
    write_bytes(dir.path() / name, {1});
  }
  // The name is given in lower case although the files are in upper case. Only the suffixes Qw3rty
  // and 0a1b2c qualify, being six letters or digits after `MVND.stage-`; `abc` is too short,
  // `abc12$` has another character, and the last two belong to other files.
  drives.remove_leftover_stages("mvnd");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"MVND", "MVND.stage-abc", "MVND.stage-abc12$",
                                   "MVNDX.stage-abc123", "OTHER.stage-abc123"}));
}

TEST(Drives, IdentityAndReadFaults) {
  TempDir dir;
  TempDir other;
  Drives drives(dir.path().string(),
                environment_of({{"MORVANE_DRIVE_A", (dir.path() / "D").string()},
                                {"MORVANE_DRIVE_B", other.path().string()}}));
  std::filesystem::create_directories(dir.path() / "D" / "MVN");
  // A: is pointed at the directory that D: has by default, so two different DOS paths lead to one
  // place. Identity must follow the place and not the spelling.
  EXPECT_EQ(drives.identity("A:\\"), drives.identity("D:\\"));
  // A closing backslash makes no difference to the identity of a directory.
  EXPECT_EQ(drives.identity("A:\\MVN\\"), drives.identity("D:\\MVN"));
  EXPECT_NE(drives.identity("B:\\"), drives.identity("D:\\"));
  EXPECT_NE(drives.identity(""), drives.identity("D:\\"));
  // A path that does not exist has no identity, so the result tests false.
  EXPECT_FALSE(drives.identity("D:\\NONE"));

  write_bytes(dir.path() / "D" / "DATA", {1, 2, 3});
  File data = drives.open("D:\\DATA", OpenMode::read_only);
  EXPECT_EQ(data.identity(), drives.identity("A:\\DATA"));
  // The reads are counted from here: the first succeeds, the second returns -1 and uses the fault
  // up. DATA holds three bytes, so the third call has a byte to read whether or not the failed one
  // moved the position.
  drives.fail_read("DATA", 2);
  uint8_t byte = 0;
  EXPECT_EQ(data.read(&byte, 1), 1);
  EXPECT_EQ(data.read(&byte, 1), -1);
  EXPECT_EQ(data.read(&byte, 1), 1) << "a fault fires once";
}

// True when file permissions do not bind this process (as for root).
bool permissions_ignored(const std::filesystem::path& dir) {
  // Tries it out instead of asking for the user id: a file made read-only is opened for appending,
  // which succeeds only where the mode is not enforced. The probe is removed again so that it does
  // not count as an entry of the test's directory.
  auto probe = dir / "probe";
  write_bytes(probe, {1});
  std::filesystem::permissions(probe, std::filesystem::perms::owner_read);
  bool ignored = std::ofstream(probe, std::ios::app).good();
  std::filesystem::remove(probe);
  return ignored;
}

TEST(Drives, OnlyRegularFilesOpenAndNothingWaitsOnAFifo) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({{"MORVANE_DRIVE_F", "/no/such/dir"}}));
  // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would hang
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir.path() / "FIFO").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "DIR");
  // Read/write first: the old way of opening got through at once, read-only would block.
  for (OpenMode mode : {OpenMode::read_write, OpenMode::read_only, OpenMode::create_truncate}) {
    for (const char* name : {"FIFO", "DIR"}) {
      File file = drives.open(name, mode);
      ASSERT_FALSE(file.is_open()) << name;
      // missing() tells a name that is absent from one that exists but cannot be used; both leave
      // the File closed.
      EXPECT_FALSE(file.missing()) << name;
      EXPECT_EQ(file.failure_reason(), "Not a Regular File") << name;
      EXPECT_EQ(file.dos_name(), name);
    }
  }
  // Two ways to be absent: no file of that name, and a drive whose directory does not exist. Both
  // give the same reason.
  for (const char* name : {"NONE", "F:\\MVN1993J"}) {
    File file = drives.open(name, OpenMode::read_write);
    EXPECT_TRUE(file.missing()) << name;
    EXPECT_EQ(file.failure_reason(), "No Such File or Directory") << name;
  }
  write_bytes(dir.path() / "PLAIN", {1, 2});
  File plain = drives.open("PLAIN", OpenMode::read_write);
  ASSERT_TRUE(plain.is_open());
  EXPECT_FALSE(plain.missing());
  char bytes[4];
  EXPECT_EQ(plain.read(bytes, 4), 2) << "reads block again as usual";
}

TEST(Drives, DeniedAndUnreadableFilesGiveTheirReason) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  write_bytes(dir.path() / "MVND", {1});
  write_bytes(dir.path() / "LIST", {1});
  // Denied::writing still lets the file be opened for reading; the read/write open below is what
  // it refuses.
  drives.deny_access_to("MVND", Drives::Denied::writing);
  // The fault is armed in lower case and must hit LIST, so these names ignore case as well.
  drives.deny_access_to("list", Drives::Denied::reading);
  EXPECT_TRUE(drives.open("MVND", OpenMode::read_only).is_open());
  File write = drives.open("MVND", OpenMode::read_write);
  EXPECT_FALSE(write.is_open());
  EXPECT_FALSE(write.missing());
  EXPECT_EQ(write.failure_reason(), "Permission Denied");
  EXPECT_EQ(drives.open("LIST", OpenMode::read_only).failure_reason(), "Permission Denied");
  // The denials above are simulated by Drives and work for any user. What follows relies on the
  // file system enforcing a mode, which it does not do for root.
  if (permissions_ignored(dir.path())) GTEST_SKIP() << "permissions do not bind this user";
  write_bytes(dir.path() / "OWN", {1});
  std::filesystem::permissions(dir.path() / "OWN", std::filesystem::perms::none);
  File own = drives.open("OWN", OpenMode::read_only);
  EXPECT_FALSE(own.missing());
  EXPECT_EQ(own.failure_reason(), "Permission Denied");
}

// EACCES and EPERM share one text, and a number without a text of its own is shown as such: 12345
// becomes "Error 12345".
TEST(Drives, OpenErrorTexts) {
  struct Case {
    int error;
    const char* text;
  } cases[] = {
      {EACCES, "Permission Denied"},    {EPERM, "Permission Denied"},
      {EISDIR, "Is a Directory"},       {ELOOP, "Too Many Levels of Symbolic Links"},
      {EROFS, "Read-Only File System"}, {ENOENT, "No Such File or Directory"},
      {ENOTDIR, "Not a Directory"},     {ENOSPC, "No Space Left on Device"},
      {12345, "Error 12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(open_error_text(c.error), c.text) << c.error;
}

// status() follows symbolic links, so for a link this is the mode of the file it leads to.
std::filesystem::perms mode_of(const std::filesystem::path& file) {
  return std::filesystem::status(file).permissions() & std::filesystem::perms::mask;
}

TEST(Drives, ReplaceFileWritesThroughALinkAndKeepsTheMode) {
  TempDir dir;
  TempDir elsewhere;
  Drives drives(dir.path().string(), environment_of({}));
  auto target = elsewhere.path() / "REAL";
  write_bytes(target, {1, 2, 3});
  using std::filesystem::perms;
  // Mode 0640 is chosen to be told apart from the 0600 of a private temporary and from the 0644 a
  // new file gets under the common umask 022; either would show that the old mode was lost.
  const perms mode = perms::owner_read | perms::owner_write | perms::group_read;
  std::filesystem::permissions(target, mode);
  std::filesystem::create_symlink(target, dir.path() / "LIST");
  std::vector<uint8_t> fresh(100, 7);
  ASSERT_TRUE(drives.replace_file("LIST", fresh.data(), fresh.size()));
  // A rename onto the link would replace the link itself and leave REAL with its old bytes, so the
  // link has to be resolved before the copy is staged.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "LIST"));
  EXPECT_EQ(read_bytes(target), fresh);
  EXPECT_EQ(mode_of(target), mode);
  // A new file gets the usual mode of a new file, not that of a private temporary.
  ASSERT_TRUE(drives.replace_file("NEW", fresh.data(), fresh.size()));
  // umask() can be read only by setting it, so it is set to 0 and put back at once by the next
  // line; no file may be created in between. With 022 the expected mode is 0666 & ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(dir.path() / "NEW"), static_cast<perms>(0666 & ~mask));
}

TEST(Drives, ReplaceFileNeverWritesThroughSomethingAtItsTemporaryName) {
  TempDir dir;
  TempDir elsewhere;
  Drives drives(dir.path().string(), environment_of({}));
  auto victim = elsewhere.path() / "VICTIM";
  write_bytes(victim, {5, 5});
  write_bytes(dir.path() / "MVND", {1});
  // Names one might expect a temporary copy to have, each a link to a file elsewhere. Opening such
  // a name for writing would follow the link and overwrite VICTIM.
  for (const char* planted : {"MVND.new", "MVND.tmp", "MVND~"}) {
    std::filesystem::create_symlink(victim, dir.path() / planted);
  }
  std::vector<uint8_t> fresh(751, 9);
  ASSERT_TRUE(drives.replace_file("MVND", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(victim), (std::vector<uint8_t>{5, 5}));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "MVND"));
  EXPECT_EQ(read_bytes(dir.path() / "MVND"), fresh);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4) << "MVND and the three links: no temporary left";
}

TEST(Drives, ReplaceFileRefusesWhatCannotBeWrittenInPlace) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  std::vector<uint8_t> fresh(10, 7);
  write_bytes(dir.path() / "LOCKED", {1});
  drives.deny_access_to("LOCKED", Drives::Denied::writing);
  // Putting a copy in place by rename needs write permission for the directory and not for the
  // file, so a rename alone would succeed here. Write access to the target has to be checked
  // separately to get this refusal; READONLY below is the same case with a real mode.
  EXPECT_FALSE(drives.replace_file("LOCKED", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "LOCKED"), (std::vector<uint8_t>{1}));
  std::filesystem::create_directory(dir.path() / "DIR");
  EXPECT_FALSE(drives.replace_file("DIR", fresh.data(), fresh.size()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "DIR"));
  // IfMissing::refuse must fail without making the file; the default would create GONE.
  EXPECT_FALSE(drives.replace_file("GONE", fresh.data(), fresh.size(), Drives::IfMissing::refuse));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "GONE"));
  if (permissions_ignored(dir.path())) GTEST_SKIP() << "permissions do not bind this user";
  write_bytes(dir.path() / "READONLY", {1});
  std::filesystem::permissions(dir.path() / "READONLY", std::filesystem::perms::owner_read);
  EXPECT_FALSE(drives.replace_file("READONLY", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "READONLY"), (std::vector<uint8_t>{1}));
}

// A file named by a host path: a relative path from the working directory,
// a link followed to the file it leads to (staged there, its mode kept),
// every staged name fresh however many are open for one file, and the
// whole lot put in place only when each is complete.
TEST(Drives, HostFilesAreStagedFreshBesideWhatTheyReplace) {
  TempDir dir;
  TempDir elsewhere;
  Drives drives(dir.path().string(), environment_of({}));
  using std::filesystem::perms;
  const perms mode = perms::owner_read | perms::owner_write;
  write_bytes(elsewhere.path() / "real", {1});
  std::filesystem::permissions(elsewhere.path() / "real", mode);
  std::filesystem::create_symlink(elsewhere.path() / "real", dir.path() / "link");
  std::string why;
  std::vector<StagedFile> files;
  for (const char* name : {"new", "link"}) {
    // The names are relative and resolve against the directory given to Drives, not the working
    // directory of the test process.
    files.push_back(drives.stage_host_file(name, why));
    ASSERT_TRUE(files.back().is_open()) << name << ": " << why;
  }
  EXPECT_EQ(files[0].file().write("N", 1), 1);
  EXPECT_EQ(files[1].file().write("L", 1), 1);
  std::set<std::string> staged_names;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere.path())) {
    staged_names.insert(entry.path().filename().string());
  }
  // The two names are `real` and its staged copy. Staging in the link's own directory would leave
  // just one here.
  EXPECT_EQ(staged_names.size(), 2u) << "the link's copy is staged beside the file it leads to";
  EXPECT_EQ(read_bytes(elsewhere.path() / "real"), (std::vector<uint8_t>{1}));
  // The files were not completed one by one beforehand, so install_files has to do that itself
  // before it renames them.
  ASSERT_TRUE(drives.install_files(files));
  EXPECT_EQ(read_bytes(dir.path() / "new"), (std::vector<uint8_t>{'N'}));
  EXPECT_EQ(read_bytes(elsewhere.path() / "real"), (std::vector<uint8_t>{'L'}));
  EXPECT_EQ(mode_of(elsewhere.path() / "real"), mode);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));

  // Thirty open at once for one name: thirty names, none of them planted.
  std::filesystem::create_hard_link(dir.path() / "new", dir.path() / "new.stage-XXXXXX");
  // The planted name is the pattern mkstemp works from, with its X's not replaced. As a hard link
  // it shares its contents with `new`, so a write that reached either name would show in both.
  std::vector<StagedFile> many;
  for (int i = 0; i < 30; ++i) many.push_back(drives.stage_host_file("new", why));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  // The three are `new`, `link` and the planted name; the thirty are the open copies. Two copies
  // sharing a name would make the set smaller.
  EXPECT_EQ(names.size(), 3u + 30u);
  for (StagedFile& file : many) EXPECT_EQ(file.file().write("x", 1), 1);
  many.clear();
  EXPECT_EQ(read_bytes(dir.path() / "new.stage-XXXXXX"), (std::vector<uint8_t>{'N'}));

  // One that cannot be completed: none goes in place, none stays staged.
  files.clear();
  // `new` comes first and could be completed without trouble. It must still not be put in place,
  // because the commit of `other` fails.
  files.push_back(drives.stage_host_file("new", why));
  files.push_back(drives.stage_host_file(elsewhere.path().string() + "/other", why));
  drives.fail_commit("other", 1);
  EXPECT_FALSE(drives.install_files(files));
  EXPECT_EQ(read_bytes(dir.path() / "new"), (std::vector<uint8_t>{'N'}));
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "other"));
  // `files` still holds its StagedFile objects, so the failed call has removed the copies itself.
  // The three entries are the same as before.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 1);

  // Directories: made, or taken as they are (through a link too), and no
  // drive's directory made by asking after one of its files.
  EXPECT_TRUE(drives.make_host_directory("made", why)) << why;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "made"));
  // Asking again for a directory that exists is a success, so callers need not check first.
  EXPECT_TRUE(drives.make_host_directory("made", why)) << why;
  std::filesystem::create_directory_symlink(dir.path() / "made", dir.path() / "to-made");
  EXPECT_TRUE(drives.make_host_directory("to-made", why)) << why;
  // `new` is a regular file: it is left alone and the reason comes back in `why`.
  EXPECT_FALSE(drives.make_host_directory("new", why));
  EXPECT_EQ(why, "Not a Directory");
  EXPECT_EQ(drives.host_identity("to-made"), drives.host_identity(dir.path() / "made"));
  // Creating a file makes its drive's directory on first use; asking for an identity must not, or
  // a mere question would leave an empty Q behind.
  EXPECT_FALSE(drives.existing_identity("Q:\\MVN1991J"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Q"));
}

// Anything but a regular file or a new name is refused with its reason
// before anything is made, and a failed write leaves no staged file.
TEST(Drives, HostFilesRefuseWhatIsNoPlainFile) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.path() / "dir");
  // The reason describes what the link leads to, not the link.
  std::filesystem::create_symlink(dir.path() / "fifo", dir.path() / "to-fifo");
  // The link's target is its own name, so resolving it never ends and the system reports too many
  // levels.
  std::filesystem::create_symlink("loop", dir.path() / "loop");
  std::vector<std::pair<std::string, std::string>> cases = {
      {"fifo", "Is a FIFO"},
      {"to-fifo", "Is a FIFO"},
      {"dir", "Is a Directory"},
      {"loop", "Too Many Levels of Symbolic Links"},
      {"no/such", "No Such File or Directory"},
  };
  // A device may not be available where the tests run, so this case is added only when there is
  // one.
  const std::optional<std::filesystem::path> device = testing::device_to_name(dir);
  if (device) cases.emplace_back(device->string(), "Is a Device");
  // Counted once all the fixtures are in place; the later counts compare with this number to show
  // that nothing was added.
  const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  for (const auto& [path, reason] : cases) {
    std::string why;
    EXPECT_FALSE(drives.stage_host_file(path, why).is_open()) << path;
    EXPECT_EQ(why, reason) << path;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), entries);
  drives.fail_writes_to("out");
  std::string why;
  StagedFile staged = drives.stage_host_file("out", why);
  ASSERT_TRUE(staged.is_open()) << why;
  // The fault shows at the write and not when the copy is staged. install() then has to refuse, or
  // a file with part of its contents would go in place.
  EXPECT_NE(staged.file().write("abc", 3), 3);
  EXPECT_FALSE(staged.install());
  // `staged` is still alive, so its copy was removed by the failed install().
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), entries);
}

// A library loaded while the program runs, and the symbols it has.
TEST(SharedLibrary, LoadsAndFindsSymbols) {
  // The C library of glibc systems, which this process has loaded already, so it can be counted on
  // to be found there.
  const SharedLibrary c = SharedLibrary::load("libc.so.6");
  ASSERT_TRUE(c.loaded()) << c.error();
  EXPECT_NE(c.symbol("strlen"), nullptr);
  EXPECT_EQ(c.symbol("no_such_function_here"), nullptr);
  // A library that cannot be found gives an object that is not loaded and says why; its error text
  // names the file.
  const SharedLibrary missing = SharedLibrary::load("libno-such-library.so.9");
  EXPECT_FALSE(missing.loaded());
  EXPECT_NE(missing.error().find("libno-such-library.so.9"), std::string::npos) << missing.error();
  // strlen does exist in this process. On Linux a null handle means a search through everything
  // already loaded, so an object without a library must answer null by itself and not pass its
  // empty handle on to dlsym.
  EXPECT_EQ(missing.symbol("strlen"), nullptr);
}

TEST(Drives, UpdateFileChangesTheBytesOnDiskUnderALock) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  write_bytes(dir.path() / "SHORT", {1, 2});
  bool locked_meanwhile = false;
  // The function gets the file's bytes brought up to the size asked for: two bytes and a size of 4
  // give 1, 2, 0, 0. What it leaves in the vector is what the file holds afterwards.
  ASSERT_TRUE(drives.update_file("SHORT", 4, [&](std::vector<uint8_t>& bytes) {
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 0, 0}));
    bytes[3] = 4;
    // Another copy of the program would wait here for the directory's lock.
    int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    // flock() locks belong to the open file description, so a second open in the same process
    // competes just as another process would. LOCK_NB turns the wait into an error, and errno is
    // read before close() could change it.
    locked_meanwhile = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(other);
  }));
  EXPECT_TRUE(locked_meanwhile);
  EXPECT_EQ(read_bytes(dir.path() / "SHORT"), (std::vector<uint8_t>{1, 2, 0, 4}));
  // A file that does not exist is handed over as all zeros and is created by the update.
  ASSERT_TRUE(drives.update_file("NEW", 3, [](std::vector<uint8_t>& bytes) {
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0}));
    bytes[0] = 8;
  }));
  EXPECT_EQ(read_bytes(dir.path() / "NEW"), (std::vector<uint8_t>{8, 0, 0}));
  drives.deny_access_to("NEW", Drives::Denied::reading);
  bool changed = false;
  // Were an unreadable file treated like a missing one, the function would get zeros and the real
  // contents would be overwritten. So the function is not called at all.
  EXPECT_FALSE(drives.update_file("NEW", 3, [&](std::vector<uint8_t>&) { changed = true; }));
  EXPECT_FALSE(changed) << "what cannot be read is not written over";
}

TEST(Drives, FailingWritesComeOutShortAndCommitFails) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  // "J" is not the full name: it hits C:\MVN1993J, while C:\MVN1993S below is written as usual.
  drives.fail_writes_to("J");
  File file = drives.open("C:\\MVN1993J", OpenMode::create_truncate);
  ASSERT_TRUE(file.is_open());
  EXPECT_FALSE(file.write_at(0, "abc", 3));
  // After a failed write the commit fails too, so a caller that looks at the commit alone still
  // learns of the loss.
  EXPECT_FALSE(file.commit());
  File other = drives.open("C:\\MVN1993S", OpenMode::create_truncate);
  EXPECT_TRUE(other.write_at(0, "abc", 3));
  EXPECT_TRUE(other.commit());
}

TEST(Drives, ExclusiveLockIsRefusedToASecondOpen) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  File first = drives.open("J", OpenMode::create_truncate);
  File second = drives.open("J", OpenMode::read_write);
  // Both opens are in one process, so the lock has to belong to the open file and not to the
  // process; per-process locks would let the second one through.
  EXPECT_TRUE(first.try_lock_exclusive());
  EXPECT_FALSE(second.try_lock_exclusive());
  // Closing a file gives up its lock, with no separate unlock call.
  first.close();
  EXPECT_TRUE(second.try_lock_exclusive());
}

TEST(Drives, SharedLocksGoTogetherButNotWithTheExclusiveOne) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  File writer = drives.open("J", OpenMode::create_truncate);
  File reader = drives.open("J", OpenMode::read_only);
  File other_reader = drives.open("J", OpenMode::read_only);
  ASSERT_TRUE(writer.try_lock_exclusive());
  EXPECT_FALSE(reader.try_lock_shared());
  writer.close();
  EXPECT_TRUE(reader.try_lock_shared());
  EXPECT_TRUE(other_reader.try_lock_shared());
  // Both readers still hold their shared locks, so the exclusive one is refused although the first
  // writer has gone.
  File next_writer = drives.open("J", OpenMode::read_write);
  EXPECT_FALSE(next_writer.try_lock_exclusive());
}

// Plain characters and control keys give one byte, while function, cursor and Alt keys give 0
// followed by a scan code: F1 is 0, 59 and F10 is 0, 68. An opening brace has to be written
// {LBrace}; a closing one outside a name stands for itself. Unknown names and an unclosed brace
// throw.
TEST(KeyScript, NamedKeysBecomePcKeyCodes) {
  struct Case {
    const char* script;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"aZ", {'a', 'Z'}},
      {"{Enter}{Esc}{Bksp}{Ctrl+C}", {13, 27, 8, 3}},
      {"{F1}{F10}", {0, 59, 0, 68}},
      {"{Up}{Down}{PgUp}{PgDn}{Home}{End}{Ins}{Del}",
       {0, 72, 0, 80, 0, 73, 0, 81, 0, 71, 0, 79, 0, 82, 0, 83}},
      {"{Alt+Q}{Alt+P}{Alt+A}{Alt+L}{Alt+Z}{Alt+M}{Alt+1}{Alt+4}",
       {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50, 0, 120, 0, 123}},
      {"{Ctrl+Right}{LBrace}}", {0, 116, '{', '}'}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    // Each entry of the parsed script carries one byte, so a key with a 0 prefix takes up two
    // entries.
    for (const auto& key : parse_key_script(c.script)) bytes.push_back(key.byte);
    EXPECT_EQ(bytes, c.bytes) << c.script;
  }
  EXPECT_THROW(parse_key_script("{Nope}"), KeyScriptError);
  EXPECT_THROW(parse_key_script("{F11}"), KeyScriptError);
  EXPECT_THROW(parse_key_script("{Enter"), KeyScriptError);
}

// {Poll 2} makes two calls of key_waiting() answer no before the key appears, as if it were typed
// while the program was polling. Reading past the end throws instead of waiting, so a test with
// too short a script fails and does not hang.
TEST(ScriptedConsole, PolledKeysShowUpLate) {
  ScriptedConsole console("{Poll 2}x");
  EXPECT_FALSE(console.key_waiting());
  EXPECT_FALSE(console.key_waiting());
  EXPECT_TRUE(console.key_waiting());
  EXPECT_EQ(console.read_key(), 'x');
  EXPECT_THROW(console.read_key(), ScriptExhausted);
}

TEST(Settings, FromTheEnvironment) {
  auto plain = read_settings(environment_of({}));
  EXPECT_TRUE(plain.month_first);
  EXPECT_EQ(plain.currency, '$');
  auto british =
      read_settings(environment_of({{"MORVANE_DATE_ORDER", "day"}, {"MORVANE_CURRENCY", "pound"}}));
  EXPECT_FALSE(british.month_first);
  // 156 is the pound sign in the PC's code page 437; in Unicode it would be 163.
  EXPECT_EQ(british.currency, 156);
}

TEST(Printer, FilePrinterAppendsBytesExactly) {
  TempDir dir;
  {
    // Without a printer name the output goes to PRN.TXT in the given directory. The block closes
    // this printer before the next one opens, and the second must append to the file, not start it
    // again.
    auto printer = open_system_printer(dir.path().string(), nullptr);
    EXPECT_TRUE(printer->write(std::string("A\r\n\f\b")));
  }
  {
    auto printer = open_system_printer(dir.path().string(), nullptr);
    EXPECT_TRUE(printer->write(std::string("B")));
  }
  EXPECT_EQ(read_bytes(dir.path() / "PRN.TXT"),
            (std::vector<uint8_t>{'A', '\r', '\n', '\f', '\b', 'B'}));
  auto piped =
      open_system_printer(dir.path().string(), ("|cat > " + (dir.path() / "out").string()).c_str());
  EXPECT_TRUE(piped->write(std::string("xyz")));
  // Destroying the printer closes the command's input and has to wait until the command ends;
  // otherwise the next line could read `out` before cat has written it.
  piped.reset();
  EXPECT_EQ(read_bytes(dir.path() / "out"), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

// PRN.TXT and PRN.ERR are the program's own names in the working directory:
// a symbolic link planted there is never followed (not even to make the file
// it names), and nothing but a regular file is used. A printer the user names
// is used as named, a link among them.
TEST(Printer, ItsOwnFilesAreNeverReachedThroughALink) {
  ignore_broken_pipes();
  TempDir dir;
  const auto target = dir.path() / "target";
  const auto printed = dir.path() / "PRN.TXT";
  write_bytes(target, {'k', 'e', 'p', 't'});
  std::filesystem::create_symlink(target, printed);
  // The target exists and could be written, so this refusal comes from PRN.TXT being a link.
  EXPECT_FALSE(open_system_printer(dir.path().string(), nullptr)->write(std::string("x")));
  std::filesystem::remove(printed);
  // Now the link leads to nothing. An open that creates files and follows links would make `made`,
  // which the check below rules out.
  std::filesystem::create_symlink(dir.path() / "made", printed);
  EXPECT_FALSE(open_system_printer(dir.path().string(), nullptr)->write(std::string("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "made"));
  std::filesystem::remove(printed);
  // A FIFO without a reader: a blocking open for writing would never return here.
  ASSERT_EQ(::mkfifo(printed.c_str(), 0600), 0);
  EXPECT_FALSE(open_system_printer(dir.path().string(), nullptr)->write(std::string("x")))
      << "refused at once, never waited on";

  // PRN.ERR takes what a print command says. When it cannot be opened the command is not started
  // at all, so `out` is never made.
  std::filesystem::create_symlink(target, dir.path() / "PRN.ERR");
  const auto out = dir.path() / "out";
  EXPECT_FALSE(
      open_system_printer(dir.path().string(), ("|cat > " + out.string()).c_str())->write("x", 1));
  EXPECT_FALSE(std::filesystem::exists(out)) << "the command never ran";
  EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));

  const auto named = dir.path() / "lp";
  std::filesystem::create_symlink(target, named);
  // A printer given by name is opened through its link, and the bytes are added after what the
  // target already holds.
  EXPECT_TRUE(open_system_printer(dir.path().string(), named.c_str())->write(std::string("!")));
  EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{'k', 'e', 'p', 't', '!'}));
}

// A file that cannot be opened gives an empty string and no error, so this can be polled before a
// command has created its output.
std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A print command spools when its input ends: every run is one command, ended
// with the run and not only when the program ends.
TEST(Printer, EveryRunIsAJobOfItsOwn) {
  TempDir dir;
  const std::string out = (dir.path() / "out").string();
  // The dot is written after cat has seen the end of its input, so each dot marks one finished
  // command.
  auto piped =
      open_system_printer(dir.path().string(), ("|cat >> " + out + "; echo . >> " + out).c_str());
  // Looks again every 10 ms, at most 1000 times, about ten seconds, because the command may still
  // be running after end_job(). It returns the last text read even when that is not the expected
  // one, so a failure shows what was there.
  auto spooled = [&](const std::string& expected) {
    for (int wait = 0; wait < 1000 && text_of(out) != expected; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text_of(out);
  };
  EXPECT_TRUE(piped->write(std::string("run 1 ")));
  // `piped` itself stays alive. The next write must start a second command, which the second dot
  // confirms.
  piped->end_job();
  EXPECT_EQ(spooled("run 1 .\n"), "run 1 .\n");
  EXPECT_TRUE(piped->write(std::string("run 2 ")));
  piped->end_job();
  EXPECT_EQ(spooled("run 1 .\nrun 2 .\n"), "run 1 .\nrun 2 .\n");
}

// A printer that is not ready at every write: each write waits once, and
// remembers the message row as the terminal showed it while it waited.
class SpyPrinter : public Printer {
 public:
  // Keeps a reference to the console, which therefore has to outlive this printer.
  explicit SpyPrinter(const ScriptedConsole& console) : console_(console) {}
  using Printer::write;
  // Overriding one write() hides the base's other overloads of that name; the using-declaration
  // above keeps them callable.
  bool write(const void*, std::size_t) override { return true; }
  bool write_waiting(const void* data, std::size_t count,
                     const KeepWaiting& keep_waiting) override {
    // Asked once for each write even though the bytes could be taken, which makes each write look
    // like one that had to wait. A false answer gives the write up and nothing is recorded.
    if (!keep_waiting()) return false;
    // Row 23 is read as it was last presented, not as the program has it in memory, so text that
    // was drawn but not yet shown would not count.
    shown_at_writes.push_back(console_.presented_row_text(23));
    return write(data, count);
  }
  std::vector<std::string> shown_at_writes;

 private:
  const ScriptedConsole& console_;
};

TEST(Printer, TheScreenIsShownWhileAWriteWaits) {
  TempDir dir;
  ScriptedConsole console;
  Drives drives(dir.path().string(), environment_of({}));
  SpyPrinter spy(console);
  FixedClock clock({2026, 12, 20, 0});
  App app(Platform{console, drives, spy, clock, Settings{}});
  print_list(app);
  // ASSERT and not EXPECT, since the lines below index the first two entries.
  ASSERT_GE(spy.shown_at_writes.size(), 2u);
  // The first write waits while a printer is not ready: the notice is on the terminal by then.
  EXPECT_TRUE(spy.shown_at_writes[0].starts_with("Printer is Not Functioning"));
  EXPECT_TRUE(spy.shown_at_writes[1].starts_with("Now Printing List"));
}

// A printer that takes the bytes at once costs no redraw; one that is not
// ready has the screen shown while it waits, and Esc or F10 gives the write
// up, whatever keys came before it.
TEST(Printer, OnlyAWriteThatWaitsShowsTheScreenAndEscOrF10GivesItUp) {
  ScriptedConsole console;
  Display display{};
  console.attach(&display);
  // Taken before the cell changes, so comparing with it later shows whether anything has been
  // presented since.
  const std::string blank = console.presented_row_text(0);
  display.cells[0] = 'N';
  MemoryPrinter device;
  PresentingPrinter printer(console, device);
  EXPECT_TRUE(printer.write(std::string("a")));
  EXPECT_EQ(console.presented_row_text(0), blank) << "a ready printer: nothing presented";

  // Makes the device not ready for one write; the printer then has to wait, present the screen and
  // try again, after which "b" arrives after all.
  device.busy_writes = 1;
  EXPECT_TRUE(printer.write(std::string("b")));
  EXPECT_TRUE(console.presented_row_text(0).starts_with("N")) << "shown while it waited";
  EXPECT_EQ(device.output, "ab");

  // The third script has other keys before Esc: they are read and dropped while the write waits,
  // and do not end the wait.
  for (const char* keys : {"{Esc}", "{F10}", "xy{F2}{Esc}"}) {
    console.type(keys);
    device.busy_writes = 1;
    EXPECT_FALSE(printer.write(std::string("lost"))) << keys;
    // The keys are used up, so the Esc or F10 that ended the write is not taken as a command
    // afterwards. For F10 that means both of its bytes.
    EXPECT_FALSE(console.key_waiting()) << keys;
  }
  EXPECT_EQ(device.output, "ab");
}

TEST(Printer, AWriteThatNobodyReadsFailsAndTheNextRunStartsAgain) {
  ignore_broken_pipes();  // as the program does at start
  TempDir dir;
  const std::string fifo = (dir.path() / "lp0").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening for reading with O_NONBLOCK returns at once without a writer. It comes first so that
  // the printer finds a reader when it opens the FIFO.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto printer = open_system_printer(dir.path().string(), fifo.c_str());
  EXPECT_TRUE(printer->write(std::string("\b")));
  ::close(reader);
  // With the reader gone the write fails with EPIPE. Had ignore_broken_pipes() not been called,
  // the signal would end the test program here.
  EXPECT_FALSE(printer->write(std::string("lost")));
  reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_TRUE(printer->write(std::string("again")));
  char got[16] = {};
  // Five bytes are "again" alone: neither the backspace that nobody read nor "lost" is still in
  // the FIFO.
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  ::close(reader);

  // A print command that reads one byte and ends.
  const std::string out = (dir.path() / "out").string();
  auto piped = open_system_printer(dir.path().string(), ("|head -c 1 >> " + out).c_str());
  // A megabyte is more than a pipe holds by default on Linux (64 KiB), so the write is still going
  // on when head ends and must fail. A short text could fit in the pipe and seem to have been
  // printed.
  EXPECT_FALSE(piped->write(std::string(1 << 20, 'x')));
  EXPECT_TRUE(piped->write(std::string("y")));
  piped.reset();
  // Each command passes on one byte: x from the failed write and y from the next, which had a
  // command of its own.
  EXPECT_EQ(text_of(out), "xy");
}

TEST(Printer, WhatTheCommandSaysGoesToPrnErr) {
  // An ignored signal stays ignored in the programs a process starts, so the printer has to
  // restore the default for its command; otherwise `yes` would report a write error into PRN.ERR.
  ignore_broken_pipes();
  TempDir dir;
  const std::string out = (dir.path() / "out").string();
  // `yes` must end by the usual broken-pipe signal, not complain of the error the program's own
  // writes get.
  auto piped = open_system_printer(
      dir.path().string(),
      ("|echo oops >&2; echo said; yes | head -c 2 > /dev/null; cat > " + out).c_str());
  EXPECT_TRUE(piped->write(std::string("page")));
  piped.reset();
  EXPECT_EQ(text_of(out), "page");
  // Both the error output and the standard output of the command end up here, in the order they
  // were written. The printed page is not among them, as cat sends it to `out`.
  EXPECT_EQ(text_of(dir.path() / "PRN.ERR"), "oops\nsaid\n");
}

}  // namespace
}  // namespace morvane
