// Benchmark of the CMA-ES local search, measured from outside the library
// through the facade only. Run it on a Release build:
//
//   ./build/bench/cmaes_bench
//
// 1. Time per generation at N = 10, 30, 100, 300 on a sphere with the box
//    active, split into the eigendecomposition (EigenValues on an N x N
//    SymmetricMatrix, timed separately on the covariance matrix a search
//    left behind) and everything else.
// 2. At N = 10: the search's own cost per evaluation (a generation minus
//    its objective calls, per offspring) against drawing one offspring's
//    normal deviates with randn and multiplying them by BD.
// 3. The cost of one CMAESC::apply call at N = 10 with a budget of 100.
//
// Generations are counted with the stop predicate, which the search calls
// once before every generation: returning true on call G + 1 gives exactly
// G generations, all of them adapted (the budget is set far above).
#include "cmaes.h"
#include "random.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Smallest of `reps` timings of f(), in seconds: the least disturbed run.
double minTime(int reps, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const Clock::time_point t0 = Clock::now();
    f();
    best = std::min(best, secondsSince(t0));
  }
  return best;
}

long evaluations = 0;
volatile double sink = 0.0;  // keeps timed results alive

double sphere(double* x, int n, void*) {
  ++evaluations;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

int finishAfter = 0;  // generations to allow
int finishCalls = 0;
bool stopAfterGenerations(double) { return ++finishCalls > finishAfter; }

const double kLower = -5.0;
const double kUpper = 5.0;

std::vector<double> startPoint(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 3.0 * std::sin(1.0 + i);  // inside the box
  return x;
}

struct RunResult {
  double seconds;
  long evals;
  LocalSearchParamsCMAES* state;  // owned by the caller
};

// One search of exactly `generations` adapted generations from a fresh state.
RunResult runGenerations(int n, int generations) {
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setMaxEval(1 << 30);
  ls.setFinish(stopAfterGenerations);
  LocalSearchParamsPtr state = ls.getInitParams(1.0);
  std::vector<double> x = startPoint(n);
  double f = sphere(x.data(), n, nullptr);
  finishAfter = generations;
  finishCalls = 0;
  evaluations = 0;
  const Clock::time_point t0 = Clock::now();
  ls.apply(x.data(), &f, nullptr, state);
  const double s = secondsSince(t0);
  return {s, evaluations, static_cast<LocalSearchParamsCMAES*>(state)};
}

struct GenerationFigures {
  int n;
  int lambda;
  double generation;  // seconds per generation
  double eigen;       // seconds per EigenValues call
  LocalSearchParamsCMAES* state;
};

GenerationFigures measureGeneration(int n, int g1, int g2, int reps) {
  // Per generation: the difference of two searches that differ only in the
  // number of generations, so set-up and write-back cancel out.
  double t1 = 1e300, t2 = 1e300;
  long e1 = 0, e2 = 0;
  LocalSearchParamsCMAES* last = nullptr;
  for (int r = 0; r < reps; ++r) {
    RunResult a = runGenerations(n, g1);
    t1 = std::min(t1, a.seconds);
    e1 = a.evals;
    delete a.state;
    RunResult b = runGenerations(n, g2);
    t2 = std::min(t2, b.seconds);
    e2 = b.evals;
    delete last;
    last = b.state;
  }
  GenerationFigures out;
  out.n = n;
  out.lambda = static_cast<int>((e2 - e1) / (g2 - g1));
  out.generation = (t2 - t1) / (g2 - g1);
  out.state = last;

  // The decomposition the search does once per generation, on the
  // covariance matrix it actually adapted.
  NEWMAT::SymmetricMatrix S(n);
  S << last->C;
  NEWMAT::DiagonalMatrix D(n);
  NEWMAT::Matrix V(n, n);
  int inner = std::max(1, 20000000 / (n * n * n));
  out.eigen = minTime(reps, [&] {
                for (int i = 0; i < inner; ++i) {
                  NEWMAT::EigenValues(S, D, V);
                  sink = sink + D(1);
                }
              }) /
              inner;
  return out;
}

struct SamplingFigures {
  double newmat;  // randn(N, lambda) per offspring + BD * z, seconds per offspring
  double plain;   // N Random::normal + a plain loop mat-vec, seconds per offspring
  double objective;
};

SamplingFigures measureSampling(const GenerationFigures& g) {
  const int n = g.n;
  const int lambda = g.lambda;
  const NEWMAT::Matrix BD = g.state->BD;
  const int rounds = 20000;
  SamplingFigures out;

  out.newmat = minTime(5, [&] {
                 for (int r = 0; r < rounds; ++r) {
                   NEWMAT::Matrix arz = randn(n, lambda);
                   for (int k = 1; k <= lambda; ++k) {
                     NEWMAT::ColumnVector y = BD * arz.Column(k);
                     sink = sink + y(1);
                   }
                 }
               }) /
               (double(rounds) * lambda);

  std::vector<double> bd(n * n), z(n), y(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) bd[i * n + j] = BD(i + 1, j + 1);
  out.plain = minTime(5, [&] {
                for (int r = 0; r < rounds * lambda; ++r) {
                  for (int i = 0; i < n; ++i) z[i] = Random::normal(1.0);
                  for (int i = 0; i < n; ++i) {
                    double s = 0.0;
                    for (int j = 0; j < n; ++j) s += bd[i * n + j] * z[j];
                    y[i] = s;
                  }
                  sink = sink + y[0];
                }
              }) /
              (double(rounds) * lambda);

  std::vector<double> x = startPoint(n);
  const int calls = 2000000;
  out.objective = minTime(5, [&] {
                    for (int r = 0; r < calls; ++r) {
                      x[r % n] += 1e-9;
                      sink = sink + sphere(x.data(), n, nullptr);
                    }
                  }) /
                  calls;
  return out;
}

struct ApplyFigures {
  double perCall;
  double objectivePerCall;
  long evalsPerCall;  // -1 when calls differ
  int resets;
};

// Many short searches, as a memetic optimiser makes them: a pool of members,
// each with its own record, restarted from a new point on every call.
ApplyFigures measureApply(int n, int budget, int calls, double objective) {
  const int members = 10;
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setMaxEval(budget);
  std::vector<LocalSearchParamsPtr> state(members);
  for (auto& s : state) s = ls.getInitParams(2.5);

  ApplyFigures out{0.0, 0.0, 0, 0};
  std::vector<double> x(n);
  unsigned lcg = 12345u;
  auto uniform = [&] {
    lcg = lcg * 1664525u + 1013904223u;
    return kLower + (kUpper - kLower) * ((lcg >> 8) / 16777216.0);
  };
  double total = 0.0;
  long firstEvals = -2;
  for (int c = 0; c < calls; ++c) {
    auto* rec = static_cast<LocalSearchParamsCMAES*>(state[c % members]);
    // Keep the step size in a sane range so no call degenerates (outside
    // the timing).
    if (!(rec->sigma > 1e-6 && rec->sigma < 1e6)) {
      rec->reset(2.5);
      ++out.resets;
    }
    for (double& v : x) v = uniform();
    double f = sphere(x.data(), n, nullptr);
    evaluations = 0;
    const Clock::time_point t0 = Clock::now();
    ls.apply(x.data(), &f, nullptr, rec);
    total += secondsSince(t0);
    if (firstEvals == -2) firstEvals = evaluations;
    if (evaluations != firstEvals) firstEvals = -1;
    sink = sink + f;
  }
  for (LocalSearchParams* s : state) delete s;
  out.perCall = total / calls;
  out.evalsPerCall = firstEvals;
  out.objectivePerCall = out.evalsPerCall > 0 ? out.evalsPerCall * objective : 0.0;
  return out;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  // "cmaes_bench profile N G": one search of G generations at dimension N
  // and nothing else, to run under perf or callgrind.
  if (argc == 4 && std::string(argv[1]) == "profile") {
    const int n = std::atoi(argv[2]);
    const int g = std::atoi(argv[3]);
    RunResult r = runGenerations(n, g);
    std::printf("N = %d, %d generations, %ld evaluations, %.3f s\n", n, g, r.evals, r.seconds);
    delete r.state;
    return 0;
  }
#ifndef NDEBUG
  std::printf("note: assertions are on; time a Release build for meaningful figures\n\n");
#endif
  std::printf("CMA-ES local search, sphere in the box [-5, 5]^N (box handling active)\n\n");

  struct Plan {
    int n, g1, g2, reps;
  };
  const Plan plans[] = {{10, 20, 220, 7}, {30, 10, 110, 5}, {100, 5, 45, 3}, {300, 2, 12, 3}};

  std::printf("Time per generation\n");
  std::printf("     N  lambda   generation   EigenValues  everything else  share of else\n");
  std::vector<GenerationFigures> gens;
  bool shareGoal = true;
  for (const Plan& p : plans) {
    GenerationFigures g = measureGeneration(p.n, p.g1, p.g2, p.reps);
    const double rest = g.generation - g.eigen;
    const double share = rest / g.generation;
    if (p.n >= 100 && share > 0.25) shareGoal = false;
    std::printf("%6d  %6d  %9.1f us  %9.1f us     %9.1f us        %5.1f %%\n", g.n, g.lambda,
                g.generation * 1e6, g.eigen * 1e6, rest * 1e6, share * 100.0);
    std::fflush(stdout);
    gens.push_back(g);
  }
  std::printf("goal (N >= 100: everything else at most 25 %% of a generation): %s\n\n",
              verdict(shareGoal));

  const GenerationFigures& g10 = gens.front();
  const SamplingFigures s = measureSampling(g10);
  const double perOffspring = g10.generation / g10.lambda;
  const double overhead = perOffspring - s.objective;
  const double ratio = overhead / s.newmat;
  std::printf("N = 10, per offspring\n");
  std::printf("  whole generation / lambda              %8.1f ns\n", perOffspring * 1e9);
  std::printf("  objective call (sphere)                %8.1f ns\n", s.objective * 1e9);
  std::printf("  search overhead (the difference)       %8.1f ns\n", overhead * 1e9);
  std::printf("    of which EigenValues / lambda        %8.1f ns\n", g10.eigen / g10.lambda * 1e9);
  std::printf("  randn + BD * z with newmat             %8.1f ns\n", s.newmat * 1e9);
  std::printf("  the same with plain loops              %8.1f ns\n", s.plain * 1e9);
  std::printf("  overhead / (randn + BD * z)            %8.2f\n", ratio);
  std::printf("goal (overhead within 3x of randn + BD * z): %s\n\n", verdict(ratio <= 3.0));

  const int budget = 100;
  const int calls = 20000;
  const ApplyFigures a = measureApply(10, budget, calls, s.objective);
  std::printf("CMAESC::apply at N = 10, budget %d, %d calls over 10 records\n", budget, calls);
  std::printf("  time per call                          %8.2f us\n", a.perCall * 1e6);
  if (a.evalsPerCall > 0) {
    std::printf("  objective calls per apply              %8ld\n", a.evalsPerCall);
    std::printf("  time per evaluation                    %8.1f ns\n",
                a.perCall / a.evalsPerCall * 1e9);
    std::printf("  search overhead per evaluation         %8.1f ns  (%.2fx randn + BD * z)\n",
                (a.perCall - a.objectivePerCall) / a.evalsPerCall * 1e9,
                (a.perCall - a.objectivePerCall) / a.evalsPerCall / s.newmat);
  } else {
    std::printf("  objective calls per apply differ between calls\n");
  }
  if (a.resets > 0) std::printf("  records reset (step size out of range) %8d\n", a.resets);

  for (GenerationFigures& g : gens) delete g.state;
  return 0;
}
