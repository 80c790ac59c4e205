// log of many arguments, four at a time: the evaluation of log.cpp, in
// lanes. Arguments it does not take (zero, negative, subnormal, infinite,
// NaN, exactly 1) and lanes whose rounding test fails go to the scalar log,
// so every result is the correctly rounded one.
#include "crmath.h"
#include "lanes.h"
#include "tables.h"

namespace crmath {
namespace detail {
namespace {

constexpr double kAbsoluteError = 0x1p-73;
constexpr double kRelativeErrorNearOne = 0x1p-67;

// Positive normal and finite, and not 1 (where log.cpp returns 0 early).
bool lanes_take(Lanes x) {
  const BitLanes u = bits_of(x);
  for (int k = 0; k < kLanes; ++k)
    if (u[k] - 0x0010000000000000ULL >= 0x7fe0000000000000ULL || x[k] == 1.0) return false;
  return true;
}

// ln x ~ hi + lo with its error bound, as evaluate_log in log.cpp.
Lanes evaluate(Lanes x, Lanes& hi, Lanes& lo) {
  const LogTables& t = tables().log;
  const BitLanes u = bits_of(x);
  const BitLanes fraction = u & 0x000fffffffffffffULL;
  const BitLanes i = fraction >> 44;
  // The exponent, raised by one for the last entry (see log.cpp), as a
  // double: 2^52 + n is exact for these integers n, whose bits fill the
  // bottom of the significand.
  const BitLanes biased = (u >> 52) + ((i + 1) >> 8);
  const Lanes ed = (lanes_of(biased | 0x4330000000000000ULL) - 0x1p52) - 1023.0;
  const BitLanes m_bits = fraction | 0x3ff0000000000000ULL;
  const Lanes m = lanes_of(m_bits);
  const Lanes m_high = lanes_of(m_bits & ~0x3ffULL);
  const Lanes m_low = m - m_high;
  const Lanes c = gather(t.inv, i);
  Lanes rh, rl;
  two_sum(m_high * c - 1.0, m_low * c, rh, rl);

  Lanes p, pe;
  two_prod(rh, rh, p, pe);
  const Lanes p2 = p * p;
  const Lanes tail =
      rh * p *
      (((1.0 / 3 + rh * (-1.0 / 4)) + p * (1.0 / 5 + rh * (-1.0 / 6))) +
       p2 * ((1.0 / 7 + rh * (-1.0 / 8)) + p * (1.0 / 9)));
  const Lanes L_hi = gather(&t.minus_log_inv[0].hi, i * 2);
  const Lanes L_lo = gather(&t.minus_log_inv[0].lo, i * 2);
  const Lanes a1 = ed * t.ln2_hi + L_hi;
  Lanes b1, b2, c1, c2;
  fast_two_sum(a1, rh, b1, b2);
  fast_two_sum(b1, -0.5 * p, c1, c2);
  const Lanes small = b2 + c2 + ed * t.ln2_lo + L_lo + rl + (-0.5 * pe - rh * rl + p * rl);
  fast_two_sum(c1, small + tail, hi, lo);
  return a1 == 0.0 ? abs(hi) * kRelativeErrorNearOne : Lanes{} + kAbsoluteError;
}

}  // namespace
}  // namespace detail

void log_array(const double* x, double* y, int n) {
  using namespace detail;
  int k = 0;
  for (; k + kLanes <= n; k += kLanes) {
    const Lanes v = load_lanes(x + k);
    if (!lanes_take(v)) {
      for (int j = 0; j < kLanes; ++j) y[k + j] = log(x[k + j]);
      continue;
    }
    Lanes hi, lo, r;
    const Lanes err = evaluate(v, hi, lo);
    const IntLanes sure = rounds_surely(hi, lo, err, r);
    // From the loaded arguments: y may be x.
    for (int j = 0; j < kLanes; ++j)
      if (!sure[j]) r[j] = log(v[j]);
    store_lanes(y + k, r);
  }
  for (; k < n; ++k) y[k] = log(x[k]);
}

}  // namespace crmath
