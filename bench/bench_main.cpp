// Runs the benchmarks and then compares every journal pass with its floor:
// the fastest of the read-and-sum forms of the same files (BM_Floor... for
// the journal alone, BM_PropertyFloor... and BM_InterestFloor... for the
// journal and the breakdown file) measured in this same run, so that a floor slowed by its compiled
// form cannot flatter a pass. Each benchmark counts with its median run
// (run them with --benchmark_repetitions=N), which a busy machine disturbs
// less than it favours a lucky fastest one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Each floor and the passes compared with it; other benchmarks are left out.
struct FloorGroup {
  std::string floor_prefix;
  std::vector<std::string> passes;
};
const std::vector<FloorGroup> kFloorGroups = {
    {"BM_Floor", {"BM_ComputeBankBalances", "BM_ComputeBankBalancesHighBalances"}},
    {"BM_PropertyFloor", {"BM_ComputePropertyBalances"}},
    {"BM_InterestFloor", {"BM_InterestReadAndSort"}},
    {"BM_PrintFloor", {"BM_PrintTransactionsToPrinterFile"}},
    {"BM_PrintFileFloor", {"BM_PrintTransactionsToPrintFile"}},
};

class FloorRatioReporter : public benchmark::ConsoleReporter {
 public:
  FloorRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      const double ns = run.GetAdjustedRealTime() * nanoseconds_per(run.time_unit);
      // The median the library computed over the repetitions, or (with a
      // single run) that run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[name] = ns;
      } else if (run.run_type == Run::RT_Iteration) {
        runs_[name].push_back(ns);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, times] : runs_) {
      if (medians_.contains(name)) continue;
      std::sort(times.begin(), times.end());
      const std::size_t half = times.size() / 2;
      medians_[name] = times.size() % 2 == 1 ? times[half] : (times[half - 1] + times[half]) / 2;
    }
    for (const FloorGroup& group : kFloorGroups) report_against_floor(group);
  }

 private:
  void report_against_floor(const FloorGroup& group) const {
    std::string floor_name;
    double floor = std::numeric_limits<double>::infinity();
    for (const auto& [name, ns] : medians_) {
      if (name.rfind(group.floor_prefix, 0) == 0 && ns < floor) {
        floor = ns;
        floor_name = name;
      }
    }
    if (floor_name.empty()) return;
    std::printf("\nFloor: %s, median %.0f ns per run\n", floor_name.c_str(), floor);
    for (const auto& [name, ns] : medians_) {
      const auto& passes = group.passes;
      const bool is_pass = std::find(passes.begin(), passes.end(), name) != passes.end();
      if (name.rfind(group.floor_prefix, 0) == 0 || is_pass) {
        std::printf("  %-42s %9.0f ns  %5.2fx the floor\n", name.c_str(), ns, ns / floor);
      }
    }
  }

  static double nanoseconds_per(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kNanosecond:
        break;
    }
    return 1;
  }

  std::map<std::string, std::vector<double>> runs_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FloorRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
