// The per-step breakdown of a generation: the steps are the search's own
// table of its methods (search/cmaes_search.h), in the run's order, so the
// breakdown times exactly what a search does.
#include "cmaes_bench.h"
#include "bench_timing.h"
#include "search/cmaes_search.h"

#include <cstdio>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

namespace bench {

void stepBreakdown(int n, int generations, double wholeGeneration) {
  // The search's own table of its steps, in the order a generation runs
  // them, each timed as it runs.
  const std::vector<CMAESSearch::Step>& steps = CMAESSearch::steps();
  std::vector<double> seconds(steps.size(), 0.0);
  std::vector<double> lo(n, kLower), up(n, kUpper), x = startPoint(n);
  LocalSearchParamsCMAES record(n, 1.0);
  SearchProblem problem;
  problem.dim = n;
  problem.lower = lo;
  problem.upper = up;
  problem.eval = sphere;
  problem.maxeval = 1 << 30;
  const CMAESOptions options;
  CMAESSearch run(x.data(), sphere(x.data(), n, nullptr), record, problem, options);
  int done = 0;
  for (; done < generations; ++done)
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const Clock::time_point t0 = Clock::now();
      (run.*steps[k].run)();
      seconds[k] += secondsSince(t0);
    }

  std::printf("\nWhere a generation goes, N = %d (the run's steps, mean of %d generations)\n", n,
              done);
  double sum = 0.0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const double per = seconds[k] / done;
    sum += per;
    std::printf("  %-50s %10.2f us %5.1f %%\n", steps[k].name, per * 1e6,
                100.0 * per / wholeGeneration);
  }
  std::printf("  %-50s %10.2f us %5.1f %%  (a search's generation: %.2f us)\n", "sum of the steps",
              sum * 1e6, 100.0 * sum / wholeGeneration, wholeGeneration * 1e6);
}

}  // namespace bench
