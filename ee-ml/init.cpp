// Initial parent population.
#include <cmath>

#include "crmath.h"
#include "extern.h"

void InicializaPadres() {
  // Parent-major order: this fixes the first Mu * n_x draws of the run.
  const double min = MIN, ancho = static_cast<double>(MAX) - static_cast<double>(MIN);
  for (int p = 0; p < Mu; p++)
    for (int i = 0; i < n_x; i++) Padres[p].Gene[i] = min + ancho * ValorUniforme();

  for (int p = 0; p < Mu; p++)
    for (int i = n_x; i < n_x + n_sigma; i++) Padres[p].Gene[i] = 0.1;

  const double angulo = crmath::atan(1.0);
  for (int p = 0; p < Mu; p++)
    for (int i = n_x + n_sigma; i < n_total; i++) Padres[p].Gene[i] = angulo;

  Best_guy.fitness = 3.4028235970198893e+38;
}
