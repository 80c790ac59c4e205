// Strategy constants of the CMA-ES run and the flat-fitness test.
#include "search/cmaes_strategy.h"
#include "cmaes_run_support.h"
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace cmaes_ls::detail;  // the library's internals

using namespace cmaes_ls::util;  // the library's helpers

namespace {

struct SizeCase {
  int N, lambda, mu, posconv;
};

// Short, stable names in test listings (the default prints raw bytes).
void PrintTo(const SizeCase& c, std::ostream* os) { *os << "N " << c.N; }

class StrategySizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StrategySizes, DerivedFromTheDimension) {
  const SizeCase c = GetParam();
  CMAESStrategy st = cmaesStrategy(c.N);
  EXPECT_EQ(st.lambda, c.lambda);
  EXPECT_EQ(st.mu, c.mu);
  EXPECT_EQ(cmaesPosconv(st.lambda), c.posconv);
  ASSERT_EQ(st.weights.Nrows(), c.mu);
  ASSERT_EQ(st.raw_weights.Nrows(), c.mu);

  // Positive, strictly decreasing, summing to one.
  for (int i = 0; i < c.mu; ++i) {
    EXPECT_GT(st.weights[i], 0.0);
    if (i > 0) {
      EXPECT_LT(st.weights[i], st.weights[i - 1]);
    }
  }
  EXPECT_NEAR(st.weights.Sum(), 1.0, 1e-15);
  EXPECT_GE(st.mueff, 1.0);
  EXPECT_LE(st.mueff, c.mu);
  EXPECT_EQ(st.mucov, st.mueff);
  // The root in damps stays below one for every dimension.
  EXPECT_EQ(st.damps, 1 + st.cs);
}

INSTANTIATE_TEST_SUITE_P(Table, StrategySizes,
                         ::testing::Values(SizeCase{1, 4, 2, 2}, SizeCase{2, 6, 3, 3},
                                           SizeCase{3, 7, 3, 3}, SizeCase{4, 8, 4, 3},
                                           SizeCase{5, 8, 4, 3}, SizeCase{6, 9, 4, 4},
                                           SizeCase{7, 9, 4, 4}, SizeCase{8, 10, 5, 4},
                                           SizeCase{9, 10, 5, 4}, SizeCase{10, 10, 5, 4},
                                           SizeCase{20, 12, 6, 4}, SizeCase{100, 17, 8, 6}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                           return "N" + std::to_string(i.param.N);
                         });

TEST(Strategy, WorkedExampleTenDimensions) {
  CMAESStrategy st = cmaesStrategy(10);
  const double w[5] = {0.4295, 0.2634, 0.1662, 0.0972, 0.0437};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(st.weights[i], w[i], 5e-5) << i;
    EXPECT_DOUBLE_EQ(st.raw_weights[i], std::log(6.0) - std::log(i + 1.0)) << i;
  }
  EXPECT_NEAR(st.mueff, 3.4148, 5e-5);
  EXPECT_NEAR(st.cc, 0.2857, 5e-5);
  EXPECT_NEAR(st.cs, 0.3299, 5e-5);
  // Tight enough to tell 2 * mueff from mueff in the second denominator.
  EXPECT_NEAR(st.ccov, 0.03184, 5e-6);
  EXPECT_NEAR(st.damps, 1.3299, 5e-5);
  EXPECT_NEAR(st.chiN, 3.0847, 5e-5);
}

TEST(Strategy, NthSmallestRanksNanLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  NEWMAT::RowVector row(6);
  const double v[6] = {3.0, nan, 1.0, 2.0, nan, 99.0};
  for (int i = 0; i < 6; ++i) row[i] = v[i];
  EXPECT_EQ(nthSmallestNanLast(row, 6, 0), 1.0);
  EXPECT_EQ(nthSmallestNanLast(row, 6, 2), 3.0);
  EXPECT_EQ(nthSmallestNanLast(row, 6, 3), 99.0);
  EXPECT_TRUE(std::isnan(nthSmallestNanLast(row, 6, 4)));
  // Only the first n entries take part.
  EXPECT_EQ(nthSmallestNanLast(row, 4, 2), 3.0);
  EXPECT_TRUE(std::isnan(nthSmallestNanLast(row, 4, 3)));
}

// Flat-fitness test inside a real run: the raw values of the first
// generation come from the table; no bounds, so they are also the selection
// values. With two generations only the first adapts, so the final sigma
// shows whether the flat increase fired.
struct FlatCase {
  int N;
  std::vector<double> first_generation;
  bool flat;
  double sigma;  // after the search, from seed 12345
};

// Short, stable names in test listings (the default prints raw bytes).
void PrintTo(const FlatCase& c, std::ostream* os) { *os << "N " << c.N << (c.flat ? ", flat" : ", not flat"); }

class FlatFitness : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatFitness, ComparesValuesNotRankPositions) {
  const FlatCase c = GetParam();
  CMAESStrategy st = cmaesStrategy(c.N);
  ASSERT_EQ((int)c.first_generation.size(), st.lambda);

  Probe probe;
  probe.f = [&](const double*, int, int call) {
    return call < st.lambda ? c.first_generation[call] : 1000.0;
  };
  Random::setSeed(12345u);
  LocalSearchParamsCMAES rec(c.N, 0.5);
  std::vector<double> sol(c.N, 1.0);
  double fitness = 1e9;
  const int used = CMAESCapply(sol.data(), c.N, fitness, nullptr, nullptr, probeEval, &probe,
                               &rec, -1.0, 2 * st.lambda, notFinish, 0);
  ASSERT_EQ(used, 2 * st.lambda);

  EXPECT_DOUBLE_EQ(rec.sigma, c.sigma);
}

// For N = 1 and 2 the compared position lies beyond the mu ordered ones, and
// the heap leaves a larger value there: {5, 1, 1, 1} ranks as 1, 1 | 5, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlatFitness,
    ::testing::Values(FlatCase{1, {5, 1, 1, 1}, true, 0.65279943131727181},
                      FlatCase{1, {5, 1, 1, 7}, false, 0.36097363123069942},
                      FlatCase{2, {9, 1, 1, 1, 1, 9}, true, 0.78882453855132817},
                      FlatCase{2, {9, 1, 1, 1, 9, 9}, false, 0.44624563819697372},
                      FlatCase{10, {2, 1, 1, 1, 2, 1, 2, 1, 2, 2}, true, 0.77147851370817899},
                      FlatCase{10, {2, 1, 1, 2, 2, 1, 2, 2, 2, 2}, false, 0.46874837819144621},
                      FlatCase{10, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, true, 0.7465237076183735}),
    [](const ::testing::TestParamInfo<FlatCase>& i) {
      return "N" + std::to_string(i.param.N) + (i.param.flat ? "_flat_" : "_not_flat_") +
             std::to_string(i.index);
    });

}  // namespace
