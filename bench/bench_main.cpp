// Runs every benchmark, then sets the costs that have a target against their
// floor measured in the same run: a pass against two full-image copies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The console report as usual, keeping each benchmark's time per iteration
// (the median when repetitions were asked for) for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        medians_[name] = run.GetAdjustedCPUTime();
      } else {
        last_[name] = run.GetAdjustedCPUTime();
      }
    }
  }

  // The time of one benchmark, or a negative value when it did not run.
  double time_of(const std::string& name) const {
    auto m = medians_.find(name);
    if (m != medians_.end()) return m->second;
    auto l = last_.find(name);
    return l != last_.end() ? l->second : -1;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> last_;
};

void print_ratio(const RatioReporter& reporter, const char* what, const char* name,
                 const char* floor_name, double target) {
  double t = reporter.time_of(name), floor = reporter.time_of(floor_name);
  if (t < 0 || floor <= 0) return;
  double ratio = t / floor;
  std::printf("%-34s %6.2f x %s  (target at most %.2f: %s)\n", what, ratio, floor_name, target,
              ratio <= target ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  print_ratio(reporter, "pass, no frame due", "BM_Pass", "BM_TwoCopies", 2.0);
  benchmark::Shutdown();
  return 0;
}
