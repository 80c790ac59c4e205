// The command line shared by the programs that run a search on the
// benchmark suite: function, dimension, instance, seed, budget and the rest.
#ifndef SUITE_RUNS_RUN_OPTIONS_H
#define SUITE_RUNS_RUN_OPTIONS_H

#include "restart_rules.h"

#include <cstdint>
#include <string>

namespace suite_runs {

struct RunOptions {
  std::string suite = "project";  // --suite: project or bbob
  std::string function;
  int dim = 0;
  int instance = 0;
  std::uint32_t seed = 0;
  int budget = 0;
  bool has_box = true;  // --box none: no bounds
  double lower = -5.0;
  double upper = 5.0;
  double sigma = 0.0;  // 0 until set: a fifth of the box's width, else 2
  double target = 1e-8;
  RestartRules rules;  // a fresh search starts when one of them fires
  std::string stop_text;  // the rules as given, or "default"
  // "plain" (fresh searches of the default population), or the library's
  // driver with "ipop" or "bipop" restarts (cmaes_run only).
  std::string restarts = "plain";
  // The library's box method and update (cmaes_run only), by their names.
  std::string box_handling = "classic";
  std::string update = "classic";
};

// Parses argv. Returns 0 and fills options, 1 after printing the usage to
// standard output (-h, --help), or 2 after printing what is wrong and the
// usage line to standard error.
int parseRunOptions(int argc, char** argv, const char* program, RunOptions& options);

}  // namespace suite_runs

#endif
