// The symmetric eigensolver: Householder reduction and QL iterations, with newmat's bits.
#include "linalg/symeig.h"

#include "linalg/simd_variant.h"
#include "linalg/symeig_kernels.h"

#include <newmat/newmatap.h>

#include <cfloat>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

// Every value below is formed as newmat forms it: the same operands, the
// same operations, the same order of each sum. Only independent elements
// are visited in another order. Where the reduction keeps both triangles
// (newmat keeps only the lower one) each mirrored element is the same
// expression with the operands of its sums and products swapped, which
// IEEE arithmetic gives bit for bit.

namespace cmaes_ls::detail::symeig {

namespace {

// Below this squared length a Householder step is skipped, as newmat does.
const double kTiny = DBL_MIN / DBL_EPSILON;
const int kMaxSweeps = 30;
const int kInlineRotationsUpTo = 24;
// Rotations recorded before they are applied: enough sweeps that the
// eigenvector rows are read once for many of them.
const int kRecordedSweepsPerRow = 32;

const SymeigKernels& kernels() {
  switch (simd::active()) {
    case simd::Variant::Avx512:
      return symeigKernelsAvx512();
    case simd::Variant::Avx2:
      return symeigKernelsAvx2();
    case simd::Variant::Sse2:
      break;
  }
  return symeigKernelsSse2();
}

// One rotation of len elements of two rows of zt (newmat's two columns).
inline void rotateRows(double* __restrict x, double* __restrict y, int len, double c, double s) {
  for (int k = 0; k < len; ++k) {
    const double yk = y[k];
    y[k] = s * x[k] + c * yk;
    x[k] = c * x[k] - s * yk;
  }
}

// Threads share a loop in slices of this many columns, and only where it
// has this many (below, one thread is quicker than waking the others).
const int kColumnGrain = 16;
const int kThreadsFromColumns = 192;

// The upper triangle of the leading rows x rows block from the lower one.
void mirrorLower(double* a, int n, int rows) {
  const int kBlock = 32;
  for (int r0 = 0; r0 < rows; r0 += kBlock)
    for (int c0 = 0; c0 <= r0; c0 += kBlock) {
      const int r1 = std::min(rows, r0 + kBlock), c1 = std::min(rows, c0 + kBlock);
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < std::min(c1, r); ++c) a[static_cast<size_t>(c) * n + r] = a[static_cast<size_t>(r) * n + c];
    }
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

SymmetricEigen::SymmetricEigen(int n) : n_(0), ld_(0) { resize(n); }

int SymmetricEigen::partsFor(int count) const {
  return detail::partsFor(pool_, count, kThreadsFromColumns, count, kColumnGrain);
}

void SymmetricEigen::resize(int n) {
  if (n == n_) return;
  n_ = n;
  ld_ = paddedRowLength(n);
  const size_t rowsOfLd = static_cast<size_t>(n) * ld_;
  z_.assign(rowsOfLd, 0.0);
  w_.assign(rowsOfLd, 0.0);
  h_.assign(n, 0.0);
  d_.assign(n, 0.0);
  e_.assign(n, 0.0);
  g_.assign(n, 0.0);
  gn_.assign(n, 0.0);
  panel_.clear();
  // The second record only once threads apply the first beside.
  for (Sweeps& record : sweeps_) {
    record.cos.clear();
    record.sin.clear();
    record.clear();
  }
  sweeps_[0].reserve(static_cast<size_t>(kRecordedSweepsPerRow) * n);
}

bool SymmetricEigen::decompose(const double* a, double* values, double* vectors) {
  const int n = n_;
  Clock::time_point t0;
  if (timing_) t0 = Clock::now();
  takeMatrix(a);
  lowerOnly_ = false;
  reduceToTridiagonal();
  if (timing_) {
    phases_.reduce = secondsSince(t0);
    t0 = Clock::now();
  }
  accumulateTransformations(vectors);
  if (timing_) {
    phases_.accumulate = secondsSince(t0);
    t0 = Clock::now();
  }
  double* qt = z_.data();
  const bool converged = diagonalise(qt);
  if (timing_) {
    phases_.diagonalise = secondsSince(t0);
    t0 = Clock::now();
  }
  if (!converged) return false;
  sortAscending();
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(d_[i])) return false;
  // vectors may be left half written: newmat then writes all of it.
  if (!writeVectors(qt, vectors)) return false;
  for (int i = 0; i < n; ++i) values[i] = d_[i];
  if (timing_) phases_.finish = secondsSince(t0);
  return true;
}

// Both triangles of z_ from the lower one of a, a block of rows per part:
// each part writes its own rows, reading a's rows or, right of the
// diagonal, a's columns a square at a time.
void SymmetricEigen::takeMatrix(const double* a) {
  const int n = n_, ld = ld_, kBlock = 32;
  double* z = z_.data();
  forEachPart(pool_, partsFor(n), n, kBlock, [&](int r0, int r1, int) {
    for (int b0 = r0; b0 < r1; b0 += kBlock) {
      const int b1 = std::min(r1, b0 + kBlock);
      for (int i = b0; i < b1; ++i)
        std::copy(a + static_cast<size_t>(i) * n, a + static_cast<size_t>(i) * n + i + 1,
                  z + static_cast<size_t>(i) * ld);
      for (int c0 = b0; c0 < n; c0 += kBlock) {
        const int c1 = std::min(n, c0 + kBlock);
        for (int i = b0; i < b1; ++i)
          for (int j = std::max(c0, i + 1); j < c1; ++j)
            z[static_cast<size_t>(i) * ld + j] = a[static_cast<size_t>(j) * n + i];
      }
    }
  });
}

// Whether step i (its row, already updated) transforms anything, as newmat
// decides it; if so, its h, its e and its shortened last element, else
// e[i] is the subdiagonal.
bool SymmetricEigen::nextStepHead(int i, double& h) {
  double* u = z_.data() + static_cast<size_t>(i) * ld_;
  const double f = u[i - 1];
  double scale = 0.0;
  for (int k = 0; k < i - 1; ++k) scale += u[k] * u[k];
  if (i == 1 || scale <= kTiny) {
    e_[i] = f;
    h = 0.0;
    return false;
  }
  h = f * f + scale;
  const double root = std::sqrt(h);
  const double s = (f >= 0.0) ? -root : root;
  e_[i] = s;
  h = h - f * s;
  u[i - 1] = f - s;
  return true;
}

// Householder step for rows n-1 down to 1: row i (columns < i) is the vector
// u, row i of w_ receives u / h, h_[i] = h and e[i] the subdiagonal. Step
// i's update of the leading block also forms step i - 1's product A u:
// row i - 1 is updated first, so that the next vector is known, then the
// other rows are updated and multiplied in one pass. Column i - 1 above
// row i - 1 is left as it was: no later step reads it.
//
// From oneTriangleFrom_ rows on, one thread keeps the leading block in its
// lower triangle and the squares on its diagonal only (see reduceStep in
// symeig_kernels_body.h): the product reads and the update writes each
// element below the squares once, for both the element and its mirror.
void SymmetricEigen::reduceToTridiagonal() {
  const int n = n_;
  double* z = z_.data();
  double* e = e_.data();
  double* g = g_.data();
  double* gn = gn_.data();
  double* hv = h_.data();
  if (n > 0) hv[0] = 0.0;
  if (n < 2) {
    if (n > 0) e[0] = 0.0;
    return;
  }

  double h = 0.0;
  bool active = nextStepHead(n - 1, h);
  bool productReady = false;
  for (int i = n - 1; i > 0; --i) {
    if (!active) {
      hv[i] = 0.0;
      productReady = false;
      if (i > 1) active = nextStepHead(i - 1, h);
      continue;
    }
    double* u = z + static_cast<size_t>(i) * ld_;
    if (!productReady) reduceStep(i, u, nullptr, u, g);

    double* w = w_.data() + static_cast<size_t>(i) * ld_;
    double f = 0.0;
    for (int j = 0; j < i; ++j) {
      w[j] = u[j] / h;
      e[j] = g[j] / h;
      f += g[j] * w[j];
    }
    const double hh = f / (h + h);
    for (int j = 0; j < i; ++j) e[j] = e[j] - hh * u[j];

    double* next = z + static_cast<size_t>(i - 1) * ld_;
    const double el = e[i - 1], ul = u[i - 1];
    for (int k = 0; k < i; ++k) next[k] = next[k] - (el * u[k] + ul * e[k]);
    hv[i] = h;

    // This writes e[i - 1], which the rest of the update no longer reads.
    double hNext = 0.0;
    const bool nextActive = i > 1 && nextStepHead(i - 1, hNext);
    reduceStep(i - 1, u, e, nextActive ? next : nullptr, gn);
    if (nextActive) std::swap(g, gn);
    productReady = nextActive;
    active = nextActive;
    h = hNext;
  }
  e[0] = 0.0;
}

// One step's update (e non-null) and product with x (non-null, into g) of
// the leading rows x rows block. A large block by one thread is reduced on
// its lower triangle; the first step on both triangles after that mirrors
// the block first.
void SymmetricEigen::reduceStep(int rows, const double* u, const double* e, const double* x,
                                double* g) {
  const SymeigKernels& kn = kernels();
  const int parts = partsFor(rows);
  double* z = z_.data();
  if (rows >= oneTriangleFrom_ && parts == 1) {
    if (x) std::fill(g, g + rows, 0.0);
    kn.reduceStep(z, ld_, rows, u, e, x, g);
    lowerOnly_ = true;
    return;
  }
  if (lowerOnly_) mirrorLower(z, ld_, rows);
  lowerOnly_ = false;
  if (!e) {
    forEachPart(pool_, parts, rows, kColumnGrain, [&](int k0, int k1, int) {
      kn.multiplyColumns(z, ld_, rows, x, g, k0, k1);
    });
    return;
  }
  forEachPart(pool_, parts, rows, kColumnGrain, [&](int k0, int k1, int) {
    kn.updateColumns(z, ld_, rows, u, e, x, g, k0, k1);
  });
}

// The orthogonal transformation from the stored Householder vectors, as
// rows of z_ (its columns), a panel of columns at a time; d receives the
// diagonal of the tridiagonal matrix. One thread takes the panels in order
// and writes each onto z_ itself: the rows a panel writes hold vectors that
// only the panels before it read. Threads take the panels out of order, so
// they write into qt (n x n), which is then copied onto z_.
void SymmetricEigen::accumulateTransformations(double* qt) {
  const int n = n_;
  const SymeigKernels& kn = kernels();
  double* z = z_.data();
  for (int i = 0; i < n; ++i) d_[i] = z[static_cast<size_t>(i) * ld_ + i];
  const int width = kn.panelWidth;
  const int panels = (n + width - 1) / width;
  const int parts = std::min(partsFor(n), panels);
  const size_t scratch = static_cast<size_t>(n) * width;
  if (panel_.size() < scratch * parts) panel_.resize(scratch * parts);
  const bool direct = parts == 1;
  // Part p takes panels p, p + parts, ...: the later panels have less to do.
  runParts(pool_, parts, [&](int p) {
    for (int q = p; q < panels; q += parts) {
      const int j0 = q * width;
      kn.accumulatePanel(z, w_.data(), h_.data(), n, ld_, j0, std::min(width, n - j0),
                         panel_.data() + scratch * p, direct ? z : qt, direct ? ld_ : n);
    }
  });
  if (!direct) takeTransformation(qt);
}

// The accumulated transformation (n x n rows) into z_, whose rows start on
// cache lines: the QL's rotations and the sort work there. The reduction's
// vectors in z_ are no longer needed.
void SymmetricEigen::takeTransformation(const double* qt) {
  double* z = z_.data();
  forEachPart(pool_, partsFor(n_), n_, 1, [&](int r0, int r1, int) {
    for (int i = r0; i < r1; ++i)
      std::copy(qt + static_cast<size_t>(i) * n_, qt + static_cast<size_t>(i) * n_ + n_,
                z + static_cast<size_t>(i) * ld_);
  });
}

// Implicit QL on the tridiagonal matrix (d, e), rotating the rows of qt
// (the columns of the transformation). The convergence threshold b only
// grows; the end m of the unreduced block is found once per eigenvalue.
bool SymmetricEigen::diagonalise(double* qt) {
  const int n = n_;
  double* d = d_.data();
  double* e = e_.data();

  // A small qt stays in cache anyway: rotating it inside the scalar loop
  // fills that loop's latency. A large one is rotated a strip at a time,
  // many sweeps at once.
  const bool inlineRotations = n <= kInlineRotationsUpTo;
  for (Sweeps& record : sweeps_) record.clear();
  filling_ = 0;
  for (int l = 1; l < n; ++l) e[l - 1] = e[l];
  e[n - 1] = 0.0;
  double b = 0.0, f = 0.0;
  bool ok = true;
  for (int l = 0; l < n && ok; ++l) {
    const double h0 = (std::fabs(e[l]) + std::fabs(d[l])) * DBL_EPSILON;
    b = (h0 > b) ? h0 : b;
    int m = l;
    while (m < n && !(std::fabs(e[m]) <= b)) ++m;
    if (m == n) {
      ok = false;  // only with a NaN; newmat fails its own way
      break;
    }
    if (m != l) {
      bool converged = false;
      for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
        const double g0 = d[l];
        double p = (d[l + 1] - g0) / (e[l] + e[l]);
        double r = std::sqrt(p * p + 1.0);
        d[l] = e[l] / (p < 0.0 ? p - r : p + r);
        const double shift = g0 - d[l];
        for (int i = l + 1; i < n; ++i) d[i] = d[i] - shift;
        f = f + shift;

        Sweeps* record = &sweeps_[filling_];
        if (!inlineRotations && record->recorded + (m - l) > static_cast<int>(record->cos.size())) {
          flushSweeps(qt, false);
          record = &sweeps_[filling_];
        }
        double* cs = record->cos.data() + record->recorded;
        double* sn = record->sin.data() + record->recorded;
        p = d[m];
        double c = 1.0, s = 0.0;
        for (int i = m - 1, t = 0; i >= l; --i, ++t) {
          const double ei = e[i], di = d[i];
          const double g = c * ei;
          const double h = c * p;
          // newmat's two branches, both formed and one selected: the
          // comparison goes either way from one rotation to the next, and
          // the chain of divisions and roots is the loop's whole cost.
          const bool pLarger = std::fabs(p) >= std::fabs(ei);
          const double big = pLarger ? p : ei;
          const double tq = pLarger ? ei / p : p / ei;
          r = std::sqrt(tq * tq + 1.0);
          e[i + 1] = big * s * r;
          const double tOverR = tq / r, oneOverR = 1.0 / r;
          s = pLarger ? tOverR : oneOverR;
          c = pLarger ? oneOverR : tOverR;
          p = c * di - s * g;
          d[i + 1] = h + s * (c * g + s * di);
          if (inlineRotations) {
            rotateRows(qt + i * ld_, qt + (i + 1) * ld_, n, c, s);
          } else {
            cs[t] = c;
            sn[t] = s;
          }
        }
        if (!inlineRotations) recordSweep(l, m);
        e[l] = s * p;
        d[l] = c * p;
        converged = std::fabs(e[l]) <= b;
      }
      if (!converged) ok = false;
    }
    if (ok) d[l] = d[l] + f;
  }
  // Also when it failed: the workers must be done with qt and the records.
  if (!inlineRotations) flushSweeps(qt, true);
  return ok;
}

