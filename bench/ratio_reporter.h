// The console reporter every benchmark program prints through: it keeps each
// run's real time, so that a program can print its ratios against the peers
// measured in the same run once all of them are done.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

class TimesReporter : public benchmark::ConsoleReporter {
public:
  // With repetitions the median stands for a benchmark; without, its one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Has(const std::string& Name) const { return times_.count(Name) != 0; }
  // In the benchmark's own time unit; NaN when it did not run.
  double Time(const std::string& Name) const {
    const auto it = times_.find(Name);
    return it == times_.end() ? NAN : it->second;
  }

private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

// The whole of a benchmark program's main after its own preparation: runs what
// the command line selects, then prints the ratios from the times kept.
inline int RunAndReport(int argc, char** argv, const std::function<void(const TimesReporter&)>& PrintRatios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (PrintRatios) PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
