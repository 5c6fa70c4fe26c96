// Runs a benchmark program's benchmarks and prints, after them, the ratio
// of our items per second to a peer's for each named pair, measured in the
// same run (medians when repeated). Unless told otherwise, each benchmark
// runs three times, interleaved at random, so that a noisy machine weighs
// on both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct BenchPair {
  std::string ours;    // benchmark names as reported, e.g. "BM_X/0/real_time"
  std::string theirs;
  std::string label;
  double bound;  // the ratio to reach
};

class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      // A median replaces the single repetitions' values.
      auto& kept = counters_[r.run_name.str()];
      for (const auto& [counter, value] : r.counters) {
        if (median || kept.count(counter) == 0) kept[counter] = value.value;
      }
    }
  }
  double Rate(const std::string& name) const { return Counter(name, "items_per_second"); }
  // A benchmark's own counter (the median when repeated); 0 when missing.
  double Counter(const std::string& name, const std::string& counter) const {
    auto run = counters_.find(name);
    if (run == counters_.end()) return 0.0;
    auto it = run->second.find(counter);
    return it == run->second.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, std::map<std::string, double>> counters_;
};

// after, when given, prints lines of its own from the rates (0 for a
// benchmark that did not run).
inline int runSideBySide(int argc, char** argv, const std::vector<BenchPair>& pairs,
                         const std::function<void(const SideBySideReporter&)>& after = {}) {
  std::vector<char*> args(argv, argv + argc);
  bool repeated = false;
  for (int i = 1; i < argc; ++i) repeated |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  char reps[] = "--benchmark_repetitions=3";
  char mix[] = "--benchmark_enable_random_interleaving=true";
  if (!repeated) {
    args.push_back(reps);
    args.push_back(mix);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  SideBySideReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const BenchPair& p : pairs) {
    const double ours = reporter.Rate(p.ours);
    const double theirs = reporter.Rate(p.theirs);
    if (ours <= 0 || theirs <= 0) continue;
    std::printf("%-40s ours %12.0f/s  peer %12.0f/s  ratio %.2f (bound %.2f)\n", p.label.c_str(), ours, theirs,
                ours / theirs, p.bound);
  }
  if (after) after(reporter);
  return 0;
}
