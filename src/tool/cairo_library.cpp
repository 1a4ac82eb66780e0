/*
 * Loads cairo once for the process and resolves every function listed in MORVANE_CAIRO_FUNCTIONS,
 * so that a caller gets either a complete table of pointers or null and a reason.
 */
#include "tool/cairo_library.h"

#include <optional>

#include "platform/shared_library.h"

namespace morvane {
namespace {

// The shared object's name as the Debian package installs it.
constexpr const char* kCairoSoname = "libcairo.so.2";

struct Loaded {
  std::optional<CairoLibrary> library;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  const SharedLibrary cairo = SharedLibrary::load(kCairoSoname);
  if (!cairo.loaded()) {
    loaded.error = cairo.error();
    return loaded;
  }
  CairoLibrary library;
  // Keeps only the first name not found, so the error names one function even when several are
  // absent; a single gap refuses the whole table.
  std::string missing;
#define MORVANE_CAIRO_RESOLVE(name)                                             \
  library.name = reinterpret_cast<decltype(library.name)>(cairo.symbol(#name)); \
  if (library.name == nullptr && missing.empty()) missing = #name;
  MORVANE_CAIRO_FUNCTIONS(MORVANE_CAIRO_RESOLVE)
#undef MORVANE_CAIRO_RESOLVE
  if (!missing.empty()) {
    loaded.error = std::string(kCairoSoname) + " has no " + missing;
    return loaded;
  }
  loaded.library = library;
  return loaded;
}

}  // namespace

const CairoLibrary* cairo_library(std::string& error) {
  static const Loaded loaded = load();
  error = loaded.error;
  return loaded.library ? &*loaded.library : nullptr;
}

}  // namespace morvane
