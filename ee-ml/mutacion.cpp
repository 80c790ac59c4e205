// Mutation of every child: step sizes, angles, the correlated vector and
// the move of the object variables, in the order of their draws.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crmath.h"
#include "extern.h"
#include "normal.h"

namespace {

// What a generation's mutation reads, in locals: the math calls in
// between could, for all the compiler knows, change any global, which
// would then be loaded again after each.
struct Mutador {
  int n_x, n_sigma, n_alfa, n_total, nl_alfa, nm_alfa;
  float tau_0, tau, tau_1;
  double min, max;
  float *z;
  LoteNormales normales;
  // The sines and cosines of one child's rotation angles (RotaVector).
  double *senos, *cosenos;
};

// The normal deviates one child's mutation takes, in the steps below.
long NormalesPorHijo(int n_x, int n_sigma, int n_total) {
  const long desviaciones = n_sigma == 1 ? 1 : 1 + std::max(n_sigma, 0);
  return desviaciones + std::max(n_total - n_x - n_sigma, 0) + std::max(n_x, 0);
}

// The rotations of one child: k of them for each k from nl_alfa to nm_alfa.
int Rotaciones(int nl_alfa, int nm_alfa) {
  int n = 0;
  for (int k = nl_alfa; k <= nm_alfa; k++) n += k;
  return n;
}

// The steps of one child's mutation, in the order they run. Expanded in
// place: they are the innermost loops of a run.
#define PASO_DE_MUTACION __attribute__((always_inline)) inline

// Step sizes: log-normal, with a lower bound when there are several.
PASO_DE_MUTACION void MutaDesviaciones(Mutador &m, TipoGen *g) {
  if (m.n_sigma == 1) {
    g[m.n_x] = g[m.n_x] * crmath::exp(m.normales.Siguiente(m.tau_1));
    return;
  }
  const double z0 = m.normales.Siguiente(m.tau_0);
  TipoGen *sigma = g + m.n_x;
  for (int k = 0; k < m.n_sigma; k++) {
    sigma[k] = sigma[k] * crmath::exp(m.normales.Siguiente(m.tau) + z0);
    if (sigma[k] == 0.0) sigma[k] = 0.0001;
  }
}

// Angles, wrapped back once into [-3.1415926, 3.1415926].
PASO_DE_MUTACION void MutaAngulos(Mutador &m, TipoGen *g) {
  for (int i = m.n_x + m.n_sigma; i < m.n_total; i++) {
    g[i] = g[i] + m.normales.Siguiente(0.0873f);
    if (fabs(g[i]) > 3.1415926) {
      if (g[i] > 0)
        g[i] = g[i] - 6.2831852;
      else
        g[i] = g[i] + 6.2831852;
    }
  }
}

// Uncorrelated vector; coordinates past the last step size share it.
PASO_DE_MUTACION void VectorIncorrelado(Mutador &m, const TipoGen *g) {
  for (int i = 0; i < m.n_x; i++) {
    const int s = m.n_x + (i < m.n_sigma ? i : m.n_sigma - 1);
    m.z[i] = static_cast<float>(m.normales.Siguiente(static_cast<float>(g[s])));
  }
}

// Rotation of the vector: angles taken from the last one backwards, their
// sines and cosines all taken first (the angles are the child's, already
// mutated).
PASO_DE_MUTACION void RotaVector(const Mutador &m, const TipoGen *g, int rotaciones) {
  if (m.n_alfa == 0) return;
  float *z = m.z;
  const TipoGen *angulo = g + m.n_x + m.n_sigma - 1;  // angulo[q] is angle number q
  int nq = m.n_alfa;
  // The angles used: numbers n_alfa - rotaciones + 1 to n_alfa.
  const int primero = m.n_alfa - rotaciones + 1;
  crmath::sincos_array(angulo + primero, m.senos, m.cosenos, rotaciones);
  for (int k = m.nl_alfa; k <= m.nm_alfa; k++) {
    const int a = m.n_x - k - 1;
    int b = m.n_x - 1;
    // z[a] stays in a register for the k rotations that move it (b > a
    // always): it is their chain of dependent operations.
    float za = z[a];
    for (int r = 0; r < k; r++) {
      const double x1 = za, x2 = z[b];
      const double si = m.senos[nq - primero], co = m.cosenos[nq - primero];
      z[b] = static_cast<float>(x1 * si + x2 * co);
      za = static_cast<float>(x1 * co - x2 * si);
      b--;
      nq--;
    }
    z[a] = za;
  }
}

// Object variables moved by the vector, clamped to the box.
PASO_DE_MUTACION void MueveVariables(const Mutador &m, TipoGen *g) {
  for (int i = 0; i < m.n_x; i++) {
    double x = g[i] + static_cast<double>(m.z[i]);
    if (x < m.min) x = m.min;
    if (x > m.max) x = m.max;
    g[i] = x;
  }
}

}  // namespace

void Mutacion() {
  const int landa = Landa;
  const int rotaciones = Rotaciones(nl_alfa, nm_alfa);
  // Kept from one generation to the next: a run allocates them once.
  static std::vector<double> senos, cosenos;
  senos.resize(std::max(rotaciones, 1));
  cosenos.resize(std::max(rotaciones, 1));
  Mutador m{n_x,   n_sigma, n_alfa, n_total, nl_alfa, nm_alfa, Tau_0, Tau, Tau_1, MIN, MAX, Z,
            LoteNormales(Generador{Seed}, landa * NormalesPorHijo(n_x, n_sigma, n_total)),
            senos.data(), cosenos.data()};
  STRUCTURE *const hijos = Hijos;
  for (int n_hijo = 0; n_hijo < landa; n_hijo++) {
    TipoGen *g = hijos[n_hijo].Gene;
    MutaDesviaciones(m, g);
    MutaAngulos(m, g);
    VectorIncorrelado(m, g);
    RotaVector(m, g, rotaciones);
    MueveVariables(m, g);
  }
  Seed = m.normales.Estado();
}
