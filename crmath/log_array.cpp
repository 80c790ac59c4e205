// log of many arguments, four at a time: the first stage of log.cpp, in
// lanes. Arguments it does not take (zero, negative, subnormal, infinite,
// NaN, exactly 1) and lanes whose rounding test fails go to the scalar log,
// so every result is the correctly rounded one.
#include "variant.h"
#include "lanes.h"
#include "log_core.h"
#include "log_series.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
namespace {

static_assert(LogTables::kSize == 256, "the last entry is found as (i + 1) >> 8");

// Positive normal and finite, and not 1 (where log.cpp returns 0 early).
bool lanes_take(Lanes x) {
  const BitLanes u = bits_of(x);
  for (int k = 0; k < kLanes; ++k)
    if (u[k] - 0x0010000000000000ULL >= 0x7fe0000000000000ULL || x[k] == 1.0) return false;
  return true;
}

// ln x ~ hi + lo with its error bound, as the first stage in log.cpp.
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
  Lanes rh, rl;
  reduce_exactly(lanes_of(m_bits), lanes_of(m_bits & ~0x3ffULL), gather(t.inv, i), rh, rl);

  const Lanes L_hi = gather(&t.minus_log_inv[0].hi, i * 2);
  const Lanes L_lo = gather(&t.minus_log_inv[0].lo, i * 2);
  const Lanes a1 = sum_log_first(rh, rl, ed, L_hi, L_lo, t.ln2_hi, t.ln2_lo, hi, lo);
  return a1 == 0.0 ? abs(hi) * kLogFirstErrorNearOne : Lanes{} + kLogFirstError;
}

}  // namespace

void log_array(const double* x, double* y, int n) {
  using namespace detail;
  map_lanes(x, y, n, log, lanes_take, [](Lanes v, Lanes& r) {
    Lanes hi, lo;
    const Lanes err = evaluate(v, hi, lo);
    return rounds_surely(hi, lo, err, r);
  });
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
