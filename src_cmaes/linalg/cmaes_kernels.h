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

namespace cmaes_ls::detail {
class ThreadPool;
}

namespace cmaes_ls::detail::cmaes_kernels {

// out = A * X for A rows x inner (row length inner), inner >= 1, and the
// first cols columns of X (inner rows of length ldx); out has rows of
// length ldo, of which the first cols are written; out must not overlap A
// or X.
// With a pool, threads share the rows of a large product.
void multiply(const double* A, int rows, int inner, const double* X, int ldx, int cols,
              double* out, int ldo, ThreadPool* pool = nullptr);

// Offspring k < cols of a generation, as
//   arx.Column(k) = xmean + sigma * (BD * arz.Column(k))
// BD is n x n; arz and arx are n x ld (only the first cols columns of arx
// are written).
void sampleOffspring(const double* xmean, double sigma, const double* BD, int n,
                     const double* arz, int ld, int cols, double* arx, ThreadPool* pool = nullptr);

// out = B * D for n x n B and diagonal D (entries d): 0.0 + B(i, j) * d[j].
void timesDiagonal(const double* B, const double* d, int n, double* out, ThreadPool* pool = nullptr);

// out = a * x + b * y for vectors of n (out may be x or y).
void scaledSum(double a, const double* x, double b, const double* y, int n, double* out);

// The operands of the covariance update
//   C = ((1 - ccov) * C + rankOne * (pc * pc.t() + hsigCorrection * C)) +
//       (rankMu * L) * weights.AsDiagonal() * R.t()
// for n x n C, n x mu L and R (L and R may be the same array) and mu weights.
// With upperOnly only the upper triangle, diagonal included, is updated and
// the elements below it keep their old values (for a caller that mirrors
// the upper triangle next).
struct CovarianceUpdate {
  int n;
  int mu;
  double ccov;            // the whole learning rate, taken from the old C
  double rankOne;         // weight of the rank-one term
  double hsigCorrection;  // makes up for a stalled pc (0 while hsig is 1)
  double rankMu;          // weight of the rank-mu term
  const double* pc;
  const double* L;
  const double* R;
  const double* weights;
  double* work;                  // n x mu doubles of scratch
  double* transposed = nullptr;  // mu x n more (without it the kernel takes its own)
  ThreadPool* pool = nullptr;    // threads to share the rows of C, if any
  bool upperOnly = false;
};
void updateCovariance(const CovarianceUpdate& u, double* C);

// The box handler's rescaling of its n weights w by the variances diagC,
// with the same bits as
//   w = DotVectors(w, scale);
//   scale = crmath::exp(0.1 * mean(log(diagC))) * pow(diagC, 0.9);
//   scale = scale / crmath::exp(mean(log(scale)));   (newmat: times 1.0 / it)
//   w = DivVectors(w, scale);
void rescaleBoxWeights(double* w, double* scale, const double* diagC, int n);
// Its middle part, the new scale alone:
//   scale = crmath::exp(0.1 * mean(log(diagC))) * pow(diagC, 0.9);
//   scale = scale / crmath::exp(mean(log(scale)));
void boxScale(double* scale, const double* diagC, int n);

// C = triu + triu1.t() for n x n C, triu its upper triangle and triu1 the
// same with a zero diagonal, in place: newmat copies each off-diagonal
// element from the one triangle that stores it and adds the diagonal's
// 0.0, so C(j, i) = C(i, j) for i < j and C(i, i) = C(i, i) + 0.0.
void mirrorUpper(double* C, int n, ThreadPool* pool = nullptr);

// Columns 0 .. cols-1 of the n-row matrix in (row length ldi) clipped into
// [lower_i, upper_i] and written to out (row length ldo): per column the
// same comparisons as xintobounds, so the same bits. True when every value
// lay within its bounds (so none was a NaN) and was copied as it was.
bool projectColumns(const double* in, int n, int ldi, int cols, const double* lower,
                    const double* upper, double* out, int ldo);

// Columns 0 .. cols-1 of in copied to out (row lengths ldi and ldo).
void copyColumns(const double* in, int n, int ldi, int cols, double* out, int ldo);

// The box penalty of offspring k < cols, added to its raw fitness:
//   sel[k] = raw[k] + (w.t() * pow2_m(valid - arx))(k)
// for n x ld valid and arx.
void addPenalty(const double* w, int n, const double* valid, const double* arx, int ld,
                int cols, const double* raw, double* sel);

// True when none of v[0] .. v[n - 1] is an infinity or a NaN.
bool allFinite(const double* v, int n, ThreadPool* pool = nullptr);

}  // namespace cmaes_ls::detail::cmaes_kernels

#endif
