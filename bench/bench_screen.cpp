// Drawing a full menu page: the cost every screen pays on each redraw.
#include <benchmark/benchmark.h>

#include "platform/scripted_console.h"
#include "screen/screen.h"

namespace morvane {
namespace {

void BM_DrawMenuPage(benchmark::State& state) {
  ScriptedConsole console;
  Screen screen(console);
  for (auto _ : state) {
    clear_rows(screen, 1, 23);
    use_attribute(screen, Attribute::menu_panel);
    set_attributes_long(screen, 1, 0, 1520, attribute_of(screen, Attribute::menu_panel));
    for (int row = 2; row <= 18; ++row)
      put_text(screen, "Read/Print Selected Transactions", row, 23);
    draw_rule(screen, 20);
    benchmark::DoNotOptimize(screen.display.cells.data());
  }
}
BENCHMARK(BM_DrawMenuPage);

}  // namespace
}  // namespace morvane
