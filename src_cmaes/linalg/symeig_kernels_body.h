// The loops of symeig_kernels.h for one vector width: included once by each
// symeig_kernels_*.cpp, which defines SYMEIG_LANES (doubles per vector) and
// SYMEIG_KERNELS_NAME (the function returning the table) and is compiled
// for its instruction set. Each vector lane is one IEEE operation, like
// the scalar code; the sums run in the same order per element.
#include "linalg/symeig_kernels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cmaes_ls::detail::symeig {
namespace {

#define VECTOR_LANES SYMEIG_LANES
#include "linalg/vector_lanes.h"
#undef VECTOR_LANES

inline Vec broadcast(double a) {
  Vec v;
  for (int l = 0; l < L; ++l) v[l] = a;
  return v;
}

// ---------------------------------------------------------------------------
// The reduction's product and rank-two update on the whole matrix (both
// triangles), a strip of columns at a time kept in registers while the rows
// go by: what threads share, by columns, and what small blocks use.

template <int NV>
inline void multiplyStrip(const double* A, int n, int rows, const double* u, double* g) {
  Vec s[NV];
  const Vec zero = {};
  for (int q = 0; q < NV; ++q) s[q] = zero + load(A + q * L) * u[0];
  for (int m = 1; m < rows; ++m) {
    const double* a = A + static_cast<long>(m) * n;
    for (int q = 0; q < NV; ++q) s[q] += load(a + q * L) * u[m];
  }
  for (int q = 0; q < NV; ++q) store(g + q * L, s[q]);
}

void multiplyColumns(const double* A, int n, int rows, const double* u, double* g, int k0,
                     int k1) {
  int k = k0;
  for (; k + 4 * L <= k1; k += 4 * L) multiplyStrip<4>(A + k, n, rows, u, g + k);
  for (; k + L <= k1; k += L) multiplyStrip<1>(A + k, n, rows, u, g + k);
  for (; k < k1; ++k) {
    double s = 0.0 + A[k] * u[0];
    for (int m = 1; m < rows; ++m) s += A[static_cast<long>(m) * n + k] * u[m];
    g[k] = s;
  }
}

// Columns k .. k + NV * L - 1.
template <int NV, bool kNext>
inline void updateStrip(double* A, int n, int rows, const double* u, const double* e,
                        const double* un, double* gn, int k) {
  Vec uk[NV], ek[NV], s[NV] = {};
  for (int q = 0; q < NV; ++q) {
    uk[q] = load(u + k + q * L);
    ek[q] = load(e + k + q * L);
  }
  A += k;
  gn += k;
  for (int m = 0; m < rows; ++m) {
    double* a = A + static_cast<long>(m) * n;
    const double em = e[m], um = u[m];
    for (int q = 0; q < NV; ++q) {
      const Vec v = load(a + q * L) - (em * uk[q] + um * ek[q]);
      store(a + q * L, v);
      if (kNext) {
        if (m == 0) {
          const Vec zero = {};
          s[q] = zero + v * un[0];
        } else {
          s[q] += v * un[m];
        }
      }
    }
  }
  if (kNext)
    for (int q = 0; q < NV; ++q) store(gn + q * L, s[q]);
}

template <bool kNext>
void updateColumnsAs(double* A, int n, int rows, const double* u, const double* e,
                     const double* un, double* gn, int k0, int k1) {
  if (rows < 1) return;
  int k = k0;
  for (; k + 2 * L <= k1; k += 2 * L)
    updateStrip<2, kNext>(A, n, rows, u, e, un, gn, k);
  for (; k + L <= k1; k += L) updateStrip<1, kNext>(A, n, rows, u, e, un, gn, k);
  for (; k < k1; ++k) {
    double s = 0.0;
    for (int m = 0; m < rows; ++m) {
      double& a = A[static_cast<long>(m) * n + k];
      a = a - (e[m] * u[k] + u[m] * e[k]);
      if (kNext) s = (m == 0) ? 0.0 + a * un[0] : s + a * un[m];
    }
    if (kNext) gn[k] = s;
  }
}

void updateColumns(double* A, int n, int rows, const double* u, const double* e,
                   const double* un, double* gn, int k0, int k1) {
  if (un)
    updateColumnsAs<true>(A, n, rows, u, e, un, gn, k0, k1);
  else
    updateColumnsAs<false>(A, n, rows, u, e, un, gn, k0, k1);
}

// ---------------------------------------------------------------------------
// The reduction's step on the lower triangle. Row block b holds the rows
// [b L, b L + L); its share of the matrix is its tiles (b, c) in the strips
// of columns c < b and its square (b, b) on the diagonal, kept whole (both
// triangles, the mirrored elements bitwise equal). A tile's element A(m, k)
// feeds two sums of the product: g[k] as its term m (a column term) and
// g[m] as its term k (a row term, the mirrored element's). Each g[k] adds
// its terms m = 0, 1, ... in turn: the row terms m < b L while k's row
// block passes the strips left of its square (in registers, L rows to a
// vector, through an L x L transpose of the tile's products), then the
// column terms as each row block from the square down passes k's strip.
// A row block's row sums are one chain of additions from its first strip
// to its square, so row blocks go by in pairs: two chains in flight.

const int kBlock = L;

// One stage of an L x L transpose: rows r and r + Bit trade the elements
// whose column differs from the row in that bit. (__builtin_shufflevector,
// with constant indices, is what both GCC and clang take.)
template <int Bit, size_t... I>
inline void transposeStage(Vec* r, std::index_sequence<I...>) {
#pragma GCC unroll 8
  for (int i = 0; i < L; ++i)
    if (!(i & Bit)) {
      const Vec a = r[i], b = r[i | Bit];
      r[i] = __builtin_shufflevector(a, b, ((I & Bit) ? L + (I ^ Bit) : I)...);
      r[i | Bit] = __builtin_shufflevector(a, b, ((I & Bit) ? L + I : (I ^ Bit))...);
    }
}

inline void transpose(Vec* r) {
  const auto lanes = std::make_index_sequence<L>();
  transposeStage<1>(r, lanes);
  if constexpr (L > 2) transposeStage<2>(r, lanes);
  if constexpr (L > 4) transposeStage<4>(r, lanes);
}

struct StepVectors {
  const double* u;
  const double* e;  // null: no update
  const double* x;  // null: no product
  double* g;
};

// A strip's columns of u, e and x.
struct Strip {
  Vec u, e, x;
};

template <bool kUpdate, bool kProduct>
inline Strip stripAt(const StepVectors& v, int k0) {
  Strip s = {};
  if (kUpdate) {
    s.u = load(v.u + k0);
    s.e = load(v.e + k0);
  }
  if (kProduct) s.x = load(v.x + k0);
  return s;
}

// Rows [m0, m0 + rows) (at most L) of strip k0, below its square: updated,
// their column terms added to col and their row terms to rowSum. Each row
// term is the product of the element with x at its column, formed before
// the transpose.
template <bool kUpdate, bool kProduct, bool kFull>
inline void tile(double* A, int n, int m0, int rows, int k0, const StepVectors& v,
                 const Strip& s, Vec& col, Vec& rowSum) {
  const double* __restrict u = v.u;
  const double* __restrict e = v.e;
  const double* __restrict x = v.x;
  Vec terms[L];
#pragma GCC unroll 8
  for (int r = 0; r < L; ++r) {
    const int m = m0 + r;
    if (!kFull && r >= rows) {
      terms[r] = Vec{};
      continue;
    }
    double* row = A + static_cast<long>(m) * n + k0;
    Vec w = load(row);
    if (kUpdate) {
      w = w - (e[m] * s.u + u[m] * s.e);
      store(row, w);
    }
    if (kProduct) {
      col += w * x[m];
      terms[r] = w * s.x;
    }
  }
  if (kProduct) {
    transpose(terms);
#pragma GCC unroll 8
    for (int j = 0; j < L; ++j) rowSum += terms[j];
  }
}

// The square of rows and columns [m0, m0 + L), its column terms added to
// col.
template <bool kUpdate, bool kProduct>
inline void square(double* A, int n, int m0, const StepVectors& v, Vec& col) {
  const Strip s = stripAt<kUpdate, false>(v, m0);
#pragma GCC unroll 8
  for (int m = m0; m < m0 + L; ++m) {
    double* row = A + static_cast<long>(m) * n + m0;
    Vec w = load(row);
    if (kUpdate) {
      w = w - (v.e[m] * s.u + v.u[m] * s.e);
      store(row, w);
    }
    if (kProduct) col += w * v.x[m];
  }
}

// The last square, `size` < L rows and columns, whose columns' sums start
// from sum and end in g.
template <bool kUpdate, bool kProduct>
void lastSquare(double* A, int n, int m0, int size, const StepVectors& v, double* sum) {
  for (int m = m0; m < m0 + size; ++m) {
    double* row = A + static_cast<long>(m) * n;
    for (int k = m0; k < m0 + size; ++k) {
      double w = row[k];
      if (kUpdate) {
        w = w - (v.e[m] * v.u[k] + v.u[m] * v.e[k]);
        row[k] = w;
      }
      if (kProduct) sum[k - m0] += w * v.x[m];
    }
  }
  if (kProduct)
    for (int k = 0; k < size; ++k) v.g[m0 + k] = sum[k];
}

// One row block of `height` <= L rows, from the left to its square: the
// row sums stay in registers, the column sums of strip c wait in g until
// the next row block passes c.
template <bool kUpdate, bool kProduct>
void reduceRowBlock(double* A, int n, int m0, int height, const StepVectors& v) {
  Vec rowSum = {};
  for (int k0 = 0; k0 < m0; k0 += L) {
    const Strip s = stripAt<kUpdate, kProduct>(v, k0);
    Vec col = kProduct ? load(v.g + k0) : Vec{};
    if (height == L)
      tile<kUpdate, kProduct, true>(A, n, m0, L, k0, v, s, col, rowSum);
    else
      tile<kUpdate, kProduct, false>(A, n, m0, height, k0, v, s, col, rowSum);
    if (kProduct) store(v.g + k0, col);
  }
  if (height == L) {
    square<kUpdate, kProduct>(A, n, m0, v, rowSum);
    if (kProduct) store(v.g + m0, rowSum);
  } else {
    double sum[L];
    store(sum, rowSum);
    lastSquare<kUpdate, kProduct>(A, n, m0, height, v, sum);
  }
}

// Two full row blocks, m0 and m0 + L, side by side: each strip's column
// sums take the first block's rows, then the second's.
template <bool kUpdate, bool kProduct>
void reduceRowPair(double* A, int n, int m0, const StepVectors& v) {
  const int m1 = m0 + L;
  Vec rowSum0 = {}, rowSum1 = {};
  for (int k0 = 0; k0 < m0; k0 += L) {
    const Strip s = stripAt<kUpdate, kProduct>(v, k0);
    Vec col = kProduct ? load(v.g + k0) : Vec{};
    tile<kUpdate, kProduct, true>(A, n, m0, L, k0, v, s, col, rowSum0);
    tile<kUpdate, kProduct, true>(A, n, m1, L, k0, v, s, col, rowSum1);
    if (kProduct) store(v.g + k0, col);
  }
  // Strip m0: the first block's square, then the second block's tile.
  square<kUpdate, kProduct>(A, n, m0, v, rowSum0);
  tile<kUpdate, kProduct, true>(A, n, m1, L, m0, v, stripAt<kUpdate, kProduct>(v, m0), rowSum0,
                                rowSum1);
  square<kUpdate, kProduct>(A, n, m1, v, rowSum1);
  if (kProduct) {
    store(v.g + m0, rowSum0);
    store(v.g + m1, rowSum1);
  }
}

template <bool kUpdate, bool kProduct>
void reduceByRows(double* A, int n, int rows, const StepVectors& v) {
  int m0 = 0;
  for (; m0 + 2 * L <= rows; m0 += 2 * L) reduceRowPair<kUpdate, kProduct>(A, n, m0, v);
  for (; m0 < rows; m0 += L) reduceRowBlock<kUpdate, kProduct>(A, n, m0, std::min(L, rows - m0), v);
}

void reduceStep(double* A, int n, int rows, const double* u, const double* e, const double* x,
                double* g) {
  if (rows < 1) return;
  const StepVectors v = {u, e, x, g};
  if (e && x)
    reduceByRows<true, true>(A, n, rows, v);
  else if (e)
    reduceByRows<true, false>(A, n, rows, v);
  else if (x)
    reduceByRows<false, true>(A, n, rows, v);
}

// ---------------------------------------------------------------------------
// Accumulation by panels of columns. Column j of the transformation starts
// as the unit vector e_j; a step i <= j leaves it so (its product with the
// column is +0.0 and subtracting w * (+0.0) from +0.0 gives +0.0), so every
// column of a panel can go through every step from the panel's first on.
// Step i: g = u_i^T Q (from the first term + 0.0), then Q(k) -= w_i[k] g
// for rows k < i; the next step's product is summed while its rows are
// updated.

const int kPanelVectors = 4;
const int kPanel = kPanelVectors * L;

inline int nextActive(const double* h, int i, int n) {
  while (i < n && h[i] == 0.0) ++i;
  return i;
}

// NV vectors of columns (the panel's row length NV * L).
template <int NV>
void accumulatePanelOf(const double* U, const double* W, const double* h, int n, int ld, int j0,
                       int width, double* panel, double* out, int ldo) {
  const int kRow = NV * L;
  std::memset(panel, 0, sizeof(double) * static_cast<size_t>(n) * kRow);
  for (int p = 0; p < width; ++p) panel[static_cast<long>(j0 + p) * kRow + p] = 1.0;

  int i = nextActive(h, j0 + 1, n);
  Vec g[NV];
  const Vec zero = {};
  if (i < n) {
    const double* u = U + static_cast<long>(i) * ld;
    for (int q = 0; q < NV; ++q) g[q] = load(panel + q * L) * u[0] + zero;
    for (int k = 1; k < i; ++k)
      for (int q = 0; q < NV; ++q) g[q] += load(panel + k * kRow + q * L) * u[k];
  }
  while (i < n) {
    const int next = nextActive(h, i + 1, n);
    const double* w = W + static_cast<long>(i) * ld;
    if (next < n) {
      const double* un = U + static_cast<long>(next) * ld;
      Vec s[NV] = {};
      for (int k = 0; k < i; ++k) {
        double* row = panel + k * kRow;
        for (int q = 0; q < NV; ++q) {
          const Vec v = load(row + q * L) - w[k] * g[q];
          store(row + q * L, v);
          if (k == 0)
            s[q] = v * un[0] + zero;
          else
            s[q] += v * un[k];
        }
      }
      for (int k = i; k < next; ++k)
        for (int q = 0; q < NV; ++q) s[q] += load(panel + k * kRow + q * L) * un[k];
      for (int q = 0; q < NV; ++q) g[q] = s[q];
    } else {
      for (int k = 0; k < i; ++k) {
        double* row = panel + k * kRow;
        for (int q = 0; q < NV; ++q) store(row + q * L, load(row + q * L) - w[k] * g[q]);
      }
    }
    i = next;
  }

  for (int p = 0; p < width; ++p) {
    double* o = out + static_cast<long>(j0 + p) * ldo;
    for (int k = 0; k < n; ++k) o[k] = panel[k * kRow + p];
  }
}

// A panel no wider than its columns need: small matrices waste no lanes.
void accumulatePanel(const double* U, const double* W, const double* h, int n, int ld, int j0,
                     int width, double* panel, double* out, int ldo) {
  if (width <= L)
    accumulatePanelOf<1>(U, W, h, n, ld, j0, width, panel, out, ldo);
  else if (width <= 2 * L)
    accumulatePanelOf<2>(U, W, h, n, ld, j0, width, panel, out, ldo);
  else
    accumulatePanelOf<kPanelVectors>(U, W, h, n, ld, j0, width, panel, out, ldo);
}

// ---------------------------------------------------------------------------
// QL rotations on a strip of columns, S sweeps at once as a wavefront: at
// time i sweep j rotates rows i + j and i + j + 1 (its rotation i + j),
// after sweep j - 1 has rotated rows i + j - 1 and i + j. So each element
// still sees every rotation in the order made, yet a row is loaded and
// stored once per S sweeps. The rows pass from sweep to sweep in
// registers: sweep j holds the row it rotates next (carry), takes the row
// above from sweep j - 1 (x) and hands the row it has finished to sweep
// j + 1. A sweep outside its range passes the rows on unchanged. Rows
// outside 0 .. n - 1 only pass through (their labels keep the bookkeeping
// simple) and are never loaded or stored.

struct Sweep {
  int first, last;  // rotations first .. last - 1
  const double* cos;
  const double* sin;
};

template <int S, int NV>
inline void wavefrontStrip(double* zt, int n, int ld, const Sweep* sw, int k) {
  int top = sw[0].last - 1, bottom = sw[0].first;
  for (int j = 1; j < S; ++j) {
    top = std::max(top, sw[j].last - 1 - j);
    bottom = std::min(bottom, sw[j].first - j);
  }
  auto row = [&](int r) { return zt + static_cast<long>(r) * ld + k; };
  const Vec zero = {};
  Vec carry[S][NV];
  for (int j = 0; j < S; ++j) {
    const int r = top + j + 1;
    for (int v = 0; v < NV; ++v) carry[j][v] = (r < n) ? load(row(r) + v * L) : zero;
  }
  for (int i = top; i >= bottom; --i) {
    Vec x[NV];
    for (int v = 0; v < NV; ++v) x[v] = (i >= 0) ? load(row(i) + v * L) : zero;
    for (int j = 0; j < S; ++j) {
      const int idx = i + j;
      if (idx >= sw[j].first && idx < sw[j].last) {
        const int t = sw[j].last - 1 - idx;
        const double c = sw[j].cos[t], s = sw[j].sin[t];
        for (int v = 0; v < NV; ++v) {
          const Vec y = carry[j][v];
          carry[j][v] = c * x[v] - s * y;
          x[v] = s * x[v] + c * y;
        }
      } else {
        for (int v = 0; v < NV; ++v) std::swap(carry[j][v], x[v]);
      }
    }
    const int r = i + S;
    if (r >= 0 && r < n)
      for (int v = 0; v < NV; ++v) store(row(r) + v * L, x[v]);
  }
  for (int j = 0; j < S; ++j) {
    const int r = bottom + j;
    if (r >= 0 && r < n)
      for (int v = 0; v < NV; ++v) store(row(r) + v * L, carry[j][v]);
  }
}

const int kWave = 4;

inline Sweep sweepOf(const SweepRecord& r, int q) {
  return {r.first[q], r.last[q], r.cos + r.offset[q], r.sin + r.offset[q]};
}

template <int NV>
inline void sweepsOnStrip(double* zt, int n, int ld, const SweepRecord& r, int k) {
  Sweep sw[kWave];
  int q = 0;
  for (; q + kWave <= r.sweeps; q += kWave) {
    for (int j = 0; j < kWave; ++j) sw[j] = sweepOf(r, q + j);
    wavefrontStrip<kWave, NV>(zt, n, ld, sw, k);
  }
  for (; q < r.sweeps; ++q) {
    sw[0] = sweepOf(r, q);
    wavefrontStrip<1, NV>(zt, n, ld, sw, k);
  }
}

// Strips of two vectors, then of one, then single columns.
void applySweeps(double* zt, int n, int ld, const SweepRecord& r, int k0, int k1) {
  int k = k0;
  for (; k + 2 * L <= k1; k += 2 * L) sweepsOnStrip<2>(zt, n, ld, r, k);
  for (; k + L <= k1; k += L) sweepsOnStrip<1>(zt, n, ld, r, k);
  for (; k < k1; ++k) {
    for (int q = 0; q < r.sweeps; ++q) {
      const int l = r.first[q], m = r.last[q];
      const double* c = r.cos + r.offset[q];
      const double* s = r.sin + r.offset[q];
      for (int i = m - 1, t = 0; i >= l; --i, ++t) {
        double& x = zt[static_cast<long>(i) * ld + k];
        double& y = zt[static_cast<long>(i + 1) * ld + k];
        const double xk = x, yk = y;
        y = s[t] * xk + c[t] * yk;
        x = c[t] * xk - s[t] * yk;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The sorted eigenvectors written out, L x L squares transposed in
// registers, a strip of kWriteStrip columns at a time over all the rows (so
// each row's few cache lines of the strip are read together). The sum of
// every x - x stays +0.0 while the values are finite and turns NaN at the
// first that is not.

const int kWriteStrip = 32;

// Columns [k0, k1) of out, rows [r0, r1), one value at a time; the sum of
// their x - x.
inline double writeScalars(const double* qt, int ld, const int* order, int n, double* out,
                           int k0, int k1, int r0, int r1) {
  double sum = 0.0;
  for (int k = k0; k < k1; ++k)
    for (int r = r0; r < r1; ++r) {
      const double x = qt[static_cast<long>(order[r]) * ld + k];
      sum += x - x;
      out[static_cast<long>(k) * n + r] = x;
    }
  return sum;
}

bool writeColumns(const double* qt, int ld, const int* order, int n, double* out, int c0,
                  int c1) {
  Vec sum = {};
  double tail = 0.0;
  const int fullRows = n - n % L;
  const int wholeEnd = c1 - (c1 - c0) % L;  // the columns that fill whole vectors
  for (int s0 = c0; s0 < wholeEnd; s0 += kWriteStrip) {
    const int s1 = std::min(s0 + kWriteStrip, wholeEnd);
    for (int r0 = 0; r0 < fullRows; r0 += L)
      for (int k = s0; k < s1; k += L) {
        Vec v[L];
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j) {
          v[j] = load(qt + static_cast<long>(order[r0 + j]) * ld + k);
          sum += v[j] - v[j];
        }
        transpose(v);
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j) store(out + static_cast<long>(k + j) * n + r0, v[j]);
      }
    tail += writeScalars(qt, ld, order, n, out, s0, s1, fullRows, n);
  }
  tail += writeScalars(qt, ld, order, n, out, wholeEnd, c1, 0, n);
  bool finite = tail == 0.0;
  for (int l = 0; l < L; ++l) finite = finite && sum[l] == 0.0;
  return finite;
}

}  // namespace

const SymeigKernels& SYMEIG_KERNELS_NAME() {
  static const SymeigKernels table = {kPanel,        kBlock,          multiplyColumns, updateColumns,
                                      reduceStep, accumulatePanel, applySweeps, writeColumns};
  return table;
}

}  // namespace cmaes_ls::detail::symeig
