// cmaes_test: applies the CMA-ES local search once to a ten-dimensional
// problem in a box and checks that the reported fitness belongs to the
// returned point.

// The final check is the point of this program, so it must survive a
// Release build, which defines NDEBUG.
#undef NDEBUG
#include <cassert>

#include <cmath>
#include <iostream>

#include "cmaes.h"

// Sum of absolute deviations from (0, 1, ..., ndim - 1); minimum 0 there.
double evalSphere(double* sol, int ndim, void* /*eval_params*/) {
  double sum = 0.0;
  for (int i = 0; i < ndim; ++i) sum = sum + std::fabs(sol[i] - (double)i);
  return sum;
}

int main() {
  const int ndim = 10;
  double sol[ndim];
  for (int i = 0; i < ndim; ++i) sol[i] = 0.0;
  void* eval_options = nullptr;
  double minvalue = ndim / 2 - ndim;
  double maxvalue = ndim / 3 + ndim;

  CMAESC cmaes(evalSphere, ndim, minvalue, maxvalue);
  double initial_sigma = (maxvalue - minvalue) / 2.0;
  LocalSearchParamsPtr params = cmaes.getInitParams(initial_sigma);

  double fitness = evalSphere(sol, ndim, eval_options);
  std::cout << "Fitness antes de BL : " << fitness << std::endl;

  cmaes.setMaxEval(1000);
  cmaes.apply(sol, &fitness, eval_options, params);
  std::cout << "Fitness despu\xE9s de BL : " << fitness << std::endl;

  assert(fitness == evalSphere(sol, ndim, eval_options));

  // The caller owns the record; releasing it keeps leak checkers quiet.
  delete params;
  return 0;
}
