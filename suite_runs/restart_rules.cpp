// The stop rules that end one search of a run, their defaults and their
// command-line form, over the library's table of the rules.
#include "restart_rules.h"

#include "crmath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace suite_runs {

RestartRules defaultRestartRules(int dim) {
  RestartRules r;
  r.tolfun = 1e-11;
  r.tolx = 1e-11;
  r.tolupsigma = 1e20;
  r.stagnation =
      100 + static_cast<int>(100.0 * crmath::pow(dim, 1.5) / defaultPopulationSize(dim));
  r.max_condition = 1e14;
  return r;
}

namespace {

bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out) && out >= 0.0;
}

std::string setRule(const std::string& name, const std::string& value, RestartRules& rules) {
  double v = 0.0;
  if (!parseNumber(value, v)) return "bad value '" + value + "' for " + name;
  const CMAESStopRule* rule = findStopRule(name);
  if (rule == nullptr) return "unknown stop rule '" + name + "'";
  if (rule->kind == CMAESStopKind::count &&
      (v != std::floor(v) || v > std::numeric_limits<int>::max()))
    return name + " takes a whole number of generations";
  setStopRuleValue(rules, *rule, v);
  return "";
}

}  // namespace

std::string parseRestartRules(const std::string& text, int dim, RestartRules& rules) {
  rules = defaultRestartRules(dim);
  if (text == "none") {
    rules = RestartRules();
    return "";
  }
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return "stop rule '" + item + "' is not name=value";
    const std::string fault = setRule(item.substr(0, eq), item.substr(eq + 1), rules);
    if (!fault.empty()) return fault;
    at = comma + 1;
  }
  return "";
}

std::string describeRestartRules(const RestartRules& r) {
  std::string text;
  for (const CMAESStopRule& rule : stopRuleTable()) {
    char item[80];
    if (rule.kind == CMAESStopKind::count)
      std::snprintf(item, sizeof item, "%s=%d", rule.name, r.*rule.count);
    else
      std::snprintf(item, sizeof item, "%s=%g", rule.name, r.*rule.threshold);
    text += (text.empty() ? "" : ",") + std::string(item);
  }
  return text;
}

std::string restartRuleNames() {
  std::string names;
  for (const CMAESStopRule& rule : stopRuleTable())
    names += (names.empty() ? "" : ", ") + std::string(rule.name);
  return names;
}

}  // namespace suite_runs
