// A search's settings as one value: the setters and setOptions reach the
// same CMAESOptions, a search reads it as a whole, and the C-pointer
// setters wrap into its callables. The table of the stop rules.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include "record_bits.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double ellipsoid(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::pow(1e4, double(i) / (n - 1)) * (x[i] - 0.3) * (x[i] - 0.3);
  return s;
}

// What a search leaves: the point, the fitness, the record and the result.
struct Outcome {
  std::vector<double> x;
  double f;
  std::vector<double> record;
  CMAESResult result;
};

template <class Configure>
Outcome search(Configure configure) {
  const int n = 6;
  CMAESC facade(ellipsoid, n, -2.0, 2.0);
  facade.setMaxEval(900);
  RandomSource source(11);
  configure(facade, source);
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(0.8);
  std::vector<double> x(n, 1.5);
  double f = ellipsoid(x.data(), n, nullptr);
  facade.apply(x.data(), &f, nullptr, record.get());
  return Outcome{x, f, recordBits(*record), facade.lastResult()};
}

TEST(Options, OneValueGivesTheSetterBits) {
  const Outcome bySetters = search([](CMAESC& facade, RandomSource& source) {
    facade.setPopulationSize(9);
    CMAESStopRules rules;
    rules.tolx = 1e-6;
    rules.stagnation = 30;
    facade.setStopRules(rules);
    facade.setRandomSource(&source);
    facade.setDecompositionInterval(2);
  });
  const Outcome byValue = search([](CMAESC& facade, RandomSource& source) {
    CMAESOptions options;
    options.lambda = 9;
    options.stop.tolx = 1e-6;
    options.stop.stagnation = 30;
    options.source = &source;
    options.decomposition_interval = 2;
    facade.setOptions(options);
  });
  const Outcome plain = search([](CMAESC& facade, RandomSource& source) {
    facade.setRandomSource(&source);
  });
  EXPECT_EQ(bySetters.x, byValue.x);
  EXPECT_EQ(bySetters.f, byValue.f);
  EXPECT_EQ(bySetters.record, byValue.record);
  EXPECT_EQ(bySetters.result.evaluations, byValue.result.evaluations);
  EXPECT_EQ(bySetters.result.reason, byValue.result.reason);
  // The options did change the search.
  EXPECT_NE(bySetters.record, plain.record);
}

TEST(Options, SettersWriteTheValue) {
  CMAESC facade(ellipsoid, 4);
  RandomSource source(3);
  facade.setPopulationSize(12);
  facade.setThreads(3);
  facade.setDecompositionInterval(-1);
  facade.setRandomSource(&source);
  CMAESStopRules rules;
  rules.tolfun = 1e-9;
  facade.setStopRules(rules);
  const CMAESOptions& o = facade.options();
  EXPECT_EQ(o.lambda, 12);
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(o.decomposition_interval, -1);
  EXPECT_EQ(o.source, &source);
  EXPECT_EQ(o.stop.tolfun, 1e-9);
}

TEST(Options, EveryCallbackFormIsOneCallable) {
  CMAESC facade(ellipsoid, 4);
  int calls = 0;
  auto observer = [](const CMAESGeneration&, void* data) { ++*static_cast<int*>(data); };
  auto notices = [](const char*, void* data) { ++*static_cast<int*>(data); };
  auto finish = [](double, void* data) { return ++*static_cast<int*>(data) > 100; };
  auto batch = [](const double*, int, int, double*, void* options) {
    ++*static_cast<int*>(options);
  };
  facade.setObserver(observer, &calls);
  facade.setNoticeHandler(notices, &calls);
  facade.setFinish(finish, &calls);
  facade.setBatchObjective(batch);
  CMAESGeneration g{};
  facade.options().observer(g);
  facade.options().notices("text");
  EXPECT_FALSE(facade.options().finish(1.0));
  facade.options().batch(nullptr, 0, 4, nullptr, &calls);
  EXPECT_EQ(calls, 4);
  // The null forms empty them; the C predicate goes back to the facade's.
  facade.setObserver(nullptr, nullptr);
  facade.setNoticeHandler(nullptr, nullptr);
  facade.setFinish(notFinish);
  facade.setBatchObjective(static_cast<tCMAESBatchEval>(nullptr));
  EXPECT_FALSE(facade.options().observer);
  EXPECT_FALSE(facade.options().notices);
  EXPECT_FALSE(facade.options().finish);
  EXPECT_FALSE(facade.options().batch);
}

TEST(Options, SetOptionsRefusesWhatTheSettersRefuse) {
  struct Case {
    const char* name;
    void (*change)(CMAESOptions&);
    const char* message;
  };
  const Case cases[] = {
      {"lambda 2", [](CMAESOptions& o) { o.lambda = 2; }, "at least 3"},
      {"lambda -1", [](CMAESOptions& o) { o.lambda = -1; }, "at least 3"},
      {"threads 0", [](CMAESOptions& o) { o.threads = 0; }, "at least 1"},
      {"interval -2", [](CMAESOptions& o) { o.decomposition_interval = -2; }, "-1 (automatic)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMAESC facade(ellipsoid, 4);
    facade.setPopulationSize(7);
    CMAESOptions options;
    c.change(options);
    try {
      facade.setOptions(options);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(facade.options().lambda, 7);  // unchanged
  }
}

TEST(StopRuleTable, EachRowNamesItsFieldItsReasonAndItsKind) {
  std::vector<std::string> reasons = {stopName(CMAESStop::budget), stopName(CMAESStop::finish)};
  for (const CMAESStopRule& rule : stopRuleTable()) {
    SCOPED_TRACE(rule.name);
    EXPECT_STREQ(stopName(rule.reason), rule.reason_name);
    EXPECT_EQ(findStopRule(rule.name), &rule);
    // Exactly the field of its kind, which the value functions reach.
    EXPECT_EQ(rule.kind == CMAESStopKind::count, rule.count != nullptr);
    EXPECT_EQ(rule.kind == CMAESStopKind::threshold, rule.threshold != nullptr);
    CMAESStopRules rules;
    setStopRuleValue(rules, rule, 7.0);
    EXPECT_EQ(stopRuleValue(rules, rule), 7.0);
    EXPECT_GT(std::string(rule.meaning).size(), 10u);
    for (const std::string& r : reasons) EXPECT_NE(r, rule.reason_name);
    reasons.push_back(rule.reason_name);
  }
  EXPECT_EQ(findStopRule("condition"), nullptr);  // a reason, not a rule's name
  EXPECT_STREQ(findStopRule("max_condition")->reason_name, "condition");
  EXPECT_EQ(defaultPopulationSize(10), 10);
  EXPECT_EQ(defaultPopulationSize(1), 4);
}

}  // namespace
