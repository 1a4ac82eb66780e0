// The printer: bytes go out exactly as the program writes them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"

namespace morvane {

class Printer {
 public:
  // Asked again and again while the printer is not ready to take bytes: true
  // to go on waiting, false to give the write up (it then fails).
  using KeepWaiting = std::function<bool()>;

  virtual ~Printer() = default;
  // False when the bytes could not be handed on. A printer that is not ready
  // holds the write up until it is.
  virtual bool write(const void* data, std::size_t count) = 0;
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // The same, but while the printer is not ready `keep_waiting` is asked
  // about every tenth of a second whether to wait on. A printer that never
  // has to wait (a file, memory) never asks.
  virtual bool write_waiting(const void* data, std::size_t count, const KeepWaiting& keep_waiting) {
    (void)keep_waiting;
    return write(data, count);
  }
  // A print run is over: what it printed is handed on now, so that a print
  // command reaches the end of its input and spools the run as one job.
  virtual void end_job() {}
};

// Tests read what was printed from here.
class MemoryPrinter : public Printer {
 public:
  using Printer::write;
  bool write(const void* data, std::size_t count) override;
  bool write_waiting(const void* data, std::size_t count, const KeepWaiting& keep_waiting) override;
  std::string output;
  // A printer that stops: from the write with this number on (1 = the first), writes fail and
  // nothing more is kept. 0 = never.
  std::size_t failing_write = 0;
  // A printer that is not ready at first: each of the first `busy_writes` writes waits once
  // before its bytes are taken, or fails when the waiting is given up.
  std::size_t busy_writes = 0;
  int jobs_ended = 0;
  void end_job() override { ++jobs_ended; }

 private:
  std::size_t writes_ = 0;
};

// The way every screen prints. The display is presented only when a write
// has to wait, so that the screen's notice ("Printer is Not Functioning") is
// seen while a printer that is not ready holds the write up; a printer that
// takes the bytes at once costs no redraw. While it waits, Esc or F10 gives
// the write up, as a printer that stops taking output fails it; other keys
// are not kept.
class PresentingPrinter final : public Printer {
 public:
  PresentingPrinter(Console& console, Printer& device) : console_(console), device_(device) {}
  using Printer::write;
  bool write(const void* data, std::size_t count) override;
  void end_job() override { device_.end_job(); }

 private:
  bool user_gives_up();
  Console& console_;
  Printer& device_;
};

// $MORVANE_PRINTER: a file to append to (a FIFO or a device serves as well),
// used as named, or "|command" whose standard input receives the output, its
// standard output and error appended to PRN.ERR in the working directory; by
// default PRN.TXT in the working directory. PRN.TXT and PRN.ERR must be
// regular files there, never reached through a symbolic link. A FIFO without
// a reader, a device that is not ready and a command that does not read keep
// a write waiting (opened again while they wait) but never block the program.
// A printer that failed is opened (or its command started) again by the next
// write.
std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting);

}  // namespace morvane
