// pow: x^y = e^(y ln|x|) with ln|x| = lh + ll, the product exact but for
// y * ll, and e^z taking z in double-double. The error of z adds to the
// relative error of e^z. Three stages: the first stages of log and exp,
// inlined (plain doubles; their bounds are derived in log.cpp and exp.cpp),
// then their double-double stages (log_core, exp_core), then MPFR.
// Special values follow the C standard (Annex F).
#include <cstdint>
#include <limits>

#include "variant.h"
#include "dd.h"
#include "exp_core.h"
#include "log_core.h"
#include "slow_path.h"
#include "stage_counts.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool is_integer(double y) {
  const double ay = abs(y);
  if (ay >= 0x1p52) return true;
  return static_cast<double>(static_cast<int64_t>(ay)) == ay;
}

bool is_odd_integer(double y) {
  const double ay = abs(y);
  if (ay >= 0x1p53) return false;
  const int64_t n = static_cast<int64_t>(ay);
  return static_cast<double>(n) == ay && (n & 1) != 0;
}

// x^y for x = +-0 or +-inf, or y = +-inf (both not NaN).
double pow_special(double x, double y) {
  const double ax = abs(x);
  if (abs(y) == kInf) {
    if (ax == 1.0) return 1.0;
    if ((ax < 1.0) == (y > 0)) return 0.0;
    return kInf;
  }
  const bool odd = is_odd_integer(y);
  const bool negative = (bits_of(x) >> 63) != 0;
  double r;
  if (x == 0.0) {
    r = y < 0 ? kInf : 0.0;
  } else {  // infinite x
    r = y < 0 ? 0.0 : kInf;
  }
  return (odd && negative) ? -r : r;
}

// z = y (lh + ll) in double-double, the rounding of y ll and of the sum
// with the exact product's error below 2^-100 |z|.
inline void times_log(double y, double lh, double ll, double& zh, double& zl) {
  two_prod(y, lh, zh, zl);
  zl = zl + y * ll;
  fast_two_sum(zh, zl, zh, zl);
}

// The same without the final normalisation, for the first stage: the
// roundings of y ll and of the sum stay below 2^-105 |z|, and |zl| <=
// 2^-52 |zh| < 2^-42 for the |zh| < 746 that exp takes.
inline void times_log_unnormalised(double y, double lh, double ll, double& zh, double& zl) {
  two_prod(y, lh, zh, zl);
  zl = zl + y * ll;
}

// The relative error that an error of z adds to e^z (1.01: e^d - 1 < 1.01 d).
inline double z_error(double y, double zh, double log_error) {
  return (abs(y) * log_error + abs(zh) * 0x1p-100) * 1.01;
}

// The second stage of pow_finite, and MPFR; apart, so that the first stage
// needs no saved registers.
__attribute__((noinline)) double pow_second_stage(double ax, double y) {
  count_second_stage();
  double lh, ll;
  const double log_error = log_core(ax, lh, ll);
  double zh, zl;
  times_log(y, lh, ll, zh, zl);
  int scale;
  double hi, lo, r;
  exp_core(zh, zl, scale, hi, lo);
  const double err = abs(hi) * (kExpCoreError + z_error(y, zh, log_error));
  if (!rounds_surely(hi, lo, err, r)) return slow_pow(ax, y);
  return scale_result(r, scale);
}

// |x|^y where z = y ln|x| lies outside [-708, 709.8]. The thresholds lie
// far from the ends of the range (ln of the largest double is 709.78, of
// half the smallest -745.13) for any error of z.
__attribute__((noinline)) double pow_outside_range(double ax, double y, double zh) {
  if (zh > 709.8) return kInf;
  if (zh < -745.2) return 0.0;
  // Results below 2^-1022 round twice when scaled: exact path.
  return slow_pow(ax, y);
}

// |x|^y for finite x != 0, |y| < 2^64 (the exact product below cannot
// overflow), y != 0: the first stage.
inline double pow_finite(double x, double y) {
  const double ax = abs(x);
  const LogTables& t = tables().log;
  double lh, ll;
  const double log_error = log_first_stage(reduce_log(ax, t), t, lh, ll);
  double zh, zl;
  times_log_unnormalised(y, lh, ll, zh, zl);
  // -708 <= zh <= 709.8, by one comparison.
  if (!(abs(zh - 0.9) <= 708.9)) return pow_outside_range(ax, y, zh);
  int scale;
  double hi, lo, r;
  exp_first_stage(zh, zl, scale, hi, lo);
  // z_error with |zh| 2^-100 <= 2^-90.4 in the constant.
  const double err = hi * (kExpFirstErrorWithLow + 0x1p-90 + abs(y) * log_error * 1.01);
  if (!rounds_surely(hi, lo, err, r)) return pow_second_stage(ax, y);
  return scale_result(r, scale);
}

}  // namespace

namespace {

// Every argument but the common case of pow below: the special values of
// the C standard, negative x, subnormal x. Apart, so that the common case
// needs no saved registers.
__attribute__((noinline)) double pow_general(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  if (x == 0.0 || abs(x) == kInf || abs(y) == kInf) return pow_special(x, y);
  // One correctly rounded operation each.
  if (y == 2.0) return x * x;
  if (y == 1.0) return x;
  // |y| >= 2^64, an even integer, with |x| != 1 puts |z| far beyond the
  // range of e^z.
  if (abs(y) >= 0x1p64) return abs(x) == 1.0 ? 1.0 : ((abs(x) > 1.0) == (y > 0)) ? kInf : 0.0;
  if (x < 0.0) {
    if (!is_integer(y)) return (x - x) / (x - x);  // invalid: the default NaN
    const double r = pow_finite(x, y);
    return is_odd_integer(y) ? -r : r;
  }
  return pow_finite(x, y);
}

}  // namespace

double pow(double x, double y) {
  const uint64_t ux = bits_of(x), uy = bits_of(y);
  // x positive, normal and finite, and 0 < |y| < 2^64, by two comparisons
  // of the bits (y's sign shifted out): the programs' case. x = 1 needs no
  // test of its own there: ln 1 = 0 and e^0 = 1 exactly.
  if (ux - 0x0010000000000000ULL < 0x7fe0000000000000ULL &&
      (uy << 1) - 1 < (0x43f0000000000000ULL << 1) - 1) {
    if (y == 2.0) return x * x;  // CMA-ES's first generation asks for a square
    return pow_finite(x, y);
  }
  return pow_general(x, y);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
