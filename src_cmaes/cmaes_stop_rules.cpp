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

// pycma's further criteria, tested after the table's rules: not rows of it
// yet, as the suite runners' own text forms and DEAP's runner apply only
// the table's.
static const char* furtherStopName(CMAESStop reason) {
  switch (reason) {
    case CMAESStop::ftarget: return "ftarget";
    case CMAESStop::maxiter: return "maxiter";
    case CMAESStop::timeout: return "timeout";
    case CMAESStop::tolfunhist: return "tolfunhist";
    case CMAESStop::tolflatfitness: return "tolflatfitness";
    case CMAESStop::tolfacupx: return "tolfacupx";
    case CMAESStop::tolstagnation: return "tolstagnation";
    case CMAESStop::noeffectaxis: return "noeffectaxis";
    case CMAESStop::noeffectcoord: return "noeffectcoord";
    default: return nullptr;
  }
}

const char* stopName(CMAESStop reason) {
  if (reason == CMAESStop::budget) return "budget";
  if (reason == CMAESStop::finish) return "finish";
  for (const CMAESStopRule& rule : stopRuleTable())
    if (rule.reason == reason) return rule.reason_name;
  if (const char* name = furtherStopName(reason)) return name;
  return "unknown";
}

int defaultPopulationSize(int n) {
  return 4 + static_cast<int>(std::floor(3.0 * crmath::log(static_cast<double>(n))));
}
