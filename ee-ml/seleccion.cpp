// Comma selection: the children sorted by fitness, the best Mu copied
// into the parents.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "extern.h"

int compara(const void *a, const void *b) {
  const STRUCTURE *x = static_cast<const STRUCTURE *>(a);
  const STRUCTURE *y = static_cast<const STRUCTURE *>(b);
  return x->fitness < y->fitness ? -1 : 1;
}

// Ordering by strictly smaller fitness, for a stable sort.
static inline bool Menor(const STRUCTURE &a, const STRUCTURE &b) {
  return compara(&a, &b) < 0;
}

// Merge of two sorted neighbouring runs by rotations: stable and needs no
// buffer, so nothing is allocated after start-up.
static void Mezcla(STRUCTURE *primero, STRUCTURE *medio, STRUCTURE *ultimo, ptrdiff_t len1,
                   ptrdiff_t len2) {
  while (len1 != 0 && len2 != 0) {
    if (len1 + len2 == 2) {
      if (Menor(*medio, *primero)) std::swap(*primero, *medio);
      return;
    }
    STRUCTURE *corte1, *corte2;
    ptrdiff_t len11, len22;
    if (len1 > len2) {
      len11 = len1 / 2;
      corte1 = primero + len11;
      corte2 = std::lower_bound(medio, ultimo, *corte1, Menor);
      len22 = corte2 - medio;
    } else {
      len22 = len2 / 2;
      corte2 = medio + len22;
      corte1 = std::upper_bound(primero, medio, *corte2, Menor);
      len11 = corte1 - primero;
    }
    STRUCTURE *nuevo_medio = std::rotate(corte1, medio, corte2);
    Mezcla(primero, corte1, nuevo_medio, len11, len22);
    primero = nuevo_medio;
    medio = corte2;
    len1 -= len11;
    len2 -= len22;
  }
}

static void OrdenaPorInsercion(STRUCTURE *v, ptrdiff_t n) {
  for (ptrdiff_t i = 1; i < n; i++) {
    const STRUCTURE t = v[i];
    ptrdiff_t j = i;
    for (; j > 0 && t.fitness < v[j - 1].fitness; j--) v[j] = v[j - 1];
    v[j] = t;
  }
}

// Insertion is the fastest for the few dozen children of most runs.
static const ptrdiff_t POR_INSERCION = 64;

static void OrdenaEstable(STRUCTURE *v, ptrdiff_t n) {
  if (n <= POR_INSERCION) return OrdenaPorInsercion(v, n);
  const ptrdiff_t m = n / 2;
  OrdenaEstable(v, m);
  OrdenaEstable(v + m, n - m);
  Mezcla(v, v + m, v + n, m, n - m);
}

// Children with equal fitness keep their index order, so a run is the
// same on every platform.
void OrdenaHijos() { OrdenaEstable(Hijos, Landa); }

void SeleccionComa() {
  for (int i = 0; i < Landa; i++) Hijos[i].fitness = eval(Hijos[i].Gene, n_x);
  OrdenaHijos();
  const size_t bytes = static_cast<size_t>(n_total) * sizeof(TipoGen);
  for (int i = 0; i < Mu; i++) memcpy(Padres[i].Gene, Hijos[i].Gene, bytes);
}
