// Ask and tell: the caller evaluates each generation itself, here all its
// points at once (where a cluster, MPI or a thread pool would take them),
// and the search ends with its reason.
#include <cmaes_ls/cmaes.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

double ellipsoid(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (i + 1) * (x[i] - 1.0) * (x[i] - 1.0);
  return s;
}

// The generation's values in one go.
void evaluateAll(const double* points, int count, int dim, double* values) {
  for (int k = 0; k < count; ++k) values[k] = ellipsoid(points + k * dim, dim);
}

}  // namespace

int main() {
  const int n = 4;
  Random::setSeed(3);
  CMAESC facade(ellipsoid, n);
  facade.setMaxEval(2000);
  CMAESStopRules rules;
  rules.tolx = 1e-8;
  facade.setStopRules(rules);
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(0.5);

  std::vector<double> x(n, 0.0);
  CMAESAskTell search = facade.start(x.data(), ellipsoid(x.data(), n), record.get(), nullptr);
  std::vector<double> points(search.capacity() * n), values(search.capacity());
  while (!search.done()) {
    const int count = search.ask(points.data());
    evaluateAll(points.data(), count, n, values.data());
    search.tell(values.data());
  }
  const CMAESResult r = search.result();
  std::printf("stopped by %s after %d generations, %d evaluations\n", stopName(r.reason),
              r.generations, r.evaluations);
  std::printf("best %.3e at %.6f %.6f %.6f %.6f\n", r.fitness, x[0], x[1], x[2], x[3]);
  return 0;
}
