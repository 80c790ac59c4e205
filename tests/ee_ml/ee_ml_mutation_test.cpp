// Mutation: step sizes, angles with their wrap, the rotation order, the
// step-size floor and the clamping to the box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "crmath.h"
#include "ee_ml/support.h"
#include "extern.h"

namespace {

using ee_test::Poblacion;
using ee_test::Randu;
using Rotacion = std::array<int, 3>;  // fixed coordinate, moving coordinate, angle number

// One child mutated by hand, with the rotations applied in the listed order,
// through the correctly rounded functions the program calls (the C
// library's exp misrounds a step size of the 92-dimensional case).
void MutaReferencia(Randu &r, std::vector<double> &g, const std::vector<Rotacion> &rotaciones) {
  const int ns = n_sigma, ini_alfa = n_x + n_sigma;
  if (ns == 1) {
    g[n_x] = g[n_x] * crmath::exp(r.Normal(Tau_1));
  } else {
    const double z0 = r.Normal(Tau_0);
    for (int i = n_x; i < ini_alfa; i++) {
      g[i] = g[i] * crmath::exp(r.Normal(Tau) + z0);
      if (g[i] == 0.0) g[i] = 0.0001;
    }
  }
  for (int i = ini_alfa; i < n_total; i++) {
    g[i] += r.Normal(0.0873f);
    if (g[i] > 3.1415926) g[i] -= 6.2831852;
    else if (g[i] < -3.1415926) g[i] += 6.2831852;
  }
  std::vector<float> z(n_x);
  for (int i = 0; i < n_x; i++)
    z[i] = static_cast<float>(r.Normal(static_cast<float>(g[n_x + std::min(i, ns - 1)])));
  for (const Rotacion &rot : rotaciones) {
    const double x1 = z[rot[0]], x2 = z[rot[1]], angulo = g[ini_alfa + rot[2] - 1];
    z[rot[1]] = static_cast<float>(x1 * crmath::sin(angulo) + x2 * crmath::cos(angulo));
    z[rot[0]] = static_cast<float>(x1 * crmath::cos(angulo) - x2 * crmath::sin(angulo));
  }
  for (int i = 0; i < n_x; i++) {
    g[i] += z[i];
    g[i] = std::max(g[i], static_cast<double>(-5.12f));
    g[i] = std::min(g[i], static_cast<double>(5.12f));
  }
}

struct Caso {
  int nx, nsigma, nalfa;
  std::vector<Rotacion> rotaciones;
};

// Full correlation in n dimensions, in the order of the four-dimensional
// case below: for k = 1 .. n - 1, coordinate n - k - 1 against n - 1, n - 2, ...
std::vector<Rotacion> RotacionesCompletas(int n) {
  std::vector<Rotacion> r;
  int angulo = n * (n - 1) / 2;
  for (int k = 1; k < n; k++)
    for (int b = n - 1; b > n - 1 - k; b--) r.push_back({n - k - 1, b, angulo--});
  return r;
}

class MutacionOrden : public ::testing::TestWithParam<Caso> {};

TEST_P(MutacionOrden, MatchesHandMutationWithListedRotations) {
  const Caso &c = GetParam();
  Poblacion pob(c.nx, c.nsigma, c.nalfa, 1, 3);
  std::vector<std::vector<double>> esperado;
  for (int h = 0; h < Landa; h++) {
    for (int j = 0; j < n_total; j++) {
      double v;
      if (j < n_x) v = -4.0 + 1.7 * j + 0.3 * h;
      else if (j < n_x + n_sigma) v = 0.2 + 0.35 * (j - n_x) + 0.1 * h;
      else v = -2.9 + 0.85 * (j - n_x - n_sigma) + 0.2 * h;
      Hijos[h].Gene[j] = v;
    }
    esperado.emplace_back(Hijos[h].Gene, Hijos[h].Gene + n_total);
  }
  Seed = 16180339u;
  Randu ref(16180339u);
  for (auto &g : esperado) MutaReferencia(ref, g, c.rotaciones);
  Mutacion();
  for (int h = 0; h < Landa; h++)
    for (int j = 0; j < n_total; j++)
      EXPECT_EQ(Hijos[h].Gene[j], esperado[h][j]) << "child " << h << " gene " << j;
  EXPECT_EQ(Seed, ref.s) << "number of draws";
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, MutacionOrden,
    ::testing::Values(
        // full correlation in four dimensions
        Caso{4, 4, 6, {{2, 3, 6}, {1, 3, 5}, {1, 2, 4}, {0, 3, 3}, {0, 2, 2}, {0, 1, 1}}},
        Caso{4, 2, 3, {{0, 3, 3}, {0, 2, 2}, {0, 1, 1}}},
        // two surplus angles: mutated, never used
        Caso{4, 2, 5, {{0, 3, 5}, {0, 2, 4}, {0, 1, 3}}},
        // coordinates 3 and 4 share the third step size
        Caso{5, 3, 7, {{1, 4, 7}, {1, 3, 6}, {1, 2, 5}, {0, 4, 4}, {0, 3, 3}, {0, 2, 2}, {0, 1, 1}}},
        // one step size: angles are mutated but no rotation runs
        Caso{3, 1, 2, {}},
        // no angles: uncorrelated
        Caso{3, 3, 0, {}},
        // 91 deviates a child, 273 a generation: more than one batch drawn
        // ahead, and a last batch cut short
        Caso{12, 12, 66, RotacionesCompletas(12)},
        // 4186 angles a child: more than one row of sines and cosines holds,
        // so they are taken a window at a time
        Caso{92, 92, 4186, RotacionesCompletas(92)}));

TEST(Mutacion, AngleWrapsAtMostOnce) {
  Poblacion pob(2, 2, 1, 1, 1);
  const double inicial[] = {10.0, -10.0, 3.0, -3.0, 0.5};
  for (double a0 : inicial) {
    Hijos[0].Gene[0] = Hijos[0].Gene[1] = 0.0;
    Hijos[0].Gene[2] = Hijos[0].Gene[3] = 0.1;
    Hijos[0].Gene[4] = a0;
    Seed = 2718281u;
    Randu ref(2718281u);
    ref.Normal(Tau_0);
    ref.Normal(Tau);
    ref.Normal(Tau);
    const double movido = a0 + ref.Normal(0.0873f);
    double esperado = movido;
    if (std::fabs(movido) > 3.1415926) esperado = movido > 0 ? movido - 6.2831852 : movido + 6.2831852;
    Mutacion();
    EXPECT_EQ(Hijos[0].Gene[4], esperado) << a0;
    if (a0 == 10.0) {
      EXPECT_GT(Hijos[0].Gene[4], 3.1415926);  // still outside after one correction
    }
    if (a0 == -10.0) {
      EXPECT_LT(Hijos[0].Gene[4], -3.1415926);
    }
  }
}

TEST(Mutacion, ZeroStepSizeFloorOnlyWithSeveralStepSizes) {
  {
    Poblacion pob(2, 2, 0, 1, 1);
    Hijos[0].Gene[0] = 1.5;
    Hijos[0].Gene[2] = 0.0;
    Hijos[0].Gene[3] = 0.3;
    Seed = 31337u;
    Mutacion();
    EXPECT_EQ(Hijos[0].Gene[2], 0.0001);
    EXPECT_NE(Hijos[0].Gene[0], 1.5);
  }
  {
    Poblacion pob(2, 1, 0, 1, 1);
    Hijos[0].Gene[0] = 1.5;
    Hijos[0].Gene[1] = -2.5;
    Hijos[0].Gene[2] = 0.0;
    Seed = 31337u;
    Mutacion();
    EXPECT_EQ(Hijos[0].Gene[2], 0.0);  // no floor with one step size
    EXPECT_EQ(Hijos[0].Gene[0], 1.5);  // and a zero step moves nothing
    EXPECT_EQ(Hijos[0].Gene[1], -2.5);
    Randu ref(31337u);
    for (int i = 0; i < 2 * 3; i++) ref.Next();
    EXPECT_EQ(Seed, ref.s);
  }
}

TEST(Mutacion, ObjectVariablesClampToSinglePrecisionBounds) {
  Poblacion pob(3, 1, 0, 1, 1);
  Hijos[0].Gene[0] = 100.0;
  Hijos[0].Gene[1] = -100.0;
  Hijos[0].Gene[2] = 0.25;
  Hijos[0].Gene[3] = 0.01;
  Seed = 12345u;
  Mutacion();
  EXPECT_EQ(Hijos[0].Gene[0], 5.119999885559082);
  EXPECT_EQ(Hijos[0].Gene[1], -5.119999885559082);
  EXPECT_GT(Hijos[0].Gene[2], -5.12);
  EXPECT_LT(Hijos[0].Gene[2], 5.12);
}

}  // namespace
