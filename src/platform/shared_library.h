// A shared library loaded while the program runs rather than with it, for
// a library only a few commands need.
#pragma once

#include <string>

namespace morvane {

class SharedLibrary {
 public:
  // Loads the library of that shared-object name (as "libcairo.so.2"),
  // every symbol bound at once; not loaded, with the loader's reason, when
  // it cannot be. A library once loaded stays for the process: what it sets
  // up (a font cache) lives as long as the process does.
  static SharedLibrary load(const std::string& soname);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The address of a function or object the library defines; null when it
  // defines none of that name (or is not loaded).
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace morvane
