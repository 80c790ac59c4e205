// Correctly rounded elementary functions: each returns the double nearest
// to the exact value (ties to even), so every machine returns the same bits.
// Special values (zeros, infinities, NaN) are those of the C library.
#ifndef CRMATH_CRMATH_H
#define CRMATH_CRMATH_H

namespace crmath {

double exp(double x);
double log(double x);
double sin(double x);
double cos(double x);
// s = sin(x) and c = cos(x), the same bits as the two calls, for about the
// cost of one.
void sincos(double x, double& s, double& c);
double pow(double x, double y);
double atan(double x);

// y[i] = log(x[i]) and y[i] = sin(x[i]) for i < n, the same bits as the
// calls one by one, in less time (sin_array in about two fifths of it with
// AVX2). y may be x.
void log_array(const double* x, double* y, int n);
void sin_array(const double* x, double* y, int n);
// s[i] = sin(x[i]) and c[i] = cos(x[i]) for i < n, the same bits as sincos
// one by one. s or c (not both) may be x.
void sincos_array(const double* x, double* s, double* c, int n);

}  // namespace crmath

#endif
