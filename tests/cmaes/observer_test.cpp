// The facade's per-generation observer: what it reports, when, and that a
// search with an observer gives every bit a search without one gives, on
// the configurations of the golden records.
#include "cmaes.h"
#include "crmath.h"
#include "random.h"

#include <gtest/gtest.h>

#include "cmaes_golden_cases.h"
#include "stream_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <newmat/newmat.h>

namespace {

using namespace golden_cases;

std::string bitsOf(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return std::to_string(u);
}

struct Seen {
  int generation, evaluations;
  double best, sigma, min_axis, max_axis;
  std::vector<double> mean;
  bool adapted;
  // The record as the observer found it.
  double record_sigma, record_min_d, record_max_d;
};

struct Watch {
  std::vector<Seen> seen;
  const LocalSearchParamsCMAES* record = nullptr;
};

void watch(const CMAESGeneration& g, void* data) {
  Watch* w = static_cast<Watch*>(data);
  Seen s{g.generation, g.evaluations, g.best_fitness, g.sigma, g.min_axis, g.max_axis,
         std::vector<double>(g.mean, g.mean + g.dim), g.adapted, 0.0, 0.0, 0.0};
  if (w->record) {
    const NEWMAT::DiagonalMatrix& D = w->record->D;
    s.record_sigma = w->record->sigma;
    s.record_min_d = D.Minimum();
    s.record_max_d = D.Maximum();
  }
  w->seen.push_back(s);
}

int objectiveCalls = 0;
double sphere(double* x, int n, void*) {
  ++objectiveCalls;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.5) * (x[i] - 0.5);
  return s;
}

int stopAfter = 0;
int stopAsked = 0;
bool stopRule(double) { return ++stopAsked > stopAfter; }

struct GenerationsCase {
  const char* name;
  int budget;
  int stop_after;  // generations allowed by the stop predicate, 0: no predicate
  std::vector<int> evaluations;  // as reported, one per generation
  int adapted;                   // generations reported as adapted
};

void PrintTo(const GenerationsCase& c, std::ostream* os) { *os << c.name; }

class ObserverGenerations : public ::testing::TestWithParam<GenerationsCase> {};

// N = 2: lambda 6.
TEST_P(ObserverGenerations, OnePerGenerationWithTheSearchFigures) {
  const GenerationsCase& c = GetParam();
  Random::setSeed(3);
  CMAESC ls(sphere, 2, -4.0, 4.0);
  ls.setMaxEval(c.budget);
  stopAsked = 0;
  stopAfter = c.stop_after;
  if (c.stop_after > 0) ls.setFinish(stopRule);
  std::unique_ptr<LocalSearchParams> p(ls.getInitParams(1.0));
  Watch w;
  w.record = static_cast<LocalSearchParamsCMAES*>(p.get());
  ls.setObserver(watch, &w);
  double x[2] = {3.0, -2.0};
  double f = sphere(x, 2, nullptr);
  objectiveCalls = 0;
  ls.apply(x, &f, nullptr, p.get());

  ASSERT_EQ(w.seen.size(), c.evaluations.size());
  int adapted = 0;
  double best = 15.5;  // the start's fitness: 2.5^2 + 2.5^2
  for (std::size_t i = 0; i < w.seen.size(); ++i) {
    const Seen& s = w.seen[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.generation, static_cast<int>(i) + 1);
    EXPECT_EQ(s.evaluations, c.evaluations[i]);
    EXPECT_LE(s.best, best);
    best = s.best;
    EXPECT_EQ(s.sigma, s.record_sigma);
    EXPECT_EQ(s.min_axis, s.record_min_d);
    EXPECT_EQ(s.max_axis, s.record_max_d);
    EXPECT_LE(s.min_axis, s.max_axis);
    EXPECT_EQ(s.mean.size(), 2u);
    adapted += s.adapted;
    if (!s.adapted) {
      EXPECT_EQ(i + 1, w.seen.size()) << "only the last may be left unadapted";
    }
  }
  EXPECT_EQ(adapted, c.adapted);
  if (!w.seen.empty()) {
    EXPECT_EQ(w.seen.back().best, f);
    EXPECT_EQ(w.seen.back().evaluations, objectiveCalls);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, ObserverGenerations,
    ::testing::Values(
        GenerationsCase{"cut_last_generation", 50, 0, {6, 12, 18, 24, 30, 36, 42, 48, 50}, 8},
        GenerationsCase{"budget_used_exactly", 24, 0, {6, 12, 18, 24}, 3},
        GenerationsCase{"budget_below_lambda", 3, 0, {3}, 0},
        GenerationsCase{"no_budget", 0, 0, {}, 0},
        GenerationsCase{"stopped_by_predicate", 1000, 3, {6, 12, 18}, 3}),
    [](const ::testing::TestParamInfo<GenerationsCase>& i) { return std::string(i.param.name); });

TEST(Observer, CountsRestartWithEachApplyAndNullSwitchesItOff) {
  Random::setSeed(4);
  CMAESC ls(sphere, 3);
  ls.setMaxEval(21);  // lambda 7: three generations
  std::unique_ptr<LocalSearchParams> p(ls.getInitParams(0.5));
  Watch w;
  ls.setObserver(watch, &w);
  double x[3] = {1.0, 2.0, 3.0};
  double f = sphere(x, 3, nullptr);
  ls.apply(x, &f, nullptr, p.get());
  ls.apply(x, &f, nullptr, p.get());
  ASSERT_EQ(w.seen.size(), 6u);
  const int generations[] = {1, 2, 3, 1, 2, 3};
  const int evaluations[] = {7, 14, 21, 7, 14, 21};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.seen[i].generation, generations[i]);
    EXPECT_EQ(w.seen[i].evaluations, evaluations[i]);
  }
  // The second apply starts from the first one's result.
  EXPECT_LE(w.seen[3].best, w.seen[2].best);
  ls.setObserver(nullptr, &w);
  ls.apply(x, &f, nullptr, p.get());
  EXPECT_EQ(w.seen.size(), 6u);
}

