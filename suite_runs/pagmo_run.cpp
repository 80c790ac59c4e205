// pagmo_run: pagmo2's CMA-ES on one function of the benchmark suite, with
// the same command line, start points, restarts, budget and output as
// cmaes_run, so the two can be compared run for run.
//
// Built against pagmo2 only when it is installed (Debian's libpagmo-dev).
#include "restart_rules.h"
#include "run_options.h"
#include "instance_random.h"
#include "run_record.h"
#include "start_points.h"
#include "suite_problem.h"

#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using suite_runs::RunRecord;

// Thrown from the objective once the run is over: pagmo2 has no budget of
// its own, so its search is cut off inside a generation, as the library's.
struct RunOver {};

// The suite's function as a pagmo2 problem; pagmo2 copies it, so it points
// at the run's problem and record.
struct SuiteProblem {
  const suite_runs::SuiteProblem* problem = nullptr;
  RunRecord* record = nullptr;
  double lower = -5.0, upper = 5.0;
  pagmo::vector_double fitness(const pagmo::vector_double& x) const {
    if (record->done()) throw RunOver();
    const double f = problem->value(x.data());
    record->record(x.data(), f);
    return {f};
  }
  std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
    const pagmo::vector_double::size_type n = problem->dim();
    return {pagmo::vector_double(n, lower), pagmo::vector_double(n, upper)};
  }
};

// pagmo2's stop tolerances: ftol from tolfun, xtol from tolx; its other
// rules are its own.
std::string describeStop(const suite_runs::RestartRules& r) {
  char text[100];
  std::snprintf(text, sizeof text, "ftol=%g,xtol=%g", r.tolfun, r.tolx);
  return text;
}

// The first population of a search: the start point and lambda - 1 points
// around it at the step size (in the box), each evaluated. pagmo2 puts its
// mean at the best of them, and stops at once on a population of copies.
pagmo::population firstPopulation(const SuiteProblem& udp, const pagmo::vector_double& x0,
                                  bench_suite::InstanceRandom& scatter,
                                  const suite_runs::RunOptions& o) {
  pagmo::problem prob{udp};
  pagmo::population pop{prob, 0u, o.seed};
  pop.push_back(x0);
  const int lambda = defaultPopulationSize(o.dim);
  for (int k = 1; k < lambda && !udp.record->done(); ++k) {
    pagmo::vector_double x = x0;
    for (double& v : x) {
      v += o.sigma * scatter.normal();
      if (o.has_box) v = std::min(std::max(v, o.lower), o.upper);
    }
    pop.push_back(x);
  }
  return pop;
}

// One search from a fresh start point, with a fresh pagmo2 CMA-ES.
void runOneSearch(const SuiteProblem& udp, suite_runs::StartPoints& starts,
                  bench_suite::InstanceRandom& scatter, const suite_runs::RunOptions& o,
                  int search) {
  udp.record->startSearch();
  const pagmo::vector_double x0 = starts.next();
  try {
    pagmo::population pop = firstPopulation(udp, x0, scatter, o);
    if (udp.record->done()) return;
    const unsigned lambda = static_cast<unsigned>(defaultPopulationSize(o.dim));
    // Generations enough for the rest of the budget; RunOver ends it.
    const unsigned generations = static_cast<unsigned>(udp.record->remaining()) / lambda + 2;
    // pagmo2 takes its step size in units of the box's width.
    const double sigma0 = o.sigma / (udp.upper - udp.lower);
    pagmo::cmaes algo(generations, -1, -1, -1, -1, sigma0, o.rules.tolfun, o.rules.tolx, false,
                      o.has_box, o.seed + static_cast<unsigned>(search));
    algo.evolve(pop);
  } catch (const RunOver&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  suite_runs::RunOptions o;
  const int parsed = suite_runs::parseRunOptions(argc, argv, "pagmo_run", o);
  if (parsed != 0) return parsed == 1 ? 0 : 2;

  const suite_runs::SuiteProblem problem(o.suite, o.function, o.dim, o.instance);
  RunRecord record(o, "pagmo2", describeStop(o.rules));
  record.printHeader(problem.fopt());
  SuiteProblem udp;
  udp.problem = &problem;
  udp.record = &record;
  if (o.has_box) {
    udp.lower = o.lower;
    udp.upper = o.upper;
  }
  suite_runs::StartPoints starts(o);
  // Its own stream, so that the start points are those of cmaes_run.
  bench_suite::InstanceRandom scatter(o.seed ^ 0x5851F42D4C957F2DULL);
  for (int search = 1; !record.done(); ++search) runOneSearch(udp, starts, scatter, o, search);
  record.printReport();
  return 0;
}
