// The exact slow path: MPFR evaluates at 53 bits with the double's exponent
// range, so its result is the correctly rounded double, subnormals included.
#ifndef CRMATH_SLOW_PATH_H
#define CRMATH_SLOW_PATH_H

// The functions of crmath.h that MPFR evaluates as they are, one row each,
// X(name, MPFR's function, parameters, arguments): slow_NAME below, and the
// hard-case finder's and the tests' references, come from this list.
#define CRMATH_EXACT_FUNCTIONS(X)                 \
  X(exp, mpfr_exp, (double x), (x))               \
  X(log, mpfr_log, (double x), (x))               \
  X(sin, mpfr_sin, (double x), (x))               \
  X(cos, mpfr_cos, (double x), (x))               \
  X(atan, mpfr_atan, (double x), (x))             \
  X(pow, mpfr_pow, (double x, double y), (x, y))

namespace crmath {
namespace detail {

#define CRMATH_DECLARE_SLOW(name, mpfr_function, parameters, arguments) double slow_##name parameters;
CRMATH_EXACT_FUNCTIONS(CRMATH_DECLARE_SLOW)
#undef CRMATH_DECLARE_SLOW

// How many evaluations took the exact path so far (all threads).
unsigned long long slow_path_calls();

}  // namespace detail
}  // namespace crmath

#endif
