// The opt-in lazy decomposition (CMAESC::setDecompositionInterval(-1))
// against the default, which decomposes C every generation:
//
//   ./build/bench/cmaes_lazy_bench [SEEDS [N...]]      evaluations to 1e-8
//   ./build/bench/cmaes_lazy_bench time [N...]         seconds per generation
//   ./build/bench/cmaes_lazy_bench one N FUNCTION SEED INTERVAL
//                                                       one search's evaluations
//
// The first form runs SEEDS searches (default 15) per function and mode at
// each N (default 30 and 100) on the ellipsoid (axis scales 1 .. 1e3, so
// condition 1e6), the rotated ellipsoid (the same after a fixed random
// rotation) and Rosenbrock, from x_i = 1 + 0.1 sin(i) (Rosenbrock: x_i = 0)
// with step size 0.5 and no box, until the fitness falls below 1e-8 or
// 3e6 evaluations; it prints the medians of the evaluations of the searches
// that reached the target, how many did, and lazy / default. The second
// form times 30 generations on the sphere at N (default 1000 and 2000),
// both modes, with the interval the automatic choice gives, and the
// exponent of the default's growth between successive sizes. The third runs
// one search of the first form (FUNCTION: ellipsoid, rotated or rosenbrock;
// INTERVAL 0 for the default, -1 for the lazy choice) and prints its
// evaluations (-1: not reached), so that seeds can run as separate
// processes at large N. The budget is 3e6 evaluations, or 100 N^2 where
// that is more (a search at N = 300 needs about 4e6).
#include "cmaes.h"
#include "bench_timing.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bench;

const double kTarget = 1e-8;
const int kBudget = 3000000;

int budgetFor(int n) { return std::max(kBudget, 100 * n * n); }

int dim = 0;
std::vector<double> rotation;  // dim x dim orthogonal, row-major
std::vector<double> scratch;

double ellipsoidOf(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::pow(1e6, double(i) / (n - 1)) * x[i] * x[i];
  return s;
}

double ellipsoid(double* x, int n, void*) { return ellipsoidOf(x, n); }

double rotatedEllipsoid(double* x, int n, void*) {
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += rotation[i * n + j] * x[j];
    scratch[i] = s;
  }
  return ellipsoidOf(scratch.data(), n);
}

double rosenbrock(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double a = x[i + 1] - x[i] * x[i], b = 1.0 - x[i];
    s += 100.0 * a * a + b * b;
  }
  return s;
}

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

// Gram-Schmidt on a Gaussian matrix.
void makeRotation(int n) {
  std::mt19937_64 rng(2024);
  std::normal_distribution<double> normal;
  rotation.assign(static_cast<size_t>(n) * n, 0.0);
  for (double& v : rotation) v = normal(rng);
  for (int i = 0; i < n; ++i) {
    double* r = &rotation[i * n];
    for (int k = 0; k < i; ++k) {
      const double* q = &rotation[k * n];
      double d = 0.0;
      for (int j = 0; j < n; ++j) d += r[j] * q[j];
      for (int j = 0; j < n; ++j) r[j] -= d * q[j];
    }
    double len = 0.0;
    for (int j = 0; j < n; ++j) len += r[j] * r[j];
    len = std::sqrt(len);
    for (int j = 0; j < n; ++j) r[j] /= len;
  }
  scratch.assign(n, 0.0);
}

bool reached(double best) { return best < kTarget; }

// Evaluations to the target, or -1.
int evaluationsToTarget(tCMAESEval f, bool rosen, int n, unsigned seed, int interval) {
  CMAESC ls(f, n);
  RandomSource source(seed);
  ls.setRandomSource(&source);
  ls.setDecompositionInterval(interval);
  ls.setNoticeHandler([](const char*) {});  // a diverging seed's notices say nothing here
  ls.setMaxEval(budgetFor(n));
  ls.setFinish(reached);
  std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.5);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = rosen ? 0.0 : 1.0 + 0.1 * std::sin(1.0 + i);
  double fx = f(x.data(), n, nullptr);
  ls.apply(x.data(), &fx, nullptr, record.get());
  return fx < kTarget ? ls.lastResult().evaluations : -1;
}

