// The restart regimes: IPOP doubles (incpopsize) the population at each
// restart; BIPOP interleaves those large-population searches with small
// ones, whichever regime has used fewer evaluations going next.
#include "driver/restart_schedule.h"

#include "crmath.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cmaes_ls::detail {

namespace {

// The facade's smallest population.
const int kMinPopsize = 3;

}  // namespace

RestartSchedule::RestartSchedule(int default_popsize, double sigma0, int restarts,
                                 double incpopsize, bool bipop)
    : default_popsize_(default_popsize), sigma0_(sigma0), restarts_(restarts),
      incpopsize_(incpopsize), bipop_(bipop) {}

// Large run i has lambda_def * incpopsize^i offspring, the power formed by
// repeated products so that it has the same bits everywhere.
SearchPlan RestartSchedule::largePlan() {
  double lambda = default_popsize_;
  for (int i = 0; i < large_runs_; ++i) lambda *= incpopsize_;
  SearchPlan plan;
  plan.regime = large_runs_ == 0 ? "first" : "large";
  plan.popsize = std::max(kMinPopsize, static_cast<int>(std::min(lambda, 1e9)));
  plan.sigma0 = sigma0_;
  ++large_runs_;
  return plan;
}

// Hansen 2009: lambda_s = floor(lambda_def (lambda_l / (2 lambda_def))^(U^2))
// and sigma_s = sigma0 10^(-2U), U uniform in [0, 1), with lambda_l the
// population the next large run would have; each small search gets at most
// half the evaluations of the latest large one.
SearchPlan RestartSchedule::smallPlan(RandomSource& stream) {
  double large = default_popsize_;
  for (int i = 0; i < large_runs_; ++i) large *= incpopsize_;
  const double u = stream.rand();
  const double ratio = std::max(1.0, large / (2.0 * default_popsize_));
  SearchPlan plan;
  plan.regime = "small";
  plan.popsize = std::max(kMinPopsize,
                          static_cast<int>(std::floor(default_popsize_ * crmath::pow(ratio, u * u))));
  plan.sigma0 = sigma0_ * crmath::pow(10.0, -2.0 * u);
  plan.max_evals = std::max(1L, last_large_ / 2);
  return plan;
}

bool RestartSchedule::next(RandomSource& stream, SearchPlan& plan) {
  if (bipop_ && large_runs_ > 0 && small_budget_ < large_budget_) {
    plan = smallPlan(stream);
    return true;
  }
  if (large_runs_ > restarts_) return false;
  plan = largePlan();
  return true;
}

void RestartSchedule::spent(const SearchPlan& plan, long evaluations) {
  if (plan.regime == "small") {
    small_budget_ += evaluations;
    return;
  }
  large_budget_ += evaluations;
  last_large_ = evaluations;
}

unsigned searchSeed(unsigned seed, int k) {
  if (k == 0) return seed;
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) + static_cast<std::uint64_t>(k);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<unsigned>(z >> 32);
}

}  // namespace cmaes_ls::detail
