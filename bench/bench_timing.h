// Timing helpers of the benchmarks: a steady clock, best-of and median
// timings of a callable.
#ifndef BENCH_TIMING_H
#define BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Smallest of `reps` timings of f(), in seconds: the least disturbed run.
inline double minTime(int reps, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const Clock::time_point t0 = Clock::now();
    f();
    best = std::min(best, secondsSince(t0));
  }
  return best;
}

// Calls f for about `seconds`; returns the median time of one call.
inline double timeFor(double seconds, const std::function<void()>& f) {
  std::vector<double> t;
  const Clock::time_point t0 = Clock::now();
  do {
    const Clock::time_point t1 = Clock::now();
    f();
    t.push_back(secondsSince(t1));
  } while (secondsSince(t0) < seconds || t.size() < 3);
  return median(t);
}

// The first line of /proc/loadavg: the load of the shared machine, which
// the figures depend on.
inline std::string machineLoad() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  char line[128] = {0};
  if (!f) return "unknown";
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  std::string s = read ? line : "unknown";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace bench

#endif
