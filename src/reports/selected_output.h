// The selected transactions shown page by page on the screen, printed, or
// written to the report file, in the order of the working set.
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

struct App;

// How an output ends: back to the sequence step of the selection screen,
// or out of the command with the pending command set.
enum class OutputEnd : uint8_t { back_to_sequence, leave };

inline constexpr char kPrintingCompletePrompt[] =
    "Printing Complete, F10=Main Menu, ESC=Return to Bottom of Last Screen";
inline constexpr char kSearchComplete[] = "Search Complete";
std::string cannot_create_report_message(const std::string& name);

// Screen Only: pages of the chosen view until Esc or a global key.
OutputEnd show_selected_report(App& app);
// The printer or the report file.
OutputEnd print_selected_report(App& app);

// Full-view blocks a screen page holds: from row 3 while the block's first
// row is at most 15.
int full_page_capacity();

}  // namespace morvane
