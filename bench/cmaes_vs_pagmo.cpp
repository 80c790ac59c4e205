// This library's CMA-ES beside pagmo2's, per generation, on one sphere:
//
//   ./build/bench/cmaes_vs_pagmo [REPS [GENERATIONS [MAX_N]]]   (Release build)
//
// At N = 10, 50, 100, 200 and 500 (lambda 10, 15, 17, 19 and 22, the
// library's own choice, given to pagmo2 as its population size) both run
// GENERATIONS generations (default 50) from the same start point with step
// size 0.3, inside the box [-5, 5]^N, which neither search comes near: the
// library's box handler is active but never has to repair a point, and
// pagmo2 runs without bound handling (the objective counts the calls
// outside the box, and the count is printed). The two searches alternate, REPS
// times (default 7), so that a drift of the machine's speed hits both; the
// ratio is taken within each repetition and the medians are printed.
// MAX_N leaves out the larger dimensions.
//
// Built against pagmo2 only when it is installed (Debian's libpagmo-dev);
// otherwise this program says so and exits.
#include "cmaes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef HAVE_PAGMO
#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;

const double kLower = -5.0;
const double kUpper = 5.0;
const double kSigma = 0.3;

// Objective calls on a point outside the box, by either search.
long libraryOutside = 0, pagmoOutside = 0;

double sphere(const double* x, int n, long* outside) {
  double s = 0.0;
  bool out = false;
  for (int i = 0; i < n; ++i) {
    out = out || x[i] < kLower || x[i] > kUpper;
    s += x[i] * x[i];
  }
  if (out) ++*outside;
  return s;
}

long libraryCalls = 0;
double sphereObjective(double* x, int n, void*) {
  ++libraryCalls;
  return sphere(x, n, &libraryOutside);
}

std::vector<double> startPoint(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(1.0 + i);
  return x;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// The library's search stops through its predicate, called once before
// each generation: true on call G + 1 gives exactly G generations.
int generationsLeft = 0;
bool stopAfterGenerations(double) { return generationsLeft-- <= 0; }

// Short searches are repeated for at least this long, and their time per
// generation averaged, so that the clock's resolution and a single
// disturbance matter little.
const double kMinSeconds = 0.2;

template <class F>
double perGeneration(int generations, F search) {
  double total = 0.0;
  int runs = 0;
  do {
    total += search();
    ++runs;
  } while (total < kMinSeconds);
  return total / runs / generations;
}

// Seconds of one search of `generations` generations.
double librarySeconds(int n, int generations, int* lambda) {
  CMAESC ls(sphereObjective, n, kLower, kUpper);
  ls.setMaxEval(1 << 30);
  ls.setFinish(stopAfterGenerations);
  LocalSearchParamsPtr state = ls.getInitParams(kSigma);
  std::vector<double> x = startPoint(n);
  double f = sphere(x.data(), n, &libraryOutside);
  generationsLeft = generations;
  libraryCalls = 0;
  const Clock::time_point t0 = Clock::now();
  ls.apply(x.data(), &f, nullptr, state);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  delete state;
  *lambda = static_cast<int>(libraryCalls / generations);
  return s;
}

#ifdef HAVE_PAGMO
struct Sphere {
  unsigned dim = 1;
  pagmo::vector_double fitness(const pagmo::vector_double& x) const {
    return {sphere(x.data(), static_cast<int>(x.size()), &pagmoOutside)};
  }
  std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
    return {pagmo::vector_double(dim, kLower), pagmo::vector_double(dim, kUpper)};
  }
};

// The same search by pagmo2: lambda individuals at the start point, none of
// its stopping tolerances reachable, so it runs every generation.
double pagmoSeconds(int n, int lambda, int generations) {
  Sphere sp;
  sp.dim = static_cast<unsigned>(n);
  pagmo::problem prob{sp};
  pagmo::population pop{prob, 0u, 42u};
  const std::vector<double> x0 = startPoint(n);
  for (int k = 0; k < lambda; ++k) pop.push_back(x0);
  // pagmo2 scales its step size by the width of the box.
  const double sigma0 = kSigma / (kUpper - kLower);
  pagmo::cmaes algo(static_cast<unsigned>(generations), -1, -1, -1, -1, sigma0, 0.0, 0.0, false,
                    false, 42u);
  const Clock::time_point t0 = Clock::now();
  pop = algo.evolve(pop);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef HAVE_PAGMO
  (void)argc;
  (void)argv;
  std::printf("pagmo2 is not installed (Debian: libpagmo-dev); the comparison is skipped.\n");
  return 0;
#else
  const int reps = argc > 1 ? std::atoi(argv[1]) : 7;
  const int generations = argc > 2 ? std::atoi(argv[2]) : 50;
  const int maxN = argc > 3 ? std::atoi(argv[3]) : 500;
  if (reps < 1 || generations < 1) {
    std::fprintf(stderr, "usage: cmaes_vs_pagmo [REPS [GENERATIONS [MAX_N]]]\n");
    return 2;
  }
  const int dims[] = {10, 50, 100, 200, 500};
  std::printf("Seconds per generation, medians of %d interleaved repetitions of %d generations\n",
              reps, generations);
  std::printf("%6s %7s %12s %12s %8s %8s %8s\n", "N", "lambda", "library", "pagmo2", "ratio",
              "min", "max");
  for (const int n : dims) {
    if (n > maxN) break;
    std::vector<double> lib, pag, ratio;
    int lambda = 0;
    for (int r = 0; r < reps; ++r) {
      const double a =
          perGeneration(generations, [&] { return librarySeconds(n, generations, &lambda); });
      const double b =
          perGeneration(generations, [&] { return pagmoSeconds(n, lambda, generations); });
      lib.push_back(a);
      pag.push_back(b);
      ratio.push_back(a / b);
    }
    std::printf("%6d %7d %12.3e %12.3e %8.3f %8.3f %8.3f\n", n, lambda, median(lib), median(pag),
                median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    std::fflush(stdout);
  }
  std::printf("ratio = library / pagmo2 per generation; objective calls outside the box: "
              "library %ld, pagmo2 %ld\n",
              libraryOutside, pagmoOutside);
  return 0;
#endif
}
