// The library's own symmetric eigensolver against LAPACK's dsyevd (and
// newmat's EigenValues, whose bits it reproduces), per decomposition:
//
//   OPENBLAS_NUM_THREADS=1 ./build/bench/symeig_bench [-t THREADS] [REPS [N...]]
//
// (Release build). THREADS (default 1) is the own solver's thread count;
// set OPENBLAS_NUM_THREADS to the same for a fair dsyevd.
// Default sizes 10, 30, 100, 300, 1000; REPS (default 7) interleaved
// repetitions, medians printed. Two matrices per size: the covariance
// matrix a search has adapted (50 generations on the sphere, as in
// cmaes_vs_pagmo) and a random positive definite one. The own solver's
// time is split into its phases. dsyevd is timed only when the benchmark
// was linked against LAPACK (Debian: liblapack-dev; with OpenBLAS
// installed the same library is OpenBLAS's); newmat only up to N = 300.
// It runs with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset (it starts
// itself again without them, since OpenBLAS reads them as it loads), so
// dsyevd runs on the kernel OpenBLAS picks; it prints that kernel and the
// machine's load.
#include "cmaes.h"
#include "bench_timing.h"
#include "linalg/simd_variant.h"
#include "linalg/symeig.h"
#include "linalg/thread_pool.h"

#include <newmat/newmatap.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef HAVE_LAPACK
extern "C" void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a,
                        const int* lda, double* w, double* work, const int* lwork, int* iwork,
                        const int* liwork, int* info);
#endif

namespace {

using namespace bench;

volatile double sink = 0.0;

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

int generationsLeft = 0;
bool stopAfterGenerations(double) { return generationsLeft-- <= 0; }

// C after `generations` generations of a search on the sphere.
std::vector<double> adaptedCovariance(int n, int generations) {
  CMAESC ls(sphere, n, -5.0, 5.0);
  ls.setMaxEval(1 << 30);
  ls.setFinish(stopAfterGenerations);
  LocalSearchParamsPtr state = ls.getInitParams(0.3);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(1.0 + i);
  double f = sphere(x.data(), n, nullptr);
  generationsLeft = generations;
  ls.apply(x.data(), &f, nullptr, state);
  const NEWMAT::Matrix& C = static_cast<LocalSearchParamsCMAES*>(state)->C;
  std::vector<double> c(C.Store(), C.Store() + C.Storage());
  delete state;
  return c;
}

// X X^T / n + I for a standard normal n x n X.
std::vector<double> randomPositiveDefinite(int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<double> x(static_cast<size_t>(n) * n), a(x.size());
  for (double& v : x) v = normal(rng);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += x[i * n + k] * x[j * n + k];
      a[i * n + j] = a[j * n + i] = s / n + (i == j ? 1.0 : 0.0);
    }
  return a;
}

struct Figures {
  std::vector<double> own, reduce, accumulate, diagonalise, finish, lapack, newmat, ratio;
};

double ownSeconds(cmaes_ls::detail::symeig::SymmetricEigen& solver, const std::vector<double>& a, Figures& fig) {
  const int n = solver.size();
  std::vector<double> values(n), vectors(a.size());
  solver.timePhases(true);
  const double t = timeFor(0.05, [&] {
    if (!solver.decompose(a.data(), values.data(), vectors.data())) std::abort();
    sink = sink + values[0];
  });
  const cmaes_ls::detail::symeig::SymmetricEigen::Phases& p = solver.lastPhases();
  fig.reduce.push_back(p.reduce);
  fig.accumulate.push_back(p.accumulate);
  fig.diagonalise.push_back(p.diagonalise);
  fig.finish.push_back(p.finish);
  return t;
}

#ifdef HAVE_LAPACK
double lapackSeconds(const std::vector<double>& a, int n) {
  std::vector<double> copy(a.size()), w(n);
  int lwork = -1, liwork = -1, info = 0;
  double qwork = 0.0;
  int qiwork = 0;
  dsyevd_("V", "L", &n, copy.data(), &n, w.data(), &qwork, &lwork, &qiwork, &liwork, &info);
  lwork = static_cast<int>(qwork);
  liwork = qiwork;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  return timeFor(0.05, [&] {
    copy = a;
    dsyevd_("V", "L", &n, copy.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
            &info);
    sink = sink + w[0];
  });
}
#endif

