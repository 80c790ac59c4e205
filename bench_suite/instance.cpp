// Drawing an instance: the shift and the two rotations.
#include "instance.h"

#include "instance_random.h"

#include <cmath>

namespace bench_suite {

void Rotation::apply(const double* x, double* out) const {
  for (int i = 0; i < dim; ++i) {
    double s = 0.0;
    for (int j = 0; j < dim; ++j) s += rows[i * dim + j] * x[j];
    out[i] = s;
  }
}

void Rotation::applyTransposed(const double* x, double* out) const {
  for (int j = 0; j < dim; ++j) {
    double s = 0.0;
    for (int i = 0; i < dim; ++i) s += rows[i * dim + j] * x[i];
    out[j] = s;
  }
}

namespace {

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// Each row loses its parts along the rows above it, one row at a time,
// and is then scaled to length 1.
void orthonormalizeRows(std::vector<double>& m, int n) {
  for (int i = 0; i < n; ++i) {
    double* v = &m[i * n];
    for (int j = 0; j < i; ++j) {
      const double* q = &m[j * n];
      const double p = dot(v, q, n);
      for (int k = 0; k < n; ++k) v[k] -= p * q[k];
    }
    const double len = std::sqrt(dot(v, v, n));
    for (int k = 0; k < n; ++k) v[k] /= len;
  }
}

Rotation drawRotation(InstanceRandom& random, int n) {
  Rotation r;
  r.dim = n;
  r.rows.resize(static_cast<size_t>(n) * n);
  for (double& v : r.rows) v = random.normal();
  orthonormalizeRows(r.rows, n);
  return r;
}

}  // namespace

Instance drawInstance(int number, int dim, int instance) {
  InstanceRandom random(instanceSeed(number, dim, instance));
  return drawInstance(random, dim);
}

Instance drawInstance(InstanceRandom& random, int dim) {
  Instance in;
  in.dim = dim;
  in.xopt.resize(dim);
  for (double& v : in.xopt) v = 8.0 * random.uniform() - 4.0;
  in.R = drawRotation(random, dim);
  in.Q = drawRotation(random, dim);
  return in;
}

}  // namespace bench_suite
