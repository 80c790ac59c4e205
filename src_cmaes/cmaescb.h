// Box-constraint handling of the CMA-ES run: projection into the box and
// an adaptive quadratic penalty for offspring sampled outside it.
#ifndef CMAESCB_H
#define CMAESCB_H

#include "cmaes.h"

#include <queue>
#include <vector>

// Clips every coordinate of mat into [lower_i, upper_i]; appends the 0-based
// index of each clipped coordinate to corrected, when given.
MyReturnMatrix xintobounds(const NEWMAT::ColumnVector& mat, double* lower, double* upper,
                           std::vector<int>* corrected);
MyReturnMatrix xintobounds(const NEWMAT::ColumnVector& mat, double lower, double upper,
                           std::vector<int>* corrected);

// One handler lives for exactly one search.
class CMAESBnd {
public:
  CMAESBnd(double* lbound, double* ubound, int N, int check, int avanzed);
  ~CMAESBnd();
  CMAESBnd(const CMAESBnd&) = delete;
  CMAESBnd& operator=(const CMAESBnd&) = delete;

  void setParam(int lambda, double mueff, double sigma, NEWMAT::Matrix& C);
  void evalSols(NEWMAT::ColumnVector& xmean, NEWMAT::Matrix& arx, tCMAESEval eval,
                void* eval_options, NEWMAT::Matrix& arxvalid, NEWMAT::RowVector& fitness_raw,
                NEWMAT::RowVector& fitness_sel);

protected:
  int m_ndim;
  int m_lambda;
  double m_mueff;
  NEWMAT::ColumnVector m_diagC;
  double m_sigma;
  bool m_isactive;
  double* m_lbounds;
  double* m_ubounds;
  bool m_cmaes_criterion;
  NEWMAT::ColumnVector m_scale;
  NEWMAT::ColumnVector m_weights;
  std::queue<double> m_dfithist;
  unsigned int m_dfithist_size;
  int m_validfitval;
  bool m_iniphase;
  unsigned int m_numapplied;
};

#endif
