// The test oracle: MPFR at 53 bits in the double's exponent range, which
// is the correctly rounded double (subnormals included).
#ifndef TESTS_CRMATH_ORACLE_H
#define TESTS_CRMATH_ORACLE_H

#include <mpfr.h>

#include <cstdint>
#include <cstring>

namespace oracle {

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

inline double finish(mpfr_t r, int ternary) {
  ternary = mpfr_check_range(r, ternary, MPFR_RNDN);
  mpfr_subnormalize(r, ternary, MPFR_RNDN);
  return mpfr_get_d(r, MPFR_RNDN);
}

// Evaluates at the double's precision; the caller has set the range.
inline double unary(Unary f, double x) {
  mpfr_t a, r;
  mpfr_inits2(53, a, r, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, x, MPFR_RNDN);
  const double v = finish(r, f(r, a, MPFR_RNDN));
  mpfr_clears(a, r, static_cast<mpfr_ptr>(nullptr));
  return v;
}

using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

inline double binary(Binary f, double x, double y) {
  mpfr_t a, b, r;
  mpfr_inits2(53, a, b, r, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  const double v = finish(r, f(r, a, b, MPFR_RNDN));
  mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
  return v;
}

inline double pow(double x, double y) { return binary(mpfr_pow, x, y); }

// The same, chosen by the number of arguments (slow_path.h's list).
inline double exact(Unary f, double x) { return unary(f, x); }
inline double exact(Binary f, double x, double y) { return binary(f, x, y); }

// Puts MPFR in the double's exponent range for the test's lifetime.
struct DoubleRange {
  DoubleRange() : emin(mpfr_get_emin()), emax(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~DoubleRange() {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    mpfr_free_cache();
  }
  DoubleRange(const DoubleRange&) = delete;
  DoubleRange& operator=(const DoubleRange&) = delete;
  mpfr_exp_t emin, emax;
};

inline uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double from_bits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Same double, or both NaN.
inline bool same(double a, double b) { return (a != a && b != b) || bits(a) == bits(b); }

}  // namespace oracle

#endif
