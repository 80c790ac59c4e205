// The figures of a completed generation for the observers, and the result.
#include "search/cmaes_search.h"

#include "newutil.h"

namespace cmaes_ls::detail {

void CMAESSearch::report() const {
  if (!options_.observer) return;
  CMAESGeneration g;
  g.generation = countiter_;
  g.evaluations = calls_;
  g.best_fitness = fit_better_;
  g.sigma = s_.sigma;
  // D holds the square roots of C's eigenvalues.
  g.min_axis = s_.D[0];
  g.max_axis = s_.D[0];
  for (int i = 1; i < N_; ++i) {
    if (s_.D[i] < g.min_axis) g.min_axis = s_.D[i];
    if (s_.D[i] > g.max_axis) g.max_axis = s_.D[i];
  }
  g.mean = xmean_.Store();
  g.dim = N_;
  g.adapted = !last_;
  g.best = better_.Store();
  options_.observer(g);
}

CMAESResult CMAESSearch::result() const {
  return CMAESResult{cmaes_ls::util::less_nanlast(fit_better_, start_fitness_), fit_better_, calls_,
                     countiter_, reason_, best_call_};
}

}  // namespace cmaes_ls::detail
