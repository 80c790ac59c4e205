// The C++ side of the Python module's benchmark: the time of one apply at
// N = 10 with budget 100 and an objective that costs nothing (x[0]), the
// same search the Python benchmark makes through the module.
//
//   python_baseline [REPEATS]    prints "cpp_apply_seconds <t>", the best of
//                                five rounds of REPEATS applies each
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/random.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const int kDim = 10;
const int kBudget = 100;

double firstCoordinate(double* x, int, void*) { return x[0]; }

// One round: REPEATS searches, each from the same start with a fresh
// state and the same seed, so that every search does the same work.
double secondsPerApply(CMAESC& ls, int repeats) {
  double sink = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) {
    Random::setSeed(1);
    std::unique_ptr<LocalSearchParams> state(ls.getInitParams(1.0));
    std::vector<double> x(kDim, 0.5);
    double f = x[0];
    ls.apply(x.data(), &f, nullptr, state.get());
    sink += f;
  }
  const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
  if (sink == 12345.678) std::puts("");  // keeps the searches
  return t.count() / repeats;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 2000;
  CMAESC ls(firstCoordinate, kDim);
  ls.setMaxEval(kBudget);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) best = std::min(best, secondsPerApply(ls, repeats));
  std::printf("cpp_apply_seconds %.9g\n", best);
  return 0;
}
