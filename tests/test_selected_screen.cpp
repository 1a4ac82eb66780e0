// Read/Print Selected Transactions and the Delinquency Report driven from
// the main menu with a key script.
#include <gtest/gtest.h>

#include <iostream>

#include "test_entry_helpers.h"

namespace morvane {
namespace {

using testing::EntryWorld;

TEST(SelectedScreen, Explore) {
  EntryWorld w;
  w.name(kPropertyList, 3, "MAIN STREET");
  w.run("g");
  std::cout << w.screen();
}

}  // namespace
}  // namespace morvane
