// A whole optimisation by the library's driver: BIPOP restarts on the 10-D
// Rastrigin function in the box [-5, 5]^10, from one seed.
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/crmath.h>
#include <cmaes_ls/minimize.h>

#include <cstdio>

namespace {

const double kPi = 3.14159265358979323846;

double rastrigin(const double* x, int n) {
  double s = 10.0 * n;
  for (int i = 0; i < n; ++i) s += x[i] * x[i] - 10.0 * crmath::cos(2.0 * kPi * x[i]);
  return s;
}

}  // namespace

int main() {
  const int n = 10;
  CMAESC problem(rastrigin, n);
  problem.setBounds(-5.0, 5.0);
  problem.setBoxHandling(CMAESBoxHandling::transform);  // restarts converge in the box
  problem.setUpdate(CMAESUpdate::current);

  cmaes_ls::MinimizeOptions options;  // pycma's stop rules are on
  options.sigma0 = 2.0;
  options.restarts = 9;  // large-population restarts; the small ones come free
  options.bipop = true;
  options.max_evals = 200000;
  options.ftarget = 1e-8;
  options.seed = 1;
  const cmaes_ls::MinimizeResult r = cmaes_ls::minimize(problem, options);

  for (const cmaes_ls::SearchRecord& s : r.searches)
    std::printf("%-5s lambda %4d sigma0 %-7.3g %-10s after %6d evaluations, f = %g\n",
                s.regime.c_str(), s.popsize, s.sigma0, s.reason.c_str(), s.result.evaluations,
                s.result.fitness);
  std::printf("best f = %g at evaluation %ld of %ld, %d restarts\n", r.f, r.best_evaluation,
              r.evaluations, r.restarts);
  return r.f <= 1e-8 ? 0 : 1;
}
