// Cost of the facade's observer: CMAESC::apply with no observer (the
// default), and with one that only counts its calls, on a cheap objective
// so that the search's own work dominates.
//
//   ./build/bench/observer_bench
//
// For each dimension the two variants are timed alternately, 15 rounds of
// a fixed number of apply calls each, and the medians are printed. Built
// with -DOBSERVER_BENCH_NO_API it measures a library without the observer
// (the "unset" column alone), for a comparison across versions.
#include "cmaes.h"
#include "random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.5) * (x[i] - 0.5);
  return s;
}

#ifndef OBSERVER_BENCH_NO_API
long observed = 0;
void countGeneration(const CMAESGeneration& g, void*) { observed += g.generation; }
#endif

volatile double sink = 0.0;

// Seconds for `calls` apply calls of budget 100 * N, each from a fresh
// record and the same start.
double timeApplies(int n, int calls, bool observe) {
  CMAESC ls(sphere, n, -5.0, 5.0);
  ls.setMaxEval(100 * n);
#ifndef OBSERVER_BENCH_NO_API
  if (observe) ls.setObserver(countGeneration, nullptr);
#else
  (void)observe;
#endif
  Random::setSeed(1);
  const Clock::time_point t0 = Clock::now();
  for (int c = 0; c < calls; ++c) {
    std::unique_ptr<LocalSearchParams> p(ls.getInitParams(2.0));
    std::vector<double> x(n, 3.0);
    double f = sphere(x.data(), n, nullptr);
    ls.apply(x.data(), &f, nullptr, p.get());
    sink = sink + f;
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const int kRounds = 15;
  std::printf("%4s %8s %14s %14s %8s\n", "N", "calls", "unset ms/call", "set ms/call", "set/unset");
  for (int n : {2, 10, 40}) {
    const int calls = n == 40 ? 4 : (n == 10 ? 40 : 400);
    std::vector<double> unset, set;
    timeApplies(n, calls, false);  // warm-up
    for (int r = 0; r < kRounds; ++r) {
      unset.push_back(timeApplies(n, calls, false));
#ifndef OBSERVER_BENCH_NO_API
      set.push_back(timeApplies(n, calls, true));
#endif
    }
    const double u = median(unset) * 1e3 / calls;
    if (set.empty()) {
      std::printf("%4d %8d %14.4f %14s %8s\n", n, calls, u, "-", "-");
    } else {
      const double s = median(set) * 1e3 / calls;
      std::printf("%4d %8d %14.4f %14.4f %8.3f\n", n, calls, u, s, s / u);
    }
  }
  return 0;
}
