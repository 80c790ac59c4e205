// When a search of a run is over and a fresh one starts: the stop rules of
// the command line, their defaults and their text form. The rules are the
// library's (CMAESStopRules and its table, <cmaes_ls/cmaes.h>): cmaes_run
// hands them to the facade; deap_run.py applies them itself.
#ifndef SUITE_RUNS_RESTART_RULES_H
#define SUITE_RUNS_RESTART_RULES_H

#include <cmaes_ls/cmaes.h>

#include <string>

namespace suite_runs {

// Each rule is off when 0.
using RestartRules = CMAESStopRules;

// The defaults of the programs, close to pycma's: tolfun 1e-11, tolx 1e-11,
// tolupsigma 1e20, stagnation 100 + 100 n^1.5 / lambda, max_condition 1e14.
RestartRules defaultRestartRules(int dim);
// "name=value,..." over the defaults, or "none" for all off. Returns an
// empty string, or what is wrong.
std::string parseRestartRules(const std::string& text, int dim, RestartRules& rules);
// The rules as "name=value,..." (%g values), in the table's order.
std::string describeRestartRules(const RestartRules& rules);
// The rules' names, "a, b, ...", in the table's order, for help texts.
std::string restartRuleNames();

}  // namespace suite_runs

#endif
