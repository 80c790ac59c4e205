// The exact slow path: MPFR evaluates at 53 bits with the double's exponent
// range, so its result is the correctly rounded double, subnormals included.
#ifndef CRMATH_SLOW_PATH_H
#define CRMATH_SLOW_PATH_H

namespace crmath {
namespace detail {

double slow_exp(double x);
double slow_log(double x);
double slow_sin(double x);
double slow_cos(double x);
double slow_atan(double x);
double slow_pow(double x, double y);

// How many evaluations took the exact path so far (all threads).
unsigned long long slow_path_calls();

}  // namespace detail
}  // namespace crmath

#endif
