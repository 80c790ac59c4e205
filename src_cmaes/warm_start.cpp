// Records for a warm start: step sizes per coordinate, or a whole initial
// covariance matrix.
#include "cmaes.h"

#include "linalg/newmat_lock.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include <newmat/newmatap.h>

namespace {

void checkStep(const char* who, double sigma) {
  if (!(std::isfinite(sigma) && sigma > 0))
    throw std::invalid_argument(std::string(who) + ": the step size must be positive and finite");
}

}  // namespace

// C = diag(stds^2), so B = I and D = stds (the axis lengths the record
// keeps are square roots of C's eigenvalues), as pycma's CMA_stds.
std::unique_ptr<LocalSearchParamsCMAES> CMAESC::newStateWithStds(double sigma,
                                                                 const double* stds) const {
  checkStep("CMAESC::newStateWithStds", sigma);
  for (int i = 0; i < m_dim; ++i)
    if (!(std::isfinite(stds[i]) && stds[i] > 0))
      throw std::invalid_argument("CMAESC::newStateWithStds: step " + std::to_string(i) +
                                  " must be positive and finite");
  std::unique_ptr<LocalSearchParamsCMAES> state = newState(sigma);
  for (int i = 0; i < m_dim; ++i) {
    state->C(i + 1, i + 1) = stds[i] * stds[i];
    state->D(i + 1) = stds[i];
    state->BD(i + 1, i + 1) = stds[i];
  }
  return state;
}

// B and D from the eigen decomposition of cov, BD = B * D, as the search
// itself leaves a record after a generation.
std::unique_ptr<LocalSearchParamsCMAES> CMAESC::newStateWithCovariance(double sigma,
                                                                       const double* cov) const {
  const char* who = "CMAESC::newStateWithCovariance";
  checkStep(who, sigma);
  const int n = m_dim;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!std::isfinite(cov[i * n + j]) || cov[i * n + j] != cov[j * n + i])
        throw std::invalid_argument(std::string(who) + ": the matrix is not finite and symmetric");
  std::unique_ptr<LocalSearchParamsCMAES> state = newState(sigma);
  cmaes_ls::detail::NewmatSection newmat;
  NEWMAT::SymmetricMatrix S(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S(i + 1, j + 1) = cov[i * n + j];
  NEWMAT::DiagonalMatrix eigenvalues(n);
  NEWMAT::Matrix B(n, n);
  NEWMAT::EigenValues(S, eigenvalues, B);
  for (int i = 1; i <= n; ++i)
    if (!(eigenvalues(i) > 0))
      throw std::invalid_argument(std::string(who) + ": the matrix is not positive definite");
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) state->C(i + 1, j + 1) = cov[i * n + j];
  state->B = B;
  for (int i = 1; i <= n; ++i) state->D(i) = std::sqrt(eigenvalues(i));
  state->BD = B * state->D;
  return state;
}
