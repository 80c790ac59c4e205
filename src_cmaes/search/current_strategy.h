// The strategy constants of the update `current`: the defaults of Hansen's
// tutorial, "The CMA Evolution Strategy: A Tutorial" (arXiv:1604.00772,
// Table 1 and Appendix A). Internal; the test checks them on their own.
#ifndef CMAES_CURRENT_STRATEGY_H
#define CMAES_CURRENT_STRATEGY_H

#include <vector>

namespace cmaes_ls::detail {

struct CurrentStrategy {
  int lambda;  // 4 + floor(3 ln n)
  int mu;      // floor(lambda / 2): the positively weighted offspring
  // lambda weights in rank order: the first mu positive and summing to 1,
  // the rest negative (the active update), scaled as Table 1 says
  std::vector<double> weights;
  double mueff;      // (sum of positive w')^2 / sum of their squares
  double mueff_neg;  // the same over the negative w'
  double cm;         // learning rate of the mean, 1
  double cs, damps;  // step-size path and damping
  double cc;         // covariance path
  double c1, cmu;    // rank-one and rank-mu learning rates
  double chiN;       // E||N(0, I)||, approximated
  double weight_sum;  // sum of all lambda weights, for the decay of C
};

// For dimension n >= 1 with lambda offspring (0: the default; at least 3).
CurrentStrategy currentStrategy(int n, int lambda);

}  // namespace cmaes_ls::detail

#endif
