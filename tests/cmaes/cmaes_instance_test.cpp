// The local search as an instance: its own random source, notices through
// a handler, callables, stop rules with their reasons, the result record,
// the population size and owned records.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include "record_bits.h"
#include "same_bits.h"
#include "stream_capture.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "search/cmaes_strategy.h"

namespace {

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.5) * (x[i] - 0.5);
  return s;
}
double sphereOf(const double* x, int n) { return sphere(const_cast<double*>(x), n, nullptr); }

double flat(double*, int, void*) { return 3.0; }

// Axis scales 1 .. 1e8: a search drives C's condition up.
double ellipsoid(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::pow(1e8, double(i) / (n - 1)) * x[i] * x[i];
  return s;
}

std::string savedProcessWide() {
  std::ostringstream out;
  Random::save(out);
  return out.str();
}

// ---------------------------------------------------------------------------
// Random sources

TEST(RandomSource, DrawsWhatRandomDrawsAfterTheSameSeed) {
  for (const std::uint32_t seed : {0u, 1u, 7u, 12345u, 16777216u, 0xffffffffu}) {
    SCOPED_TRACE(seed);
    RandomSource source(seed);
    Random::setSeed(seed);
    EXPECT_EQ(source.getSeed(), Random::getSeed());
    std::vector<double> a, b;
    for (int i = 0; i < 50; ++i) {
      a.push_back(source.rand());
      b.push_back(Random::rand());
      a.push_back(source.normal(2.5));
      b.push_back(Random::normal(2.5));
    }
    std::vector<double> na(131), nb(131);
    source.normals(na.data(), 131);
    Random::normals(nb.data(), 131);
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_TRUE(sameBits(na, nb));
    EXPECT_EQ(source.getSeed(), Random::getSeed());
    std::ostringstream sa, sb;
    source.save(sa);
    Random::save(sb);
    EXPECT_EQ(sa.str(), sb.str());
  }
}

TEST(RandomSource, SaveAndLoadOfOneSourceLeaveTheOthersAlone) {
  RandomSource a(99);
  for (int i = 0; i < 10; ++i) a.rand();
  std::stringstream text;
  a.save(text);
  Random::setSeed(5);
  const std::string before = savedProcessWide();
  RandomSource b(1);
  b.load(text);
  EXPECT_EQ(savedProcessWide(), before);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.rand(), b.rand());
  // A refused text leaves the source as it was.
  std::istringstream junk("cmaes-random 1\nseed x\n");
  const double next = RandomSource(b).rand();
  EXPECT_THROW(b.load(junk), std::invalid_argument);
  EXPECT_EQ(b.rand(), next);
}

// A facade with its own source gives what the process-wide source gives
// after the same seed, and leaves the process-wide source untouched.
TEST(RandomSource, ASearchWithItsOwnSourceGivesTheProcessWideResults) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box);
    const int n = 4;
    CMAESC facade(sphere, n);
    if (box) facade.setBounds(-1.0, 0.3);
    facade.setMaxEval(203);
    auto run = [&](RandomSource* source, std::vector<double>& x, double& f) {
      facade.setRandomSource(source);
      std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(0.8);
      x.assign(n, 0.1);
      f = sphere(x.data(), n, nullptr);
      facade.apply(x.data(), &f, nullptr, rec.get());
      return recordBits(*rec);
    };
    Random::setSeed(42);
    std::vector<double> x1, x2;
    double f1, f2;
    const std::vector<double> shared = run(nullptr, x1, f1);
    Random::setSeed(7);
    const std::string untouched = savedProcessWide();
    RandomSource own(42);
    const std::vector<double> owned = run(&own, x2, f2);
    EXPECT_EQ(savedProcessWide(), untouched);
    EXPECT_TRUE(sameBits(shared, owned));
    EXPECT_TRUE(sameBits(x1, x2));
    EXPECT_TRUE(sameBits({f1}, {f2}));
  }
}

// ---------------------------------------------------------------------------
// Notices

struct Lines {
  std::string text;
};
void collect(const char* line, void* data) {
  static_cast<Lines*>(data)->text += std::string(line) + "\n";
}

