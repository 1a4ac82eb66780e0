// A file the program still writes when it is ended while a screen holds changes it saves only
// when it is left (the list amend mode keeps its entries in memory until then): by a hang-up, a
// termination request or an interrupt, or by the loss of its terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/files.h"

namespace morvane {

// The replacement of one file by bytes that stay where they are in memory, staged beside the
// file when it is made, so that the ending itself only writes the bytes as they then stand,
// commits them and renames them over the file: work a signal handler may do. One is held at a
// time. While it is held, the signals that end the program by request (SIGHUP, SIGTERM, SIGINT)
// are let through only while the program waits for input (EndingSignalsLetThrough), never while
// it is changing those bytes. When it goes, nothing is written: the stage is removed and the
// signals reach the program as before.
//
// A file whose changes are logged first has the log's record made ready before each such wait
// (set_preparation), in bytes the ending appends to the log and commits before it writes the
// file; when they cannot be appended, the file is not written.
class EndingSave {
 public:
  EndingSave(Drives& drives, const std::string& dos_name, const void* data, std::size_t count);
  ~EndingSave();
  EndingSave(const EndingSave&) = delete;
  EndingSave& operator=(const EndingSave&) = delete;

  // False when the file could not be staged (it may not be replaced), or another is held.
  bool held() const { return held_; }

  // Run before each wait that lets the ending requests through, outside any signal handler and
  // while they are held back, and by prepare(): it brings the log's part up to date with the
  // bytes as they stand (log_first, log_nothing or refuse). One that throws refuses the save.
  void set_preparation(std::function<void()> prepare);
  void prepare() noexcept;
  // The ending appends `record` at byte `end` of `log` and commits it before it writes the file.
  // The bytes stay where they are, unchanged, until the next call; `log` stays open.
  void log_first(const File& log, std::int64_t end, std::span<const std::uint8_t> record);
  // The file is written without a record first (nothing to log).
  void log_nothing();
  // Nothing is written: the save could not be logged.
  void refuse();

 private:
  bool held_ = false;
  StagedFile staged_;
  std::function<void()> prepare_;
};

// Writes the held save, once, and reports whether it was put in place; false when none is held,
// or when its log record could not be appended and committed (the file is then not written).
// Safe in a signal handler.
bool write_ending_save() noexcept;

// Whether `signal_number` is one that writes the held save before the program ends.
bool is_ending_request(int signal_number) noexcept;

// Around a wait for input: the ending requests an EndingSave holds back reach the program here.
class EndingSignalsLetThrough {
 public:
  EndingSignalsLetThrough();
  ~EndingSignalsLetThrough();
  EndingSignalsLetThrough(const EndingSignalsLetThrough&) = delete;
  EndingSignalsLetThrough& operator=(const EndingSignalsLetThrough&) = delete;

 private:
  bool opened_ = false;
};

}  // namespace morvane
