// The stop rules' command-line form: defaults, changes, refusals.
#include "restart_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using suite_runs::RestartRules;

TEST(RestartRules, CommandLineForm) {
  RestartRules r;
  EXPECT_EQ(suite_runs::parseRestartRules("tolx=1e-3,stagnation=7", 10, r), "");
  EXPECT_EQ(suite_runs::describeRestartRules(r),
            "tolfun=1e-11,tolx=0.001,tolupsigma=1e+20,stagnation=7,max_condition=1e+14");
  // The default stagnation: 100 + 100 * 10^1.5 / 10 generations.
  EXPECT_EQ(suite_runs::defaultRestartRules(10).stagnation, 416);
  EXPECT_EQ(defaultPopulationSize(10), 10);
  EXPECT_EQ(suite_runs::parseRestartRules("stagnation=2.5", 10, r),
            "stagnation takes a whole number of generations");
  EXPECT_EQ(suite_runs::parseRestartRules("tolx=-1", 10, r), "bad value '-1' for tolx");
}

TEST(RestartRules, EveryRuleOfTheLibraryTableIsReadAndWritten) {
  for (const CMAESStopRule& rule : stopRuleTable()) {
    SCOPED_TRACE(rule.name);
    RestartRules r;
    EXPECT_EQ(suite_runs::parseRestartRules(std::string(rule.name) + "=3", 10, r), "");
    EXPECT_EQ(stopRuleValue(r, rule), 3.0);
    EXPECT_NE(suite_runs::describeRestartRules(r).find(std::string(rule.name) + "=3"),
              std::string::npos);
    EXPECT_NE(suite_runs::restartRuleNames().find(rule.name), std::string::npos);
  }
}

}  // namespace