void SymmetricEigen::Sweeps::reserve(size_t rotations) {
  if (cos.size() >= rotations) return;
  cos.assign(rotations, 0.0);
  sin.assign(rotations, 0.0);
}

void SymmetricEigen::Sweeps::clear() {
  first.clear();
  last.clear();
  offset.clear();
  recorded = 0;
}

void SymmetricEigen::recordSweep(int l, int m) {
  Sweeps& record = sweeps_[filling_];
  record.first.push_back(l);
  record.last.push_back(m);
  record.offset.push_back(record.recorded);
  record.recorded += m - l;
}

void SymmetricEigen::applySweeps(double* qt, const Sweeps& record, int k0, int k1) const {
  const SweepRecord r = {record.cos.data(),   record.sin.data(),    record.first.data(),
                         record.last.data(),  record.offset.data(), static_cast<int>(record.first.size())};
  kernels().applySweeps(qt, n_, ld_, r, k0, k1);
}

// The recorded sweeps applied to every column of qt, in the order made,
// the padding of its rows included: the rows then split into whole vectors
// at every width, with no column left to a scalar loop (the padding holds
// zeros, which the rotations keep finite, and no result reads it).
// With threads, all but the last record go to the workers, which apply it
// while this thread makes the next sweeps (they do not read qt); the
// record before it must be applied in full first, as each column takes
// the rotations in order.
void SymmetricEigen::flushSweeps(double* qt, bool last) {
  Sweeps& record = sweeps_[filling_];
  const int parts = partsFor(n_);
  const bool beside = !last && parts > 1 && pool_->threads() > 2;
  if (pool_ && pool_->started()) pool_->finish();
  sweeps_[1 - filling_].clear();
  if (record.first.empty()) return;
  if (beside) {
    sweeps_[1 - filling_].reserve(record.cos.size());
    const int workers = pool_->threads() - 1;
    pool_->start(workers, [this, qt, &record, workers](int p) {
      int k0, k1;
      splitRange(ld_, workers, p, kColumnGrain, k0, k1);
      applySweeps(qt, record, k0, k1);
    });
    filling_ = 1 - filling_;
    return;
  }
  forEachPart(pool_, parts, ld_, kColumnGrain,
              [&](int k0, int k1, int) { applySweeps(qt, record, k0, k1); });
  record.clear();
}

