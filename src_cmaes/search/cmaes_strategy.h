// Internal to the CMA-ES run: the strategy constants derived from the
// dimension, and the order statistic used by the flat-fitness test. The run
// uses exactly these functions, so tests can check them on their own.
// Not part of the installed interface.
#ifndef CMAES_STRATEGY_H
#define CMAES_STRATEGY_H

#include "newutil.h"

#include <vector>

namespace cmaes_ls::detail {

struct CMAESStrategy {
  int lambda;  // offspring sampled per generation: defaultPopulationSize(N) unless set
  int mu;      // best offspring recombined into the new mean: floor(lambda / 2)
  NEWMAT::ColumnVector raw_weights;  // ln(mu + 1) - ln(i): better ranks weigh more
  NEWMAT::ColumnVector weights;      // the same, normalised to sum 1 (recombination)
  double mueff;  // variance-effective selection mass (sum w)^2 / sum w^2, 1 .. mu
  double cc;     // learning rate of the covariance path pc: about 4 / N
  double cs;     // learning rate of the step-size path ps
  double mucov;  // share of rank-one against rank-mu update; here mueff
  // Covariance learning rate: a rank-one part 2 / ((N + 1.4)^2 mucov) and a
  // rank-mu part weighted by 1 - 1 / mucov. The rank-mu part uses 2 mueff
  // above and below, (2 mueff - 1) / ((N + 2)^2 + 2 mueff): it grows about
  // linearly with the selection mass while that is small against (N + 2)^2,
  // since more selected points estimate C more reliably, and stays below 1.
  double ccov;
  double damps;  // damping of the step-size update: 1 + cs, more for large mueff
  double chiN;   // expected length of an N-dimensional standard normal vector
};

// Constants for dimension N >= 1, each formed exactly as the run needs it.
CMAESStrategy cmaesStrategy(int N);
// The same with lambda offspring (0: the default above); lambda >= 3.
CMAESStrategy cmaesStrategy(int N, int lambda);

// Rank position compared by the flat-fitness test of a generation of
// lambda offspring.
int cmaesPosconv(int lambda);

// The (k + 1)-th smallest of row[0] .. row[n - 1], 0 <= k < n, with NaN
// ranking after every number; a NaN result means fewer than k + 1 numbers.
double nthSmallestNanLast(const NEWMAT::RowVector& row, int n, int k);
// The same over row[0] .. row[n - 1], ordering a copy in scratch, which a
// caller keeps from one call to the next so that no call allocates.
double nthSmallestNanLast(const double* row, int n, int k, std::vector<double>& scratch);

}  // namespace cmaes_ls::detail

#endif
