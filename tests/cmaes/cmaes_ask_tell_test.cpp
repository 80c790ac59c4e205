// Ask and tell against apply, and the batch objective against the
// one-by-one one, on the searches of the golden battery: the same points
// handed to the objective, results, records, observer calls and output.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include "cmaes_golden_cases.h"
#include "record_bits.h"
#include "same_bits.h"
#include "stream_capture.h"

#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace golden_cases;

// Every point the objective saw and every value it gave, in order.
struct Calls {
  Obj obj = Obj::Sphere;
  double centre = 0.0;
  int count = 0;
  std::vector<double> seen;
};

double valueOf(Calls& c, const double* x, int n) {
  const int call = c.count++;
  c.seen.insert(c.seen.end(), x, x + n);
  if (c.obj == Obj::StdThrow && call == 25) throw std::runtime_error("objective gave up");
  double v = base(c.obj, c.centre, x, n);
  if (c.obj == Obj::SometimesNaN && (call % 5 == 2 || x[0] > 2.0))
    v = std::numeric_limits<double>::quiet_NaN();
  c.seen.push_back(v);
  return v;
}

double objective(double* x, int n, void* options) {
  return valueOf(*static_cast<Calls*>(options), x, n);
}

void batchObjective(const double* points, int count, int dim, double* fitness, void* options) {
  for (int k = 0; k < count; ++k)
    fitness[k] = valueOf(*static_cast<Calls*>(options), points + k * dim, dim);
}

int finishCalls = 0;
int finishAfter = 0;
bool finishRule(double best) {
  ++finishCalls;
  if (finishAfter > 0 && finishCalls > finishAfter) return true;
  return best < (finishAfter == 0 ? 1e-3 : -1.0);
}

void observe(const CMAESGeneration& g, void* data) {
  std::vector<double>& seen = *static_cast<std::vector<double>*>(data);
  seen.insert(seen.end(), {double(g.generation), double(g.evaluations), g.best_fitness, g.sigma,
                           g.min_axis, g.max_axis, double(g.adapted)});
  seen.insert(seen.end(), g.mean, g.mean + g.dim);
  seen.insert(seen.end(), g.best, g.best + g.dim);
}

enum class Drive { apply, askTell, batch };

struct Outcome {
  std::vector<double> sol, fitness, record, calls, observed;
  std::vector<int> evaluations;
  std::string out, err, threw;
};

// The case's searches, one after the other on one record, driven one way;
// budget_change moves the budget so that it ends within a generation.
Outcome run(const Case& c, Drive drive, int budget_change) {
  const int n = c.n;
  Random::setSeed(c.seed);
  debug_at = c.debugAt;
  finishCalls = 0;
  finishAfter = c.stop == Stop::Generations ? c.stopArg : 0;
  const Bounds bounds = boundsFor(c.box, n);
  CMAESC facade(objective, n);
  if (bounds.given()) facade.setBounds(bounds.lo.data(), bounds.up.data());
  facade.setMaxEval(c.budget + budget_change);
  if (c.stop != Stop::Never) facade.setFinish(finishRule);
  if (drive == Drive::batch) facade.setBatchObjective(batchObjective);
  Outcome o;
  facade.setObserver(observe, &o.observed);
  std::unique_ptr<LocalSearchParamsCMAES> state = facade.newState(c.sigma);
  prepare(*state, c.state);
  std::vector<double> sol = startFor(c);
  Calls calls;
  calls.obj = c.obj;
  calls.centre = c.centre;
  double fitness = base(c.obj, c.centre, sol.data(), n);
  StreamCapture out(std::cout);
  StreamCapture err(std::cerr);
  for (int k = 0; k < c.calls; ++k) {
    try {
      if (drive == Drive::askTell) {
        CMAESAskTell search = facade.start(sol.data(), fitness, state.get(), &calls);
        std::vector<double> points(static_cast<std::size_t>(search.capacity()) * n);
        std::vector<double> values(search.capacity());
        while (!search.done()) {
          const int count = search.ask(points.data());
          for (int j = 0; j < count; ++j) values[j] = valueOf(calls, points.data() + j * n, n);
          search.tell(values.data());
        }
        fitness = search.result().fitness;
        o.evaluations.push_back(search.result().evaluations);
      } else {
        facade.apply(sol.data(), &fitness, &calls, state.get());
        o.evaluations.push_back(facade.lastResult().evaluations);
      }
    } catch (const std::exception& e) {
      o.threw = e.what();
    }
    o.sol.insert(o.sol.end(), sol.begin(), sol.end());
    o.fitness.push_back(fitness);
  }
  o.record = recordBits(*state);
  o.calls = calls.seen;
  o.out = out.text();
  o.err = err.text();
  debug_at = -1;
  return o;
}

