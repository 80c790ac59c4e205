// The table of the stop rules, the reasons' names and the default
// population size: the one list that the library's callers read them from.
#include "cmaes.h"

#include <cmath>

#include "crmath.h"

namespace {

CMAESStopRule threshold(const char* name, CMAESStop reason, const char* reason_name,
                        double CMAESStopRules::*field, const char* meaning) {
  return CMAESStopRule{name, reason, reason_name, CMAESStopKind::threshold, field, nullptr, meaning};
}

CMAESStopRule count(const char* name, CMAESStop reason, const char* reason_name,
                    int CMAESStopRules::*field, const char* meaning) {
  return CMAESStopRule{name, reason, reason_name, CMAESStopKind::count, nullptr, field, meaning};
}

}  // namespace

const std::vector<CMAESStopRule>& stopRuleTable() {
  static const std::vector<CMAESStopRule> table = {
      threshold("tolfun", CMAESStop::tolfun, "tolfun", &CMAESStopRules::tolfun,
                "the range of the best fitness of the last 10 + ceil(30 N / lambda) generations "
                "and of the last generation's values is below tolfun"),
      threshold("tolx", CMAESStop::tolx, "tolx", &CMAESStopRules::tolx,
                "sigma * max_i max(|pc_i|, sqrt(C_ii)) is below tolx"),
      threshold("tolupsigma", CMAESStop::tolupsigma, "tolupsigma", &CMAESStopRules::tolupsigma,
                "sigma / (sigma at the start) exceeds tolupsigma * sqrt(largest eigenvalue of C)"),
      count("stagnation", CMAESStop::stagnation, "stagnation", &CMAESStopRules::stagnation,
            "the best fitness has not improved for stagnation generations"),
      threshold("max_condition", CMAESStop::condition, "condition", &CMAESStopRules::max_condition,
                "the condition number of C exceeds max_condition (the safeguards keep it at most "
                "1e14)"),
      // pycma's further criteria (its CMAOptions' names), tested after those above.
      threshold("ftarget", CMAESStop::ftarget, "ftarget", &CMAESStopRules::ftarget,
                "the best fitness is at or below ftarget (off at -infinity, the default)"),
      count("maxiter", CMAESStop::maxiter, "maxiter", &CMAESStopRules::maxiter,
            "the search has run maxiter generations"),
      threshold("timeout", CMAESStop::timeout, "timeout", &CMAESStopRules::timeout,
                "the search has run timeout seconds of wall-clock time (not reproducible)"),
      threshold("tolfunhist", CMAESStop::tolfunhist, "tolfunhist", &CMAESStopRules::tolfunhist,
                "the range of the best fitness of the last 10 + ceil(30 N / lambda) generations "
                "is below tolfunhist"),
      count("tolflatfitness", CMAESStop::tolflatfitness, "tolflatfitness",
            &CMAESStopRules::tolflatfitness,
            "more than tolflatfitness generations in a row had a flat ranking"),
      threshold("tolfacupx", CMAESStop::tolfacupx, "tolfacupx", &CMAESStopRules::tolfacupx,
                "sigma * max_i sqrt(C_ii) exceeds tolfacupx * (sigma at the start)"),
      count("tolstagnation", CMAESStop::tolstagnation, "tolstagnation",
            &CMAESStopRules::tolstagnation,
            "after tolstagnation generations, the medians of the newest 30% of the best and "
            "median values are no better than those of the oldest 30%, over the last 20% "
            "(Hansen 2009)"),
      count("noeffectaxis", CMAESStop::noeffectaxis, "noeffectaxis", &CMAESStopRules::noeffectaxis,
            "nonzero: 0.1 sigma times a principal axis of C moves no coordinate of the mean"),
      count("noeffectcoord", CMAESStop::noeffectcoord, "noeffectcoord",
            &CMAESStopRules::noeffectcoord,
            "nonzero: 0.2 sigma sqrt(C_ii) moves coordinate i of the mean not at all, for some i"),
      // Further rules go here, in the order the search tests them.
  };
  return table;
}

const CMAESStopRule* findStopRule(const std::string& name) {
  for (const CMAESStopRule& rule : stopRuleTable())
    if (name == rule.name) return &rule;
  return nullptr;
}

double stopRuleValue(const CMAESStopRules& rules, const CMAESStopRule& rule) {
  return rule.kind == CMAESStopKind::count ? rules.*rule.count : rules.*rule.threshold;
}

void setStopRuleValue(CMAESStopRules& rules, const CMAESStopRule& rule, double value) {
  if (rule.kind == CMAESStopKind::count)
    rules.*rule.count = static_cast<int>(value);
  else
    rules.*rule.threshold = value;
}

const char* stopName(CMAESStop reason) {
  if (reason == CMAESStop::budget) return "budget";
  if (reason == CMAESStop::finish) return "finish";
  for (const CMAESStopRule& rule : stopRuleTable())
    if (rule.reason == reason) return rule.reason_name;
  return "unknown";
}

int defaultPopulationSize(int n) {
  return 4 + static_cast<int>(std::floor(3.0 * crmath::log(static_cast<double>(n))));
}
