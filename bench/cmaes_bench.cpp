// Benchmark of the CMA-ES local search, measured through the facade, the
// run's own step methods and newmat. Run it on a Release build:
//
//   ./build/bench/cmaes_bench                 everything below, ~20 s
//   ./build/bench/cmaes_bench steps N G       only the split of a generation
//                                             into the run's steps (part 4)
//                                             at dimension N, G generations
//   ./build/bench/cmaes_bench profile N G     one search of G generations at
//                                             dimension N, for perf/callgrind
//
// 1. Time per generation at N = 10, 30, 100, 300 on a sphere with the box
//    active, split into the eigendecomposition (the search's own
//    eigensolver, timed separately on the covariance matrix a search left
//    behind) and everything else; newmat's EigenValues on the same matrix
//    is printed beside it.
// 2. At N = 10: the search's own cost per evaluation (a generation minus
//    its objective calls, per offspring) against drawing one offspring's
//    normal deviates with randn and multiplying them by BD.
// 3. The cost of one CMAESC::apply call at N = 10 with a budget of 100.
// 4. Where a generation goes: the run's step methods timed as a search
//    calls them (cmaes_bench_steps.cpp).
// 5. Flat fitness inside the box at growing budgets (cmaes_bench_flat.cpp);
//    "cmaes_bench flat" runs this part alone.
// 6. What the stop rules save (cmaes_bench_stops.cpp); "cmaes_bench stops"
//    runs this part alone.
//
// Generations are timed through the stop predicate, which the search calls
// once before every generation: returning true on call G + 1 gives exactly
// G generations, all of them adapted (the budget is set far above).
#include "cmaes.h"
#include "bench_timing.h"
#include "cmaes_bench.h"
#include "random.h"
#include "linalg/symeig.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

