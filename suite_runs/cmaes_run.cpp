// cmaes_run: the library's CMA-ES, through its public facade, on one
// function of the benchmark suite, restarted from a fresh point with its
// search-state record reset until the budget is spent or the target met;
// each search ends by the facade's stop rules.
//
//   cmaes_run --function NAME --dim N --instance I --seed S --budget B
//             [--sigma s] [--box lo,hi | --box none] [--target t] [--stop RULES]
//             [--suite project|bbob] [--restarts plain|ipop|bipop]
//             [--box-handling classic|transform|resample] [--update classic|current]
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/random.h>

#include "driver_restarts.h"
#include "restart_rules.h"
#include "run_options.h"
#include "run_record.h"
#include "start_points.h"
#include "suite_problem.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using suite_runs::RunRecord;

// What the facade's callbacks, plain functions without data, work on.
struct SearchContext {
  const suite_runs::SuiteProblem* problem = nullptr;
  RunRecord* record = nullptr;
};
SearchContext context;

double objective(double* x, int, void*) {
  const double f = context.problem->value(x);
  context.record->record(x, f);
  return f;
}

// Asked before each generation: the run is over.
bool runOver(double) { return context.record->done(); }

// The library's notices go to standard error, apart from the record.
void noticeToStderr(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

// One search from a fresh start point with the record reset to sigma0.
void runOneSearch(CMAESC& ls, LocalSearchParamsCMAES& state, suite_runs::StartPoints& starts,
                  const suite_runs::RunOptions& o) {
  context.record->startSearch();
  std::vector<double> x = starts.next();
  double f = objective(x.data(), o.dim, nullptr);
  if (context.record->done()) return;
  state.reset(o.sigma);
  ls.setMaxEval(context.record->remaining());
  ls.apply(x.data(), &f, nullptr, &state);
}

}  // namespace

int main(int argc, char** argv) {
  suite_runs::RunOptions o;
  const int parsed = suite_runs::parseRunOptions(argc, argv, "cmaes_run", o);
  if (parsed != 0) return parsed == 1 ? 0 : 2;

  const suite_runs::SuiteProblem problem(o.suite, o.function, o.dim, o.instance);
  std::string algorithm = o.restarts == "plain" ? "cmaes_ls" : "cmaes_ls_" + o.restarts;
  if (o.box_handling != "classic") algorithm += "_" + o.box_handling;
  if (o.update != "classic") algorithm += "_" + o.update;
  RunRecord record(o, algorithm, suite_runs::describeRestartRules(o.rules));
  context.problem = &problem;
  context.record = &record;
  record.printHeader(problem.fopt());

  RandomSource source(o.seed);
  CMAESC ls(objective, o.dim);
  if (o.has_box) ls.setBounds(o.lower, o.upper);
  ls.setRandomSource(&source);
  ls.setFinish(runOver);
  ls.setStopRules(o.rules);
  ls.setNoticeHandler(noticeToStderr, nullptr);
  ls.setBoxHandling(o.box_handling == "transform"  ? CMAESBoxHandling::transform
                    : o.box_handling == "resample" ? CMAESBoxHandling::resample
                                                   : CMAESBoxHandling::classic);
  ls.setUpdate(o.update == "current" ? CMAESUpdate::current : CMAESUpdate::classic);
  LocalSearchParamsPtr state = ls.getInitParams(o.sigma);
  suite_runs::StartPoints starts(o);
  try {
    if (o.restarts != "plain") suite_runs::runDriverRestarts(ls, o, record, starts.next());
    while (!record.done())
      runOneSearch(ls, *static_cast<LocalSearchParamsCMAES*>(state), starts, o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cmaes_run: the search failed: %s\n", e.what());
    return 1;
  } catch (const char* text) {
    std::fprintf(stderr, "cmaes_run: the search failed: %s\n", text);
    return 1;
  }
  delete state;
  record.printReport();
  return 0;
}
