// The 24 bbob functions on a drawn instance, each as COCO composes it:
// the same transformations in the same order, so that the values agree
// with COCO's to the rounding of the arithmetic.
#include "bbob_instance.h"

#include "crmath.h"

#include <algorithm>
#include <cmath>

namespace bench_suite {
namespace bbob {

namespace {

typedef std::vector<double> Vector;

double ratio(int i, int n) { return static_cast<double>(i) / (n - 1.0); }

Vector shifted(const double* x, const Vector& by) {
  Vector z(by.size());
  for (size_t i = 0; i < z.size(); ++i) z[i] = x[i] - by[i];
  return z;
}

// offset + m z, as COCO's affine transformation adds it up.
Vector affine(const Matrix& m, const Vector& z, double offset = 0.0) {
  const int n = static_cast<int>(z.size());
  Vector y(n);
  for (int i = 0; i < n; ++i) {
    double s = offset;
    for (int j = 0; j < n; ++j) s += m[i * n + j] * z[j];
    y[i] = s;
  }
  return y;
}

// T_osz of one value.
double oscillated(double v) {
  if (v == 0.0) return 0.0;
  const double t = crmath::log(std::fabs(v)) / 0.1;
  const double wave = v > 0.0 ? crmath::sin(t) + crmath::sin(0.79 * t)
                              : crmath::sin(0.55 * t) + crmath::sin(0.31 * t);
  const double r = crmath::pow(crmath::exp(t + 0.49 * wave), 0.1);
  return v > 0.0 ? r : -r;
}

Vector oscillatedAll(Vector z) {
  for (double& v : z) v = oscillated(v);
  return z;
}

// T_asy^beta.
Vector asymmetric(Vector z, double beta) {
  const int n = static_cast<int>(z.size());
  for (int i = 0; i < n; ++i)
    if (z[i] > 0.0) z[i] = crmath::pow(z[i], 1.0 + (beta * i) / (n - 1.0) * std::sqrt(z[i]));
  return z;
}

// Lambda^alpha: z[i] times alpha^(i / (2 (n - 1))).
Vector conditioned(Vector z, double alpha) {
  const int n = static_cast<int>(z.size());
  for (int i = 0; i < n; ++i) z[i] = crmath::pow(alpha, 0.5 * i / (n - 1.0)) * z[i];
  return z;
}

// Sum of the squared distances outside [-5, 5].
double penalty(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double out = std::fabs(x[i]) - 5.0;
    if (out > 0.0) s += out * out;
  }
  return s;
}

double ellipsoidSum(const Vector& z) {
  const int n = static_cast<int>(z.size());
  double s = z[0] * z[0];
  for (int i = 1; i < n; ++i) s += crmath::pow(1.0e6, ratio(i, n)) * z[i] * z[i];
  return s;
}

double rastriginSum(const Vector& z) {
  double waves = 0.0, squares = 0.0;
  for (double v : z) {
    waves += crmath::cos(2.0 * M_PI * v);
    squares += v * v;
  }
  return 10.0 * (static_cast<double>(z.size()) - waves) + squares;
}

double rosenbrockSum(const Vector& z) {
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i + 1 < z.size(); ++i) {
    const double a = z[i] * z[i] - z[i + 1];
    s1 += a * a;
    const double b = z[i] - 1.0;
    s2 += b * b;
  }
  return 100.0 * s1 + s2;
}

double rosenbrockFactor(int n) { return std::max(1.0, std::sqrt(static_cast<double>(n)) / 8.0); }

double sphere(const Instance& in, const double* x) {
  double s = 0.0;
  for (double v : shifted(x, in.shift)) s += v * v;
  return s;
}

double bueche(const Instance& in, const double* x) {
  Vector z = oscillatedAll(shifted(x, in.shift));
  const int n = in.dim;
  for (int i = 0; i < n; ++i) {
    double factor = crmath::pow(std::sqrt(10.0), ratio(i, n));
    if (z[i] > 0.0 && i % 2 == 0) factor *= 10.0;
    z[i] *= factor;
  }
  return rastriginSum(z) + 100.0 * penalty(x, n);
}

double linearSlope(const Instance& in, const double* x) {
  double s = 0.0;
  for (int i = 0; i < in.dim; ++i) {
    const double step = crmath::pow(std::sqrt(100.0), ratio(i, in.dim));
    const double si = in.xopt[i] > 0.0 ? step : -step;
    s += 5.0 * std::fabs(si) - si * x[i];
  }
  return s;
}

double attractiveSector(const Instance& in, const double* x) {
  const Vector z = affine(in.m, shifted(x, in.shift));
  double s = 0.0;
  for (int i = 0; i < in.dim; ++i) s += in.xopt[i] * z[i] > 0.0 ? 1.0e4 * z[i] * z[i] : z[i] * z[i];
  return crmath::pow(oscillated(s), 0.9);
}

double stepEllipsoid(const Instance& in, const double* x) {
  const int n = in.dim;
  const Vector d = shifted(x, in.shift);
  Vector z(n);
  for (int i = 0; i < n; ++i) {
    const double c = std::sqrt(crmath::pow(10.0, ratio(i, n)));
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += c * in.r2[i * n + j] * d[j];
    z[i] = s;
  }
  const double first = z[0];
  for (double& v : z) v = std::fabs(v) > 0.5 ? std::floor(v + 0.5) : std::floor(10.0 * v + 0.5) / 10.0;
  const Vector w = affine(in.r1, z);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += crmath::pow(100.0, ratio(i, n)) * w[i] * w[i];
  return 0.1 * std::max(std::fabs(first) * 1.0e-4, s) + penalty(x, n);
}

double rosenbrock(const Instance& in, const double* x) {
  const double factor = rosenbrockFactor(in.dim);
  Vector z = shifted(x, in.shift);
  for (double& v : z) v = factor * v - (-1.0);
  return rosenbrockSum(z);
}

double rosenbrockRotated(const Instance& in, const double* x) {
  const int n = in.dim;
  Matrix m(in.r2);
  for (double& v : m) v *= rosenbrockFactor(n);
  return rosenbrockSum(affine(m, Vector(x, x + n), 0.5));
}

double discus(const Vector& z) {
  double s = 1.0e6 * z[0] * z[0];
  for (size_t i = 1; i < z.size(); ++i) s += z[i] * z[i];
  return s;
}

double bentCigar(const Vector& z) {
  double s = z[0] * z[0];
  for (size_t i = 1; i < z.size(); ++i) s += 1.0e6 * z[i] * z[i];
  return s;
}

double sharpRidge(const Vector& z) {
  double s = 0.0;
  for (size_t i = 1; i < z.size(); ++i) s += z[i] * z[i];
  return 100.0 * std::sqrt(s) + z[0] * z[0];
}

double differentPowers(const Vector& z) {
  const int n = static_cast<int>(z.size());
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += crmath::pow(std::fabs(z[i]), 2.0 + (4.0 * i) / (n - 1.0));
  return std::sqrt(s);
}

double weierstrass(const Instance& in, const double* x) {
  const int n = in.dim;
  const Vector z = affine(in.m, oscillatedAll(affine(in.r1, shifted(x, in.shift))));
  double a[12], b[12], f0 = 0.0;
  for (int k = 0; k < 12; ++k) {
    a[k] = crmath::pow(0.5, k);
    b[k] = crmath::pow(3.0, k);
    f0 += a[k] * crmath::cos(2.0 * M_PI * b[k] * 0.5);
  }
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 12; ++k) s += crmath::cos(2.0 * M_PI * (z[i] + 0.5) * b[k]) * a[k];
  const double c = s / n - f0;
  return 10.0 * (c * c * c) + 10.0 / n * penalty(x, n);
}

