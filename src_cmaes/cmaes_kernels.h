// Internal to the CMA-ES run: plain loops over newmat's row-major stores
// that stand in for the hot matrix expressions of a generation. Each one
// gives the same bits as the newmat expression named at it: the same
// operands, and per element the same operations in the same order (newmat
// sums a matrix product over k in increasing order starting from the first
// product term; a product with a DiagonalMatrix adds its single term to
// 0.0). They are faster because they build no temporaries and touch no
// column sub-matrix objects. Not part of the installed interface.
#ifndef CMAES_KERNELS_H
#define CMAES_KERNELS_H

#include "newutil.h"

namespace cmaes_kernels {

// Offspring k < cols of a generation, as
//   arx.Column(k) = xmean + sigma * (BD * arz.Column(k))
// BD is n x n; arz and arx are n x ld (only the first cols columns of arx
// are written).
void sampleOffspring(const double* xmean, double sigma, const double* BD, int n,
                     const double* arz, int ld, int cols, double* arx);

// out = B * D for n x n B and diagonal D (entries d): 0.0 + B(i, j) * d[j].
void timesDiagonal(const double* B, const double* d, int n, double* out);

// out = A * X for A rows x inner and X inner x cols, inner >= 1.
void multiply(const double* A, int rows, int inner, const double* X, int cols, double* out);

// out = a * x + b * y for vectors of n (out may be x or y).
void scaledSum(double a, const double* x, double b, const double* y, int n, double* out);

// The covariance update
//   C = ((1 - ccov) * C + a * (pc * pc.t() + b * C)) +
//       (c * L) * w.AsDiagonal() * R.t()
// for n x n C, n x mu L and R, and mu weights w. L and R may be the same
// array; work holds n x mu doubles.
void updateCovariance(double* C, int n, double ccov, double a, double b, double c,
                      const double* pc, const double* L, const double* R, const double* w,
                      int mu, double* work);

// Columns 0 .. cols-1 of the n-row matrix in (row length ldi) clipped into
// [lower_i, upper_i] and written to out (row length ldo): per column the
// same comparisons as xintobounds, so the same bits.
void projectColumns(const double* in, int n, int ldi, int cols, const double* lower,
                    const double* upper, double* out, int ldo);

}  // namespace cmaes_kernels

#endif