// A flat objective: the step size grows until the safeguards speak.
std::string noisySearch(CMAESC& facade) {
  Random::setSeed(3);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(1.0);
  std::vector<double> x(2, 0.0);
  double f = 3.0;
  facade.apply(x.data(), &f, nullptr, rec.get());
  return std::to_string(f);
}

TEST(Notices, GoToTheHandlerInsteadOfStandardOutput) {
  CMAESC facade(flat, 2);
  facade.setMaxEval(30000);
  std::string printed;
  {
    StreamCapture out(std::cout);
    noisySearch(facade);
    printed = out.text();
  }
  ASSERT_NE(printed.find("CMAESC: "), std::string::npos);

  Lines lines;
  facade.setNoticeHandler(collect, &lines);
  std::string captured;
  {
    StreamCapture out(std::cout);
    noisySearch(facade);
    captured = out.text();
  }
  EXPECT_EQ(captured, "");
  EXPECT_EQ(lines.text, printed);

  std::string viaLambda;
  facade.setNoticeHandler([&viaLambda](const char* line) { viaLambda += std::string(line) + "\n"; });
  noisySearch(facade);
  EXPECT_EQ(viaLambda, printed);

  facade.setNoticeHandler(nullptr, nullptr);
  StreamCapture out(std::cout);
  noisySearch(facade);
  EXPECT_EQ(out.text(), printed);
}