double schaffers(const Instance& in, const double* x, double conditioning) {
  const int n = in.dim;
  Matrix m(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i * n + j] = in.r2[i * n + j] * crmath::pow(std::sqrt(conditioning), ratio(i, n));
  const Vector z = affine(m, asymmetric(affine(in.r1, shifted(x, in.shift)), 0.5));
  double s = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double t = z[i] * z[i] + z[i + 1] * z[i + 1];
    const double wave = crmath::sin(50.0 * crmath::pow(t, 0.1));
    s += crmath::pow(t, 0.25) * (1.0 + wave * wave);
  }
  const double mean = s / (n - 1.0);
  return mean * mean + 10.0 * penalty(x, n);
}

double griewankRosenbrock(const Instance& in, const double* x) {
  const int n = in.dim;
  Matrix m(in.r2);
  for (double& v : m) v *= rosenbrockFactor(n);
  Vector z = affine(m, Vector(x, x + n));
  for (double& v : z) v = v - (-0.5);
  double s = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double c1 = z[i] * z[i] - z[i + 1];
    const double c2 = 1.0 - z[i];
    const double t = 100.0 * c1 * c1 + c2 * c2;
    s += t / 4000.0 - crmath::cos(t);
  }
  return 10.0 + 10.0 * s / (n - 1);
}

