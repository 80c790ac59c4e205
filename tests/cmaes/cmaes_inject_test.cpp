// Injected points in ask/tell, and records for warm starts.
#include "cmaes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

double sphere(const double* x, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

// The sampling distribution's length of a step: ||z|| with y = B D z.
double mahalanobis(const LocalSearchParamsCMAES& r, const double* x, const double* m, int n) {
  double squares = 0;
  for (int j = 0; j < n; ++j) {
    double bty = 0;
    for (int i = 0; i < n; ++i) bty += r.B(i + 1, j + 1) * (x[i] - m[i]) / r.sigma;
    squares += (bty / r.D(j + 1)) * (bty / r.D(j + 1));
  }
  return std::sqrt(squares);
}

struct InjectCase {
  CMAESBoxHandling box;
  CMAESUpdate update;
};

TEST(Inject, PointsEnterTheNextGenerationAndAreToldLikeAnyOther) {
  const int n = 4;
  for (const InjectCase c : {InjectCase{CMAESBoxHandling::classic, CMAESUpdate::classic},
                             InjectCase{CMAESBoxHandling::resample, CMAESUpdate::current},
                             InjectCase{CMAESBoxHandling::transform, CMAESUpdate::current}}) {
    SCOPED_TRACE(std::string(boxHandlingName(c.box)) + ", " + updateName(c.update));
    RandomSource source(7);
    CMAESC ls(std::function<double(const double*, int)>(sphere), n);
    ls.setBounds(-5.0, 5.0);
    ls.setRandomSource(&source);
    ls.setBoxHandling(c.box);
    ls.setUpdate(c.update);
    ls.setMaxEval(400);
    auto state = ls.newState(1.0);
    std::vector<double> x = {1.0, -1.0, 0.5, 0.0};
    CMAESAskTell search = ls.start(x.data(), sphere(x.data(), n), state.get(), nullptr);
    std::vector<double> points(search.capacity() * n), values(search.capacity());
    int count = search.ask(points.data());
    for (int k = 0; k < count; ++k) values[k] = sphere(&points[k * n], n);
    search.tell(values.data());

    // Points near the mean, the optimum last: the next generation's first
    // rows, and the optimum's value, told, is the search's best.
    const double near[] = {0.9, -0.8, 0.4, 0.1, 1.1, -1.2, 0.6, -0.1, 0.0, 0.0, 0.0, 0.0};
    search.inject(near, 3);
    count = search.ask(points.data());
    ASSERT_GE(count, 3);
    for (int i = 0; i < 3 * n; ++i) EXPECT_NEAR(points[i], near[i], 1e-12);
    for (int k = 0; k < count; ++k) values[k] = sphere(&points[k * n], n);
    search.tell(values.data());
    EXPECT_EQ(search.result().fitness, values[2]);
    EXPECT_LT(values[2], 1e-20);
  }
}

// A point far from the mean is shortened to sqrt(n) + 2n / (n + 2) in the
// distribution's own norm, on the line from the mean to it.
TEST(Inject, AFarPointIsShortenedToTheThreshold) {
  const int n = 4;
  CMAESC ls(std::function<double(const double*, int)>(sphere), n);
  RandomSource source(3);
  ls.setRandomSource(&source);
  ls.setMaxEval(100);
  auto state = ls.newState(0.01);
  std::vector<double> x = {1.0, 1.0, 1.0, 1.0};
  const std::vector<double> mean = x;
  CMAESAskTell search = ls.start(x.data(), sphere(x.data(), n), state.get(), nullptr);
  const double far[] = {3.0, 1.0, 1.0, 1.0};
  search.inject(far, 1);
  std::vector<double> points(search.capacity() * n);
  search.ask(points.data());
  const double cap = std::sqrt(4.0) + 2.0 * 4 / 6;
  EXPECT_NEAR(mahalanobis(*state, points.data(), mean.data(), n), cap, 1e-9);
  EXPECT_GT(points[0], 1.0);
  for (int i = 1; i < n; ++i) EXPECT_NEAR(points[i], 1.0, 1e-15);
}

TEST(WarmStart, StepSizesPerCoordinate) {
  const int n = 3;
  CMAESC ls(std::function<double(const double*, int)>(sphere), n);
  const double stds[] = {1.0, 0.5, 4.0};
  auto r = ls.newStateWithStds(2.0, stds);
  EXPECT_EQ(r->sigma, 2.0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(r->C(i, j), i == j ? stds[i - 1] * stds[i - 1] : 0.0);
      EXPECT_EQ(r->BD(i, j), i == j ? stds[i - 1] : 0.0);
    }
  const double bad[] = {1.0, 0.0, 1.0};
  EXPECT_THROW(ls.newStateWithStds(1.0, bad), std::invalid_argument);
  EXPECT_THROW(ls.newStateWithStds(-1.0, stds), std::invalid_argument);
}

TEST(WarmStart, CovarianceMatrixIsDecomposed) {
  const int n = 3;
  CMAESC ls(std::function<double(const double*, int)>(sphere), n);
  const double cov[] = {4.0, 1.0, 0.0, 1.0, 2.0, 0.5, 0.0, 0.5, 1.0};
  auto r = ls.newStateWithCovariance(0.5, cov);
  // BD BD^T gives C back.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += r->BD(i, k) * r->BD(j, k);
      EXPECT_NEAR(s, cov[(i - 1) * n + (j - 1)], 1e-12);
      EXPECT_EQ(r->C(i, j), cov[(i - 1) * n + (j - 1)]);
    }
  const double indefinite[] = {1.0, 2.0, 0.0, 2.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  EXPECT_THROW(ls.newStateWithCovariance(1.0, indefinite), std::invalid_argument);
  const double asymmetric[] = {1.0, 0.1, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  EXPECT_THROW(ls.newStateWithCovariance(1.0, asymmetric), std::invalid_argument);
}

// A search from a warm record samples along its axes: with steps 1e-3 and
// 1 the spread of the first generation shows the ratio.
TEST(WarmStart, SearchSamplesWithTheGivenSteps) {
  const int n = 2;
  CMAESC ls(std::function<double(const double*, int)>(sphere), n);
  RandomSource source(11);
  ls.setRandomSource(&source);
  ls.setMaxEval(60);
  const double stds[] = {1e-3, 1.0};
  auto r = ls.newStateWithStds(1.0, stds);
  std::vector<double> x = {0.0, 0.0};
  CMAESAskTell search = ls.start(x.data(), 0.0, r.get(), nullptr);
  std::vector<double> points(search.capacity() * n);
  const int count = search.ask(points.data());
  double max0 = 0, max1 = 0;
  for (int k = 0; k < count; ++k) {
    max0 = std::max(max0, std::fabs(points[k * n]));
    max1 = std::max(max1, std::fabs(points[k * n + 1]));
  }
  EXPECT_LT(max0, 5e-3);
  EXPECT_GT(max1, 0.1);
}

}  // namespace
