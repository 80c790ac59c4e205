// The driver: searches one after another as the restart schedule plans
// them, each from its own start point on its own random stream, until the
// schedule, the budget or the target ends the run.
#include "minimize.h"

#include "crmath.h"
#include "driver/restart_schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace cmaes_ls {

using detail::RestartSchedule;
using detail::SearchPlan;

CMAESStopRules driverStopRules() {
  CMAESStopRules rules;
  rules.tolfun = 1e-11;
  rules.tolx = 1e-11;
  rules.tolupsigma = 1e20;
  rules.stagnation = -1;
  rules.max_condition = 1e14;
  return rules;
}

namespace {

// pycma's tolstagnation default, 100 + 100 N^1.5 / lambda generations.
int pycmaStagnation(int n, int lambda) {
  return 100 + static_cast<int>(100.0 * crmath::pow(n, 1.5) / lambda);
}

// pycma's maxiter default, 100 + 150 (N + 3)^2 / sqrt(lambda) generations.
long pycmaMaxiter(int n, int lambda) {
  return 100 + static_cast<long>(150.0 * (n + 3.0) * (n + 3.0) / std::sqrt(lambda));
}

void checkOptions(const CMAESC& problem, const MinimizeOptions& o) {
  const int n = problem.dimension();
  if (!(o.sigma0 > 0) || !std::isfinite(o.sigma0))
    throw std::invalid_argument("cmaes_ls::minimize: sigma0 must be a finite number above 0");
  if (!o.x0.empty() && static_cast<int>(o.x0.size()) != n)
    throw std::invalid_argument("cmaes_ls::minimize: x0 has " + std::to_string(o.x0.size()) +
                                " values, the problem's dimension is " + std::to_string(n));
  if (o.x0.empty() && !problem.lowerBounds())
    throw std::invalid_argument("cmaes_ls::minimize: without a box, x0 is needed");
  if (o.restarts < 0 || !(o.incpopsize >= 1.0) || o.max_evals < 0 || o.maxiter < -1 ||
      (o.popsize != 0 && o.popsize < 3))
    throw std::invalid_argument(
        "cmaes_ls::minimize: restarts and max_evals must be at least 0, incpopsize at least 1, "
        "maxiter at least -1 and popsize 0 or at least 3");
}

// What the stop predicate of the run's searches needs.
struct Target {
  double ftarget;
};

bool targetReached(double best, void* data) { return best <= static_cast<Target*>(data)->ftarget; }

// The facade as the driver leaves it, whatever way it returns.
class FacadeReset {
public:
  explicit FacadeReset(CMAESC& problem) : problem_(problem) {}
  ~FacadeReset() {
    problem_.setPopulationSize(0);
    problem_.setRandomSource(nullptr);
    problem_.setFinish(notFinish);
    problem_.setStopRules(CMAESStopRules());
  }
  FacadeReset(const FacadeReset&) = delete;
  FacadeReset& operator=(const FacadeReset&) = delete;

private:
  CMAESC& problem_;
};

class Run {
public:
  Run(CMAESC& problem, const MinimizeOptions& o, void* eval_options)
      : problem_(problem), o_(o), eval_options_(eval_options), n_(problem.dimension()),
        target_{o.ftarget} {}

  MinimizeResult go();

private:
  bool over() const;
  std::vector<double> startPoint(RandomSource& stream, int k) const;
  void offer(const double* x, double f, long at);
  long searchBudget(const SearchPlan& plan, std::string& limit) const;
  void configure(const SearchPlan& plan, RandomSource& stream, long budget);
  SearchRecord search(const SearchPlan& plan, RandomSource& stream, int k);
  void keepDistribution(const LocalSearchParamsCMAES& state);

