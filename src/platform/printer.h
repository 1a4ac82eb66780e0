// The printer: bytes go out exactly as the program writes them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace morvane {

class Printer {
 public:
  virtual ~Printer() = default;
  // False when the bytes could not be handed on.
  virtual bool write(const void* data, std::size_t count) = 0;
  bool write(const std::string& text) { return write(text.data(), text.size()); }
};

// Tests read what was printed from here.
class MemoryPrinter : public Printer {
 public:
  bool write(const void* data, std::size_t count) override;
  std::string output;
};

// $MORVANE_PRINTER: a file to append to, or "|command" whose standard input
// receives the output; by default PRN.TXT in the working directory.
std::unique_ptr<Printer> open_system_printer(const std::string& working_dir,
                                             const char* printer_setting);

}  // namespace morvane
