// The constants of the update current against the tutorial's formulas
// (Hansen, "The CMA Evolution Strategy: A Tutorial", arXiv:1604.00772,
// Table 1), written out here on their own in long double.
#include "search/current_strategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using cmaes_ls::detail::CurrentStrategy;
using cmaes_ls::detail::currentStrategy;

namespace {

struct Expected {
  int lambda, mu;
  long double mueff, cs, damps, cc, c1, cmu, chiN;
  std::vector<long double> weights;
};

Expected fromTheTutorial(int n, int lambda_setting) {
  Expected e;
  const long double N = n;
  e.lambda = lambda_setting > 0 ? lambda_setting : 4 + static_cast<int>(3 * std::log(N));
  e.mu = e.lambda / 2;
  std::vector<long double> w(e.lambda);
  for (int i = 1; i <= e.lambda; ++i) w[i - 1] = std::log((e.lambda + 1) / 2.0L) - std::log((long double)i);
  long double sp = 0, sp2 = 0, sn = 0, sn2 = 0;
  for (int i = 0; i < e.lambda; ++i) {
    if (i < e.mu) {
      sp += w[i];
      sp2 += w[i] * w[i];
    } else if (w[i] < 0) {
      sn += w[i];
      sn2 += w[i] * w[i];
    }
  }
  e.mueff = sp * sp / sp2;
  const long double mueff_neg = sn * sn / sn2;
  e.cs = (e.mueff + 2) / (N + e.mueff + 5);
  e.damps = 1 + 2 * std::max(0.0L, std::sqrt((e.mueff - 1) / (N + 1)) - 1) + e.cs;
  e.cc = (4 + e.mueff / N) / (N + 4 + 2 * e.mueff / N);
  e.c1 = 2 / ((N + 1.3L) * (N + 1.3L) + e.mueff);
  e.cmu = std::min(1 - e.c1, 2 * (e.mueff - 2 + 1 / e.mueff) / ((N + 2) * (N + 2) + e.mueff));
  const long double scale = std::min({1 + e.c1 / e.cmu, 1 + 2 * mueff_neg / (e.mueff + 2),
                                      (1 - e.c1 - e.cmu) / (N * e.cmu)});
  for (long double& wi : w) wi = wi >= 0 ? wi / sp : scale * wi / -sn;
  e.weights = w;
  e.chiN = std::sqrt(N) * (1 - 1 / (4 * N) + 1 / (21 * N * N));
  return e;
}

TEST(CurrentStrategy, ConstantsAsTheTutorialDefinesThem) {
  const struct {
    int n, lambda;
  } cases[] = {{2, 0}, {5, 0}, {10, 0}, {20, 0}, {40, 0}, {10, 40}, {3, 7}, {100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", lambda = " + std::to_string(c.lambda));
    const CurrentStrategy st = currentStrategy(c.n, c.lambda);
    const Expected e = fromTheTutorial(c.n, c.lambda);
    ASSERT_EQ(st.lambda, e.lambda);
    ASSERT_EQ(st.mu, e.mu);
    const double tol = 1e-13;
    EXPECT_NEAR(st.mueff, e.mueff, tol * e.mueff);
    EXPECT_NEAR(st.cs, e.cs, tol);
    EXPECT_NEAR(st.damps, e.damps, tol);
    EXPECT_NEAR(st.cc, e.cc, tol);
    EXPECT_NEAR(st.c1, e.c1, tol * e.c1);
    EXPECT_NEAR(st.cmu, e.cmu, tol * e.cmu);
    EXPECT_NEAR(st.chiN, e.chiN, tol);
    EXPECT_EQ(st.cm, 1.0);
    ASSERT_EQ(st.weights.size(), e.weights.size());
    double sum = 0;
    for (std::size_t i = 0; i < e.weights.size(); ++i) {
      EXPECT_NEAR(st.weights[i], e.weights[i], tol);
      sum += st.weights[i];
    }
    EXPECT_NEAR(st.weight_sum, sum, tol);
  }
}

// Literal values at n = 10 (lambda 10), from the formulas by hand.
TEST(CurrentStrategy, KnownValuesAtDimensionTen) {
  const CurrentStrategy st = currentStrategy(10, 0);
  EXPECT_EQ(st.lambda, 10);
  EXPECT_EQ(st.mu, 5);
  EXPECT_NEAR(st.mueff, 3.1672992, 1e-6);
  EXPECT_NEAR(st.weights[0], 0.4563, 1e-4);
  EXPECT_GT(st.weights[4], 0.0);
  EXPECT_LT(st.weights[5], 0.0);
}

}  // namespace
