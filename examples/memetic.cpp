// The CMA-ES local search used the way a memetic optimiser uses it: a small
// population, each member with its own search-state record, improved in
// turn with a fixed evaluation budget per call. Between calls a record keeps
// that member's adapted step size, covariance matrix and paths, so the next
// call on the same member continues where the last one stopped.
//
// Prints one line per round with the fitness of every member; round 0 holds
// the starting fitness.
#include <cmaes_ls/cmaes.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kDim = 6;
const int kMembers = 4;
const int kRounds = 6;
const int kBudgetPerCall = 150;
const double kLower = -5.12;
const double kUpper = 5.12;

// Rastrigin: many local minima, the global one (0) at the origin. A local
// search only finds the basin it starts in; the global part of a memetic
// optimiser is what moves members between basins (not shown here).
double rastrigin(double* x, int n, void* options) {
  int* calls = static_cast<int*>(options);  // eval_options reaches us unchanged
  ++*calls;
  const double pi = 3.14159265358979323846;
  double sum = 10.0 * n;
  for (int i = 0; i < n; ++i) sum += x[i] * x[i] - 10.0 * std::cos(2.0 * pi * x[i]);
  return sum;
}

// Stop predicate, called before each generation with the best fitness so
// far: no point in spending budget once a member is at the optimum.
bool atOptimum(double best) { return best < 1e-12; }

void printRound(int round, const std::vector<double>& fitness) {
  std::printf("round %d:", round);
  for (double f : fitness) std::printf(" %.6g", f);
  std::printf("\n");
}

}  // namespace

int main() {
  // The facade holds the problem: objective, dimension and box. It keeps a
  // copy of the bounds, so nothing here has to outlive it.
  CMAESC ls(rastrigin, kDim, kLower, kUpper);
  ls.setMaxEval(kBudgetPerCall);  // budget of every later apply call
  ls.setFinish(atOptimum);

  // Fixed, spread-out starting points (a real optimiser would draw them).
  std::vector<std::vector<double>> members(kMembers, std::vector<double>(kDim));
  for (int m = 0; m < kMembers; ++m)
    for (int i = 0; i < kDim; ++i) members[m][i] = 4.5 * std::sin(1.0 + 7.0 * m + 3.0 * i);

  int calls = 0;
  std::vector<double> fitness(kMembers);
  std::vector<LocalSearchParams*> state(kMembers);
  for (int m = 0; m < kMembers; ++m) {
    fitness[m] = rastrigin(members[m].data(), kDim, &calls);
    // One record per member; the initial step size is a quarter of the box.
    state[m] = ls.getInitParams((kUpper - kLower) / 4.0);
  }
  printRound(0, fitness);

  for (int round = 1; round <= kRounds; ++round) {
    for (int m = 0; m < kMembers; ++m) {
      // Improves members[m] in place; fitness[m] must be the fitness of that
      // exact vector and comes back as the fitness of the returned one, which
      // is never worse. The result is true when nothing better was found.
      ls.apply(members[m].data(), &fitness[m], &calls, state[m]);
      // ... here a memetic optimiser would recombine, mutate or replace
      // members; a replaced member gets a fresh record (or reset()).
    }
    printRound(round, fitness);
  }
  std::printf("evaluations: %d\n", calls);

  // The caller owns the records; the virtual destructor of the base class
  // frees the CMA-ES state behind it.
  for (LocalSearchParams* s : state) delete s;
  return 0;
}