void evaluationsTable(int seeds, const std::vector<int>& sizes) {
  struct Function {
    const char* name;
    tCMAESEval f;
    bool rosen;
  };
  const Function functions[] = {{"ellipsoid", ellipsoid, false},
                                {"rotated ellipsoid", rotatedEllipsoid, false},
                                {"Rosenbrock", rosenbrock, true}};
  std::printf("Evaluations to f < 1e-8, medians over the searches that reached it (of %d seeds)\n",
              seeds);
  std::printf("%5s  %-18s %12s %7s %12s %7s %8s\n", "N", "function", "default", "reached",
              "lazy", "reached", "lazy/def");
  for (const int n : sizes) {
    dim = n;
    makeRotation(n);
    for (const Function& fn : functions) {
      std::vector<double> plain, lazy;
      for (int s = 1; s <= seeds; ++s) {
        const int a = evaluationsToTarget(fn.f, fn.rosen, n, s, 0);
        const int b = evaluationsToTarget(fn.f, fn.rosen, n, s, -1);
        if (a > 0) plain.push_back(a);
        if (b > 0) lazy.push_back(b);
      }
      const double mp = plain.empty() ? 0.0 : median(plain);
      const double ml = lazy.empty() ? 0.0 : median(lazy);
      std::printf("%5d  %-18s %12.0f %4zu/%-2d %12.0f %4zu/%-2d %8.3f\n", n, fn.name, mp,
                  plain.size(), seeds, ml, lazy.size(), seeds, mp > 0 ? ml / mp : 0.0);
      std::fflush(stdout);
    }
  }
}

double secondsPerGeneration(int n, int interval, int generations) {
  CMAESC ls(sphere, n, -5.0, 5.0);
  ls.setDecompositionInterval(interval);
  const int lambda = 4 + static_cast<int>(std::floor(3.0 * std::log(static_cast<double>(n))));
  ls.setMaxEval(lambda * (generations + 1));
  std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.3);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(1.0 + i);
  double f = sphere(x.data(), n, nullptr);
  const Clock::time_point t0 = Clock::now();
  ls.apply(x.data(), &f, nullptr, record.get());
  return secondsSince(t0) / (generations + 1);
}

// The `one` form: prints "N function seed interval evaluations".
int oneSearch(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: cmaes_lazy_bench one N FUNCTION SEED INTERVAL\n");
    return 2;
  }
  const int n = std::atoi(argv[2]);
  const std::string name = argv[3];
  const unsigned seed = static_cast<unsigned>(std::atoi(argv[4]));
  const int interval = std::atoi(argv[5]);
  tCMAESEval f = name == "ellipsoid" ? ellipsoid
                 : name == "rotated" ? rotatedEllipsoid
                 : name == "rosenbrock" ? rosenbrock
                                        : nullptr;
  if (!f || n < 2) {
    std::fprintf(stderr, "cmaes_lazy_bench one: N >= 2; ellipsoid, rotated or rosenbrock\n");
    return 2;
  }
  dim = n;
  makeRotation(n);
  const int evaluations = evaluationsToTarget(f, name == "rosenbrock", n, seed, interval);
  std::printf("%d %s %u %d %d\n", n, name.c_str(), seed, interval, evaluations);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "one") return oneSearch(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "time") {
    std::vector<int> sizes;
    for (int k = 2; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {1000, 2000};
    std::printf("Seconds per generation on the sphere, 30 generations, one thread\n");
    std::printf("%6s %12s %12s %8s\n", "N", "default", "lazy", "lazy/def");
    std::vector<double> plain;
    for (const int n : sizes) {
      const double a = secondsPerGeneration(n, 0, 30);
      const double b = secondsPerGeneration(n, -1, 30);
      plain.push_back(a);
      std::printf("%6d %12.3e %12.3e %8.3f\n", n, a, b, b / a);
      std::fflush(stdout);
    }
    for (size_t k = 1; k < sizes.size(); ++k)
      std::printf("default grows as N^%.2f from N = %d to %d\n",
                  std::log(plain[k] / plain[k - 1]) /
                      std::log(static_cast<double>(sizes[k]) / sizes[k - 1]),
                  sizes[k - 1], sizes[k]);
    return 0;
  }
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 15;
  std::vector<int> sizes;
  for (int k = 2; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {30, 100};
  if (seeds < 1) {
    std::fprintf(stderr, "usage: cmaes_lazy_bench [SEEDS [N...]] | time [N...]\n");
    return 2;
  }
  evaluationsTable(seeds, sizes);
  return 0;
}
