// log: x = 2^e * m with m in [1, 2); c ~ 1/m from a table indexed by the
// top 8 bits of m, so that ln x = e ln2 - ln c + log1p(r) with
// r = m c - 1, |r| < 2^-8.4. c has 10 significant bits, so m c - 1 is
// exact in two doubles once m is cut into 43 and 10 bits.
//
// Error budget:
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
#include <cstdint>
#include <limits>

#include "crmath.h"
#include "dd.h"
#include "log_core.h"
#include "log_series.h"
#include "slow_path.h"
#include "tables.h"

namespace crmath {
namespace detail {

namespace {
constexpr double kAbsoluteError = 0x1p-73;
constexpr double kRelativeErrorNearOne = 0x1p-67;
}  // namespace

// Inlined into log, where the call and the results' trip through memory
// cost as much as a fifth of the evaluation; pow calls it through log_core.
inline __attribute__((always_inline)) double evaluate_log(double x, double& hi, double& lo) {
  const LogTables& t = tables().log;
  uint64_t u = bits_of(x);
  int e = static_cast<int>(u >> 52) - 1023;
  if ((u >> 52) == 0) {  // subnormal
    u = bits_of(x * 0x1p52);
    e = static_cast<int>(u >> 52) - 1023 - 52;
  }
  const uint64_t fraction = u & 0x000fffffffffffffULL;
  const int i = static_cast<int>(fraction >> 44);
  // The last entry is c = 1/2 with e raised by one, so that ln of x just
  // below 1 has no e ln2 - ln c to cancel.
  if (i == LogTables::kSize - 1) ++e;
  const uint64_t m_bits = fraction | 0x3ff0000000000000ULL;
  const double m = double_of(m_bits);
  const double m_high = double_of(m_bits & ~0x3ffULL);
  const double m_low = m - m_high;
  const double c = t.inv[i];
  double rh, rl;
  two_sum(m_high * c - 1.0, m_low * c, rh, rl);

  const DoubleDouble& L = t.minus_log_inv[i];
  const double a1 = sum_log<double>(rh, rl, e, L.hi, L.lo, t.ln2_hi, t.ln2_lo, hi, lo);
  if (a1 == 0.0) return abs(hi) * kRelativeErrorNearOne;
  return kAbsoluteError;
}

double log_core(double x, double& hi, double& lo) { return evaluate_log(x, hi, lo); }

}  // namespace detail

double log(double x) {
  using namespace detail;
  const uint64_t u = bits_of(x);
  if (u >= 0x7ff0000000000000ULL || u == 0) {  // negative, zero, infinite or NaN
    if (x != x) return x + x;
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x > 0.0) return x;
    return (x - x) / (x - x);  // invalid: the processor's default NaN
  }
  if (x == 1.0) return 0.0;
  double hi, lo, y;
  const double err = evaluate_log(x, hi, lo);
  if (!rounds_surely(hi, lo, err, y)) return slow_log(x);
  return y;
}

}  // namespace crmath
