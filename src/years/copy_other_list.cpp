// "Copy Other ..." in a list's recovery menu. Copying a list from another
// year is not available yet: the menu comes back and the load is retried.
#include "app/app.h"
#include "app/commands.h"
#include "years/data_files.h"

namespace morvane {

void copy_list_from_other_year(App& app) {
  app.commands.pending = pending::kListRetry;
}

}  // namespace morvane
