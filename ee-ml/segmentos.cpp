// The three segments of a chromosome with their recombination settings.
#include "extern.h"

void SegmentosCromosoma(SegmentoCromosoma segmentos[3]) {
  const int fin_x = n_x, fin_sigma = n_x + n_sigma;
  segmentos[0] = {"Omega_x", "Delta_x", Omega_x, Delta_x, 0, fin_x};
  segmentos[1] = {"Omega_sigma", "Delta_sigma", Omega_sigma, Delta_sigma, fin_x, fin_sigma};
  segmentos[2] = {"Omega_alfa", "Delta_alfa", Omega_alfa, Delta_alfa, fin_sigma,
                  fin_sigma + n_alfa};
}