  CMAESC& problem_;
  const MinimizeOptions& o_;
  void* eval_options_;
  const int n_;
  Target target_;
  MinimizeResult result_;
};

bool Run::over() const {
  return (o_.max_evals > 0 && result_.evaluations >= o_.max_evals) ||
         (result_.evaluations > 0 && result_.f <= o_.ftarget);
}

// The first search from x0 when given; later ones (and a first without
// x0) uniformly in the box, or from x0 without one.
std::vector<double> Run::startPoint(RandomSource& stream, int k) const {
  const double* lo = problem_.lowerBounds();
  const double* up = problem_.upperBounds();
  if ((k == 0 && !o_.x0.empty()) || !lo) return o_.x0;
  std::vector<double> x(n_);
  for (int i = 0; i < n_; ++i) x[i] = std::min(up[i], lo[i] + (up[i] - lo[i]) * stream.rand());
  return x;
}

// Strictly better values only, so the earliest of equal ones stays; any
// number improves on a NaN.
void Run::offer(const double* x, double f, long at) {
  if (!(f < result_.f) && !(std::isnan(result_.f) && !std::isnan(f))) return;
  result_.x.assign(x, x + n_);
  result_.f = f;
  result_.best_evaluation = at;
}

// The least of the search's generations, its regime's share and what is
// left of the run's budget; limit names the one that binds.
long Run::searchBudget(const SearchPlan& plan, std::string& limit) const {
  long budget = std::numeric_limits<int>::max();
  limit = "budget";
  if (o_.maxiter >= 0) {
    const long generations = o_.maxiter > 0 ? o_.maxiter : pycmaMaxiter(n_, plan.popsize);
    budget = std::min(budget, generations * plan.popsize);
    limit = "maxiter";
  }
  if (plan.max_evals > 0 && plan.max_evals < budget) {
    budget = plan.max_evals;
    limit = "budget";
  }
  if (o_.max_evals > 0 && o_.max_evals - result_.evaluations < budget) {
    budget = o_.max_evals - result_.evaluations;
    limit = "budget";
  }
  return budget;
}

void Run::configure(const SearchPlan& plan, RandomSource& stream, long budget) {
  CMAESStopRules rules = o_.stop;
  if (rules.stagnation < 0) rules.stagnation = pycmaStagnation(n_, plan.popsize);
  problem_.setStopRules(rules);
  problem_.setPopulationSize(plan.popsize);
  problem_.setRandomSource(&stream);
  problem_.setMaxEval(static_cast<int>(budget));
  problem_.setFinish(&targetReached, &target_);
}

void Run::keepDistribution(const LocalSearchParamsCMAES& state) {
  result_.mean = problem_.lastMean();
  result_.stds.resize(n_);
  for (int i = 0; i < n_; ++i) result_.stds[i] = state.sigma * std::sqrt(state.C[i][i]);
}

SearchRecord Run::search(const SearchPlan& plan, RandomSource& stream, int k) {
  SearchRecord record;
  record.regime = plan.regime;
  record.popsize = plan.popsize;
  record.sigma0 = plan.sigma0;
  record.start = startPoint(stream, k);
  if (o_.starting) o_.starting(k);
  record.start_fitness = problem_.evaluate(record.start.data(), eval_options_);
  ++result_.evaluations;
  offer(record.start.data(), record.start_fitness, result_.evaluations);
  record.result = CMAESResult{false, record.start_fitness, 0, 0, CMAESStop::budget};
  std::string limit;
  const long budget = searchBudget(plan, limit);
  if (over() || budget <= 0) {
    record.reason = result_.f <= o_.ftarget ? "ftarget" : "budget";
    return record;
  }
  configure(plan, stream, budget);
  std::unique_ptr<LocalSearchParamsCMAES> state = problem_.newState(plan.sigma0);
  std::vector<double> x = record.start;
  double f = record.start_fitness;
  const long before = result_.evaluations;
  problem_.apply(x.data(), &f, eval_options_, state.get());
  record.result = problem_.lastResult();
  result_.evaluations += record.result.evaluations;
  if (record.result.best_evaluation > 0) offer(x.data(), f, before + record.result.best_evaluation);
  keepDistribution(*state);
  result_.state = std::move(state);
  record.reason = record.result.reason == CMAESStop::finish ? "ftarget"
                  : record.result.reason == CMAESStop::budget ? limit
                                                              : stopName(record.result.reason);
  return record;
}

MinimizeResult Run::go() {
  RestartSchedule schedule(o_.popsize > 0 ? o_.popsize : defaultPopulationSize(n_), o_.sigma0,
                           o_.restarts, o_.incpopsize, o_.bipop);
  SearchPlan plan;
  for (int k = 0; !over(); ++k) {
    RandomSource stream(detail::searchSeed(o_.seed, k));
    if (!schedule.next(stream, plan)) break;
    result_.searches.push_back(search(plan, stream, k));
    const SearchRecord& last = result_.searches.back();
    schedule.spent(plan, 1 + last.result.evaluations);
  }
  result_.restarts = std::max(0, static_cast<int>(result_.searches.size()) - 1);
  return std::move(result_);
}

}  // namespace

MinimizeResult minimize(CMAESC& problem, const MinimizeOptions& options, void* eval_options) {
  checkOptions(problem, options);
  FacadeReset reset(problem);
  return Run(problem, options, eval_options).go();
}

}  // namespace cmaes_ls
