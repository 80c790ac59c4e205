// Internal to the CMA-ES run: the strategy constants derived from the
// dimension, and the order statistic used by the flat-fitness test. The run
// uses exactly these functions, so tests can check them on their own.
// Not part of the installed interface.
#ifndef CMAES_STRATEGY_H
#define CMAES_STRATEGY_H

#include "newutil.h"

struct CMAESStrategy {
  int lambda;                        // offspring per generation
  int mu;                            // offspring selected for recombination
  NEWMAT::ColumnVector raw_weights;  // ln(mu + 1) - ln(i), before normalising
  NEWMAT::ColumnVector weights;      // the same, normalised to sum 1
  double mueff;
  double cc;
  double cs;
  double mucov;
  double ccov;
  double damps;
  double chiN;
};

// Constants for dimension N >= 1, each formed exactly as the run needs it.
CMAESStrategy cmaesStrategy(int N);

// Rank position compared by the flat-fitness test of a generation of
// lambda offspring.
int cmaesPosconv(int lambda);

// The (k + 1)-th smallest of row[0] .. row[n - 1], 0 <= k < n, with NaN
// ranking after every number; a NaN result means fewer than k + 1 numbers.
double nthSmallestNanLast(const NEWMAT::RowVector& row, int n, int k);

#endif
