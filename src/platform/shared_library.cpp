/*
 * Loads a library through dlopen, keeping failure as text for later symbol lookups to meet as
 * null.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace morvane {

SharedLibrary SharedLibrary::load(const std::string& soname) {
  SharedLibrary library;
  library.handle_ = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    // Reading dlerror clears it, so it is called once.
    const char* reason = ::dlerror();
    library.error_ = reason != nullptr ? reason : soname;
  }
  return library;
}

void* SharedLibrary::symbol(const char* name) const {
  // On Linux dlsym takes a null handle as RTLD_DEFAULT and would search the whole program.
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace morvane
