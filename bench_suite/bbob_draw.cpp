// Drawing a bbob instance: which seeds and draws each of COCO's 24
// functions takes, and how it turns them into its parameters.
#include "bbob_instance.h"

#include "crmath.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench_suite {
namespace bbob {

namespace {

const long kSecondRotation = 1000000;

// rows[i][k] * base^(k / (dim - 1)) * cols[k][j], summed over k.
Matrix conditionedProduct(const Matrix& rows, double base, const Matrix& cols, int dim) {
  Matrix m(dim * dim, 0.0);
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j)
      for (int k = 0; k < dim; ++k) {
        const double exponent = 1.0 * k / (dim - 1.0);
        m[i * dim + j] += rows[i * dim + k] * crmath::pow(base, exponent) * cols[k * dim + j];
      }
  return m;
}

// The order that sorts the values ascending (ties keep their order; the
// draws never tie in practice).
std::vector<int> sortingOrder(const std::vector<double>& values) {
  std::vector<int> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return values[a] < values[b]; });
  return order;
}

void drawPeaks(Instance& in, long seed, int peaks) {
  const int n = in.dim;
  const double spread = peaks == 101 ? 10.0 : 9.8;
  const double half = peaks == 101 ? 5.0 : 4.9;
  const double first_condition = peaks == 101 ? std::sqrt(1000.0) : 1000.0;
  in.r2 = rotation(seed, n);
  const std::vector<int> condition_order = sortingOrder(uniforms(peaks - 1, seed));
  std::vector<double> conditions(peaks);
  in.peak_heights.assign(peaks, 10.0);
  conditions[0] = first_condition;
  for (int i = 1; i < peaks; ++i) {
    conditions[i] = crmath::pow(1000.0, static_cast<double>(condition_order[i - 1]) / (peaks - 2));
    in.peak_heights[i] = static_cast<double>(i - 1) / (peaks - 2) * (9.1 - 1.1) + 1.1;
  }
  in.peak_scales.assign(peaks * n, 0.0);
  for (int i = 0; i < peaks; ++i) {
    const std::vector<int> axes = sortingOrder(uniforms(n, seed + 1000L * i));
    for (int j = 0; j < n; ++j)
      in.peak_scales[i * n + j] =
          crmath::pow(conditions[i], static_cast<double>(axes[j]) / (n - 1) - 0.5);
  }
  const std::vector<double> u = uniforms(n * peaks, seed);
  in.xopt.assign(n, 0.0);
  in.peak_centres.assign(n * peaks, 0.0);
  for (int i = 0; i < n; ++i) {
    in.xopt[i] = 0.8 * (spread * u[i] - half);
    for (int j = 0; j < peaks; ++j) {
      double c = 0.0;
      for (int k = 0; k < n; ++k) c += in.r2[i * n + k] * (spread * u[j * n + k] - half);
      in.peak_centres[i * peaks + j] = j == 0 ? c * 0.8 : c;
    }
  }
}

// The optimum of the rotated Rosenbrock forms: R^T (1, ..., 1) / 2.
std::vector<double> rosenbrockRotatedOptimum(const Matrix& r, int n) {
  std::vector<double> x(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += r[i * n + j];
    x[j] = s / 2.0;
  }
  return x;
}

void drawSchwefel(Instance& in, long seed) {
  const int n = in.dim;
  const std::vector<double> u = uniforms(n, seed);
  in.shift.assign(n, 0.0);
  in.xopt.assign(n, 0.0);
  in.signs.assign(n, 1.0);
  for (int i = 0; i < n; ++i) {
    // COCO's constant differs in its last digits between the two uses.
    in.shift[i] = (u[i] - 0.5 < 0.0 ? -1.0 : 1.0) * 0.5 * 4.2096874637;
    in.xopt[i] = (u[i] - 0.5 < 0.0 ? -1.0 : 1.0) * 0.5 * 4.2096874633;
    in.signs[i] = u[i] - 0.5 < 0.0 ? -1.0 : 1.0;
  }
}

void drawLunacek(Instance& in, long seed) {
  const int n = in.dim;
  in.r1 = rotation(seed + kSecondRotation, n);
  in.r2 = rotation(seed, n);
  const std::vector<double> g = normals(n, seed);
  in.xopt.assign(n, 1.25);
  in.signs.assign(n, 1.0);
  for (int i = 0; i < n; ++i)
    if (g[i] < 0.0) {
      in.xopt[i] = -1.25;
      in.signs[i] = -1.0;
    }
}

void drawRotations(Instance& in, long seed) {
  in.r1 = rotation(seed + kSecondRotation, in.dim);
  in.r2 = rotation(seed, in.dim);
}

}  // namespace

Instance drawInstance(int function, int dim, int instance) {
  Instance in;
  in.function = function;
  in.dim = dim;
  in.fopt = offset(function, instance);
  const long seed = instanceSeed(function, instance);
  const int n = dim;
  switch (function) {
    case 4:
      in.xopt = optimum(seed, n);
      for (int i = 0; i < n; i += 2) in.xopt[i] = std::fabs(in.xopt[i]);
      break;
    case 5:
      in.xopt = optimum(seed, n);
      for (double& v : in.xopt) v = v < 0.0 ? -5.0 : 5.0;
      break;
    case 6: case 13: case 15: case 16: case 23:
      in.xopt = optimum(seed, n);
      drawRotations(in, seed);
      in.m = conditionedProduct(in.r1, function == 16 ? 1.0 / std::sqrt(100.0)
                                       : function == 23 ? std::sqrt(100.0) : std::sqrt(10.0),
                                in.r2, n);
      break;
    case 7: case 17: case 18:
      in.xopt = optimum(seed, n);
      drawRotations(in, seed);
      break;
    case 8:
      in.xopt = optimum(seed, n);
      for (double& v : in.xopt) v *= 0.75;
      break;
    case 9: case 19:
      in.r2 = rotation(seed, n);
      in.xopt = rosenbrockRotatedOptimum(in.r2, n);
      break;
    case 10: case 11: case 14:
      in.xopt = optimum(seed, n);
      in.r1 = rotation(seed + kSecondRotation, n);
      break;
    case 12:
      in.xopt = optimum(seed + kSecondRotation, n);
      in.r1 = rotation(seed + kSecondRotation, n);
      break;
    case 20:
      drawSchwefel(in, seed);
      break;
    case 21: case 22:
      drawPeaks(in, seed, function == 21 ? 101 : 21);
      break;
    case 24:
      drawLunacek(in, seed);
      break;
    default:  // 1, 2, 3
      in.xopt = optimum(seed, n);
  }
  if (in.shift.empty()) in.shift = in.xopt;
  return in;
}

}  // namespace bbob
}  // namespace bench_suite
