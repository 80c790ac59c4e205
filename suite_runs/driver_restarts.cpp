// The run as the library's driver makes it: restarts until the budget or
// the target ends it, every search counted in the record.
#include "driver_restarts.h"

#include <cmaes_ls/minimize.h>

#include <climits>

namespace suite_runs {

namespace {

// The command line's rules; by default the driver's own, whose stagnation
// follows each search's population.
CMAESStopRules driverRules(const RunOptions& o) {
  if (o.stop_text == "default") return cmaes_ls::driverStopRules();
  return o.rules;
}

}  // namespace

void runDriverRestarts(CMAESC& problem, const RunOptions& o, RunRecord& record,
                       const std::vector<double>& x0) {
  cmaes_ls::MinimizeOptions options;
  options.x0 = x0;
  options.sigma0 = o.sigma;
  options.restarts = INT_MAX;  // until the budget or the target ends the run
  options.bipop = o.restarts == "bipop";
  options.max_evals = o.budget;
  options.ftarget = o.target;
  options.seed = o.seed;
  options.stop = driverRules(o);
  options.starting = [&record](int) { record.startSearch(); };
  cmaes_ls::minimize(problem, options);
}

}  // namespace suite_runs
