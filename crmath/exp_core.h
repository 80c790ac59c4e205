// The fast evaluation of e^z shared by exp and pow.
#ifndef CRMATH_EXP_CORE_H
#define CRMATH_EXP_CORE_H

namespace crmath {
namespace detail {

// e^(zh + zl) ~ (hi + lo) * 2^scale, for |zh| <= 746 and |zl| <= 2^-40,
// with hi + lo normalised and within kExpCoreError * |hi| of the exact value
// (the error analysis is in exp.cpp).
constexpr double kExpCoreError = 0x1p-64;
void exp_core(double zh, double zl, int& scale, double& hi, double& lo);

// y * 2^scale for -1022 <= scale <= 1024, with y in [0.5, 2] correctly
// rounded: exact but for overflow.
double scale_result(double y, int scale);

}  // namespace detail
}  // namespace crmath

#endif
