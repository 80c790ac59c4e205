// Correctly rounded elementary functions: each returns the double nearest
// to the exact value (ties to even), so every machine returns the same bits.
// Special values (zeros, infinities, NaN) are those of the C library.
//
//   double exp(double x), log(double x), sin(double x), cos(double x);
//   void sincos(double x, double& s, double& c);
//     s = sin(x) and c = cos(x), the same bits as the two calls, for about
//     the cost of one.
//   double pow(double x, double y);
//   void log_array(const double* x, double* y, int n);
//   void sin_array(const double* x, double* y, int n);
//     y[i] = log(x[i]) and y[i] = sin(x[i]) for i < n, the same bits as the
//     calls one by one, in less time (sin_array in about two fifths of it
//     with AVX2). y may be x.
//   void sincos_array(const double* x, double* s, double* c, int n);
//     s[i] = sin(x[i]) and c[i] = cos(x[i]) for i < n, the same bits as
//     sincos one by one. s or c (not both) may be x.
//   double atan(double x);
#ifndef CRMATH_CRMATH_H
#define CRMATH_CRMATH_H

// The functions, one row each, X(result, name, parameters, arguments): the
// declarations below, the processor variants and their dispatch, and the
// tests are generated from these lists, so a function is added here once.
//
// Those with a fast evaluation per processor variant (crmath/variant.h):
#define CRMATH_DISPATCHED_FUNCTIONS(X)                                 \
  X(double, exp, (double x), (x))                                      \
  X(double, log, (double x), (x))                                      \
  X(double, sin, (double x), (x))                                      \
  X(double, cos, (double x), (x))                                      \
  X(void, sincos, (double x, double& s, double& c), (x, s, c))         \
  X(double, pow, (double x, double y), (x, y))                         \
  X(void, log_array, (const double* x, double* y, int n), (x, y, n))   \
  X(void, sin_array, (const double* x, double* y, int n), (x, y, n))   \
  X(void, sincos_array, (const double* x, double* s, double* c, int n), (x, s, c, n))

// Those with one evaluation for every processor:
#define CRMATH_SINGLE_FUNCTIONS(X) X(double, atan, (double x), (x))

#define CRMATH_FUNCTIONS(X) CRMATH_DISPATCHED_FUNCTIONS(X) CRMATH_SINGLE_FUNCTIONS(X)

#define CRMATH_DECLARE(result, name, parameters, arguments) result name parameters;

namespace crmath {

CRMATH_FUNCTIONS(CRMATH_DECLARE)

}  // namespace crmath

#endif
