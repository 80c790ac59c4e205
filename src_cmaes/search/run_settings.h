// Everything a search runs with, in one value: built by the facade (or by
// CMAESCapply) and read by the search. Internal to the library.
#ifndef CMAES_RUN_SETTINGS_H
#define CMAES_RUN_SETTINGS_H

#include "cmaes.h"
#include "search/notices.h"

#include <functional>
#include <vector>

namespace cmaes_ls::detail {

struct RunSettings {
  int dim = 0;
  // The objective: the C pointer with its options, or a callable.
  tCMAESEval eval = nullptr;
  void* eval_options = nullptr;
  std::function<double(const double*, int)> eval_function;
  // A batch objective, when set, evaluates whole generations instead.
  tCMAESBatchEval batch = nullptr;
  std::function<void(const double*, int, int, double*)> batch_function;
  // The box; both empty for none.
  std::vector<double> lower, upper;
  int maxeval = 0;
  // The stop predicate: the first of these that is set.
  bool (*finish_with_data)(double, void*) = nullptr;
  void* finish_data = nullptr;
  std::function<bool(double)> finish_function;
  tFinish finish = notFinish;
  // The observer: either or both.
  tObserver observer = nullptr;
  void* observer_data = nullptr;
  std::function<void(const CMAESGeneration&)> observer_function;
  RandomSource* source = nullptr;  // null: the process-wide one
  NoticeHandler notices;
  CMAESStopRules rules;
  int lambda = 0;  // 0: the default population size
  int debug = 0;   // the trace from the start
  int threads = 1;  // for the eigensolver and the products at large N
  // C is decomposed every this many generations (0: every generation;
  // -1: the gap from the strategy's constants).
  int decomposition_interval = 0;
};

}  // namespace cmaes_ls::detail

#endif
