// cmaes_run --restarts ipop|bipop: the whole run by the library's driver
// (cmaes_ls::minimize), its first search from the run's first start point,
// within the run's budget and up to its target.
#ifndef SUITE_RUNS_DRIVER_RESTARTS_H
#define SUITE_RUNS_DRIVER_RESTARTS_H

#include <cmaes_ls/cmaes.h>

#include "run_options.h"
#include "run_record.h"

#include <vector>

namespace suite_runs {

// problem's objective must feed record; x0 is the first start point.
void runDriverRestarts(CMAESC& problem, const RunOptions& options, RunRecord& record,
                       const std::vector<double>& x0);

}  // namespace suite_runs

#endif
