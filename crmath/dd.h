// Double-double building blocks: exact sums and products of doubles.
// Written for -ffp-contract=off and no FMA, so that every machine
// computes the same bits. The exact sums and products take any Real with
// double arithmetic: a double, or the four doubles of lanes.h.
#ifndef CRMATH_DD_H
#define CRMATH_DD_H

#include <cstdint>
#include <cstring>

namespace crmath {
namespace detail {

// s + e == a + b exactly, for any a, b (Knuth).
template <class Real>
inline void two_sum(Real a, Real b, Real& s, Real& e) {
  s = a + b;
  const Real bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// s + e == a + b exactly, when |a| >= |b| or a == 0 (Dekker).
template <class Real>
inline void fast_two_sum(Real a, Real b, Real& s, Real& e) {
  s = a + b;
  e = b - (s - a);
}

// a == hi + lo with both halves of at most 26 significant bits (Veltkamp).
template <class Real>
inline void split(Real a, Real& hi, Real& lo) {
  const Real c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// p + e == a * b exactly, for a pre-split a = ah + al (Dekker).
template <class Real>
inline void two_prod_split(Real a, Real ah, Real al, Real b, Real& p, Real& e) {
  Real bh, bl;
  split(b, bh, bl);
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

template <class Real>
inline void two_prod(Real a, Real b, Real& p, Real& e) {
  Real ah, al;
  split(a, ah, al);
  two_prod_split(a, ah, al, b, p, e);
}

inline uint64_t bits_of(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double double_of(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// 2^e for -1022 <= e <= 1023.
inline double pow2(int e) { return double_of(static_cast<uint64_t>(e + 1023) << 52); }

// x, or -x when negate holds, without a branch.
inline double flip_sign_if(double x, bool negate) {
  return double_of(bits_of(x) ^ (static_cast<uint64_t>(negate) << 63));
}

// |x| without leaving the floating-point registers.
inline double abs(double x) { return __builtin_fabs(x); }

// Ziv's rounding test: hi + lo (normalised, |lo| <= ulp(hi)/2) is within
// err of the exact value; if both ends of that interval round to the same
// double, that double is the correctly rounded result.
inline bool rounds_surely(double hi, double lo, double err, double& out) {
  const double up = hi + (lo + err);
  const double down = hi + (lo - err);
  if (up != down) return false;
  out = up;
  return true;
}

}  // namespace detail
}  // namespace crmath

#endif