// Selection sort, smallest first, as newmat swaps eigenpairs: the values
// are swapped here, the vectors only noted in order_ (the sorted j-th
// vector is row order_[j] of qt) and moved once, by writeVectors.
void SymmetricEigen::sortAscending() {
  const int n = n_;
  double* d = d_.data();
  order_.resize(n);
  for (int i = 0; i < n; ++i) order_[i] = i;
  for (int i = 0; i + 1 < n; ++i) {
    int k = i;
    double p = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (p > d[j]) {
        p = d[j];
        k = j;
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      std::swap(order_[i], order_[k]);
    }
  }
}

// The whole of vectors (the sorted rows of qt as its columns), a block of
// its rows per part; false where a value is not finite.
bool SymmetricEigen::writeVectors(const double* qt, double* vectors) const {
  const SymeigKernels& kn = kernels();
  return allParts(pool_, partsFor(n_), n_, 32, [&](int c0, int c1) {
    return kn.writeColumns(qt, ld_, order_.data(), n_, vectors, c0, c1);
  });
}

// ---------------------------------------------------------------------------

namespace {

// Gives D and V newmat's shapes, as EigenValues does, keeping their stores
// when they have them already.
void shapeOutputs(int n, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V) {
  if (D.Nrows() != n) D.ReSize(n);
  if (V.Nrows() != n || V.Ncols() != n) V.ReSize(n, n);
}

}  // namespace

