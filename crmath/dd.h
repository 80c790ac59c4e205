// Double-double building blocks: exact sums and products of doubles.
// Written for -ffp-contract=off and no FMA, so that every machine
// computes the same bits.
#ifndef CRMATH_DD_H
#define CRMATH_DD_H

#include <cstdint>
#include <cstring>

namespace crmath {
namespace detail {

// s + e == a + b exactly, for any a, b (Knuth).
inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// s + e == a + b exactly, when |a| >= |b| or a == 0 (Dekker).
inline void fast_two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

// a == hi + lo with both halves of at most 26 significant bits (Veltkamp).
inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// p + e == a * b exactly, for a pre-split a = ah + al (Dekker).
inline void two_prod_split(double a, double ah, double al, double b, double& p, double& e) {
  double bh, bl;
  split(b, bh, bl);
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

inline void two_prod(double a, double b, double& p, double& e) {
  double ah, al;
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
