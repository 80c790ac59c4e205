// The normal deviate of the mutation loops.
#ifndef EE_ML_NORMAL_H
#define EE_ML_NORMAL_H

#include <cmath>

#include "crmath.h"
#include "extern.h"

// Sine branch of Box-Muller; u1 is drawn before u2. Expanded in place in
// the mutation loops, which draw almost all deviates of a run.
__attribute__((always_inline)) inline double Normal(Generador &gen, float desv) {
  const double u1 = gen.Uniforme();
  const double u2 = gen.Uniforme();
  const double r = static_cast<double>(desv) * sqrt(-2.0 * crmath::log(u1));
  return r * crmath::sin(6.2831852 * u2);
}

#endif
