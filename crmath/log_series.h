// What log's two stages do once the argument is reduced, for one argument
// (double) or four side by side (Lanes): the same operations either way.
// The error analysis is in log.cpp.
#ifndef CRMATH_LOG_SERIES_H
#define CRMATH_LOG_SERIES_H

#include "variant.h"

#include "dd.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

// ln x ~ hi + lo from r = rh + rl (x = 2^e m, r = m c - 1), ed = e and the
// table's -ln c = L_hi + L_lo; returns e ln2_hi + L_hi, which is 0 only
// for x near 1 (where the error bound is relative).
template <class Real>
inline Real sum_log(Real rh, Real rl, Real ed, Real L_hi, Real L_lo, double ln2_hi, double ln2_lo,
                    Real& hi, Real& lo) {
  Real p, pe;
  two_prod(rh, rh, p, pe);
  // Estrin's scheme: the same terms as Horner's, with a chain of dependent
  // operations half as long; p (= rh^2 rounded) stands in for the square.
  const Real p2 = p * p;
  const Real tail =
      rh * p *
      (((1.0 / 3 + rh * (-1.0 / 4)) + p * (1.0 / 5 + rh * (-1.0 / 6))) +
       p2 * ((1.0 / 7 + rh * (-1.0 / 8)) + p * (1.0 / 9)));
  // Both terms are multiples of 2^-42 below 2^11: the sum is exact.
  const Real a1 = ed * ln2_hi + L_hi;
  // |a1| >= 2^-7.4 > |rh| unless a1 is 0, and |b1| > r^2/2.
  Real b1, b2, c1, c2;
  fast_two_sum(a1, rh, b1, b2);
  fast_two_sum(b1, -0.5 * p, c1, c2);
  const Real small = b2 + c2 + ed * ln2_lo + L_lo + rl + (-0.5 * pe - rh * rl + p * rl);
  fast_two_sum(c1, small + tail, hi, lo);
  return a1;
}

// The first stage: as sum_log, in plain doubles but for the sums that are
// exact (see log.cpp): r^2 rounded, the series to r^8, and the small terms
// with it in one double. Returns a1 as sum_log does.
template <class Real>
inline Real sum_log_first(Real rh, Real rl, Real ed, Real L_hi, Real L_lo, double ln2_hi,
                          double ln2_lo, Real& hi, Real& lo) {
  const Real p = rh * rh;
  const Real p2 = p * p;
  // r^3 (1/3 - r/4 + ... - r^5/8), by Estrin's scheme.
  const Real tail =
      rh * p *
      mul_add(p2, mul_add(rh, splat<Real>(-1.0 / 8), splat<Real>(1.0 / 7)),
              mul_add(p, mul_add(rh, splat<Real>(-1.0 / 6), splat<Real>(1.0 / 5)),
                      mul_add(rh, splat<Real>(-1.0 / 4), splat<Real>(1.0 / 3))));
  const Real a1 = ed * ln2_hi + L_hi;
  Real b1, b2;
  fast_two_sum(a1, rh, b1, b2);
  // -r^2/2 joins the small terms while the tail is evaluated.
  const Real small = mul_add(p, splat<Real>(-0.5), b2 + ed * ln2_lo + L_lo + mul_add(-rh, rl, rl));
  fast_two_sum(b1, tail + small, hi, lo);
  return a1;
}

// m c - 1 = rh + rl exactly, for m in [1, 2) and c in [1/2, 1] of 10
// significant bits with |m c - 1| < 2^-8. With a fused multiply-add: rh is
// m c - 1 rounded, one operation from m; t = m c rounded and e = m c - t
// exactly; m c is a multiple of 2^-62, so t - 1, (t - 1) - rh (a multiple
// of 2^-62 below 2^-52) and its sum with e (rh's rounding error, at most
// ulp(rh)/2) are exact. Without: m cut into 43 and 10 bits (m_high and
// m - m_high), whose products with c are exact.
template <class Real>
inline void reduce_exactly(Real m, Real m_high, Real c, Real& rh, Real& rl) {
#ifdef __FMA__
  (void)m_high;
  rh = fused_multiply_add(m, c, splat<Real>(-1.0));
  const Real t = m * c;
  rl = ((t - 1.0) - rh) + fused_multiply_add(m, c, -t);
#else
  two_sum(m_high * c - 1.0, (m - m_high) * c, rh, rl);
#endif
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
