// The legacy generator: every step follows COCO's, so that instance i of
// function f is COCO's instance i, bit for bit where the arithmetic allows.
#include "bbob_legacy_random.h"

#include "crmath.h"

#include <cmath>

namespace bench_suite {
namespace bbob {

namespace {

// One Park-Miller step by Schrage's method (16807 mod 2^31 - 1).
long parkMiller(long state) {
  const long high = static_cast<long>(std::floor(static_cast<double>(state) / 127773.0));
  state = 16807 * (state - high * 127773) - 2836 * high;
  return state < 0 ? state + 2147483647 : state;
}

}  // namespace

std::vector<double> uniforms(int n, long seed) {
  if (seed < 0) seed = -seed;
  if (seed < 1) seed = 1;
  long state = seed;
  long table[32];
  // Forty warm-up steps, the last 32 filling the shuffle table from its end.
  for (int i = 39; i >= 0; --i) {
    state = parkMiller(state);
    if (i < 32) table[i] = state;
  }
  long out = table[0];
  std::vector<double> r(n);
  for (int i = 0; i < n; ++i) {
    state = parkMiller(state);
    const long slot = static_cast<long>(std::floor(static_cast<double>(out) / 67108865.0));
    out = table[slot];
    table[slot] = state;
    r[i] = static_cast<double>(out) / 2.147483647e9;
    if (r[i] == 0.0) r[i] = 1e-99;
  }
  return r;
}

std::vector<double> normals(int n, long seed) {
  const std::vector<double> u = uniforms(2 * n, seed);
  std::vector<double> g(n);
  for (int i = 0; i < n; ++i) {
    g[i] = std::sqrt(-2.0 * crmath::log(u[i])) * crmath::cos(2.0 * M_PI * u[n + i]);
    if (g[i] == 0.0) g[i] = 1e-99;
  }
  return g;
}

Matrix rotation(long seed, int dim) {
  const std::vector<double> g = normals(dim * dim, seed);
  Matrix b(dim * dim);
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) b[i * dim + j] = g[j * dim + i];
  for (int i = 0; i < dim; ++i) {
    for (int j = 0; j < i; ++j) {
      double dot = 0.0;
      for (int k = 0; k < dim; ++k) dot += b[k * dim + i] * b[k * dim + j];
      for (int k = 0; k < dim; ++k) b[k * dim + i] -= dot * b[k * dim + j];
    }
    double norm2 = 0.0;
    for (int k = 0; k < dim; ++k) norm2 += b[k * dim + i] * b[k * dim + i];
    const double norm = std::sqrt(norm2);
    for (int k = 0; k < dim; ++k) b[k * dim + i] /= norm;
  }
  return b;
}

std::vector<double> optimum(long seed, int dim) {
  std::vector<double> x = uniforms(dim, seed);
  for (double& v : x) {
    v = 8.0 * std::floor(1e4 * v) / 1e4 - 4.0;
    if (v == 0.0) v = -1e-5;
  }
  return x;
}

double offset(int function, int instance) {
  const long seed = instanceSeed(function, instance);
  const double g1 = normals(1, seed)[0];
  const double g2 = normals(1, seed + 1)[0];
  const double rounded = std::floor(100.0 * 100.0 * g1 / g2 + 0.5) / 100.0;
  return std::fmin(1000.0, std::fmax(-1000.0, rounded));
}

long instanceSeed(int function, int instance) {
  const int base = function == 4 ? 3 : function == 18 ? 17 : function;
  return static_cast<long>(base) + 10000L * instance;
}

}  // namespace bbob
}  // namespace bench_suite
