// The tutorial's default strategy constants (arXiv:1604.00772, Table 1).
#include "search/current_strategy.h"

#include "cmaes.h"

#include <algorithm>
#include <cmath>

#include "crmath.h"

namespace cmaes_ls::detail {

namespace {

double squared(double x) { return x * x; }

// (sum w)^2 / sum w^2 over w[from .. to - 1].
double selectionMass(const std::vector<double>& w, int from, int to) {
  double sum = 0.0, squares = 0.0;
  for (int i = from; i < to; ++i) {
    sum += w[i];
    squares += w[i] * w[i];
  }
  return squares > 0 ? sum * sum / squares : 0.0;
}

}  // namespace

CurrentStrategy currentStrategy(int n, int lambda) {
  CurrentStrategy st;
  // Table 1: lambda = 4 + floor(3 ln n), mu = floor(lambda / 2).
  st.lambda = lambda > 0 ? lambda : defaultPopulationSize(n);
  st.mu = st.lambda / 2;
  // Table 1: w'_i = ln((lambda + 1) / 2) - ln i, i = 1 .. lambda.
  std::vector<double> raw(st.lambda);
  const double top = crmath::log((st.lambda + 1) / 2.0);
  for (int i = 0; i < st.lambda; ++i) raw[i] = top - crmath::log(static_cast<double>(i + 1));
  st.mueff = selectionMass(raw, 0, st.mu);
  st.mueff_neg = selectionMass(raw, st.mu, st.lambda);

  const double N = n, mueff = st.mueff;
  // Table 1: alpha_cov = 2, c1 = alpha_cov / ((n + 1.3)^2 + mueff),
  // cmu = min(1 - c1, alpha_cov (mueff - 2 + 1/mueff) /
  //                   ((n + 2)^2 + alpha_cov mueff / 2)).
  const double alpha_cov = 2.0;
  st.c1 = alpha_cov / (squared(N + 1.3) + mueff);
  st.cmu = std::min(1 - st.c1, alpha_cov * (mueff - 2 + 1 / mueff) /
                                   (squared(N + 2) + alpha_cov * mueff / 2));
  // Table 1: cs = (mueff + 2) / (n + mueff + 5),
  // damps = 1 + 2 max(0, sqrt((mueff - 1) / (n + 1)) - 1) + cs,
  // cc = (4 + mueff / n) / (n + 4 + 2 mueff / n), cm = 1.
  st.cs = (mueff + 2) / (N + mueff + 5);
  st.damps = 1 + 2 * std::max(0.0, std::sqrt((mueff - 1) / (N + 1)) - 1) + st.cs;
  st.cc = (4 + mueff / N) / (N + 4 + 2 * mueff / N);
  st.cm = 1.0;

  // Table 1, the weights: positive weights normalised to sum 1; negative
  // ones to sum -min(alpha_mu^-, alpha_mueff^-, alpha_posdef^-), with
  // alpha_mu^- = 1 + c1 / cmu, alpha_mueff^- = 1 + 2 mueff^- / (mueff + 2),
  // alpha_posdef^- = (1 - c1 - cmu) / (n cmu).
  double positive = 0.0, negative = 0.0;
  for (int i = 0; i < st.lambda; ++i) (raw[i] >= 0 ? positive : negative) += std::fabs(raw[i]);
  const double alpha_mu = 1 + st.c1 / st.cmu;
  const double alpha_mueff = 1 + 2 * st.mueff_neg / (mueff + 2);
  const double alpha_posdef = (1 - st.c1 - st.cmu) / (N * st.cmu);
  const double negative_scale = std::min(alpha_mu, std::min(alpha_mueff, alpha_posdef));
  st.weights.resize(st.lambda);
  st.weight_sum = 0.0;
  for (int i = 0; i < st.lambda; ++i) {
    st.weights[i] = raw[i] >= 0 ? raw[i] / positive : negative_scale * raw[i] / negative;
    st.weight_sum += st.weights[i];
  }
  // Section 4 (step-size control): E||N(0, I)|| ~ sqrt(n) (1 - 1/(4n) + 1/(21 n^2)).
  st.chiN = std::sqrt(N) * (1 - 1 / (4 * N) + 1 / (21 * N * N));
  return st;
}

}  // namespace cmaes_ls::detail
