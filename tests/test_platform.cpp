#include <gtest/gtest.h>

#include <map>

#include "platform/files.h"
#include "platform/key_script.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "support/harness.h"

namespace morvane {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

Drives::Environment environment_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Drives, DriveLettersAndCaseInsensitiveNames) {
  TempDir dir;
  TempDir elsewhere;
  Drives drives(dir.path().string(), environment_of({{"MORVANE_DRIVE_E", elsewhere.path().string()},
                                                     {"MORVANE_DRIVE_F", "/no/such/dir"}}));
  write_bytes(dir.path() / "D" / "mvn" / "mvn1991i", {1, 2, 3});
  File lower = drives.open("D:\\MVN\\MVN1991I", OpenMode::read_only);
  ASSERT_TRUE(lower.is_open());
  EXPECT_EQ(lower.length(), 3);

  File created = drives.open("C:\\MVN1993J", OpenMode::create_truncate);  // C made on first use
  ASSERT_TRUE(created.is_open());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "C" / "MVN1993J"));

  EXPECT_TRUE(drives.open("E:\\X", OpenMode::create_truncate).is_open());
  EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "X"));
  EXPECT_FALSE(drives.open("F:\\X", OpenMode::create_truncate).is_open());  // no disk in F:
  EXPECT_FALSE(drives.open("C:\\..\\..\\escape", OpenMode::create_truncate).is_open());
  EXPECT_FALSE(drives.open("MISSING", OpenMode::read_write).is_open());
}

TEST(Drives, ReplaceFileKeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  write_bytes(dir.path() / "LIST", {9, 9, 9});
  std::vector<uint8_t> fresh(11000, 7);
  drives.fail_writes_to("LIST");
  EXPECT_FALSE(drives.replace_file("LIST", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "LIST"), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LIST.new"));
  drives.clear_write_faults();
  EXPECT_TRUE(drives.replace_file("LIST", fresh.data(), fresh.size()));
  EXPECT_EQ(read_bytes(dir.path() / "LIST"), fresh);
}

TEST(Drives, FailingWritesComeOutShortAndCommitFails) {
  TempDir dir;
  Drives drives(dir.path().string(), environment_of({}));
  drives.fail_writes_to("J");
  File file = drives.open("C:\\MVN1993J", OpenMode::create_truncate);
  ASSERT_TRUE(file.is_open());
  EXPECT_FALSE(file.write_at(0, "abc", 3));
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
  EXPECT_TRUE(first.try_lock_exclusive());
  EXPECT_FALSE(second.try_lock_exclusive());
  first.close();
  EXPECT_TRUE(second.try_lock_exclusive());
}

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
    for (const auto& key : parse_key_script(c.script)) bytes.push_back(key.byte);
    EXPECT_EQ(bytes, c.bytes) << c.script;
  }
  EXPECT_THROW(parse_key_script("{Nope}"), KeyScriptError);
  EXPECT_THROW(parse_key_script("{F11}"), KeyScriptError);
  EXPECT_THROW(parse_key_script("{Enter"), KeyScriptError);
}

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
  EXPECT_EQ(british.currency, 156);
}

TEST(Printer, FilePrinterAppendsBytesExactly) {
  TempDir dir;
  {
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
  piped.reset();
  EXPECT_EQ(read_bytes(dir.path() / "out"), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

}  // namespace
}  // namespace morvane
