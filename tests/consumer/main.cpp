// Uses the installed library through its installed header only: one short
// search on a shifted sphere inside a box, then checks what came back.
#include <cmaes_ls/cmaes.h>  // from <prefix>/include, via the imported target

#include <cmath>
#include <iostream>

namespace {

int calls = 0;

double shiftedSphere(double* x, int n, void*) {
  ++calls;
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - 0.5 * i;
    s += d * d;
  }
  return s;
}

}  // namespace

int main() {
  const int n = 5;
  double sol[n] = {3.0, 3.0, 3.0, 3.0, 3.0};

  CMAESC ls(shiftedSphere, n, -4.0, 4.0);
  ls.setMaxEval(600);
  LocalSearchParamsPtr state = ls.getInitParams(2.0);

  double fitness = shiftedSphere(sol, n, nullptr);
  const double before = fitness;
  calls = 0;
  ls.apply(sol, &fitness, nullptr, state);
  const int used = calls;
  delete state;  // through the base pointer

  const bool consistent = fitness == shiftedSphere(sol, n, nullptr);
  const bool inBox = [&] {
    for (double v : sol)
      if (!(v >= -4.0 && v <= 4.0)) return false;
    return true;
  }();
  std::cout << "before " << before << "\n"
            << "after " << fitness << "\n"
            << "calls " << used << "\n";
  if (!(fitness < 1e-3) || !consistent || !inBox) {
    std::cout << "consumer FAILED\n";
    return 1;
  }
  std::cout << "consumer ok\n";
  return 0;
}
