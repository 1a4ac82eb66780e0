// The printer: bytes go out exactly as the program writes them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"

namespace morvane {

class Printer {
 public:
  virtual ~Printer() = default;
  // False when the bytes could not be handed on.
  virtual bool write(const void* data, std::size_t count) = 0;
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // A print run is over: what it printed is handed on now, so that a print
  // command reaches the end of its input and spools the run as one job.
  virtual void end_job() {}
};

// Tests read what was printed from here.
class MemoryPrinter : public Printer {
 public:
  using Printer::write;
  bool write(const void* data, std::size_t count) override;
  std::string output;
  // A printer that stops: from the write with this number on (1 = the first), writes fail and
  // nothing more is kept. 0 = never.
  std::size_t failing_write = 0;
  int jobs_ended = 0;
  void end_job() override { ++jobs_ended; }

 private:
  std::size_t writes_ = 0;
};

// The way every screen prints: the display is presented before each write, because a write to a
// printer that is not ready waits, and the screen's notice must be seen while it waits.
class PresentingPrinter final : public Printer {
 public:
  PresentingPrinter(Console& console, Printer& device) : console_(console), device_(device) {}
  using Printer::write;
  bool write(const void* data, std::size_t count) override;
  void end_job() override { device_.end_job(); }

 private:
  Console& console_;
  Printer& device_;
};

// $MORVANE_PRINTER: a file to append to (a FIFO or a device serves as well), or "|command" whose
// standard input receives the output, its standard output and error appended to PRN.ERR in the
// working directory; by default PRN.TXT in the working directory. A printer that failed is opened
// (or its command started) again by the next write.
std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting);

}  // namespace morvane