double schwefel(const Instance& in, const double* x) {
  const int n = in.dim;
  Vector y(n);
  for (int i = 0; i < n; ++i) y[i] = 2.0 * (in.signs[i] < 0.0 ? -x[i] : x[i]);
  Vector z(n);
  z[0] = y[0];
  for (int i = 1; i < n; ++i) z[i] = y[i] + 0.25 * (y[i - 1] - 2.0 * std::fabs(in.shift[i - 1]));
  for (int i = 0; i < n; ++i) {
    const double twice = 2.0 * std::fabs(in.shift[i]);
    const double conditioned = crmath::pow(std::sqrt(10.0), ratio(i, n)) * (z[i] - twice);
    z[i] = 100.0 * (conditioned - (-twice));
  }
  double out = 0.0, sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = std::fabs(z[i]) - 500.0;
    if (t > 0.0) out += t * t;
  }
  for (int i = 0; i < n; ++i) sum += z[i] * crmath::sin(std::sqrt(std::fabs(z[i])));
  return 0.01 * (out + 418.9828872724339 - sum / n);
}

double gallagher(const Instance& in, const double* x) {
  const int n = in.dim;
  const int peaks = static_cast<int>(in.peak_heights.size());
  const Vector t = affine(in.r2, Vector(x, x + n));
  double best = 0.0;
  for (int k = 0; k < peaks; ++k) {
    double q = 0.0;
    for (int j = 0; j < n; ++j) {
      const double d = t[j] - in.peak_centres[j * peaks + k];
      q += in.peak_scales[k * n + j] * d * d;
    }
    best = std::max(best, in.peak_heights[k] * crmath::exp(-0.5 / n * q));
  }
  const double o = oscillated(10.0 - best);
  return o * o + penalty(x, n);
}

double katsuura(const Instance& in, const double* x) {
  const int n = in.dim;
  const Vector z = affine(in.m, shifted(x, in.shift));
  double product = 1.0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 1; j < 33; ++j) {
      const double p = std::ldexp(1.0, j);
      s += std::fabs(p * z[i] - std::floor(p * z[i] + 0.5)) / p;
    }
    product *= 1.0 + (i + 1.0) * s;
  }
  const double nd = n;
  return 10.0 / nd / nd * (-1.0 + crmath::pow(product, 10.0 / crmath::pow(nd, 1.2))) +
         penalty(x, n);
}

double lunacek(const Instance& in, const double* x) {
  const int n = in.dim;
  const double mu0 = 2.5, d = 1.0;
  const double s = 1.0 - 0.5 / (std::sqrt(n + 20.0) - 4.1);
  const double mu1 = -std::sqrt((mu0 * mu0 - d) / s);
  Vector h(n), t(n, 0.0);
  for (int i = 0; i < n; ++i) h[i] = in.signs[i] < 0.0 ? -(2.0 * x[i]) : 2.0 * x[i];
  for (int i = 0; i < n; ++i) {
    const double c = crmath::pow(std::sqrt(100.0), ratio(i, n));
    for (int j = 0; j < n; ++j) t[i] += c * in.r2[i * n + j] * (h[j] - mu0);
  }
  const Vector z = affine(in.r1, t);
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int i = 0; i < n; ++i) {
    s1 += (h[i] - mu0) * (h[i] - mu0);
    s2 += (h[i] - mu1) * (h[i] - mu1);
    s3 += crmath::cos(2.0 * M_PI * z[i]);
  }
  return std::min(s1, d * n + s * s2) + 10.0 * (n - s3) + 1.0e4 * penalty(x, n);
}

}  // namespace

double evaluate(const Instance& in, const double* x) {
  const Vector d = shifted(x, in.shift);
  switch (in.function) {
    case 1: return sphere(in, x);
    case 2: return ellipsoidSum(oscillatedAll(d));
    case 3: return rastriginSum(conditioned(asymmetric(oscillatedAll(d), 0.2), 10.0));
    case 4: return bueche(in, x);
    case 5: return linearSlope(in, x);
    case 6: return attractiveSector(in, x);
    case 7: return stepEllipsoid(in, x);
    case 8: return rosenbrock(in, x);
    case 9: return rosenbrockRotated(in, x);
    case 10: return ellipsoidSum(oscillatedAll(affine(in.r1, d)));
    case 11: return discus(oscillatedAll(affine(in.r1, d)));
    case 12: return bentCigar(affine(in.r1, asymmetric(affine(in.r1, d), 0.5)));
    case 13: return sharpRidge(affine(in.m, d));
    case 14: return differentPowers(affine(in.r1, d));
    case 15: return rastriginSum(affine(in.m, asymmetric(oscillatedAll(affine(in.r1, d)), 0.2)));
    case 16: return weierstrass(in, x);
    case 17: return schaffers(in, x, 10.0);
    case 18: return schaffers(in, x, 1000.0);
    case 19: return griewankRosenbrock(in, x);
    case 20: return schwefel(in, x);
    case 21: case 22: return gallagher(in, x);
    case 23: return katsuura(in, x);
    default: return lunacek(in, x);
  }
}

}  // namespace bbob
}  // namespace bench_suite
