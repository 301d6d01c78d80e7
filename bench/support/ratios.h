// Runs a binary's Google Benchmark cases and then prints, for each named pair, the ratio of a
// case's time to its baseline's, both measured in the same run. Cases run in repetitions that are
// interleaved at random (unless the command line says otherwise), so a machine that gets busier
// halfway slows both sides alike; the ratio is of the medians of the repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ny::bench {

struct Ratio {
  std::string subject;   // the case measured
  std::string baseline;  // the case it is measured against
  double goal = 0;       // the ratio it should stay under; 0 prints no goal
};

// Passes every report on to the console and keeps each case's median real time (or its only
// time, when it ran once) and its counters.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double real_time = 0;
    benchmark::TimeUnit unit = benchmark::kNanosecond;
    benchmark::UserCounters counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        failed_ = true;
        continue;
      }
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      figures_[r.run_name.str()] = {r.GetAdjustedRealTime(), r.time_unit, r.counters};
    }
  }

  // By the case's name, with or without the suffixes the library adds ("/iterations:60").
  const Figures* find(const std::string& name) const {
    const auto it = figures_.lower_bound(name);
    if (it == figures_.end()) return nullptr;
    if (it->first == name || it->first.starts_with(name + "/")) return &it->second;
    return nullptr;
  }
  bool failed() const { return failed_; }

 private:
  std::map<std::string, Figures> figures_;
  bool failed_ = false;
};

// The default repetitions and interleaving, before the user's own flags (which win).
inline std::vector<char*> with_defaults(int argc, char** argv, int repetitions) {
  static std::string reps;
  reps = "--benchmark_repetitions=" + std::to_string(repetitions);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char only_aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args;
  args.push_back(argv[0]);
  args.push_back(reps.data());
  args.push_back(interleave);
  args.push_back(only_aggregates);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  return args;
}

// Runs the registered cases and prints the ratios. Returns 0, or 1 when a case failed or a pair
// could not be measured.
// `after`, when given, reads the figures once the ratios are printed and returns the status.
inline int run_and_print_ratios(int argc, char** argv, const std::vector<Ratio>& ratios,
                                int repetitions = 5,
                                const std::function<int(const RatioReporter&)>& after = nullptr) {
  std::vector<char*> args = with_defaults(argc, argv, repetitions);
  int n = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = reporter.failed() ? 1 : 0;
  std::printf("\n");
  for (const Ratio& r : ratios) {
    const auto* s = reporter.find(r.subject);
    const auto* b = reporter.find(r.baseline);
    if (!s || !b || b->real_time <= 0) {
      std::printf("ratio %s / %s: not measured (filtered out or failed)\n", r.subject.c_str(),
                  r.baseline.c_str());
      continue;
    }
    // Both times in seconds, whatever unit each case reports in.
    const auto seconds = [](const RatioReporter::Figures& f) {
      return f.real_time / benchmark::GetTimeUnitMultiplier(f.unit);
    };
    const double ratio = seconds(*s) / seconds(*b);
    if (r.goal > 0)
      std::printf("ratio %s / %s: %.3f (goal <= %.2f)\n", r.subject.c_str(), r.baseline.c_str(),
                  ratio, r.goal);
    else
      std::printf("ratio %s / %s: %.3f\n", r.subject.c_str(), r.baseline.c_str(), ratio);
  }
  if (after && after(reporter) != 0) status = 1;
  return status;
}

}  // namespace ny::bench
