// Normal deviate, recombination, mutation, selection and the generation
// loop of the (Mu, Landa) evolution strategy.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "crmath.h"
#include "extern.h"

// Sine branch of Box-Muller; u1 is drawn before u2. Expanded in place in
// the mutation loops, which draw almost all deviates of a run.
__attribute__((always_inline)) static inline double Normal(float desv) {
  const double u1 = ValorUniforme();
  const double u2 = ValorUniforme();
  const double r = static_cast<double>(desv) * sqrt(-2.0 * crmath::log(u1));
  return r * crmath::sin(6.2831852 * u2);
}

double ValorNormal(float desv) { return Normal(desv); }

int Pertenece(int *indices_seleccionados, int ind_act, int n_seleccionados) {
  for (int i = 0; i < n_seleccionados; i++)
    if (indices_seleccionados[i] == ind_act) return 1;
  return 0;
}

// Child gene at pos for the codes 1 to 3, from the parents chosen in
// indices_recombinacion. The result is delivered in single precision.
template <int OMEGA>
__attribute__((always_inline)) static inline float Operador(int delta, int pos) {
  double salida = 0.0;
  if (OMEGA == 1) {
    double suma = 0.0;
    for (int k = 0; k < delta; k++) suma = suma + Padres[indices_recombinacion[k]].Gene[pos];
    salida = suma / delta;
  } else if (OMEGA == 2) {
    const int padre1 = IndiceAleatorio(delta);
    const int padre2 = IndiceAleatorio(delta);
    const double u = ValorUniforme();
    salida = u * Padres[indices_recombinacion[padre1]].Gene[pos] +
             (1.0 - u) * Padres[indices_recombinacion[padre2]].Gene[pos];
  } else if (OMEGA == 3) {
    const int padre1 = IndiceAleatorio(delta);
    salida = Padres[indices_recombinacion[padre1]].Gene[pos];
  }
  return static_cast<float>(salida);
}

float OperadoresRecombinacion(int omega, int delta, int pos) {
  switch (omega) {
    case 1: return Operador<1>(delta, pos);
    case 2: return Operador<2>(delta, pos);
    case 3: return Operador<3>(delta, pos);
    default: return 0.0f;  // other codes are refused at start-up
  }
}

template <int OMEGA>
static void CombinaGenes(TipoGen *hijo, const SegmentoCromosoma &s) {
  for (int j = s.inicio; j < s.fin; j++) hijo[j] = static_cast<double>(Operador<OMEGA>(s.delta, j));
}

// Distinct parents by rejection, in the order they were drawn. A run of
// redraws as long as the generator's cycle has seen every state it can
// reach, so the choice can never finish: the run is stopped then.
static void EligePadres(const SegmentoCromosoma &s) {
  const int delta = s.delta;
  if (delta == Mu) {
    for (int i = 0; i < delta; i++) indices_recombinacion[i] = i;
    return;
  }
  for (int i = 0; i < delta; i++) {
    uint32_t redibujados = 0;
    indices_recombinacion[i] = IndiceAleatorio(Mu);
    while (Pertenece(indices_recombinacion, indices_recombinacion[i], i)) {
      if (++redibujados >= 1024u && redibujados >= LongitudCiclo(Seed)) ParadaPorCiclo(s);
      indices_recombinacion[i] = IndiceAleatorio(Mu);
    }
  }
}

static void RecombinaSegmento(TipoGen *hijo, const SegmentoCromosoma &s) {
  EligePadres(s);
  switch (s.omega) {
    case 0: {
      const TipoGen *padre = Padres[indices_recombinacion[IndiceAleatorio(s.delta)]].Gene;
      for (int j = s.inicio; j < s.fin; j++) hijo[j] = padre[j];
      break;
    }
    case 1: CombinaGenes<1>(hijo, s); break;
    case 2: CombinaGenes<2>(hijo, s); break;
    case 3: CombinaGenes<3>(hijo, s); break;
    default: break;  // other codes are refused at start-up
  }
}

// The mean of all parents draws nothing and is the same for every child
// of a generation: the first child's copy serves the others.
static bool MediaDeTodos(const SegmentoCromosoma &s) { return s.omega == 1 && s.delta == Mu; }

void Recombinacion() {
  SegmentoCromosoma segmentos[3];
  SegmentosCromosoma(segmentos);
  const TipoGen *primero = Hijos[0].Gene;
  for (int n_hijo = 0; n_hijo < Landa; n_hijo++) {
    TipoGen *hijo = Hijos[n_hijo].Gene;
    for (const SegmentoCromosoma &s : segmentos) {
      if (s.inicio == s.fin) continue;
      if (n_hijo > 0 && MediaDeTodos(s))
        memcpy(hijo + s.inicio, primero + s.inicio, sizeof(TipoGen) * (s.fin - s.inicio));
      else
        RecombinaSegmento(hijo, s);
    }
  }
}