double newmatSeconds(const std::vector<double>& a, int n) {
  NEWMAT::SymmetricMatrix S(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S(i + 1, j + 1) = a[i * n + j];
  NEWMAT::DiagonalMatrix D;
  NEWMAT::Matrix V;
  return timeFor(0.05, [&] {
    NEWMAT::EigenValues(S, D, V);
    sink = sink + D(1);
  });
}

void report(int n, const char* kind, const Figures& f) {
  const double own = median(f.own);
  std::printf("%6d  %-9s %11.3e  %5.1f %5.1f %5.1f %5.1f", n, kind, own,
              100 * median(f.reduce) / own, 100 * median(f.accumulate) / own,
              100 * median(f.diagonalise) / own, 100 * median(f.finish) / own);
  if (!f.lapack.empty())
    std::printf("  %11.3e %7.2f", median(f.lapack), median(f.ratio));
  else
    std::printf("  %11s %7s", "-", "-");
  if (!f.newmat.empty())
    std::printf("  %11.3e %7.2f\n", median(f.newmat), median(f.newmat) / own);
  else
    std::printf("  %11s %7s\n", "-", "-");
  std::fflush(stdout);
}

// OpenBLAS's name for the kernel it runs, when it is what LAPACK calls.
std::string openblasKernel() {
  using Name = char* (*)();
  void* f = dlsym(RTLD_DEFAULT, "openblas_get_corename");
  if (!f) return "none (not OpenBLAS)";
  Name name = reinterpret_cast<Name>(f);
  return name();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("OPENBLAS_CORETYPE") || std::getenv("OPENBLAS_L2_SIZE")) {
    unsetenv("OPENBLAS_CORETYPE");
    unsetenv("OPENBLAS_L2_SIZE");
    execv("/proc/self/exe", argv);
    std::perror("symeig_bench: could not start itself again");
    return 2;
  }
  int threads = 1;
  if (argc > 2 && std::string(argv[1]) == "-t") {
    threads = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  const int reps = argc > 1 ? std::atoi(argv[1]) : 7;
  std::vector<int> sizes;
  for (int k = 2; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {10, 30, 100, 300, 1000};
  if (reps < 1 || threads < 1) {
    std::fprintf(stderr, "usage: symeig_bench [-t THREADS] [REPS [N...]]\n");
    return 2;
  }
#ifndef HAVE_LAPACK
  std::printf("LAPACK is not linked (Debian: liblapack-dev); the dsyevd column is skipped.\n");
#endif
  const char* blasThreads = std::getenv("OPENBLAS_NUM_THREADS");
#ifdef HAVE_LAPACK
  std::printf("dsyevd: OpenBLAS kernel %s (OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset)\n",
              openblasKernel().c_str());
#endif
  std::printf("machine load (/proc/loadavg) at the start: %s\n", bench::machineLoad().c_str());
  cmaes_ls::detail::ThreadPool pool(threads);
  std::printf("Seconds per decomposition, medians of %d interleaved repetitions; own threads %d; "
              "vector width %s; OPENBLAS_NUM_THREADS=%s\n",
              reps, threads, cmaes_ls::detail::simd::name(cmaes_ls::detail::simd::active()), blasThreads ? blasThreads : "(unset)");
  std::printf("%6s  %-9s %11s  %5s %5s %5s %5s  %11s %7s  %11s %7s\n", "N", "matrix", "own",
              "red%", "acc%", "ql%", "end%", "dsyevd", "own/dsy", "EigenValues", "nm/own");
  for (const int n : sizes) {
    const std::vector<double> kinds[2] = {adaptedCovariance(n, 50), randomPositiveDefinite(n, 7)};
    const char* names[2] = {"adapted", "random"};
    for (int k = 0; k < 2; ++k) {
      cmaes_ls::detail::symeig::SymmetricEigen solver(n);
      solver.setPool(&pool);
      Figures f;
      for (int r = 0; r < reps; ++r) {
        const double own = ownSeconds(solver, kinds[k], f);
        f.own.push_back(own);
#ifdef HAVE_LAPACK
        const double lp = lapackSeconds(kinds[k], n);
        f.lapack.push_back(lp);
        f.ratio.push_back(own / lp);
#endif
        if (n <= 300) f.newmat.push_back(newmatSeconds(kinds[k], n));
      }
      report(n, names[k], f);
    }
  }
  std::printf("red/acc/ql/end: shares of the own time in the reduction, the accumulation, the QL "
              "iteration and the sort and copy-out\n");
  std::printf("machine load (/proc/loadavg) at the end: %s\n", bench::machineLoad().c_str());
  return 0;
}
