// The strategy's constants for a dimension: population, weights, learning rates, damping.
#include "search/cmaes_strategy.h"

#include "cmaes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crmath.h"

using namespace cmaes_ls::util;  // the library's helpers

using namespace NEWMAT;

namespace cmaes_ls::detail {

int cmaesPosconv(int lambda) { return (int)std::ceil(lambda / 4.0 + 1); }

CMAESStrategy cmaesStrategy(int N) { return cmaesStrategy(N, 0); }

CMAESStrategy cmaesStrategy(int N, int lambda) {
  CMAESStrategy st;
  st.lambda = lambda > 0 ? lambda : defaultPopulationSize(N);
  st.mu = (int)std::floor(st.lambda / 2.0);

  st.raw_weights.ReSize(st.mu);
  for (int i = 1; i <= st.mu; ++i)
    st.raw_weights[i - 1] =
        crmath::log(static_cast<double>(st.mu + 1)) - crmath::log(static_cast<double>(i));
  st.mueff = pow2(st.raw_weights.Sum()) / pow2(st.raw_weights).Sum();

  const double mueff = st.mueff;
  st.cc = 4.0 / (N + 4.0);
  st.cs = (mueff + 2.0) / (N + mueff + 3.0);
  st.mucov = mueff;
  const double mucov = st.mucov;
  st.ccov = (1 / mucov + 1 / mucov) / pow2(N + 1.4) +
            (1 - 1 / mucov) * (2 * mueff - 1) / (pow2(N + 2) + 2 * mueff);
  st.damps = 2 * std::max(0.0, std::sqrt((mueff - 1) / (N + 1)) - 1) + 1 + st.cs;

  st.chiN = (1 / (-4.0 * N) + 1.0 + 1 / (21.0 * pow2(N))) * sqrt(N);
  // newmat divides by multiplying with the reciprocal of the sum.
  st.weights = st.raw_weights / st.raw_weights.Sum();
  return st;
}

double nthSmallestNanLast(const RowVector& row, int n, int k) {
  std::vector<double> scratch;
  return nthSmallestNanLast(row.Store(), n, k, scratch);
}

double nthSmallestNanLast(const double* row, int n, int k, std::vector<double>& scratch) {
  scratch.assign(row, row + n);
  std::nth_element(scratch.begin(), scratch.begin() + k, scratch.end(),
                   [](double a, double b) { return orderedNanLast(a, b); });
  return scratch[k];
}

}  // namespace cmaes_ls::detail
