// A first search: a shifted sphere in five dimensions, inside a box.
#include <cmaes_ls/cmaes.h>

#include <cstdio>

// The objective: n values in, fitness out, smaller is better. Its minimum,
// 0, is at (1, 1, 1, 1, 1).
double shiftedSphere(double* x, int n, void* /*options*/) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (x[i] - 1.0) * (x[i] - 1.0);
  return sum;
}

int main() {
  const int n = 5;
  double x[n] = {4.0, -3.0, 2.5, 0.0, -4.5};  // the solution to improve

  Random::setSeed(2024);                       // another seed, another search
  CMAESC ls(shiftedSphere, n, -5.0, 5.0);      // objective, dimension, box
  ls.setMaxEval(300);                          // evaluations per apply call
  LocalSearchParamsPtr state = ls.getInitParams(2.5);  // one per solution

  double fitness = shiftedSphere(x, n, nullptr);  // the fitness of exactly x
  std::printf("start: %g\n", fitness);
  for (int call = 1; call <= 3; ++call) {
    ls.apply(x, &fitness, nullptr, state);  // improves x and fitness in place
    std::printf("after call %d: %g\n", call, fitness);
  }
  std::printf("best: %.4f %.4f %.4f %.4f %.4f\n", x[0], x[1], x[2], x[3], x[4]);

  delete state;  // the record is yours
  return fitness < 1e-6 ? 0 : 1;
}
