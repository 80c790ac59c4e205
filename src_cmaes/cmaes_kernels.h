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

}  // namespace cmaes_kernels

#endif
