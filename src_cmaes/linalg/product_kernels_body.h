// The loops of product_kernels.h for one vector width: included once by
// each product_kernels_*.cpp, which defines PRODUCT_LANES (doubles per
// vector) and PRODUCT_KERNELS_NAME and is compiled for its instruction set.
// The sums keep their registers for the whole inner loop, four rows and
// two vectors of columns at a time; every sum runs over j = 0, 1, ... from
// the first product, and each operation keeps its operands (A's element
// times X's, then the sum plus the product), one IEEE operation per lane.
#include "linalg/product_kernels.h"

#include <cstring>

namespace cmaes_ls::detail::cmaes_kernels {
namespace {

#define VECTOR_LANES PRODUCT_LANES
#include "linalg/vector_lanes.h"
#undef VECTOR_LANES

// R rows of A (row length inner) times NV vectors of columns of X.
template <int R, int NV>
inline void rowsTimesStrip(const double* a, int inner, const double* X, int ldx,
                           double* __restrict y, int ldo) {
  Vec s[R][NV];
  for (int v = 0; v < NV; ++v) {
    const Vec x = load(X + v * L);
    for (int r = 0; r < R; ++r) s[r][v] = a[r * inner] * x;
  }
  for (int j = 1; j < inner; ++j) {
    const double* xr = X + static_cast<long>(j) * ldx;
    for (int v = 0; v < NV; ++v) {
      const Vec x = load(xr + v * L);
      for (int r = 0; r < R; ++r) s[r][v] += a[r * inner + j] * x;
    }
  }
  for (int r = 0; r < R; ++r)
    for (int v = 0; v < NV; ++v) store(y + static_cast<long>(r) * ldo + v * L, s[r][v]);
}

template <int R>
inline void rowsTimesColumn(const double* a, int inner, const double* X, int ldx,
                            double* __restrict y, int ldo) {
  double s[R];
  for (int r = 0; r < R; ++r) s[r] = a[r * inner] * X[0];
  for (int j = 1; j < inner; ++j) {
    const double x = X[static_cast<long>(j) * ldx];
    for (int r = 0; r < R; ++r) s[r] += a[r * inner + j] * x;
  }
  for (int r = 0; r < R; ++r) y[static_cast<long>(r) * ldo] = s[r];
}

template <int R>
inline void rowsTimesColumns(const double* a, int inner, const double* X, int ldx, int k0,
                             int k1, double* __restrict y, int ldo) {
  int k = k0;
  for (; k + 2 * L <= k1; k += 2 * L) rowsTimesStrip<R, 2>(a, inner, X + k, ldx, y + k, ldo);
  for (; k + L <= k1; k += L) rowsTimesStrip<R, 1>(a, inner, X + k, ldx, y + k, ldo);
  for (; k < k1; ++k) rowsTimesColumn<R>(a, inner, X + k, ldx, y + k, ldo);
}

void multiply(const double* A, int rows, int inner, const double* X, int ldx, int k0, int k1,
              double* __restrict out, int ldo) {
  int i = 0;
  for (; i + 4 <= rows; i += 4)
    rowsTimesColumns<4>(A + static_cast<long>(i) * inner, inner, X, ldx, k0, k1,
                        out + static_cast<long>(i) * ldo, ldo);
  for (; i < rows; ++i)
    rowsTimesColumns<1>(A + static_cast<long>(i) * inner, inner, X, ldx, k0, k1,
                        out + static_cast<long>(i) * ldo, ldo);
}

void covarianceRows(int n, int mu, double keep, double rankOne, double hsig, const double* pc,
                    const double* lw, const double* rt, bool upper, double* C, int i0, int i1) {
  for (int i = i0; i < i1; ++i) {
    const double* li = lw + static_cast<long>(i) * mu;
    double* ci = C + static_cast<long>(i) * n;
    const double pi = pc[i];
    int j = upper ? i : 0;
    for (; j + L <= n; j += L) {
      Vec s = li[0] * load(rt + j);
      for (int k = 1; k < mu; ++k) s += li[k] * load(rt + static_cast<long>(k) * n + j);
      const Vec c = load(ci + j);
      store(ci + j, (keep * c + rankOne * (pi * load(pc + j) + hsig * c)) + s);
    }
    for (; j < n; ++j) {
      double s = li[0] * rt[j];
      for (int k = 1; k < mu; ++k) s += li[k] * rt[static_cast<long>(k) * n + j];
      const double c = ci[j];
      ci[j] = (keep * c + rankOne * (pi * pc[j] + hsig * c)) + s;
    }
  }
}

}  // namespace

const ProductKernels& PRODUCT_KERNELS_NAME() {
  static const ProductKernels table = {multiply, covarianceRows};
  return table;
}

}  // namespace cmaes_ls::detail::cmaes_kernels
