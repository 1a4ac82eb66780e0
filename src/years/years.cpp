#include "years/years.h"

#include "app/app.h"

namespace morvane {

void choose_year(App&) {}
void open_active_year(App&) {}
void change_to_another_year(App&) {}

}  // namespace morvane