namespace bench {

long evaluations = 0;

double sphere(double* x, int n, void*) {
  ++evaluations;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

std::vector<double> startPoint(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 3.0 * std::sin(1.0 + i);  // inside the box
  return x;
}

}  // namespace bench

namespace {

using namespace bench;

volatile double sink = 0.0;  // keeps timed results alive

// The stop predicate is called once before every generation: its call
// times delimit the generations, and returning true on call G + 1 ends the
// search after exactly G generations, all of them adapted.
int finishAfter = 0;  // generations to allow
std::vector<Clock::time_point> stamps;
bool stopAfterGenerations(double) {
  stamps.push_back(Clock::now());
  return static_cast<int>(stamps.size()) > finishAfter;
}

struct RunResult {
  double seconds;
  long evals;
  double fitness;
  LocalSearchParamsCMAES* state;  // owned by the caller
};

// One search of exactly `generations` adapted generations from a fresh state.
RunResult runGenerations(int n, int generations, int threads = 1) {
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setThreads(threads);
  ls.setMaxEval(1 << 30);
  ls.setFinish(stopAfterGenerations);
  LocalSearchParamsPtr state = ls.getInitParams(1.0);
  std::vector<double> x = startPoint(n);
  double f = sphere(x.data(), n, nullptr);
  finishAfter = generations;
  stamps.clear();
  stamps.reserve(generations + 1);
  evaluations = 0;
  const Clock::time_point t0 = Clock::now();
  ls.apply(x.data(), &f, nullptr, state);
  const double s = secondsSince(t0);
  return {s, evaluations, f, static_cast<LocalSearchParamsCMAES*>(state)};
}

// Cost of one objective call at dimension n (best of 5).
double objectiveCost(int n) {
  std::vector<double> x = startPoint(n);
  const int calls = 2000000 / n;
  return minTime(5, [&] {
           for (int r = 0; r < calls; ++r) {
             x[r % n] += 1e-9;
             sink = sink + sphere(x.data(), n, nullptr);
           }
         }) /
         calls;
}

// Seconds per offspring to draw its normal deviates with randn (a whole
// generation at a time, as the search does) and multiply them by BD.
double samplingCost(const NEWMAT::Matrix& BD, int lambda, double seconds) {
  const int n = BD.Nrows();
  return timeFor(seconds, [&] {
           NEWMAT::Matrix arz = randn(n, lambda);
           for (int k = 1; k <= lambda; ++k) {
             NEWMAT::ColumnVector y = BD * arz.Column(k);
             sink = sink + y(1);
           }
         }) /
         lambda;
}

// The same with plain loops over the same generator.
double plainSamplingCost(const NEWMAT::Matrix& BD, int lambda, double seconds) {
  const int n = BD.Nrows();
  std::vector<double> bd(n * n), z(n), y(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) bd[i * n + j] = BD(i + 1, j + 1);
  return timeFor(seconds, [&] {
           for (int k = 0; k < lambda; ++k) {
             for (int i = 0; i < n; ++i) z[i] = Random::normal(1.0);
             for (int i = 0; i < n; ++i) {
               double acc = 0.0;
               for (int j = 0; j < n; ++j) acc += bd[i * n + j] * z[j];
               y[i] = acc;
             }
             sink = sink + y[0];
           }
         }) /
         lambda;
}

struct GenerationFigures {
  int n;
  int lambda;
  // Medians over the repetitions; seconds.
  double generation;  // one generation of a search
  double eigen;       // one decomposition by the search's own eigensolver
  double newmatEigen; // one EigenValues call on the same matrix, for reference
  double share;       // of a generation, everything but the decomposition
  double shareMin, shareMax;
  double sampling;    // randn + BD * z with newmat, per offspring
  double plain;       // the same with plain loops, per offspring
  double objective;   // one objective call
  double ratio;       // search overhead per offspring / sampling
};

// Every repetition times the search and its references back to back, the
// ratios are taken within a repetition, and medians are reported, so a
// drift in the machine's speed does not enter the ratios.
GenerationFigures measureGeneration(int n, int generations, int reps) {
  GenerationFigures out{};
  out.n = n;
  out.objective = objectiveCost(n);
  std::vector<double> gen, eig, newmatEig, share, samp, plain, ratio;
  LocalSearchParamsCMAES* last = nullptr;
  for (int r = 0; r < reps; ++r) {
    RunResult run = runGenerations(n, generations);
    delete last;
    last = run.state;
    out.lambda = static_cast<int>(run.evals / generations);
    const int lambda = out.lambda;
    // Median generation, leaving out the first two.
    std::vector<double> d;
    for (size_t k = 3; k < stamps.size(); ++k)
      d.push_back(std::chrono::duration<double>(stamps[k] - stamps[k - 1]).count());
    const double g = median(d);

    // The decomposition the search does once per generation, on the
    // covariance matrix it actually adapted.
    NEWMAT::SymmetricMatrix S(n);
    S << last->C;
    NEWMAT::DiagonalMatrix D(n);
    NEWMAT::Matrix V(n, n);
    const double ne = timeFor(0.02, [&] {
      NEWMAT::EigenValues(S, D, V);
      sink = sink + D(1);
    });
    symeig::SymmetricEigen own(n);
    const NEWMAT::Matrix C = last->C;
    std::vector<double> values(n), vectors(static_cast<size_t>(n) * n);
    const double e = timeFor(0.02, [&] {
      own.decompose(C.Store(), values.data(), vectors.data());
      sink = sink + values[0];
    });

    // Drawing one offspring's deviates and multiplying them by BD, the way
    // the search draws them (randn for a whole generation) ...
    const NEWMAT::Matrix BD = last->BD;
    const double sm = samplingCost(BD, lambda, 0.02);
    // ... and with plain loops over the same generator.
    const double pl = plainSamplingCost(BD, lambda, 0.02);

    gen.push_back(g);
    eig.push_back(e);
    newmatEig.push_back(ne);
    share.push_back((g - e) / g);
    samp.push_back(sm);
    plain.push_back(pl);
    ratio.push_back((g / lambda - out.objective) / sm);
  }
  out.generation = median(gen);
  out.eigen = median(eig);
  out.newmatEigen = median(newmatEig);
  out.share = median(share);
  out.shareMin = *std::min_element(share.begin(), share.end());
  out.shareMax = *std::max_element(share.begin(), share.end());
  out.sampling = median(samp);
  out.plain = median(plain);
  out.ratio = median(ratio);
  delete last;
  return out;
}

struct ApplyFigures {
  double perCall;     // seconds, median over blocks of calls
  double ratio;       // search overhead per evaluation / sampling, median
  long evalsPerCall;  // -1 when calls differ
  int resets;
};

// Many short searches, as a memetic optimiser makes them: a pool of members,
// each with its own record, restarted from a new point on every call. Blocks
// of calls alternate with timings of the sampling reference.
ApplyFigures measureApply(int n, int budget, int blocks, int callsPerBlock, int lambda,
                          double objective) {
  const int members = 10;
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setMaxEval(budget);
  std::vector<LocalSearchParamsPtr> state(members);
  for (auto& s : state) s = ls.getInitParams(2.5);

  ApplyFigures out{0.0, 0.0, -2, 0};
  std::vector<double> x(n);
  unsigned lcg = 12345u;
  auto uniform = [&] {
    lcg = lcg * 1664525u + 1013904223u;
    return kLower + (kUpper - kLower) * ((lcg >> 8) / 16777216.0);
  };
  std::vector<double> perCall, ratio;
  for (int blk = 0; blk < blocks; ++blk) {
    double total = 0.0;
    for (int c = 0; c < callsPerBlock; ++c) {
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
      if (out.evalsPerCall == -2) out.evalsPerCall = evaluations;
      if (evaluations != out.evalsPerCall) out.evalsPerCall = -1;
      sink = sink + f;
    }
    const double call = total / callsPerBlock;
    const double ref = samplingCost(static_cast<LocalSearchParamsCMAES*>(state[0])->BD, lambda, 0.01);
    perCall.push_back(call);
    if (out.evalsPerCall > 0)
      ratio.push_back((call / out.evalsPerCall - objective) / ref);
  }
  for (LocalSearchParams* s : state) delete s;
  out.perCall = median(perCall);
  out.ratio = ratio.empty() ? 0.0 : median(ratio);
  return out;
}

// Enough generations for a stable mean, before the search converges.
int breakdownGenerations(int n) { return n <= 10 ? 200 : n <= 30 ? 100 : n <= 100 ? 40 : 14; }

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  // "cmaes_bench profile N G": one search of G generations at dimension N
  // and nothing else, to run under perf or callgrind.
  if (argc == 4 && std::string(argv[1]) == "steps") {
    const int n = std::atoi(argv[2]);
    const int g = std::atoi(argv[3]);
    RunResult r = runGenerations(n, g);
    std::vector<double> d;
    for (size_t k = 3; k < stamps.size(); ++k)
      d.push_back(std::chrono::duration<double>(stamps[k] - stamps[k - 1]).count());
    delete r.state;
    stepBreakdown(n, g, d.empty() ? r.seconds / g : median(d));
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "profile") {
    const int n = std::atoi(argv[2]);
    const int g = std::atoi(argv[3]);
    RunResult r = runGenerations(n, g);
    std::printf("N = %d, %d generations, %ld evaluations, fitness %g, sigma %g, %.3f s\n", n, g,
                r.evals, r.fitness, r.state->sigma, r.seconds);
    delete r.state;
    return 0;
  }
  // "cmaes_bench threads N G K [REPS]": searches of G generations with one
  // thread and with K, alternating REPS times (default 5), for the ratio.
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "threads") {
    const int n = std::atoi(argv[2]);
    const int g = std::atoi(argv[3]);
    const int k = std::atoi(argv[4]);
    const int reps = argc == 6 ? std::atoi(argv[5]) : 5;
    std::printf("N = %d, %d generations, 1 against %d threads, %d repetitions; load %s\n", n,
                g, k, reps, bench::machineLoad().c_str());
    std::vector<double> one, many, ratio;
    bool same = true;
    for (int r = 0; r < reps; ++r) {
      Random::setSeed(7 + r);
      RunResult a = runGenerations(n, g, 1);
      Random::setSeed(7 + r);
      RunResult b = runGenerations(n, g, k);
      same = same && a.fitness == b.fitness && a.state->sigma == b.state->sigma;
      one.push_back(a.seconds / g);
      many.push_back(b.seconds / g);
      ratio.push_back(b.seconds / a.seconds);
      delete a.state;
      delete b.state;
    }
    std::printf("per generation: 1 thread %.3e s, %d threads %.3e s; %d / 1 median %.3f "
                "(%.3f-%.3f); same results: %s\n",
                median(one), k, median(many), k, median(ratio),
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), same ? "yes" : "NO");
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "flat") {
    flatFitnessTable();
  stopRulesTable();
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "stops") {
    stopRulesTable();
    return 0;
  }
