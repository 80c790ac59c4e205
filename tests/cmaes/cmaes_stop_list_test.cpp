// pycma's further stop rules: each one, alone, ends a search built for it,
// with its reason.
#include "cmaes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double sphere(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.5) * (x[i] - 0.5);
  return s;
}
double flat(const double*, int) { return 3.0; }
double slope(const double* x, int) { return x[0]; }  // no minimum: sigma grows

struct StopCase {
  const char* name;
  std::function<double(const double*, int)> f;
  std::function<void(CMAESStopRules&)> set;
  CMAESStop reason;
  int budget;
};

const StopCase kCases[] = {
    {"ftarget", sphere, [](CMAESStopRules& r) { r.ftarget = 1e-3; }, CMAESStop::ftarget, 20000},
    {"maxiter", sphere, [](CMAESStopRules& r) { r.maxiter = 7; }, CMAESStop::maxiter, 20000},
    {"timeout", sphere, [](CMAESStopRules& r) { r.timeout = 1e-300; }, CMAESStop::timeout, 20000},
    {"tolfunhist", sphere, [](CMAESStopRules& r) { r.tolfunhist = 1e-12; }, CMAESStop::tolfunhist,
     100000},
    {"tolflatfitness", flat, [](CMAESStopRules& r) { r.tolflatfitness = 2; },
     CMAESStop::tolflatfitness, 20000},
    {"tolfacupx", slope, [](CMAESStopRules& r) { r.tolfacupx = 1e3; }, CMAESStop::tolfacupx,
     100000},
    {"tolstagnation", flat, [](CMAESStopRules& r) { r.tolstagnation = 20; },
     CMAESStop::tolstagnation, 100000},
    {"noeffectaxis", sphere, [](CMAESStopRules& r) { r.noeffectaxis = 1; },
     CMAESStop::noeffectaxis, 200000},
    {"noeffectcoord", sphere, [](CMAESStopRules& r) { r.noeffectcoord = 1; },
     CMAESStop::noeffectcoord, 200000},
};

class StopList : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopList, EndsTheSearchBuiltForItWithItsReason) {
  const StopCase& c = GetParam();
  const int n = 4;
  CMAESC ls(c.f, n);
  ls.setMaxEval(c.budget);
  CMAESStopRules rules;
  c.set(rules);
  ls.setStopRules(rules);
  RandomSource source(3);
  ls.setRandomSource(&source);
  ls.setNoticeHandler([](const char*) {});
  std::unique_ptr<LocalSearchParamsCMAES> state = ls.newState(0.3);
  std::vector<double> x(n, 2.0);
  double f = c.f(x.data(), n);
  ls.apply(x.data(), &f, nullptr, state.get());
  const CMAESResult r = ls.lastResult();
  EXPECT_EQ(r.reason, c.reason);
  EXPECT_STREQ(stopName(r.reason), c.name);
  EXPECT_LT(r.evaluations, c.budget);
  if (c.reason == CMAESStop::ftarget) {
    EXPECT_LE(r.fitness, 1e-3);
  } else if (c.reason == CMAESStop::maxiter) {
    EXPECT_EQ(r.generations, 7);
  } else if (c.reason == CMAESStop::timeout) {
    EXPECT_EQ(r.generations, 1);
  } else if (c.reason == CMAESStop::tolflatfitness) {
    EXPECT_EQ(r.generations, 3);
  } else if (c.reason == CMAESStop::tolstagnation) {
    EXPECT_GT(r.generations, 120);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, StopList, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Off by default: a search with the default rules runs to its budget.
TEST(StopList, AreOffByDefault) {
  CMAESC ls(flat, 4);
  ls.setMaxEval(3000);
  ls.setNoticeHandler([](const char*) {});
  RandomSource source(3);
  ls.setRandomSource(&source);
  std::unique_ptr<LocalSearchParamsCMAES> state = ls.newState(0.3);
  std::vector<double> x(4, 2.0);
  double f = 3.0;
  ls.apply(x.data(), &f, nullptr, state.get());
  EXPECT_EQ(ls.lastResult().reason, CMAESStop::budget);
  EXPECT_EQ(ls.lastResult().evaluations, 3000);
}

}  // namespace
