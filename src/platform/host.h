// Facts about the host process the program starts in.
#pragma once

#include <string>

namespace morvane {

// The current directory: "the current directory of the current drive".
std::string current_directory();

}  // namespace morvane
