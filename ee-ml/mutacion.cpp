// Mutation of every child: step sizes, angles, the correlated vector and
// the move of the object variables, in the order of their draws.
#include <algorithm>
#include <cmath>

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
  Generador gen;
};

// The steps of one child's mutation, in the order they run. Expanded in
// place: they are the innermost loops of a run.
#define PASO_DE_MUTACION __attribute__((always_inline)) inline

// Step-size deviates are drawn this many at a time before their
// exponentials: an exponential that waits for the deviate drawn just
// before it cannot overlap the math around it.
constexpr int BLOQUE_DESVIACIONES = 8;

// Step sizes: log-normal, with a lower bound when there are several.
PASO_DE_MUTACION void MutaDesviaciones(Mutador &m, TipoGen *g) {
  if (m.n_sigma == 1) {
    g[m.n_x] = g[m.n_x] * crmath::exp(Normal(m.gen, m.tau_1));
    return;
  }
  const double z0 = Normal(m.gen, m.tau_0);
  const int fin = m.n_x + m.n_sigma;
  for (int inicio = m.n_x; inicio < fin; inicio += BLOQUE_DESVIACIONES) {
    const int n = std::min(BLOQUE_DESVIACIONES, fin - inicio);
    double z1[BLOQUE_DESVIACIONES];
    for (int k = 0; k < n; k++) z1[k] = Normal(m.gen, m.tau);
    TipoGen *sigma = g + inicio;
    for (int k = 0; k < n; k++) {
      sigma[k] = sigma[k] * crmath::exp(z1[k] + z0);
      if (sigma[k] == 0.0) sigma[k] = 0.0001;
    }
  }
}

// Angles, wrapped back once into [-3.1415926, 3.1415926].
PASO_DE_MUTACION void MutaAngulos(Mutador &m, TipoGen *g) {
  for (int i = m.n_x + m.n_sigma; i < m.n_total; i++) {
    g[i] = g[i] + Normal(m.gen, 0.0873f);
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
    m.z[i] = static_cast<float>(Normal(m.gen, static_cast<float>(g[s])));
  }
}

// Rotation of the vector: angles taken from the last one backwards.
PASO_DE_MUTACION void RotaVector(const Mutador &m, const TipoGen *g) {
  if (m.n_alfa == 0) return;
  float *z = m.z;
  const TipoGen *angulo = g + m.n_x + m.n_sigma - 1;  // angulo[q] is angle number q
  int nq = m.n_alfa;
  for (int k = m.nl_alfa; k <= m.nm_alfa; k++) {
    const int a = m.n_x - k - 1;
    int b = m.n_x - 1;
    for (int r = 0; r < k; r++) {
      const double x1 = z[a], x2 = z[b];
      double si, co;
      crmath::sincos(angulo[nq], si, co);
      z[b] = static_cast<float>(x1 * si + x2 * co);
      z[a] = static_cast<float>(x1 * co - x2 * si);
      b--;
      nq--;
    }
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
  Mutador m{n_x,   n_sigma, n_alfa, n_total, nl_alfa, nm_alfa,   Tau_0,
            Tau,   Tau_1,   MIN,    MAX,     Z,       Generador{Seed}};
  STRUCTURE *const hijos = Hijos;
  const int landa = Landa;
  for (int n_hijo = 0; n_hijo < landa; n_hijo++) {
    TipoGen *g = hijos[n_hijo].Gene;
    MutaDesviaciones(m, g);
    MutaAngulos(m, g);
    VectorIncorrelado(m, g);
    RotaVector(m, g);
    MueveVariables(m, g);
  }
  Seed = m.gen.estado;
}