void expectSame(const Outcome& a, const Outcome& b) {
  EXPECT_TRUE(sameBits(a.sol, b.sol));
  EXPECT_TRUE(sameBits(a.fitness, b.fitness));
  EXPECT_TRUE(sameBits(a.record, b.record));
  EXPECT_TRUE(sameBits(a.calls, b.calls));
  EXPECT_TRUE(sameBits(a.observed, b.observed));
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(a.threw, b.threw);
}

// A newmat exception from the objective is handled inside apply's own
// loop (the box handler's way); an ask/tell caller evaluates for itself.
// A trace switched on by the run's argument has no facade counterpart.
bool drivable(const Case& c) { return c.obj != Obj::NewmatThrow && c.debugFlag == 0; }
// A batch objective's exceptions are the caller's.
bool batchable(const Case& c) { return c.obj != Obj::NewmatThrow; }

std::vector<Case> casesWhere(bool (*keep)(const Case&)) {
  std::vector<Case> kept;
  for (const Case& c : kCases)
    if (keep(c)) kept.push_back(c);
  return kept;
}

std::string caseName(const ::testing::TestParamInfo<Case>& i) { return i.param.name; }

class AskTellOnGoldenSearches : public ::testing::TestWithParam<Case> {};
class BatchOnGoldenSearches : public ::testing::TestWithParam<Case> {};

TEST_P(AskTellOnGoldenSearches, EqualApply) {
  const Case& c = GetParam();
  for (const int change : {0, 1, -1}) {
    SCOPED_TRACE(change);
    const Outcome applied = run(c, Drive::apply, change);
    expectSame(applied, run(c, Drive::askTell, change));
    EXPECT_FALSE(applied.calls.empty() && c.budget > 0);
  }
}

TEST_P(BatchOnGoldenSearches, BatchEqualsOneByOne) {
  const Case& c = GetParam();
  for (const int change : {0, 1}) {
    SCOPED_TRACE(change);
    expectSame(run(c, Drive::apply, change), run(c, Drive::batch, change));
  }
}

INSTANTIATE_TEST_SUITE_P(Searches, AskTellOnGoldenSearches,
                         ::testing::ValuesIn(casesWhere(drivable)), caseName);
INSTANTIATE_TEST_SUITE_P(Searches, BatchOnGoldenSearches,
                         ::testing::ValuesIn(casesWhere(batchable)), caseName);

// The facade's settings are those at start; asking twice gives the same
// points; after the end ask gives none.
TEST(AskTell, SettingsAtStartAndRepeatedAsks) {
  CMAESC facade(objective, 3, -1.0, 1.0);
  facade.setMaxEval(20);
  std::unique_ptr<LocalSearchParamsCMAES> state = facade.newState(0.5);
  std::vector<double> sol(3, 0.2);
  CMAESAskTell search = facade.start(sol.data(), 10.0, state.get(), nullptr);
  facade.setMaxEval(1000);
  facade.emptyBound();
  std::vector<double> a(3 * search.capacity()), b(a.size()), values(search.capacity(), 1.0);
  int told = 0;
  while (!search.done()) {
    const int count = search.ask(a.data());
    EXPECT_EQ(search.ask(b.data()), count);
    EXPECT_TRUE(sameBits(a, b));
    for (int k = 0; k < 3 * count; ++k) EXPECT_TRUE(a[k] >= -1.0 && a[k] <= 1.0);
    for (int k = 0; k < count; ++k) values[k] = 1.0 + k;
    search.tell(values.data());
    told += count;
  }
  EXPECT_EQ(told, 20);
  EXPECT_EQ(search.ask(a.data()), 0);
  EXPECT_EQ(search.result().evaluations, 20);
  EXPECT_EQ(search.result().reason, CMAESStop::budget);
  EXPECT_TRUE(search.result().improved);
  EXPECT_EQ(search.result().fitness, 1.0);
  // sol is the point told 1.0 last found best.
  EXPECT_TRUE(sol[0] >= -1.0 && sol[0] <= 1.0);
}

}  // namespace
