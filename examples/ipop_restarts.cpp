// Restarts with a growing population (IPOP): each search runs until a stop
// rule ends it, then the record is reset and the next search samples twice
// as many offspring per generation, until the budget is spent.
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/crmath.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// Rastrigin's function: a global minimum 0 at the origin among many local
// ones; the cosine is the correctly rounded one, so the output is the same on
// every machine.
double rastrigin(const double* x, int n) {
  double s = 10.0 * n;
  for (int i = 0; i < n; ++i) s += x[i] * x[i] - 10.0 * crmath::cos(2.0 * kPi * x[i]);
  return s;
}

}  // namespace

int main() {
  const int n = 10;
  const int budget = 100000;
  CMAESC facade(rastrigin, n);
  CMAESStopRules rules;
  rules.tolfun = 1e-11;
  rules.tolx = 1e-11;
  rules.stagnation = 100;
  facade.setStopRules(rules);
  RandomSource source(7);
  facade.setRandomSource(&source);
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(2.0);

  std::vector<double> best(n, 3.0);
  double best_f = rastrigin(best.data(), n);
  int spent = 1;
  for (int lambda = 10; spent < budget; lambda *= 2) {
    facade.setPopulationSize(lambda);
    facade.setMaxEval(budget - spent);
    std::vector<double> x(n);
    for (double& xi : x) xi = 10.0 * source.rand() - 5.0;  // a new start in [-5, 5]
    double f = rastrigin(x.data(), n);
    record->reset(2.0);
    facade.apply(x.data(), &f, nullptr, record.get());
    const CMAESResult r = facade.lastResult();
    spent += 1 + r.evaluations;
    if (f < best_f) {
      best_f = f;
      best = x;
    }
    std::printf("lambda %4d: %-10s after %6d evaluations, f = %.6g\n", lambda,
                stopName(r.reason), r.evaluations, f);
  }
  std::printf("best %.6g after %d evaluations\n", best_f, spent);
  return 0;
}
