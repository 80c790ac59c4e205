// The driver cmaes_ls::minimize: IPOP's and BIPOP's schedules, their
// reproducibility from one seed and across thread counts, the start points
// in the box, the budget and the target, and a result made of evaluated
// pairs.
#include "minimize.h"

#include <gtest/gtest.h>

#include "crmath.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cmaes_ls::MinimizeOptions;
using cmaes_ls::MinimizeResult;

const double kPi = 3.14159265358979323846;

// Every call, kept in order: what the result must be made of.
struct Calls {
  std::vector<std::vector<double>> x;
  std::vector<double> f;
};

double rastrigin(const double* x, int n) {
  double s = 10.0 * n;
  for (int i = 0; i < n; ++i) s += x[i] * x[i] - 10.0 * crmath::cos(2.0 * kPi * x[i]);
  return s;
}

std::unique_ptr<CMAESC> rastriginIn(Calls& calls, int n, double lo, double up) {
  auto problem = std::make_unique<CMAESC>([&calls](const double* x, int n) {
    calls.x.emplace_back(x, x + n);
    calls.f.push_back(rastrigin(x, n));
    return calls.f.back();
  }, n);
  problem->setBounds(lo, up);
  return problem;
}

MinimizeOptions restarting(bool bipop, unsigned seed, long max_evals) {
  MinimizeOptions o;
  o.sigma0 = 2.0;
  o.restarts = 6;
  o.bipop = bipop;
  o.seed = seed;
  o.max_evals = max_evals;
  return o;
}

void expectSameRuns(const MinimizeResult& a, const MinimizeResult& b) {
  ASSERT_EQ(a.searches.size(), b.searches.size());
  EXPECT_EQ(std::memcmp(a.x.data(), b.x.data(), a.x.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&a.f, &b.f, sizeof a.f), 0);
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(a.best_evaluation, b.best_evaluation);
  EXPECT_EQ(std::memcmp(a.mean.data(), b.mean.data(), a.mean.size() * sizeof(double)), 0);
  for (std::size_t k = 0; k < a.searches.size(); ++k) {
    EXPECT_EQ(a.searches[k].popsize, b.searches[k].popsize) << k;
    EXPECT_EQ(a.searches[k].sigma0, b.searches[k].sigma0) << k;
    EXPECT_EQ(a.searches[k].start, b.searches[k].start) << k;
    EXPECT_EQ(a.searches[k].reason, b.searches[k].reason) << k;
    EXPECT_EQ(a.searches[k].result.evaluations, b.searches[k].result.evaluations) << k;
  }
}

struct Regime {
  const char* name;
  bool bipop;
};
const Regime kRegimes[] = {{"ipop", false}, {"bipop", true}};

class Restarts : public ::testing::TestWithParam<Regime> {};

TEST_P(Restarts, AreReproducibleFromTheSeedAndOtherSeedsDiffer) {
  Calls c1, c2, c3;
  auto p1 = rastriginIn(c1, 4, -5, 5), p2 = rastriginIn(c2, 4, -5, 5),
       p3 = rastriginIn(c3, 4, -5, 5);
  const MinimizeResult a = cmaes_ls::minimize(*p1, restarting(GetParam().bipop, 11, 20000));
  const MinimizeResult b = cmaes_ls::minimize(*p2, restarting(GetParam().bipop, 11, 20000));
  const MinimizeResult c = cmaes_ls::minimize(*p3, restarting(GetParam().bipop, 12, 20000));
  EXPECT_GE(a.searches.size(), 3u);
  expectSameRuns(a, b);
  EXPECT_EQ(c1.x, c2.x);
  EXPECT_NE(a.searches[1].start, c.searches[1].start);
}

// Threads share the linear algebra from N = 192 on; a short run there.
TEST_P(Restarts, AreEqualAcrossThreadCounts) {
  const int n = 192;
  MinimizeResult runs[2];
  for (int t = 0; t < 2; ++t) {
    Calls calls;
    auto problem = rastriginIn(calls, n, -5, 5);
    problem->setThreads(t == 0 ? 1 : 4);
    MinimizeOptions o = restarting(GetParam().bipop, 3, 0);
    o.restarts = 1;
    o.maxiter = 4;
    runs[t] = cmaes_ls::minimize(*problem, o);
  }
  EXPECT_GE(runs[0].searches.size(), 2u);
  expectSameRuns(runs[0], runs[1]);
}

TEST_P(Restarts, GiveAnEvaluatedBestWithinTheBudgetAndStartsInTheBox) {
  Calls calls;
  auto problem = rastriginIn(calls, 3, -2, 3);
  const MinimizeResult r = cmaes_ls::minimize(*problem, restarting(GetParam().bipop, 5, 6000));
  EXPECT_EQ(r.evaluations, static_cast<long>(calls.f.size()));
  EXPECT_LE(r.evaluations, 6000);
  ASSERT_GE(r.best_evaluation, 1);
  EXPECT_EQ(calls.x[r.best_evaluation - 1], r.x);
  EXPECT_EQ(calls.f[r.best_evaluation - 1], r.f);
  for (const double f : calls.f) EXPECT_GE(f, r.f);
  for (const auto& x : calls.x)
    for (const double xi : x) EXPECT_TRUE(xi >= -2 && xi <= 3);
  long sum = 0;
  for (const auto& s : r.searches) sum += 1 + s.result.evaluations;
  EXPECT_EQ(sum, r.evaluations);
  EXPECT_EQ(r.restarts, static_cast<int>(r.searches.size()) - 1);
  EXPECT_EQ(r.searches.back().reason, "budget");
}

