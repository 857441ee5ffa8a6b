// Runs every benchmark, then sets the pass and its parts against their floor
// measured in the same run, two full-image copies; the pass has a goal, and
// the exit status is 1 when it is not met.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The console report as usual, keeping each benchmark's time per iteration
// (the median when repetitions were asked for) for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved report reads plainly.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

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

// One cost as a multiple of its floor, checked against the target if any;
// false when a target was not met (a benchmark that did not run meets none).
bool print_ratio(const RatioReporter& reporter, const char* what, const char* name,
                 const char* floor_name, double target) {
  double t = reporter.time_of(name), floor = reporter.time_of(floor_name);
  if (t < 0 || floor <= 0) return target <= 0;
  double ratio = t / floor;
  std::printf("%-34s %6.2f x %s", what, ratio, floor_name);
  if (target > 0) std::printf("  (goal at most %.2f: %s)", target, ratio <= target ? "met" : "NOT MET");
  std::printf("\n");
  return target <= 0 || ratio <= target;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  bool met = print_ratio(reporter, "pass, no frame due", "BM_Pass", "BM_TwoCopies", 2.0);
  print_ratio(reporter, "twelve planes", "BM_DrawPlanes", "BM_TwoCopies", 0);
  print_ratio(reporter, "caption", "BM_DrawCaption", "BM_TwoCopies", 0);
  print_ratio(reporter, "terminal picture 80x24", "BM_TermPicture/80/24/1", "BM_Pass", 0);
  print_ratio(reporter, "terminal picture 200x60", "BM_TermPicture/200/60/1", "BM_Pass", 0);
  print_ratio(reporter, "terminal picture 200x60, 256", "BM_TermPicture/200/60/0", "BM_Pass", 0);
  benchmark::Shutdown();
  return met ? 0 : 1;
}
