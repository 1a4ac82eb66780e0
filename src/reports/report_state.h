// State shared by the report screens.
#pragma once

namespace morvane {

struct ReportState {};

}  // namespace morvane
