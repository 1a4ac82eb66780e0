// Facts about the host process the program starts in.
#pragma once

#include <string>

namespace morvane {

// The current directory: "the current directory of the current drive".
std::string current_directory();

// The operating-system user the process runs as: the name of its user
// entry, else $USER or $LOGNAME, else "uid N".
std::string user_name();

// A write to a pipe or FIFO whose reader has gone (a print command that ended) fails with an
// error the caller reports, instead of ending the program. For the whole process.
void ignore_broken_pipes();

}  // namespace morvane