TEST(Observer, AxisLengthsOfAKnownCovariance) {
  // C = diag(4, 0.25): axis lengths 2 and 0.5 before any adaptation; with a
  // budget below lambda the one generation is not adapted, so the figures
  // are those of the record as given.
  CMAESC ls(sphere, 2);
  ls.setMaxEval(2);
  std::unique_ptr<LocalSearchParams> p(ls.getInitParams(0.75));
  LocalSearchParamsCMAES* r = static_cast<LocalSearchParamsCMAES*>(p.get());
  r->C[0][0] = 4.0;
  r->C[1][1] = 0.25;
  r->D[0] = 2.0;
  r->D[1] = 0.5;
  r->BD = r->B * r->D;
  Watch w;
  ls.setObserver(watch, &w);
  double x[2] = {1.0, 1.0};
  double f = sphere(x, 2, nullptr);
  ls.apply(x, &f, nullptr, p.get());
  ASSERT_EQ(w.seen.size(), 1u);
  EXPECT_EQ(w.seen[0].min_axis, 0.5);
  EXPECT_EQ(w.seen[0].max_axis, 2.0);
  EXPECT_EQ(w.seen[0].sigma, 0.75);
  EXPECT_EQ(w.seen[0].mean, (std::vector<double>{1.0, 1.0}));
  EXPECT_FALSE(w.seen[0].adapted);
}

// ---------------------------------------------------------------------------
// The golden configurations, with and without an observer

struct Recorder {
  Obj obj = Obj::Sphere;
  double centre = 0.0;
  int calls = 0;
  std::string log;  // every point and value, bit for bit
};

double objective(double* x, int n, void* options) {
  Recorder* r = static_cast<Recorder*>(options);
  const int call = r->calls++;
  for (int i = 0; i < n; ++i) r->log += bitsOf(x[i]) + " ";
  if (r->obj == Obj::NewmatThrow && call == 10) throw NEWMAT::Logic_error("objective gave up");
  if (r->obj == Obj::StdThrow && call == 25) throw std::runtime_error("objective gave up");
  double s = base(r->obj, r->centre, x, n);
  if (r->obj == Obj::SometimesNaN && (call % 5 == 2 || x[0] > 2.0))
    s = std::numeric_limits<double>::quiet_NaN();
  r->log += bitsOf(s) + "\n";
  return s;
}

int generationsAllowed = 0;
int generationsAsked = 0;
bool stopAfterGenerations(double) { return ++generationsAsked > generationsAllowed; }
bool stopBelow(double best) { return best < 1e-3; }

tFinish finishFor(Stop stop) {
  switch (stop) {
    case Stop::Generations:
      return stopAfterGenerations;
    case Stop::Below:
      return stopBelow;
    case Stop::Never:
      break;
  }
  return notFinish;
}

// Everything a configuration's searches give, bit for bit, and what the
// observer saw (nothing when `observe` is false).
struct Result {
  std::string transcript;
  std::vector<std::vector<Seen>> seen;  // per apply
  std::vector<double> fitness;          // after each apply
  std::vector<int> calls;               // objective calls of each apply
  std::vector<bool> threw;
};

