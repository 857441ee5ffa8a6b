// Runs every benchmark, then sets the pass and its parts against their floor
// measured in the same run, two full-image copies; the pass has a goal, and
// the exit status is 1 when it is not met.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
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
      if (run.error_occurred) {
        failed_.insert(run.run_name.str());
        continue;
      }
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

  // Whether the benchmark ran and stopped on an error (missing data, a
  // path the processor lacks), as against not being asked for.
  bool failed(const std::string& name) const { return failed_.count(name) != 0; }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> last_;
  std::set<std::string> failed_;
};

// One cost as a multiple of its floor, checked against the target if any;
// false when a target was not met. A pair left out by --benchmark_filter is
// not shown and counts as met; one that failed to run meets no target.
bool print_ratio(const RatioReporter& reporter, const char* what, const char* name, const char* floor_name,
                 double target) {
  double t = reporter.time_of(name), floor = reporter.time_of(floor_name);
  if (reporter.failed(name) || reporter.failed(floor_name)) {
    std::printf("%-34s did not run%s\n", what, target > 0 ? " (goal NOT MET)" : "");
    return target <= 0;
  }
  if (t < 0 || floor <= 0) return true;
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
  // Decoding against the bare walk of the same packets, each whole loop.
  met &= print_ratio(reporter, "orbit.fli FLI_LC decode", "BM_PlayLoopChunks/orbit_lc",
                     "BM_PlayLoopChunks/orbit_lc_walk", 1.5);
  met &= print_ratio(reporter, "earth.fli FLI_LC decode", "BM_PlayLoopChunks/earth_lc",
                     "BM_PlayLoopChunks/earth_lc_walk", 1.5);
  met &= print_ratio(reporter, "orbit.flc deltas decode", "BM_PlayLoopFlcDelta/orbit", "BM_PlayLoopFlcDelta/orbit_walk",
                     1.5);
  met &= print_ratio(reporter, "earth.flc deltas decode", "BM_PlayLoopFlcDelta/earth", "BM_PlayLoopFlcDelta/earth_walk",
                     1.5);
  print_ratio(reporter, "orbit.fli FLI_LC, SSE2 path", "BM_PlayLoopChunks/orbit_lc_sse2",
              "BM_PlayLoopChunks/orbit_lc_walk", 0);
  print_ratio(reporter, "earth.fli FLI_LC, SSE2 path", "BM_PlayLoopChunks/earth_lc_sse2",
              "BM_PlayLoopChunks/earth_lc_walk", 0);
  print_ratio(reporter, "twelve planes", "BM_DrawPlanes", "BM_TwoCopies", 0);
  print_ratio(reporter, "caption", "BM_DrawCaption", "BM_TwoCopies", 0);
  print_ratio(reporter, "terminal picture 80x24", "BM_TermPicture/80/24/1", "BM_Pass", 0);
  print_ratio(reporter, "terminal picture 200x60", "BM_TermPicture/200/60/1", "BM_Pass", 0);
  print_ratio(reporter, "terminal picture 200x60, 256", "BM_TermPicture/200/60/0", "BM_Pass", 0);
  benchmark::Shutdown();
  return met ? 0 : 1;
}