TEST_P(Restarts, EndAtTheTarget) {
  Calls calls;
  auto problem = rastriginIn(calls, 2, -5, 5);
  MinimizeOptions o = restarting(GetParam().bipop, 1, 0);
  o.restarts = 20;
  o.ftarget = 1e-8;
  const MinimizeResult r = cmaes_ls::minimize(*problem, o);
  EXPECT_LE(r.f, 1e-8);
  EXPECT_EQ(r.searches.back().reason, "ftarget");
  EXPECT_EQ(r.evaluations, static_cast<long>(calls.f.size()));
}

INSTANTIATE_TEST_SUITE_P(Regimes, Restarts, ::testing::ValuesIn(kRegimes),
                         [](const auto& info) { return std::string(info.param.name); });

// IPOP (Auger and Hansen 2005): every restart doubles the population.
TEST(Ipop, DoublesThePopulationAtEachRestart) {
  Calls calls;
  auto problem = rastriginIn(calls, 5, -5, 5);
  MinimizeOptions o = restarting(false, 2, 0);
  o.restarts = 3;
  const MinimizeResult r = cmaes_ls::minimize(*problem, o);
  ASSERT_EQ(r.searches.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.searches[k].popsize, 8 << k);
    EXPECT_EQ(r.searches[k].sigma0, 2.0);
  }
  EXPECT_EQ(r.searches[0].regime, "first");
  EXPECT_EQ(r.searches[1].regime, "large");
}

// BIPOP (Hansen 2009): small searches run while their regime has used fewer
// evaluations than the large one, with lambda_def <= lambda <= lambda_l / 2,
// sigma0 / 100 < sigma <= sigma0 and at most half the latest large search's
// evaluations.
TEST(Bipop, InterleavesSmallSearchesWithinTheirShareOfTheBudget) {
  Calls calls;
  auto problem = rastriginIn(calls, 5, -5, 5);
  MinimizeOptions o = restarting(true, 4, 0);
  o.restarts = 4;
  const MinimizeResult r = cmaes_ls::minimize(*problem, o);
  long large = 0, small = 0, last_large = 0;
  int next_large = 8, smalls = 0;
  for (const auto& s : r.searches) {
    const long used = 1 + s.result.evaluations;
    if (s.regime == "small") {
      ++smalls;
      EXPECT_LT(small, large);
      EXPECT_GE(s.popsize, 8);
      EXPECT_LE(s.popsize, std::max(8, next_large / 2));
      EXPECT_GT(s.sigma0, 0.02);
      EXPECT_LE(s.sigma0, 2.0);
      EXPECT_LE(s.result.evaluations, last_large / 2);
      small += used;
      continue;
    }
    EXPECT_TRUE(small >= large || s.regime == "first");
    EXPECT_EQ(s.popsize, next_large);
    EXPECT_EQ(s.sigma0, 2.0);
    next_large *= 2;
    large += used;
    last_large = used;
  }
  EXPECT_EQ(next_large, 8 << 5);  // the first search and four restarts
  EXPECT_GT(smalls, 0);
}

TEST(Minimize, RefusesWhatItCannotRun) {
  Calls calls;
  auto boxed = rastriginIn(calls, 3, -5, 5);
  CMAESC open([](const double* x, int n) { return rastrigin(x, n); }, 3);
  MinimizeOptions o;
  EXPECT_THROW(cmaes_ls::minimize(*boxed, o), std::invalid_argument);  // no sigma0
  o.sigma0 = 1.0;
  EXPECT_THROW(cmaes_ls::minimize(open, o), std::invalid_argument);  // no x0, no box
  o.x0 = {1.0, 2.0};
  EXPECT_THROW(cmaes_ls::minimize(*boxed, o), std::invalid_argument);
  o.x0 = {1.0, 2.0, 3.0};
  o.restarts = -1;
  EXPECT_THROW(cmaes_ls::minimize(*boxed, o), std::invalid_argument);
  EXPECT_TRUE(calls.f.empty());
}

// Without a box every search starts from x0; the first from x0 in any case.
TEST(Minimize, StartsFromX0) {
  Calls calls;
  CMAESC open([&calls](const double* x, int n) {
    calls.x.emplace_back(x, x + n);
    return rastrigin(x, n);
  }, 3);
  MinimizeOptions o = restarting(false, 6, 3000);
  o.x0 = {1.5, -0.5, 2.5};
  const MinimizeResult r = cmaes_ls::minimize(open, o);
  ASSERT_GE(r.searches.size(), 2u);
  for (const auto& s : r.searches) EXPECT_EQ(s.start, o.x0);
  EXPECT_EQ(calls.x[0], o.x0);
}

}  // namespace
