// The facade's per-generation observer: what it reports, when, and that a
// search with an observer gives every bit a search without one gives, on
// the configurations of the golden records.
#include "cmaes.h"
#include "crmath.h"
#include "random.h"

#include <gtest/gtest.h>

#include "stream_capture.h"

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

enum class Obj { Sphere, Ellipsoid, AbsIndex, SometimesNaN, Flat, Plateau, NewmatThrow, StdThrow };
enum class Box { None, Wide, Tight, StartOutside, PerCoordinate };
enum class State { Fresh, IllConditioned, ZeroVariance };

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
  double s = 0.0;
  switch (r->obj) {
    case Obj::Ellipsoid:
      for (int i = 0; i < n; ++i) {
        const double w = n > 1 ? crmath::pow(1e6, double(i) / (n - 1)) : 1.0;
        s += w * (x[i] - r->centre) * (x[i] - r->centre);
      }
      break;
    case Obj::AbsIndex:
      for (int i = 0; i < n; ++i) s += std::fabs(x[i] - i);
      break;
    case Obj::Flat:
      s = 2.0;
      break;
    default:
      for (int i = 0; i < n; ++i) s += (x[i] - r->centre) * (x[i] - r->centre);
      if (r->obj == Obj::Plateau) s = 4.0 * std::floor(s / 4.0);
      if (r->obj == Obj::SometimesNaN && (call % 5 == 2 || x[0] > 2.0))
        s = std::numeric_limits<double>::quiet_NaN();
  }
  r->log += bitsOf(s) + "\n";
  return s;
}

int generationsAllowed = 0;
int generationsAsked = 0;
bool stopAfterGenerations(double) { return ++generationsAsked > generationsAllowed; }
bool stopBelow(double best) { return best < 1e-3; }

struct Config {
  const char* name;
  int n;
  std::uint32_t seed;
  Box box;
  Obj obj;
  double centre, start, sigma;
  int budget, calls;
  tFinish finish;
  int generations;  // for stopAfterGenerations
  int debug_at;
  State state;
};

void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

// The golden battery, every search through the facade.
const Config kConfigs[] = {
    {"n1_sphere_free", 1, 1, Box::None, Obj::Sphere, 1.0, 3.0, 1.0, 40, 1, notFinish, 0, -1, State::Fresh},
    {"n1_tight_cut", 1, 2, Box::Tight, Obj::Sphere, 3.0, 0.0, 0.5, 42, 2, notFinish, 0, -1, State::Fresh},
    {"n1_budget_below_lambda", 1, 3, Box::Wide, Obj::Sphere, 0.5, 2.0, 1.0, 3, 2, notFinish, 0, -1, State::Fresh},
    {"n2_start_outside", 2, 4, Box::StartOutside, Obj::Sphere, 0.0, 2.5, 0.3, 60, 2, notFinish, 0, -1, State::Fresh},
    {"n2_sometimes_nan_box", 2, 5, Box::Tight, Obj::SometimesNaN, 0.5, 0.0, 1.0, 65, 1, notFinish, 0, -1, State::Fresh},
    {"n2_trace_debug_at", 2, 6, Box::StartOutside, Obj::Sphere, 0.0, 2.5, 0.3, 32, 1, notFinish, 0, 12, State::Fresh},
    {"n3_four_generations", 3, 7, Box::Tight, Obj::Sphere, 2.0, 0.0, 0.5, 1000, 1, stopAfterGenerations, 4, -1, State::Fresh},
    {"n3_flat_box", 3, 8, Box::Tight, Obj::Flat, 0.0, 0.0, 1.0, 50, 1, notFinish, 0, -1, State::Fresh},
    {"n3_newmat_throw", 3, 9, Box::StartOutside, Obj::NewmatThrow, 0.0, 2.0, 0.5, 35, 1, notFinish, 0, -1, State::Fresh},
    {"n3_std_throw", 3, 10, Box::Tight, Obj::StdThrow, 3.0, 0.0, 0.5, 49, 1, notFinish, 0, -1, State::Fresh},
    {"n5_plateau_free", 5, 11, Box::None, Obj::Plateau, 0.0, 1.0, 2.0, 83, 2, notFinish, 0, -1, State::Fresh},
    {"n5_per_coordinate", 5, 12, Box::PerCoordinate, Obj::Sphere, 2.0, 0.0, 0.7, 96, 2, notFinish, 0, -1, State::Fresh},
    {"n5_sometimes_nan_free", 5, 13, Box::None, Obj::SometimesNaN, 0.0, 1.0, 1.0, 80, 1, notFinish, 0, -1, State::Fresh},
    {"n10_driver", 10, 0, Box::Wide, Obj::AbsIndex, 0.0, 0.0, 9.0, 1000, 1, notFinish, 0, -1, State::Fresh},
    {"n10_ellipsoid_twice", 10, 14, Box::None, Obj::Ellipsoid, 1.0, 0.0, 1.0, 305, 2, notFinish, 0, -1, State::Fresh},
    {"n10_tight_stop_below", 10, 15, Box::Tight, Obj::Sphere, 0.3, 0.0, 0.5, 900, 1, stopBelow, 0, -1, State::Fresh},
    {"n10_start_outside", 10, 16, Box::StartOutside, Obj::Sphere, 0.5, 3.0, 0.2, 207, 2, notFinish, 0, -1, State::Fresh},
    {"n10_far_tiny_steps", 10, 17, Box::None, Obj::Sphere, 1e8, 1e8, 1e-9, 120, 1, notFinish, 0, -1, State::Fresh},
    {"n20_ellipsoid_box", 20, 18, Box::Tight, Obj::Ellipsoid, 2.0, 0.0, 0.4, 240, 1, notFinish, 0, -1, State::Fresh},
    {"n20_flat_free", 20, 19, Box::None, Obj::Flat, 0.0, 0.0, 1.0, 60, 1, notFinish, 0, -1, State::Fresh},
    {"n40_per_coordinate", 40, 20, Box::PerCoordinate, Obj::Sphere, -1.0, 0.5, 0.5, 307, 2, notFinish, 0, -1, State::Fresh},
    {"n100_sphere_box", 100, 21, Box::StartOutside, Obj::Sphere, 0.0, 1.5, 0.3, 170, 1, notFinish, 0, -1, State::Fresh},
    {"n100_nan_free", 100, 22, Box::None, Obj::SometimesNaN, 0.0, 0.0, 1.0, 110, 2, notFinish, 0, -1, State::Fresh},
    {"n1_zero_variance", 1, 23, Box::None, Obj::Sphere, 0.0, 0.0, 1.0, 30, 1, notFinish, 0, -1, State::ZeroVariance},
    {"n3_zero_variance_box", 3, 24, Box::Tight, Obj::Sphere, 0.5, 0.0, 1.0, 45, 2, notFinish, 0, -1, State::ZeroVariance},
    {"n5_ill_conditioned", 5, 25, Box::None, Obj::Ellipsoid, 0.0, 1.0, 0.5, 160, 1, notFinish, 0, -1, State::IllConditioned},
    {"n20_ill_conditioned_box", 20, 26, Box::Wide, Obj::Sphere, 1.0, 0.0, 1.0, 120, 1, notFinish, 0, -1, State::IllConditioned},
};

