// The eigensolver's loops over whole rows and columns, in one version per
// vector width (SSE2, AVX2, AVX-512), each compiled on its own with
// -ffp-contract=off: every element sees the same operations in the same
// order in every version, so all give the same bits. symeig.cpp runs the
// scalar steps between them and picks the version through simd_variant.h.
// Internal to the library.
#ifndef CMAES_SYMEIG_KERNELS_H
#define CMAES_SYMEIG_KERNELS_H

namespace cmaes_ls::detail::symeig {

// The rotations of several QL sweeps, in the order they were made: sweep q
// rotates the pairs of rows (i, i + 1) for i = last[q] - 1 down to first[q]
// with cos and sin from offset[q] on.
struct SweepRecord {
  const double* cos;
  const double* sin;
  const int* first;
  const int* last;
  const int* offset;
  int sweeps;
};

struct SymeigKernels {
  // Widest panel of accumulate's columns; its panel scratch is n x this.
  int panelWidth;

  // Rows (and columns) of a block of reduceStep's matrix.
  int blockRows;

  // On the whole matrix (both triangles kept), for columns [k0, k1):
  // g[k] = 0.0 + A(0, k) u[0] + ... + A(rows - 1, k) u[rows - 1], A the
  // row-major matrix with row length n.
  void (*multiplyColumns)(const double* A, int n, int rows, const double* u, double* g, int k0,
                          int k1);

  // The rank-two update of rows 0 .. rows - 1 in the columns [k0, k1):
  // A(m, k) = A(m, k) - (e[m] u[k] + u[m] e[k]). With un non-null also the
  // next step's product over the updated rows, gn[k] = 0.0 + A'(0, k) un[0]
  // + ..., for the same columns.
  void (*updateColumns)(double* A, int n, int rows, const double* u, const double* e,
                        const double* un, double* gn, int k0, int k1);

  // The same step on the lower triangle and the blockRows squares on the
  // diagonal only (those kept whole), by one thread: with e non-null the
  // update, with x non-null the product of the (updated) leading rows x
  // rows block with x added to g, which holds 0.0 on entry. Reads and
  // writes half as much as the two above; the other triangle goes stale.
  void (*reduceStep)(double* A, int n, int rows, const double* u, const double* e,
                     const double* x, double* g);

  // Columns j0 .. j0 + width - 1 of the accumulated Householder
  // transformation, written as rows of out (row length ldo) once every
  // step is done. U holds the vector of step i in row i (columns < i), W
  // the same divided by h[i], both with row length ld; a step with h[i] ==
  // 0.0 changes nothing. out may be U itself. panel: n x panelWidth scratch.
  void (*accumulatePanel)(const double* U, const double* W, const double* h, int n, int ld,
                          int j0, int width, double* panel, double* out, int ldo);

  // The recorded rotations applied to columns [k0, k1) of the n rows of zt
  // (row length ld), each column in the order they were made.
  void (*applySweeps)(double* zt, int n, int ld, const SweepRecord& r, int k0, int k1);

  // Rows [c0, c1) of out (n x n, row length n) from the rows of qt (row
  // length ld) taken in the order order[0 .. n - 1]: out(c, r) =
  // qt(order[r], c). Whether every value written is finite.
  bool (*writeColumns)(const double* qt, int ld, const int* order, int n, double* out, int c0,
                       int c1);
};

const SymeigKernels& symeigKernelsSse2();
const SymeigKernels& symeigKernelsAvx2();
const SymeigKernels& symeigKernelsAvx512();

}  // namespace cmaes_ls::detail::symeig

#endif
