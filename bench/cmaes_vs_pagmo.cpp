// This library's CMA-ES beside pagmo2's and DEAP's, per generation, on one
// sphere:
//
//   ./build/bench/cmaes_vs_pagmo [REPS [GENERATIONS [MAX_N [THREADS]]]]   (Release build)
//
// At N = 10, 50, 100, 200, 500 and 1000 (lambda 10, 15, 17, 19, 22 and 24,
// the library's own choice, given to the peers as their population size)
// all run GENERATIONS generations (default 50) from the same start point
// with step size 0.3, inside the box [-5, 5]^N, which no search comes near:
// the library's box handler is active but never has to repair a point, and
// pagmo2 runs without bound handling (the objective counts the calls
// outside the box, and the count is printed). The searches alternate, REPS
// times (default 7), so that a drift of the machine's speed hits all; the
// ratios are taken within each repetition and the medians are printed.
// MAX_N leaves out the larger dimensions; pagmo2 is run up to N = 500
// only (above, a generation of it takes seconds). THREADS (default 1) is
// the library's setThreads and DEAP's numpy's OPENBLAS_NUM_THREADS and
// OMP_NUM_THREADS.
//
// pagmo2 is used when the program was built against it (Debian's
// libpagmo-dev). DEAP runs in Debian's /usr/bin/python3 through
// deap_cma_generations.py (Debian's python3-deap; its eigh every generation
// is LAPACK's dsyevd, which is OpenBLAS's once libopenblas0-pthread is
// installed); its column is skipped, saying why, when DEAP is missing or
// numpy's LAPACK is not OpenBLAS. A missing peer's column reads "-".
// DEAP's command runs with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset, so
// that OpenBLAS picks its own kernel as it does for users; the program
// prints that kernel and the machine's load before and after.
#include "bench_timing.h"
#include "cmaes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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
int libraryThreads = 1;

double librarySeconds(int n, int generations, int* lambda) {
  CMAESC ls(sphereObjective, n, kLower, kUpper);
  ls.setThreads(libraryThreads);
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

const int kPagmoMaxN = 500;

#ifndef DEAP_SCRIPT
#define DEAP_SCRIPT "deap_cma_generations.py"
#endif

// DEAP's seconds per generation, from its script; a negative value when it
// cannot run, with the reason in *why.
double deapSeconds(int n, int lambda, int generations, int threads, std::string* why,
                   std::string* kernel = nullptr) {
  const std::string command = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE"
                              " OPENBLAS_NUM_THREADS=" + std::to_string(threads) +
                              " OMP_NUM_THREADS=" + std::to_string(threads) +
                              " /usr/bin/python3 " DEAP_SCRIPT " " + std::to_string(n) + " " +
                              std::to_string(lambda) + " " + std::to_string(generations) +
                              " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *why = "could not start /usr/bin/python3";
    return -1.0;
  }
  char line[256] = {0};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  double seconds = 0.0;
  char lapack[64] = {0};
  char core[64] = {0};
  const int fields = read ? std::sscanf(line, "%lf %63s %63s", &seconds, lapack, core) : 0;
  if (fields < 2) {
    *why = "DEAP or numpy is not installed for /usr/bin/python3 (Debian: python3-deap)";
    return -1.0;
  }
  if (std::string(lapack) != "openblas") {
    *why = "numpy's LAPACK is not OpenBLAS (Debian: libopenblas0-pthread)";
    return -1.0;
  }
  if (kernel) *kernel = fields == 3 ? core : "unknown";
  return seconds;
}

void printRatio(const std::vector<double>& r) {
  if (r.empty()) {
    std::printf(" %22s", "-");
    return;
  }
  std::printf(" %6.3f (%.3f-%.3f)", median(r), *std::min_element(r.begin(), r.end()),
              *std::max_element(r.begin(), r.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::atoi(argv[1]) : 7;
  const int generations = argc > 2 ? std::atoi(argv[2]) : 50;
  const int maxN = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
  libraryThreads = threads;
  if (reps < 1 || generations < 1 || threads < 1) {
    std::fprintf(stderr, "usage: cmaes_vs_pagmo [REPS [GENERATIONS [MAX_N [THREADS]]]]\n");
    return 2;
  }
#ifndef HAVE_PAGMO
  std::printf("pagmo2 is not installed (Debian: libpagmo-dev); its column is skipped.\n");
#endif
  std::printf("machine load (/proc/loadavg) at the start: %s\n", bench::machineLoad().c_str());
#ifdef HAVE_PAGMO
  std::printf("pagmo2: its own linear algebra (Eigen) in this process, no OpenBLAS\n");
#endif
  std::string deapMissing;
  {
    std::string why, kernel;
    if (deapSeconds(2, 4, 1, threads, &why, &kernel) < 0.0)
      deapMissing = why;
    else
      std::printf("DEAP: numpy on OpenBLAS, kernel %s (OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE "
                  "unset for its command)\n",
                  kernel.c_str());
  }
  if (!deapMissing.empty())
    std::printf("DEAP is skipped: %s.\n", deapMissing.c_str());
  const int dims[] = {10, 50, 100, 200, 500, 1000};
  std::printf("Seconds per generation, medians of %d interleaved repetitions of %d generations; "
              "the library and DEAP's numpy with %d thread(s)\n",
              reps, generations, threads);
  std::printf("%6s %7s %11s %11s %11s %22s %22s %22s\n", "N", "lambda", "library", "pagmo2",
              "DEAP", "library/pagmo2", "library/DEAP", "library/fastest peer");
  for (const int n : dims) {
    if (n > maxN) break;
    std::vector<double> lib, pag, deap, toPagmo, toDeap, toFastest;
    int lambda = 0;
    for (int r = 0; r < reps; ++r) {
      const double a =
          perGeneration(generations, [&] { return librarySeconds(n, generations, &lambda); });
      lib.push_back(a);
      double fastest = -1.0;
#ifdef HAVE_PAGMO
      if (n <= kPagmoMaxN) {
        const double b =
            perGeneration(generations, [&] { return pagmoSeconds(n, lambda, generations); });
        pag.push_back(b);
        toPagmo.push_back(a / b);
        fastest = b;
      }
#endif
      if (deapMissing.empty()) {
        std::string why;
        const double c = deapSeconds(n, lambda, generations, threads, &why);
        if (c > 0.0) {
          deap.push_back(c);
          toDeap.push_back(a / c);
          fastest = (fastest < 0.0) ? c : std::min(fastest, c);
        }
      }
      if (fastest > 0.0) toFastest.push_back(a / fastest);
    }
    std::printf("%6d %7d %11.3e", n, lambda, median(lib));
    for (const std::vector<double>* peer : {&pag, &deap}) {
      if (peer->empty())
        std::printf(" %11s", "-");
      else
        std::printf(" %11.3e", median(*peer));
    }
    printRatio(toPagmo);
    printRatio(toDeap);
    printRatio(toFastest);
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("ratios: library / peer per generation, median (min-max) over the repetitions; "
              "pagmo2 up to N = %d; objective calls outside the box: library %ld, pagmo2 %ld\n",
              kPagmoMaxN, libraryOutside, pagmoOutside);
  std::printf("machine load (/proc/loadavg) at the end: %s\n", bench::machineLoad().c_str());
  return 0;
}
