// One instance of a suite function: its optimum's location and its two
// rotations, drawn from the instance generator.
#ifndef BENCH_SUITE_INSTANCE_H
#define BENCH_SUITE_INSTANCE_H

#include <vector>

namespace bench_suite {

class InstanceRandom;

// An orthogonal dim x dim matrix, row major.
struct Rotation {
  int dim = 0;
  std::vector<double> rows;
  // out = this * x (out and x distinct, dim values each).
  void apply(const double* x, double* out) const;
  // out = transpose(this) * x.
  void applyTransposed(const double* x, double* out) const;
};

// One Gaussian peak of the peaks functions: height exp(-q / (2 dim)) with
// q = sum over k of curvature[k] (R x - rotated_centre)[k]^2.
struct Peak {
  double height = 0.0;
  std::vector<double> centre;
  std::vector<double> rotated_centre;  // R centre
  std::vector<double> curvature;       // the diagonal of the peak's conditioning
};

struct Instance {
  int dim = 0;
  std::vector<double> xopt;  // where the function takes its minimum
  Rotation R;
  Rotation Q;
  std::vector<Peak> peaks;  // the peaks functions' only; the first is the highest
};

// Draws, in this order: dim uniforms u giving xopt[i] = 8u - 4, then R and
// then Q, each from dim x dim normals (row by row) made orthonormal row by
// row with modified Gram-Schmidt. The seed is instanceSeed(number, dim,
// instance).
Instance drawInstance(int number, int dim, int instance);
// The same draws from a generator the caller holds, which goes on from
// where they left it.
Instance drawInstance(InstanceRandom& random, int dim);

}  // namespace bench_suite

#endif
