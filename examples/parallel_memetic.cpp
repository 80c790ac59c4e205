// A memetic loop in parallel threads: each thread improves its own members
// with its own facade and its own random source, so the threads share
// nothing and every thread gives the bits it gives alone. The stop rules end
// a search once it has stalled; the member then moves to a new random point,
// and the evaluations the search did not spend go to the next members.
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

const int kDim = 6;
const int kThreads = 4;
const int kMembers = 3;          // per thread
const int kBudgetPerRound = 6000;  // per thread, shared out among its members

// Rastrigin, a pure function: safe to call from several threads.
double rastrigin(const double* x, int n) {
  const double pi = 3.14159265358979323846;
  double sum = 10.0 * n;
  for (int i = 0; i < n; ++i) sum += x[i] * x[i] - 10.0 * std::cos(2.0 * pi * x[i]);
  return sum;
}

struct Island {
  double best = 0.0;
  int evaluations = 0;
  int stalled = 0;  // searches the stop rules ended
};

// One thread's work: its members, records and source are its own.
Island evolve(int island) {
  RandomSource source(1000u + island);
  CMAESC facade(rastrigin, kDim);
  facade.setBounds(-5.12, 5.12);
  facade.setRandomSource(&source);
  CMAESStopRules rules;
  rules.tolfun = 1e-9;     // flat: the recent bests and the last generation agree
  rules.stagnation = 40;   // no new best for 40 generations
  facade.setStopRules(rules);

  std::vector<std::vector<double>> x(kMembers, std::vector<double>(kDim));
  std::vector<double> f(kMembers);
  std::vector<std::unique_ptr<LocalSearchParamsCMAES>> records;
  for (int m = 0; m < kMembers; ++m) {
    for (double& v : x[m]) v = -5.0 + 10.0 * source.rand();
    f[m] = rastrigin(x[m].data(), kDim);
    records.push_back(facade.newState(1.0));
  }
  Island out;
  out.best = f[0];
  for (int round = 0; round < 3; ++round) {
    int left = kBudgetPerRound;
    for (int m = 0; m < kMembers; ++m) {
      facade.setMaxEval(left / (kMembers - m));
      facade.apply(x[m].data(), &f[m], nullptr, records[m].get());
      const CMAESResult r = facade.lastResult();
      left -= r.evaluations;
      out.evaluations += r.evaluations;
      out.best = std::min(out.best, f[m]);
      if (r.reason != CMAESStop::budget) {
        // Stalled in its basin: somewhere else, with a fresh adaptation.
        ++out.stalled;
        for (double& v : x[m]) v = -5.0 + 10.0 * source.rand();
        f[m] = rastrigin(x[m].data(), kDim);
        records[m]->reset(1.0);
      }
    }
  }
  return out;
}

}  // namespace

int main() {
  std::vector<Island> islands(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&islands, t] { islands[t] = evolve(t); });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    std::printf("thread %d: best %.6g, %d evaluations, %d searches stalled\n", t, islands[t].best,
                islands[t].evaluations, islands[t].stalled);
  return 0;
}
