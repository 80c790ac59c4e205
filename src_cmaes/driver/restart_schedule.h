// Which search comes next in a run of restarts, with what population,
// step size and budget: IPOP (Auger and Hansen 2005, "A restart CMA
// evolution strategy with increasing population size") and BIPOP (Hansen
// 2009, "Benchmarking a BI-population CMA-ES on the BBOB-2009 function
// testbed"). Internal to the library.
#ifndef CMAES_LS_DRIVER_RESTART_SCHEDULE_H
#define CMAES_LS_DRIVER_RESTART_SCHEDULE_H

#include <string>

class RandomSource;

namespace cmaes_ls::detail {

struct SearchPlan {
  std::string regime;  // "first", "large" or "small"
  int popsize = 0;
  double sigma0 = 0.0;
  long max_evals = 0;  // this search's own limit (0: none)
};

class RestartSchedule {
public:
  // default_popsize is lambda_def, the first search's population.
  RestartSchedule(int default_popsize, double sigma0, int restarts, double incpopsize, bool bipop);

  // The next search, drawing BIPOP's uniform number from stream; false
  // when the restarts are used up.
  bool next(RandomSource& stream, SearchPlan& plan);
  // The evaluations the planned search used.
  void spent(const SearchPlan& plan, long evaluations);

private:
  SearchPlan largePlan();
  SearchPlan smallPlan(RandomSource& stream);

  const int default_popsize_;
  const double sigma0_;
  const int restarts_;
  const double incpopsize_;
  const bool bipop_;
  int large_runs_ = 0;      // large-regime searches planned, the first included
  long large_budget_ = 0;   // evaluations of the large regime, the first search's included
  long small_budget_ = 0;
  long last_large_ = 0;     // evaluations of the latest large-regime search
};

// The seed of search k's random stream from the run's seed: search 0 uses
// the seed itself, later ones a mix of both (splitmix64's finaliser).
unsigned searchSeed(unsigned seed, int k);

}  // namespace cmaes_ls::detail

#endif
