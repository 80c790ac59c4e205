// Comma selection: the children sorted by fitness, the best Mu copied
// into the parents.
#include <algorithm>
#include <cmath>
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

// Two doubles and their comparison masks, as GCC and Clang provide them.
typedef double DosDobles __attribute__((vector_size(16)));
typedef long long DosMascaras __attribute__((vector_size(16)));

// Few enough children for the placing by counting below.
static const int POR_CUENTA = 64;

// How many of the n fitness values (n even) are below x, and how many
// equal it, two at a time: a true comparison is a mask of -1. Every call
// runs the same number of rounds, so the loop's branch is predictable.
static inline void CuentaMenoresEIguales(const double *f, int n, double x, long long &menores,
                                         long long &iguales) {
  const DosDobles xx = {x, x};
  DosMascaras m = {0, 0}, i = {0, 0};
  for (int j = 0; j < n; j += 2) {
    DosDobles fj;
    memcpy(&fj, f + j, sizeof fj);
    m -= reinterpret_cast<DosMascaras>(fj < xx);
    i -= reinterpret_cast<DosMascaras>(fj == xx);
  }
  menores = m[0] + m[1];
  iguales = i[0] + i[1];
}

static long long IgualesAntes(const double *f, int i) {
  long long n = 0;
  for (int j = 0; j < i; j++) n += f[j] == f[i];
  return n;
}

// The stable order by counting: a child goes after every child with a
// smaller fitness and every earlier one with an equal fitness. Without a
// branch on the data but the rare one for equal fitness: insertion
// mispredicts at the end of almost every insertion. Counting needs a
// strict weak order, so with a NaN fitness it leaves v as it was and
// returns false.
static bool OrdenaPorCuenta(STRUCTURE *v, int n) {
  double f[POR_CUENTA];
  STRUCTURE copia[POR_CUENTA];
  for (int i = 0; i < n; i++) {
    f[i] = v[i].fitness;
    copia[i] = v[i];
    if (std::isnan(f[i])) return false;
  }
  // An even count for the pairs: +inf is below nothing, and equal to an
  // infinite fitness only after it.
  const int pares = n + (n & 1);
  if (n & 1) f[n] = HUGE_VAL;
  for (int i = 0; i < n; i++) {
    long long lugar, iguales;
    CuentaMenoresEIguales(f, pares, f[i], lugar, iguales);
    if (iguales > 1) lugar += IgualesAntes(f, i);  // itself is one
    v[lugar] = copia[i];
  }
  return true;
}

static void OrdenaPocos(STRUCTURE *v, ptrdiff_t n) {
  if (!OrdenaPorCuenta(v, static_cast<int>(n))) OrdenaPorInsercion(v, n);
}

static void OrdenaEstable(STRUCTURE *v, ptrdiff_t n) {
  if (n <= POR_CUENTA) return OrdenaPocos(v, n);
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
