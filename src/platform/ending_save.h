// A file the program still writes when it is ended while a screen holds changes it saves only
// when it is left (the list amend mode keeps its entries in memory until then): by a hang-up, a
// termination request or an interrupt, or by the loss of its terminal.
#pragma once

#include <cstddef>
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
class EndingSave {
 public:
  EndingSave(Drives& drives, const std::string& dos_name, const void* data, std::size_t count);
  ~EndingSave();
  EndingSave(const EndingSave&) = delete;
  EndingSave& operator=(const EndingSave&) = delete;

  // False when the file could not be staged (it may not be replaced), or another is held.
  bool held() const { return held_; }

 private:
  bool held_ = false;
  StagedFile staged_;
};

// Writes the held save, once, and reports whether it was put in place; false when none is held.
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
