// Runs the benchmarks and then compares every journal pass with its floor:
// the fastest of the read-and-sum forms of the same files (BM_Floor... for
// the journal alone, BM_PropertyFloor... and BM_InterestFloor... for the
// journal and the breakdown file) measured in this same run, so that a floor slowed by its compiled
// form cannot flatter a pass.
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
};

class FloorRatioReporter : public benchmark::ConsoleReporter {
 public:
  FloorRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_report_aggregates_only only the medians arrive.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
      // The fastest repetition is the least disturbed by the rest of the machine.
      double& best = fastest_[run.run_name.function_name];
      const double ns = run.GetAdjustedRealTime() * nanoseconds_per(run.time_unit);
      best = best == 0 ? ns : std::min(best, ns);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const FloorGroup& group : kFloorGroups) report_against_floor(group);
  }

 private:
  void report_against_floor(const FloorGroup& group) const {
    std::string floor_name;
    double floor = std::numeric_limits<double>::infinity();
    for (const auto& [name, ns] : fastest_) {
      if (name.rfind(group.floor_prefix, 0) == 0 && ns < floor) {
        floor = ns;
        floor_name = name;
      }
    }
    if (floor_name.empty()) return;
    std::printf("\nFloor: %s, %.0f ns per run\n", floor_name.c_str(), floor);
    for (const auto& [name, ns] : fastest_) {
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

  std::map<std::string, double> fastest_;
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
