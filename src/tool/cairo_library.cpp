/*
 * Opens the cairo shared object at run time and fills a table of function pointers from it, all or
 * nothing. cairo_library runs load once through a function-local static, so the outcome, a failure
 * included, stands for the rest of the process, and later calls give the same error text.
 */
#include "tool/cairo_library.h"

#include <dlfcn.h>

#include <optional>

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
  void* handle = dlopen(kCairoSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror may return null, which a std::string must not be assigned.
    const char* reason = dlerror();
    loaded.error = reason != nullptr ? reason : kCairoSoname;
    return loaded;
  }
  CairoLibrary library;
  std::string missing;
// Each field's name doubles as its symbol name through #name; `missing` keeps only the first one
// not found.
#define MORVANE_CAIRO_RESOLVE(name)                                              \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (library.name == nullptr && missing.empty()) missing = #name;
  MORVANE_CAIRO_FUNCTIONS(MORVANE_CAIRO_RESOLVE)
#undef MORVANE_CAIRO_RESOLVE
  if (!missing.empty()) {
    loaded.error = std::string(kCairoSoname) + " has no " + missing;
    return loaded;
  }
  // The handle stays open: fontconfig's caches live for the process.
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
