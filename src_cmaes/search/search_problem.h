// The problem one search solves: what the facade (or CMAESCapply) holds
// besides its CMAESOptions, as the search reads it. Internal to the library.
#ifndef CMAES_SEARCH_PROBLEM_H
#define CMAES_SEARCH_PROBLEM_H

#include "cmaes.h"

#include <functional>
#include <vector>

namespace cmaes_ls::detail {

struct SearchProblem {
  int dim = 0;
  // The objective: the C pointer with apply's options, or else a callable.
  tCMAESEval eval = nullptr;
  void* eval_options = nullptr;
  std::function<double(const double*, int)> eval_function;
  // The box; both empty for none. Copied, so that the facade may change
  // its bounds while an ask-and-tell search runs.
  std::vector<double> lower, upper;
  int maxeval = 0;
  tFinish finish = notFinish;  // used when the options hold no predicate
  int debug = 0;               // the trace from the start
};

}  // namespace cmaes_ls::detail

#endif