// The steps of one child's mutation, in the order they run. Expanded in
// place: they are the innermost loops of a run.
#define PASO_DE_MUTACION __attribute__((always_inline)) static inline

// Step sizes: log-normal, with a lower bound when there are several.
PASO_DE_MUTACION void MutaDesviaciones(TipoGen *g) {
  if (n_sigma == 1) {
    g[n_x] = g[n_x] * crmath::exp(Normal(Tau_1));
    return;
  }
  const double z0 = Normal(Tau_0);
  for (int i = n_x; i < n_x + n_sigma; i++) {
    const double z1 = Normal(Tau);
    g[i] = g[i] * crmath::exp(z1 + z0);
    if (g[i] == 0.0) g[i] = 0.0001;
  }
}

// Angles, wrapped back once into [-3.1415926, 3.1415926].
PASO_DE_MUTACION void MutaAngulos(TipoGen *g) {
  for (int i = n_x + n_sigma; i < n_total; i++) {
    g[i] = g[i] + Normal(0.0873f);
    if (fabs(g[i]) > 3.1415926) {
      if (g[i] > 0)
        g[i] = g[i] - 6.2831852;
      else
        g[i] = g[i] + 6.2831852;
    }
  }
}

// Uncorrelated vector; coordinates past the last step size share it.
PASO_DE_MUTACION void VectorIncorrelado(const TipoGen *g) {
  for (int i = 0; i < n_x; i++) {
    const int s = n_x + (i < n_sigma ? i : n_sigma - 1);
    Z[i] = static_cast<float>(Normal(static_cast<float>(g[s])));
  }
}

// Rotation of the vector: angles taken from the last one backwards.
PASO_DE_MUTACION void RotaVector(const TipoGen *g) {
  if (n_alfa == 0) return;
  const TipoGen *angulo = g + n_x + n_sigma - 1;  // angulo[q] is angle number q
  int nq = n_alfa;
  for (int k = nl_alfa; k <= nm_alfa; k++) {
    const int a = n_x - k - 1;
    int b = n_x - 1;
    for (int r = 0; r < k; r++) {
      const double x1 = Z[a], x2 = Z[b];
      double si, co;
      crmath::sincos(angulo[nq], si, co);
      Z[b] = static_cast<float>(x1 * si + x2 * co);
      Z[a] = static_cast<float>(x1 * co - x2 * si);
      b--;
      nq--;
    }
  }
}

// Object variables moved by the vector, clamped to the box.
PASO_DE_MUTACION void MueveVariables(TipoGen *g) {
  const double min = MIN, max = MAX;
  for (int i = 0; i < n_x; i++) {
    double x = g[i] + static_cast<double>(Z[i]);
    if (x < min) x = min;
    if (x > max) x = max;
    g[i] = x;
  }
}

void Mutacion() {
  for (int n_hijo = 0; n_hijo < Landa; n_hijo++) {
    TipoGen *g = Hijos[n_hijo].Gene;
    MutaDesviaciones(g);
    MutaAngulos(g);
    VectorIncorrelado(g);
    RotaVector(g);
    MueveVariables(g);
  }
}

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

void EE_MuComaLanda() {
  InicializaPadres();

  // Counted so that n_gen_ee = INT_MAX cannot overflow the counter.
  int i = 0;
  while (i < n_gen_ee) {
    i++;
    Recombinacion();
    Mutacion();
    SeleccionComa();
    if (Hijos[0].fitness < Best_guy.fitness) {
      memcpy(Best_guy.Gene, Hijos[0].Gene, static_cast<size_t>(n_total) * sizeof(TipoGen));
      Best_guy.fitness = Hijos[0].fitness;
      Best_guy.Gen = i;
    }
    if (i == 1 || i % IntervaloProgreso == 0)
      printf("\n Gen. Actual: %d. Mejor Individuo: %e. Gen. Mejor: %d", i, Best_guy.fitness,
             Best_guy.Gen);
  }

  printf("\n\nMejor Individuo:\n (");
  for (int j = 0; j < n_x - 1; j++) printf("%e, ", Best_guy.Gene[j]);
  printf("%e)\n\n", Best_guy.Gene[n_x - 1]);
  printf("Fitness: %e. Gen. Mejor: %d\n", Best_guy.fitness, Best_guy.Gen);
}
