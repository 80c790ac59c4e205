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
double pow(double x, double y);
double atan(double x);

}  // namespace crmath

#endif