// The objective's newmat exception report goes to the handler too.
TEST(Notices, ExceptionReportsGoToTheHandler) {
  int calls = 0;
  CMAESC facade(
      [&calls](const double* x, int n) {
        if (++calls == 5) throw NEWMAT::Logic_error("objective gave up");
        return sphereOf(x, n);
      },
      3);
  facade.setMaxEval(30);
  Lines lines;
  facade.setNoticeHandler(collect, &lines);
  StreamCapture err(std::cerr);
  std::vector<double> x(3, 1.0);
  double f = sphereOf(x.data(), 3);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(0.5);
  facade.apply(x.data(), &f, nullptr, rec.get());
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(lines.text.find("Excepci\xF3n recuperada\n"), 0u);
  EXPECT_NE(lines.text.find("objective gave up"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Callables

struct Search {
  std::vector<double> x, record;
  double f;
  CMAESResult result;
};

Search searchWith(CMAESC& facade, int seed = 11) {
  Random::setSeed(seed);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(0.7);
  Search s;
  s.x.assign(5, 2.0);
  s.f = sphereOf(s.x.data(), 5);
  facade.apply(s.x.data(), &s.f, nullptr, rec.get());
  s.record = recordBits(*rec);
  s.result = facade.lastResult();
  return s;
}

void expectSameSearch(const Search& a, const Search& b) {
  EXPECT_TRUE(sameBits(a.x, b.x));
  EXPECT_TRUE(sameBits({a.f}, {b.f}));
  EXPECT_TRUE(sameBits(a.record, b.record));
  EXPECT_EQ(a.result.evaluations, b.result.evaluations);
  EXPECT_EQ(a.result.generations, b.result.generations);
}

TEST(Callables, ACapturingLambdaObjectiveEqualsThePointer) {
  CMAESC byPointer(sphere, 5, -3.0, 3.0);
  byPointer.setMaxEval(301);
  int calls = 0;
  CMAESC byLambda([&calls](const double* x, int n) { ++calls; return sphereOf(x, n); }, 5);
  byLambda.setBounds(-3.0, 3.0);
  byLambda.setMaxEval(301);
  expectSameSearch(searchWith(byPointer), searchWith(byLambda));
  EXPECT_EQ(calls, 301);
}

// The predicate sees the best fitness once before every generation, in all
// three forms; stopping below 1e-2 ends all three alike.
struct Below {
  double limit;
  int asked = 0;
};
bool belowWithData(double best, void* data) {
  Below* b = static_cast<Below*>(data);
  ++b->asked;
  return best < b->limit;
}
bool belowPlain(double best) { return best < 1e-2; }

TEST(Callables, PredicatesWithDataAndAsCallablesEqualThePlainOne) {
  CMAESC facade(sphere, 5);
  facade.setMaxEval(5000);
  facade.setFinish(belowPlain);
  const Search plain = searchWith(facade);
  EXPECT_EQ(plain.result.reason, CMAESStop::finish);
  EXPECT_LT(plain.f, 1e-2);

  Below data{1e-2};
  facade.setFinish(belowWithData, &data);
  const Search withData = searchWith(facade);
  expectSameSearch(plain, withData);
  EXPECT_EQ(data.asked, plain.result.generations + 1);

  int asked = 0;
  facade.setFinish([&asked](double best) { ++asked; return best < 1e-2; });
  expectSameSearch(plain, searchWith(facade));
  EXPECT_EQ(asked, plain.result.generations + 1);
}

TEST(Callables, ObserverAsCallableSeesTheBestPoint) {
  CMAESC facade(sphere, 5);
  facade.setMaxEval(300);
  int generations = 0;
  bool consistent = true;
  facade.setObserver([&](const CMAESGeneration& g) {
    ++generations;
    consistent = consistent && sphereOf(g.best, g.dim) == g.best_fitness;
  });
  const Search s = searchWith(facade);
  EXPECT_EQ(generations, s.result.generations);
  EXPECT_TRUE(consistent);
}

// ---------------------------------------------------------------------------
// Stop rules

struct RuleCase {
  const char* name;
  tCMAESEval eval;
  bool box;
  CMAESStopRules rules;
  CMAESStop reason;
};

CMAESStopRules rule(double tolfun, double tolx, double tolupsigma, int stagnation, double cond) {
  CMAESStopRules r;
  r.tolfun = tolfun;
  r.tolx = tolx;
  r.tolupsigma = tolupsigma;
  r.stagnation = stagnation;
  r.max_condition = cond;
  return r;
}

class StopRule : public ::testing::TestWithParam<RuleCase> {};

// Each rule alone, on a case built to trigger it well within the budget;
// the record is then as usable as after a budget stop.
TEST_P(StopRule, EndsTheSearchWithItsReason) {
  const RuleCase& c = GetParam();
  const int n = 5, budget = 200000;
  CMAESC facade(c.eval, n);
  if (c.box) facade.setBounds(-2.0, 2.0);
  facade.setMaxEval(budget);
  facade.setStopRules(c.rules);
  int generations = 0;
  facade.setObserver([&generations](const CMAESGeneration&) { ++generations; });
  Random::setSeed(21);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(0.5);
  std::vector<double> x(n, 1.0);
  double f = c.eval(x.data(), n, nullptr);
  const double start = f;
  StreamCapture out(std::cout);
  facade.apply(x.data(), &f, nullptr, rec.get());
  const CMAESResult r = facade.lastResult();
  EXPECT_EQ(stopName(r.reason), std::string(stopName(c.reason)));
  EXPECT_LT(r.evaluations, budget);
  EXPECT_EQ(r.generations, generations);
  EXPECT_TRUE(sameBits({r.fitness}, {f}));
  EXPECT_EQ(r.improved, f < start);
  EXPECT_EQ(f, c.eval(x.data(), n, nullptr));

  facade.setStopRules(CMAESStopRules());
  facade.setMaxEval(100);
  facade.apply(x.data(), &f, nullptr, rec.get());
  EXPECT_EQ(facade.lastResult().reason, CMAESStop::budget);
  EXPECT_EQ(facade.lastResult().evaluations, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StopRule,
    ::testing::Values(RuleCase{"tolfun", sphere, false, rule(1e-12, 0, 0, 0, 0), CMAESStop::tolfun},
                      RuleCase{"tolx", sphere, false, rule(0, 1e-9, 0, 0, 0), CMAESStop::tolx},
                      RuleCase{"tolupsigma", flat, false, rule(0, 0, 1e4, 0, 0),
                               CMAESStop::tolupsigma},
                      RuleCase{"stagnation", flat, true, rule(0, 0, 0, 30, 0),
                               CMAESStop::stagnation},
                      RuleCase{"condition", ellipsoid, false, rule(0, 0, 0, 0, 1e6),
                               CMAESStop::condition}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(StopRules, TheBudgetAndThePredicateGiveTheirReasons) {
  CMAESC facade(sphere, 3);
  facade.setMaxEval(77);
  const Search s = searchWith(facade);
  EXPECT_EQ(facade.lastResult().reason, CMAESStop::budget);
  EXPECT_EQ(facade.lastResult().evaluations, 77);
  facade.setFinish([](double) { return true; });
  searchWith(facade);
  EXPECT_EQ(facade.lastResult().reason, CMAESStop::finish);
  EXPECT_EQ(facade.lastResult().evaluations, 0);
  EXPECT_FALSE(facade.lastResult().improved);
  (void)s;
}

// The rules off (the default) change nothing: the same search as a facade
// that never had any.
TEST(StopRules, OffByDefault) {
  CMAESC plain(sphere, 5);
  plain.setMaxEval(400);
  CMAESC ruled(sphere, 5);
  ruled.setMaxEval(400);
  ruled.setStopRules(CMAESStopRules());
  expectSameSearch(searchWith(plain), searchWith(ruled));
}

// ---------------------------------------------------------------------------
// Population size and records

TEST(PopulationSize, MuAndWeightsFollowTheUsualFormulas) {
  for (const int lambda : {2, 5, 12, 31}) {
    SCOPED_TRACE(lambda);
    const cmaes_ls::detail::CMAESStrategy st = cmaes_ls::detail::cmaesStrategy(7, lambda);
    const int mu = lambda / 2;
    ASSERT_EQ(st.lambda, lambda);
    ASSERT_EQ(st.mu, mu);
    double sum = 0.0, sum2 = 0.0;
    for (int i = 1; i <= mu; ++i) sum += std::log(mu + 1.0) - std::log(double(i));
    for (int i = 1; i <= mu; ++i) {
      const double w = (std::log(mu + 1.0) - std::log(double(i))) / sum;
      EXPECT_NEAR(st.weights[i - 1], w, 1e-15);
      sum2 += w * w;
    }
    EXPECT_NEAR(st.mueff, 1.0 / sum2, 1e-12);
  }
  // 0 is the default.
  EXPECT_EQ(cmaes_ls::detail::cmaesStrategy(10, 0).lambda, 10);
}

TEST(PopulationSize, SetsTheOffspringPerGenerationAndKeepsTheRecordPortable) {
  CMAESC facade(sphere, 5);
  facade.setMaxEval(240);
  std::vector<int> evaluations;
  facade.setObserver([&evaluations](const CMAESGeneration& g) { evaluations.push_back(g.evaluations); });
  facade.setPopulationSize(24);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(0.5);
  std::vector<double> x(5, 2.0);
  double f = sphereOf(x.data(), 5);
  facade.apply(x.data(), &f, nullptr, rec.get());
  ASSERT_EQ(evaluations.size(), 10u);
  for (std::size_t g = 0; g < evaluations.size(); ++g) EXPECT_EQ(evaluations[g], 24 * int(g + 1));
  facade.setPopulationSize(0);
  evaluations.clear();
  facade.apply(x.data(), &f, nullptr, rec.get());
  EXPECT_EQ(evaluations.front(), 8);  // 4 + floor(3 ln 5)
  EXPECT_THROW(facade.setPopulationSize(2), std::invalid_argument);  // no rank for the flat test
  EXPECT_THROW(facade.setPopulationSize(1), std::invalid_argument);
  EXPECT_THROW(facade.setPopulationSize(-3), std::invalid_argument);
}

TEST(Records, NewStateIsAnOwnedFreshRecord) {
  CMAESC facade(sphere, 3);
  std::unique_ptr<LocalSearchParamsCMAES> rec = facade.newState(9.0);
  EXPECT_EQ(rec->m_N, 3);
  EXPECT_EQ(rec->sigma, 9.0);
  EXPECT_EQ(rec->maxsigma, 9.0);
  LocalSearchParamsPtr old = facade.getInitParams(9.0);
  EXPECT_TRUE(sameBits(recordBits(*rec), recordBits(*static_cast<LocalSearchParamsCMAES*>(old))));
  delete old;
}

}  // namespace
