#include "cmaes.h"

#include "cmaescb.h"
#include "random.h"

#include <vector>

using namespace NEWMAT;

int debug_at = -1;

bool notFinish(double) { return false; }

// ---------------------------------------------------------------------------
// Search state

LocalSearchParamsCMAES::LocalSearchParamsCMAES(int N, double sigma)
    : LocalSearchParams(), B(N, N), BD(N, N), C(N, N), D(N), pc(N), ps(N) {
  m_N = N;
  reset(sigma);
}

LocalSearchParamsCMAES::~LocalSearchParamsCMAES() {}

void LocalSearchParamsCMAES::reset(double s) {
  B = eye(m_N);
  Matrix id = eye(m_N);
  D << id;  // keeps only the diagonal
  BD = B * D;
  C = BD * BD.t();
  pc = 0.0;
  ps = 0.0;
  sigma = s;
  maxsigma = s;
}

// ---------------------------------------------------------------------------
// Standard normal matrix

MyReturnMatrix randn(int fil, int col) {
  const int total = fil * col;
  std::vector<double> data(total > 0 ? total : 0);
  for (int i = 0; i < total; ++i) data[i] = Random::normal(1.0);
  Matrix R(fil, col);
  if (total > 0) R << data.data();  // row by row
  R.Release();
  return R.ForReturn();
}