#ifndef NDEBUG
  std::printf("note: assertions are on; time a Release build for meaningful figures\n\n");
#endif
  std::printf("CMA-ES local search, sphere in the box [-5, 5]^N (box handling active)\n\n");

  struct Plan {
    int n, generations, reps;
  };
  const Plan plans[] = {{10, 200, 9}, {30, 100, 7}, {100, 40, 5}, {300, 14, 3}};

  // Warm-up, so the first timings do not include the process's start.
  const Clock::time_point warm = Clock::now();
  while (secondsSince(warm) < 0.5) delete runGenerations(10, 50).state;

  std::printf("Time per generation (medians of the repetitions)\n");
  std::printf("     N  lambda   generation  decomposition  everything else  share of else (range)"
              "   EigenValues\n");
  std::vector<GenerationFigures> gens;
  bool shareGoal = true;
  std::string missedAt;
  for (const Plan& p : plans) {
    GenerationFigures g = measureGeneration(p.n, p.generations, p.reps);
    if (p.n >= 100 && g.share > 0.25) {
      shareGoal = false;
      missedAt += " N = " + std::to_string(p.n);
    }
    std::printf("%6d  %6d  %9.1f us   %9.1f us     %9.1f us      %5.1f %% (%.1f-%.1f)  %9.1f us\n",
                g.n, g.lambda, g.generation * 1e6, g.eigen * 1e6, (g.generation - g.eigen) * 1e6,
                g.share * 100.0, g.shareMin * 100.0, g.shareMax * 100.0, g.newmatEigen * 1e6);
    std::fflush(stdout);
    gens.push_back(g);
  }
  std::printf("goal (N >= 100: everything else at most 25 %% of a generation): %s%s%s\n\n",
              verdict(shareGoal), shareGoal ? "" : " at", missedAt.c_str());

  const GenerationFigures& g10 = gens.front();
  const double perOffspring = g10.generation / g10.lambda;
  std::printf("N = 10, per offspring\n");
  std::printf("  whole generation / lambda              %8.1f ns\n", perOffspring * 1e9);
  std::printf("  objective call (sphere)                %8.1f ns\n", g10.objective * 1e9);
  std::printf("  search overhead (the difference)       %8.1f ns\n",
              (perOffspring - g10.objective) * 1e9);
  std::printf("    of which the decomposition / lambda  %8.1f ns\n", g10.eigen / g10.lambda * 1e9);
  std::printf("  randn + BD * z with newmat             %8.1f ns\n", g10.sampling * 1e9);
  std::printf("  the same with plain loops              %8.1f ns\n", g10.plain * 1e9);
  std::printf("  overhead / (randn + BD * z)            %8.2f\n", g10.ratio);
  std::printf("goal (overhead within 3x of randn + BD * z): %s\n\n", verdict(g10.ratio <= 3.0));

  const int budget = 100;
  const int blocks = 11, callsPerBlock = 500;
  const ApplyFigures a = measureApply(10, budget, blocks, callsPerBlock, g10.lambda, g10.objective);
  std::printf("CMAESC::apply at N = 10, budget %d: %d blocks of %d calls over 10 records\n", budget,
              blocks, callsPerBlock);
  std::printf("  time per call (median of the blocks)   %8.2f us\n", a.perCall * 1e6);
  if (a.evalsPerCall > 0) {
    std::printf("  objective calls per apply              %8ld\n", a.evalsPerCall);
    std::printf("  time per evaluation                    %8.1f ns\n",
                a.perCall / a.evalsPerCall * 1e9);
    std::printf("  search overhead / (randn + BD * z)     %8.2f\n", a.ratio);
  } else {
    std::printf("  objective calls per apply differ between calls\n");
  }
  if (a.resets > 0) std::printf("  records reset (step size out of range) %8d\n", a.resets);

  for (const GenerationFigures& g : gens) stepBreakdown(g.n, breakdownGenerations(g.n), g.generation);
  std::printf("\n");
  flatFitnessTable();

  return 0;
}
