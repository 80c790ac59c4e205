// The objective: sum of squares of the object variables.
#include "extern.h"

double f_1(TipoGen *x, int n) {
  double suma = 0.0;
  for (int i = 0; i < n; i++) suma = suma + x[i] * x[i];
  return suma;
}
