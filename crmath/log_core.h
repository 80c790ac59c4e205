// The fast evaluation of ln x shared by log and pow.
#ifndef CRMATH_LOG_CORE_H
#define CRMATH_LOG_CORE_H

#include "variant.h"

#include <cstdint>

#include "dd.h"
#include "log_series.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

// ln x ~ hi + lo (normalised) for a finite x > 0; returns a bound on the
// absolute error (the analysis is in log.cpp).
double log_core(double x, double& hi, double& lo);

// The first stage of log, in plain doubles: the same, with the bound of
// its own analysis (kLogFirstError absolute, or kLogFirstErrorNearOne
// relative near 1).
constexpr double kLogFirstError = 0x1.6p-69;
constexpr double kLogFirstErrorNearOne = 0x1p-60;
double log_first(double x, double& hi, double& lo);

// x = 2^e m, r = m c - 1 = rh + rl exactly, and the table's -ln c.
struct ReducedLog {
  double rh, rl, ed;
  const DoubleDouble* L;
};

// Inlined into log and pow, where the call and the results' trip through
// memory cost as much as a fifth of the evaluation. For a finite x > 0.
inline __attribute__((always_inline)) ReducedLog reduce_log(double x, const LogTables& t) {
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
  ReducedLog r;
  reduce_exactly(double_of(m_bits), double_of(m_bits & ~0x3ffULL), t.inv[i], r.rh, r.rl);
  r.ed = e;
  r.L = &t.minus_log_inv[i];
  return r;
}

// The first stage from the reduction; returns its error bound.
inline __attribute__((always_inline)) double log_first_stage(const ReducedLog& r, const LogTables& t,
                                                         double& hi, double& lo) {
  const double a1 =
      sum_log_first<double>(r.rh, r.rl, r.ed, r.L->hi, r.L->lo, t.ln2_hi, t.ln2_lo, hi, lo);
  if (a1 == 0.0) return abs(hi) * kLogFirstErrorNearOne;
  return kLogFirstError;
}


}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