// Every case runs through the facade here, whichever way the golden test
// calls it: the observer belongs to the facade.
Result runConfig(const Case& c, bool observe) {
  Result out;
  Random::setSeed(c.seed);
  debug_at = c.debugAt;
  generationsAsked = 0;
  generationsAllowed = c.stop == Stop::Generations ? c.stopArg : 0;
  CMAESC ls(objective, c.n);
  Bounds bounds = boundsFor(c.box, c.n);
  if (bounds.given()) ls.setBounds(bounds.lo.data(), bounds.up.data());
  ls.setMaxEval(c.budget);
  ls.setFinish(finishFor(c.stop));
  std::unique_ptr<LocalSearchParams> p(ls.getInitParams(c.sigma));
  LocalSearchParamsCMAES* r = static_cast<LocalSearchParamsCMAES*>(p.get());
  prepare(*r, c.state);
  Watch w;
  if (observe) ls.setObserver(watch, &w);

  std::vector<double> x = startFor(c);
  Recorder rec;
  rec.obj = c.obj;
  rec.centre = c.centre;
  double f = objective(x.data(), c.n, &rec);
  rec.calls = 0;
  rec.log.clear();

  std::ostringstream t;
  for (int call = 0; call < c.calls; ++call) {
    const int before = rec.calls;
    std::string result;
    {
      StreamCapture o(std::cout);
      StreamCapture e(std::cerr);
      try {
        result = ls.apply(x.data(), &f, &rec, p.get()) ? "unchanged" : "changed";
        out.threw.push_back(false);
      } catch (const std::exception& ex) {
        result = std::string("threw ") + ex.what();
        out.threw.push_back(true);
      }
      result += "\nstdout\n" + o.text() + "stderr\n" + e.text();
    }
    t << "apply " << call << ": " << result << "fitness " << bitsOf(f) << "\npoint";
    for (double v : x) t << ' ' << bitsOf(v);
    t << "\n";
    r->save(t);
    out.seen.push_back(w.seen);
    w.seen.clear();
    out.fitness.push_back(f);
    out.calls.push_back(rec.calls - before);
  }
  t << "objective calls " << rec.calls << "\n" << rec.log;
  debug_at = -1;
  out.transcript = t.str();
  return out;
}

class ObserverOnGoldenConfigurations : public ::testing::TestWithParam<Case> {};

TEST_P(ObserverOnGoldenConfigurations, ChangesNoResultBit) {
  const Case& c = GetParam();
  const Result plain = runConfig(c, false);
  const Result observed = runConfig(c, true);
  EXPECT_TRUE(plain.transcript == observed.transcript) << "the observer changed a result";

  for (std::size_t a = 0; a < observed.seen.size(); ++a) {
    SCOPED_TRACE("apply " + std::to_string(a));
    EXPECT_TRUE(plain.seen[a].empty());
    const std::vector<Seen>& seen = observed.seen[a];
    if (observed.threw[a] || c.budget == 0) continue;
    ASSERT_FALSE(seen.empty());
    // The figures agree with the apply's own result.
    EXPECT_EQ(bitsOf(seen.back().best), bitsOf(observed.fitness[a]));
    EXPECT_EQ(seen.back().evaluations, observed.calls[a]);
    for (std::size_t g = 0; g < seen.size(); ++g) EXPECT_EQ(seen[g].generation, int(g) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Searches, ObserverOnGoldenConfigurations, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

std::string hexBits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(u));
  return buf;
}

// Figures of the golden records file, as literal bits: the observed
// searches give them too.
TEST(ObserverOnGoldenConfigurations, GivesTheRecordedResults) {
  ASSERT_EQ(std::string(kCases[13].name), "n10_driver");
  const Result driver = runConfig(kCases[13], true);
  EXPECT_EQ(hexBits(driver.fitness[0]), "3f873098651592e8");
  EXPECT_EQ(driver.seen[0].size(), 100u);  // lambda 10, budget 1000

  ASSERT_EQ(std::string(kCases[3].name), "n2_start_outside");
  const Result outside = runConfig(kCases[3], true);
  EXPECT_EQ(hexBits(outside.fitness[0]), "3f9c29bb90b13a6f");
  EXPECT_EQ(hexBits(outside.fitness[1]), "3f3210b92571f3d5");
}

// The default box handling recombines the mean from the clipped offspring:
// with the optimum outside the box the mean goes to the boundary and no
// further, so the penalty (set only while the mean is outside) never acts.
TEST(Observer, MeanStaysInTheBoxUnderTheDefaultHandling) {
  const int n = 5;
  tCMAESEval outside = [](double* x, int dim, void*) {
    double s = 0.0;
    for (int i = 0; i < dim; ++i) s += (x[i] - 3.0) * (x[i] - 3.0);
    return s;
  };
  for (unsigned seed : {1u, 2u, 3u}) {
    CMAESC ls(outside, n, -1.0, 1.0);
    RandomSource source(seed);
    ls.setRandomSource(&source);
    ls.setMaxEval(3000);
    double largest = 0.0;
    int generations = 0;
    ls.setObserver([&](const CMAESGeneration& g) {
      ++generations;
      for (int i = 0; i < g.dim; ++i) largest = std::max(largest, std::fabs(g.mean[i]));
    });
    std::vector<double> x(n, 0.0);
    double f = outside(x.data(), n, nullptr);
    std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.5);
    ls.apply(x.data(), &f, nullptr, record.get());
    EXPECT_GT(generations, 100) << "seed " << seed;
    EXPECT_LE(largest, 1.0) << "seed " << seed;
    EXPECT_GE(largest, 1.0 - 1e-12) << "seed " << seed;  // it does reach the boundary
    EXPECT_DOUBLE_EQ(f, n * 4.0) << "seed " << seed;      // the corner (1, ..., 1)
  }
}

}  // namespace
