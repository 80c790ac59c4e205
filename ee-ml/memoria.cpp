// The arrays of the run: allocated once, zero-filled, at start-up, and
// released once after the run.
#include <cstdio>
#include <cstdlib>

#include "extern.h"

template <typename T>
static T *Reserva(size_t n, int numero) {
  T *p = static_cast<T *>(calloc(n, sizeof(T)));
  if (p == nullptr) {
    printf("Error en Calloc %d", numero);
    TerminaArranque();
  }
  return p;
}

// In this order, each checked at once; the number in the failure message
// is the step of this order.
void ReservaMemoria() {
  Padres = Reserva<STRUCTURE>(static_cast<size_t>(Mu), 1);
  for (int i = 0; i < Mu; i++) Padres[i].Gene = Reserva<TipoGen>(static_cast<size_t>(n_total), 2);
  Hijos = Reserva<STRUCTURE>(static_cast<size_t>(Landa), 3);
  for (int i = 0; i < Landa; i++) Hijos[i].Gene = Reserva<TipoGen>(static_cast<size_t>(n_total), 4);
  Best_guy.Gene = Reserva<TipoGen>(static_cast<size_t>(n_total), 5);
  indices_recombinacion = Reserva<int>(static_cast<size_t>(CapacidadIndices()), 6);
  Z = Reserva<float>(static_cast<size_t>(n_x), 7);
}

void LiberaMemoria() {
  if (Padres != nullptr)
    for (int i = 0; i < Mu; i++) free(Padres[i].Gene);
  free(Padres);
  if (Hijos != nullptr)
    for (int i = 0; i < Landa; i++) free(Hijos[i].Gene);
  free(Hijos);
  free(Best_guy.Gene);
  free(indices_recombinacion);
  free(Z);
  Padres = nullptr;
  Hijos = nullptr;
  Best_guy.Gene = nullptr;
  indices_recombinacion = nullptr;
  Z = nullptr;
}
