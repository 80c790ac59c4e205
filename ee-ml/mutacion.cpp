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
  const double *senos, *cosenos;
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

// The angles a child's rotation uses, numbers n_alfa - rotaciones + 1 to
// n_alfa: their number in the row of sines and cosines is q - primero.
int PrimerAngulo(const Mutador &m, int rotaciones) { return m.n_alfa - rotaciones + 1; }

const TipoGen *Angulos(const Mutador &m, const TipoGen *g) {
  return g + m.n_x + m.n_sigma - 1;  // element q is angle number q
}

// Rotation of the vector: angles taken from the last one backwards, their
// sines and cosines in m.senos and m.cosenos.
PASO_DE_MUTACION void RotaVector(const Mutador &m, int rotaciones) {
  if (m.n_alfa == 0) return;
  float *z = m.z;
  int nq = m.n_alfa;
  const int primero = PrimerAngulo(m, rotaciones);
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

// The same rotation for a child whose angles outnumber the row of sines
// and cosines: the row is filled a window at a time, from the last angle
// down, as the rotation takes them. The operations are RotaVector's.
void RotaVectorPorVentanas(const Mutador &m, const TipoGen *angulos, int rotaciones,
                           double *senos, double *cosenos, int ventana) {
  float *z = m.z;
  int nq = m.n_alfa;
  const int primero = PrimerAngulo(m, rotaciones);
  int desde = nq + 1;  // the window holds angles desde .. desde + ventana - 1
  for (int k = m.nl_alfa; k <= m.nm_alfa; k++) {
    const int a = m.n_x - k - 1;
    int b = m.n_x - 1;
    float za = z[a];
    for (int r = 0; r < k; r++) {
      if (nq < desde) {
        desde = std::max(primero, nq - ventana + 1);
        crmath::sincos_array(angulos + desde, senos, cosenos, nq - desde + 1);
      }
      const double x1 = za, x2 = z[b];
      const double si = senos[nq - desde], co = cosenos[nq - desde];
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

// Children are mutated in groups whose rotations together take at least
// this many angles: the sines and cosines of a group's angles are one
// sincos_array call, which needs many arguments to pay. The draws happen in
// the steps before the rotation, child after child, so the order of the
// deviates stays that of one child at a time.
constexpr int kAngulosPorLlamada = 64;

// The group's buffers are not among the arrays whose size the input check
// holds against the machine's memory, so they stay small whatever the
// configuration: at most this many angles (a child with more takes its
// sines and cosines a window at a time) and this many vector coordinates.
constexpr int kMaxAngulos = 4096;
constexpr int kMaxCoordenadas = 16384;

// Kept from one generation to the next: a run allocates them once.
struct Grupo {
  std::vector<double> angulos, senos, cosenos;
  std::vector<float> z;
};

// How many children are mutated together: enough for kAngulosPorLlamada
// angles, within the buffers' bounds.
int HijosPorGrupo(int landa, int rotaciones, int n_x) {
  const int por_angulos = (kAngulosPorLlamada + rotaciones - 1) / std::max(rotaciones, 1);
  const int por_coordenadas = kMaxCoordenadas / std::max(n_x, 1);
  return std::max(1, std::min({landa, por_angulos, por_coordenadas}));
}

void Mutacion() {
  const int landa = Landa;
  const int rotaciones = Rotaciones(nl_alfa, nm_alfa);
  const int por_grupo = HijosPorGrupo(landa, rotaciones, n_x);
  const bool por_ventanas = rotaciones > kMaxAngulos;
  static Grupo grupo;
  grupo.angulos.resize(por_ventanas ? 1 : std::max(por_grupo * rotaciones, 1));
  grupo.senos.resize(std::min(std::max(por_grupo * rotaciones, 1), kMaxAngulos));
  grupo.cosenos.resize(grupo.senos.size());
  grupo.z.resize(static_cast<size_t>(por_grupo == 1 ? 1 : por_grupo * n_x));
  // One child a group: its vector in Z, as the program has always kept it.
  float *const z = por_grupo == 1 ? Z : grupo.z.data();
  Mutador m{n_x,   n_sigma, n_alfa, n_total, nl_alfa, nm_alfa, Tau_0, Tau, Tau_1, MIN, MAX, z,
            LoteNormales(Generador{Seed}, landa * NormalesPorHijo(n_x, n_sigma, n_total)),
            nullptr, nullptr};
  STRUCTURE *const hijos = Hijos;
  const int primero = PrimerAngulo(m, rotaciones);
  for (int inicio = 0; inicio < landa; inicio += por_grupo) {
    const int n = std::min(por_grupo, landa - inicio);
    for (int j = 0; j < n; j++) {
      TipoGen *g = hijos[inicio + j].Gene;
      m.z = z + j * n_x;
      MutaDesviaciones(m, g);
      MutaAngulos(m, g);
      VectorIncorrelado(m, g);
      if (m.n_alfa > 0 && !por_ventanas)
        std::copy(Angulos(m, g) + primero, Angulos(m, g) + primero + rotaciones,
                  grupo.angulos.begin() + j * rotaciones);
    }
    if (por_ventanas) {  // one child a group
      if (m.n_alfa > 0)
        RotaVectorPorVentanas(m, Angulos(m, hijos[inicio].Gene), rotaciones, grupo.senos.data(),
                              grupo.cosenos.data(), kMaxAngulos);
      MueveVariables(m, hijos[inicio].Gene);
      continue;
    }
    if (m.n_alfa > 0)
      crmath::sincos_array(grupo.angulos.data(), grupo.senos.data(), grupo.cosenos.data(),
                           n * rotaciones);
    for (int j = 0; j < n; j++) {
      m.z = z + j * n_x;
      m.senos = grupo.senos.data() + j * rotaciones;
      m.cosenos = grupo.cosenos.data() + j * rotaciones;
      RotaVector(m, rotaciones);
      MueveVariables(m, hijos[inicio + j].Gene);
    }
  }
  Seed = m.normales.Estado();
}