void eigenValues(const NEWMAT::SymmetricMatrix& S, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V,
                 SymmetricEigen& solver) {
  const int n = S.Nrows();
  if (n < 1) {
    NEWMAT::EigenValues(S, D, V);
    return;
  }
  solver.resize(n);
  // The packed lower triangle, row by row, into a full row-major matrix.
  std::vector<double> a(static_cast<size_t>(n) * n);
  const double* packed = S.Store();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) a[i * n + j] = packed[i * (i + 1) / 2 + j];
  shapeOutputs(n, D, V);
  if (!solver.decompose(a.data(), D.Store(), V.Store())) NEWMAT::EigenValues(S, D, V);
}

void eigenValues(const NEWMAT::SymmetricMatrix& S, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V) {
  SymmetricEigen solver;
  eigenValues(S, D, V, solver);
}

void eigenValues(const NEWMAT::Matrix& C, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V,
                 SymmetricEigen& solver) {
  const int n = C.Nrows();
  if (n >= 1 && C.Ncols() == n) {
    solver.resize(n);
    shapeOutputs(n, D, V);
    if (solver.decompose(C.Store(), D.Store(), V.Store())) return;
  }
  NEWMAT::SymmetricMatrix S(n > 0 ? n : 0);
  S << C;
  NEWMAT::EigenValues(S, D, V);
}

}  // namespace cmaes_ls::detail::symeig