void setBox(CMAESC& ls, Box box, int n) {
  std::vector<double> lo, up;
  switch (box) {
    case Box::None:
      return;
    case Box::Wide:
      lo.assign(n, -5.0);
      up.assign(n, 13.0);
      break;
    case Box::Tight:
    case Box::StartOutside:
      lo.assign(n, -1.0);
      up.assign(n, 1.0);
      break;
    case Box::PerCoordinate:
      for (int i = 0; i < n; ++i) {
        lo.push_back(-1.0 - 0.1 * i);
        up.push_back(i % 3 == 0 ? 0.25 : 1.0 + 0.5 * i);
      }
      break;
  }
  ls.setBounds(lo.data(), up.data());
}

void prepare(LocalSearchParamsCMAES& s, State state) {
  const int n = s.m_N;
  if (state == State::Fresh) return;
  for (int i = 0; i < n; ++i) {
    double var = 1.0;
    if (state == State::ZeroVariance && i == 0) var = 0.0;
    if (state == State::IllConditioned) var = crmath::pow(10.0, n > 1 ? -16.0 * i / (n - 1) : 0.0);
    s.C[i][i] = var;
    s.D[i] = std::sqrt(var);
  }
  s.BD = s.B * s.D;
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

Result runConfig(const Config& c, bool observe) {
  Result out;
  Random::setSeed(c.seed);
  debug_at = c.debug_at;
  generationsAsked = 0;
  generationsAllowed = c.generations;
  CMAESC ls(objective, c.n);
  setBox(ls, c.box, c.n);
  ls.setMaxEval(c.budget);
  ls.setFinish(c.finish);
  std::unique_ptr<LocalSearchParams> p(ls.getInitParams(c.sigma));
  LocalSearchParamsCMAES* r = static_cast<LocalSearchParamsCMAES*>(p.get());
  prepare(*r, c.state);
  Watch w;
  if (observe) ls.setObserver(watch, &w);

  std::vector<double> x(c.n);
  for (int i = 0; i < c.n; ++i) {
    x[i] = c.start + 0.25 * i;
    if (c.box == Box::StartOutside && i % 2 == 1) x[i] = -x[i];
  }
  if (c.state == State::ZeroVariance) x[0] = -0.0;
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

class ObserverOnGoldenConfigurations : public ::testing::TestWithParam<Config> {};

TEST_P(ObserverOnGoldenConfigurations, ChangesNoResultBit) {
  const Config& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Searches, ObserverOnGoldenConfigurations, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<Config>& i) {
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
  ASSERT_EQ(std::string(kConfigs[13].name), "n10_driver");
  const Result driver = runConfig(kConfigs[13], true);
  EXPECT_EQ(hexBits(driver.fitness[0]), "3f873098651592e8");
  EXPECT_EQ(driver.seen[0].size(), 100u);  // lambda 10, budget 1000

  ASSERT_EQ(std::string(kConfigs[3].name), "n2_start_outside");
  const Result outside = runConfig(kConfigs[3], true);
  EXPECT_EQ(hexBits(outside.fitness[0]), "3f9c29bb90b13a6f");
  EXPECT_EQ(hexBits(outside.fitness[1]), "3f3210b92571f3d5");
}

}  // namespace
