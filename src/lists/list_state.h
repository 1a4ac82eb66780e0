// State of the master lists: three 11000-byte images of the list files.
#pragma once

#include <array>
#include <cstdint>

#include "lists/list_screen_state.h"

namespace morvane {

inline constexpr int kListFileSize = 11000;
// Entries 1-250 in each list; property numbers are property list entries.
inline constexpr int kListItemCount = 250;
// The banks whose names and statement dates the lists carry.
inline constexpr int kBankCount = 3;

enum ListKind : uint8_t { kPropertyList = 0, kPayorPayeeList = 1, kAccountList = 2 };

using ListImage = std::array<uint8_t, kListFileSize>;

struct ListState {
  // Indexed by ListKind, as the three blocks lie in memory.
  std::array<ListImage, 3> images{};
  ListKind current_kind = kPayorPayeeList;
  // The item of the current list last pointed at (point_at_item).
  int current_item = 0;
  // The list screen and the picker (lists/list_screen.h).
  ListScreenState view;

  ListImage& current() { return images[current_kind]; }
  const ListImage& current() const { return images[current_kind]; }
  ListImage& of(ListKind kind) { return images[kind]; }
  const ListImage& of(ListKind kind) const { return images[kind]; }
};

}  // namespace morvane
