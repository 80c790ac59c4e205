// The run's matrix products (cmaes_kernels.h) in one version per vector
// width, each compiled on its own with -ffp-contract=off: every element
// sees the same operations in the same order in each, so all give the same
// bits. cmaes_kernels.cpp picks one through simd_variant.h. Internal to
// the library.
#ifndef CMAES_PRODUCT_KERNELS_H
#define CMAES_PRODUCT_KERNELS_H

namespace cmaes_ls::detail::cmaes_kernels {

struct ProductKernels {
  // As cmaes_kernels::multiply, for the columns [k0, k1) of X and out.
  void (*multiply)(const double* A, int rows, int inner, const double* X, int ldx, int k0, int k1,
                   double* out, int ldo);

  // Rows [i0, i1) of the covariance update: C(i, j) for j from i (upper)
  // or 0 to n - 1 becomes
  //   (keep C(i, j) + rankOne (pc[i] pc[j] + hsig C(i, j))) + sum_k lw(i, k) rt(k, j)
  // with the sum from the k = 0 term on; lw is n x mu, rt mu x n.
  void (*covarianceRows)(int n, int mu, double keep, double rankOne, double hsig,
                         const double* pc, const double* lw, const double* rt, bool upper,
                         double* C, int i0, int i1);
};

const ProductKernels& productKernelsSse2();
const ProductKernels& productKernelsAvx2();
const ProductKernels& productKernelsAvx512();

}  // namespace cmaes_ls::detail::cmaes_kernels

#endif
