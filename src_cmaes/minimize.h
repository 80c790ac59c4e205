// A whole optimisation over a facade's problem: one search, or restarts
// with a growing population (IPOP) or with two population regimes (BIPOP),
// each search from its own start point with its own random stream, all of
// it reproducible from one seed.
#ifndef CMAES_LS_MINIMIZE_H
#define CMAES_LS_MINIMIZE_H

#include "cmaes.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace cmaes_ls {

// pycma's default stop rules for the driver's searches: tolfun 1e-11,
// tolx 1e-11, tolupsigma 1e20, max_condition 1e14 and stagnation -1 (pycma's
// 100 + 100 N^1.5 / lambda generations, worked out for each search's lambda).
CMAESStopRules driverStopRules();

struct MinimizeOptions {
  // The first search's start; empty: drawn uniformly in the facade's box,
  // which is then needed. Without a box every search starts from it.
  std::vector<double> x0;
  double sigma0 = 0.0;  // the step size of the searches, above 0
  // Restarts after the first search, as pycma's fmin2 counts them: with
  // bipop, those of the large-population regime (small ones are not counted).
  int restarts = 0;
  double incpopsize = 2.0;  // the population's factor from one large run to the next
  bool bipop = false;
  int popsize = 0;        // the first search's (0: 4 + floor(3 ln N))
  long max_evals = 0;     // all searches together, start points included (0: no limit)
  // Generations per search (0: pycma's 100 + 150 (N + 3)^2 / sqrt(lambda); -1: none).
  long maxiter = 0;
  // Every search, and the whole run, ends once a value is at or below it.
  double ftarget = -std::numeric_limits<double>::infinity();
  std::uint32_t seed = 0;
  CMAESStopRules stop = driverStopRules();
  // Called before each search's start point is evaluated, with its number
  // (from 0); none by default.
  std::function<void(int search)> starting;
};

// One search of a run.
struct SearchRecord {
  std::string regime;  // "first", "large" (IPOP's restarts too) or "small"
  int popsize = 0;
  double sigma0 = 0.0;
  std::vector<double> start;
  double start_fitness = 0.0;
  // Why it ended: the stop rule's name (CMAESStop's), "ftarget", "maxiter",
  // or "budget" when the run's or the regime's evaluations were used up.
  std::string reason;
  CMAESResult result;
};

struct MinimizeResult {
  std::vector<double> x;  // the best point evaluated, and its value
  double f = std::numeric_limits<double>::quiet_NaN();
  long evaluations = 0;       // objective calls, start points included
  long best_evaluation = 0;   // the call (from 1) that gave f
  int restarts = 0;           // searches after the first
  std::vector<double> mean;   // the last search's mean and step size per
  std::vector<double> stds;   // coordinate, sigma * sqrt(C_ii), at its end
  std::vector<SearchRecord> searches;
  std::unique_ptr<LocalSearchParamsCMAES> state;  // the last search's record
};

// Runs the searches over problem's objective, box and settings (threads,
// decomposition interval, batch objective, notices and observer stay as
// the caller set them); eval_options goes to every objective call.
// For its searches it sets problem's population size, random source, stop
// rules, budget and stop predicate, and leaves the population size at the
// default and the predicate off when it returns. Refuses a sigma0 that is
// not above 0, an x0 of the wrong length, and no x0 without a box, with
// std::invalid_argument.
MinimizeResult minimize(CMAESC& problem, const MinimizeOptions& options,
                        void* eval_options = nullptr);

}  // namespace cmaes_ls

#endif
