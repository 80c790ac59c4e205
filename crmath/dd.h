// Double-double building blocks: exact sums and products of doubles.
// Written for -ffp-contract=off: the only fused multiply-adds are the
// explicit ones of the FMA variant (variant.h): the exact products, which
// give the same product and error as Dekker's method, and mul_add in the
// first stages, whose error bounds count two roundings where it rounds
// once. The results are correctly rounded, so every machine gets the same
// bits. The exact sums and products take any Real with
// double arithmetic: a double, or the four doubles of lanes.h.
#ifndef CRMATH_DD_H
#define CRMATH_DD_H

#include "variant.h"

#include <cstdint>
#include <cstring>
#ifdef __FMA__
#include <immintrin.h>
#endif

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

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

#ifdef __FMA__
// a * b + c with one rounding, for a double or four lanes.
inline double fused_multiply_add(double a, double b, double c) { return __builtin_fma(a, b, c); }

template <class FourLanes>
inline FourLanes fused_multiply_add(FourLanes a, FourLanes b, FourLanes c) {
  static_assert(sizeof(FourLanes) == sizeof(__m256d), "four doubles");
  return reinterpret_cast<FourLanes>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a),
                                                     reinterpret_cast<__m256d>(b),
                                                     reinterpret_cast<__m256d>(c)));
}
#endif

// a * b + c: rounded once in the FMA variant, twice in the generic one.
template <class Real>
inline Real mul_add(Real a, Real b, Real c) {
#ifdef __FMA__
  return fused_multiply_add(a, b, c);
#else
  return a * b + c;
#endif
}

// A constant as a Real: a double, or the same double in every lane.
template <class Real>
inline Real splat(double c) {
  return Real{} + c;
}

// p + e == a * b exactly, for a pre-split a = ah + al (Dekker), or by one
// fused multiply-add where the variant has it (the halves then unused).
template <class Real>
inline void two_prod_split(Real a, Real ah, Real al, Real b, Real& p, Real& e) {
#ifdef __FMA__
  (void)ah;
  (void)al;
  p = a * b;
  e = fused_multiply_add(a, b, -p);
#else
  Real bh, bl;
  split(b, bh, bl);
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

template <class Real>
inline void two_prod(Real a, Real b, Real& p, Real& e) {
#ifdef __FMA__
  p = a * b;
  e = fused_multiply_add(a, b, -p);
#else
  Real ah, al;
  split(a, ah, al);
  two_prod_split(a, ah, al, b, p, e);
#endif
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

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
