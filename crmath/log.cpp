// log: x = 2^e * m with m in [1, 2); c ~ 1/m from a table indexed by the
// top 8 bits of m, so that ln x = e ln2 - ln c + log1p(r) with
// r = m c - 1, |r| < 2^-8.4. c has 10 significant bits, so m c - 1 is
// exact in two doubles: by a fused multiply-add, or once m is cut into 43
// and 10 bits (reduce_exactly in log_series.h).
//
// Three stages: plain doubles, then double-double, then MPFR, each taken
// when the one before cannot round; the reduction is shared.
//
// Second stage, error budget:
//  - e ln2 and -ln c are exact to 2^-85 (e ln2_hi is exact, |e| < 1075,
//    and so is its sum with the high part of -ln c, on the same grid);
//  - r^2/2 is exact (Dekker product); the tail r^3/3 - ... (to r^9, the
//    rest below 2^-87 |r|) is evaluated in double, |tail| < 2^-24; its
//    bracket is 1/3 - r/4 + ... with every term after the first below
//    2^-10.4, so its roundings (Estrin's or Horner's order alike) and the
//    rounded powers of r stay within a few units of 2^-53 |tail| < 2^-77;
//  - the low part adds eight roundings below 2^-77 each.
// When e ln2 - ln c is not zero the result is above 2^-8.1 in magnitude and
// the absolute error below 2^-74 (bound used: 2^-73). When it is zero
// (x within 2^-8 of 1) every term scales with r and the relative error is
// below 2^-69 (bound used: 2^-67).
//
// First stage (sum_log_first): the same terms, but r^2 rounded (half its
// error, 2^-54 r^2 <= 2^-70.8, is dropped, and so is r^2 rl < 2^-79), the
// series stopped after r^8 (|r|^9/9 < 2^-78.8 dropped) and the terms after
// e ln2 - ln c + rh summed in one double: the sum of -r^2/2 with the tail
// and the sum with the small terms lose 2^-53 of at most 2^-17.8 each; in
// the FMA variant mul_add rounds once where this counts two. With the
// second stage's 2^-74: below 3 * 2^-70.8 + 2^-74 + 2^-78.8 < 2^-68.8
// absolute (bound used: 0x1.6p-69 = 2^-68.54). Near 1 (|r| < 2^-8,
// e ln2 - ln c = 0) the three roundings are of at most 2^-9 |r| and r^2/2,
// the dropped terms below 2^-67.1 |r|: 3 * 2^-62 |r| + 2^-69 |r| +
// 2^-67.1 |r| < 2^-60.3 of the result (bound used: 2^-60).
#include <cstdint>
#include <limits>

#include "variant.h"
#include "dd.h"
#include "log_core.h"
#include "log_series.h"
#include "slow_path.h"
#include "stage_counts.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

namespace {
constexpr double kAbsoluteError = 0x1p-73;
constexpr double kRelativeErrorNearOne = 0x1p-67;

// The second stage from the reduction; returns its error bound.
inline __attribute__((always_inline)) double second_stage(const ReducedLog& r, const LogTables& t,
                                                          double& hi, double& lo) {
  const double a1 = sum_log<double>(r.rh, r.rl, r.ed, r.L->hi, r.L->lo, t.ln2_hi, t.ln2_lo, hi, lo);
  if (a1 == 0.0) return abs(hi) * kRelativeErrorNearOne;
  return kAbsoluteError;
}

}  // namespace

double log_core(double x, double& hi, double& lo) {
  const LogTables& t = tables().log;
  return second_stage(reduce_log(x, t), t, hi, lo);
}

double log_first(double x, double& hi, double& lo) {
  const LogTables& t = tables().log;
  return log_first_stage(reduce_log(x, t), t, hi, lo);
}

namespace {

// Apart from log, so that the first stage needs no saved registers.
// Negative, zero, infinite or NaN.
__attribute__((noinline)) double log_special(double x) {
  if (x != x) return x + x;
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (x > 0.0) return x;
  return (x - x) / (x - x);  // invalid: the processor's default NaN
}

__attribute__((noinline)) double log_second_stage(double x) {
  count_second_stage();
  double hi, lo, y;
  const double err = log_core(x, hi, lo);
  if (rounds_surely(hi, lo, err, y)) return y;
  return slow_log(x);
}

}  // namespace

double log(double x) {
  using namespace detail;
  const uint64_t u = bits_of(x);
  // x = 1 needs no test of its own: r = 0 there, and the first stage
  // returns +0 with a bound of 0.
  if (u >= 0x7ff0000000000000ULL || u == 0) return log_special(x);
  const LogTables& t = tables().log;
  const ReducedLog r = reduce_log(x, t);
  double hi, lo, y;
  const double first_error = log_first_stage(r, t, hi, lo);
  if (!rounds_surely(hi, lo, first_error, y)) return log_second_stage(x);
  return y;
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
