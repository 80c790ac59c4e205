// Box-constraint handling of the CMA-ES run: projection into the box and
// an adaptive quadratic penalty for offspring sampled outside it.
#ifndef CMAESCB_H
#define CMAESCB_H

#include "cmaes.h"

#include <cstddef>
#include <queue>
#include <vector>

// Clips every coordinate of mat into [lower_i, upper_i]; appends the 0-based
// index of each clipped coordinate to corrected, when given.
NEWMAT::ReturnMatrix xintobounds(const NEWMAT::ColumnVector& mat, double* lower, double* upper,
                           std::vector<int>* corrected);
NEWMAT::ReturnMatrix xintobounds(const NEWMAT::ColumnVector& mat, double lower, double upper,
                           std::vector<int>* corrected);

class SpreadHistory;  // box/spread_history.h, internal to the library

// The box handler's history of fitness spreads, held through a pointer so
// that this header needs no internal one. It owns its SpreadHistory and
// forwards each call to it (see that class for what they do).
class SpreadHistoryHandle {
public:
  SpreadHistoryHandle();
  ~SpreadHistoryHandle();
  SpreadHistoryHandle(const SpreadHistoryHandle&) = delete;
  SpreadHistoryHandle& operator=(const SpreadHistoryHandle&) = delete;

  void keepEveryEntryUpTo(std::size_t length);
  void forgetPositions();
  void push(double v);
  void pop();
  double front() const;
  std::size_t size() const;
  bool empty() const;
  double minPositive() const;
  double middle() const;
  std::size_t storedRuns() const;
  operator std::queue<double>() const;

private:
  SpreadHistory* m_history;
};

// One handler lives for exactly one search.
class CMAESBnd {
public:
  CMAESBnd(double* lbound, double* ubound, int N, int check, int avanzed);
  ~CMAESBnd();
  CMAESBnd(const CMAESBnd&) = delete;
  CMAESBnd& operator=(const CMAESBnd&) = delete;

  void setParam(int lambda, double mueff, double sigma, NEWMAT::Matrix& C);
  // One generation: every column of arx repaired into arxvalid and
  // evaluated into fitness_raw; fitness_sel is the raw fitness plus the box
  // penalty. arx and arxvalid are N x lambda, the fitness rows 1 x lambda;
  // other shapes are refused with newmat's error, reported on stderr like an
  // objective's.
  void evalSols(NEWMAT::ColumnVector& xmean, NEWMAT::Matrix& arx, tCMAESEval eval,
                void* eval_options, NEWMAT::Matrix& arxvalid, NEWMAT::RowVector& fitness_raw,
                NEWMAT::RowVector& fitness_sel);
  // The same for the first count columns only (a generation the budget cut
  // short); the other columns are left as they are.
  void evalSols(NEWMAT::ColumnVector& xmean, NEWMAT::Matrix& arx, int count, tCMAESEval eval,
                void* eval_options, NEWMAT::Matrix& arxvalid, NEWMAT::RowVector& fitness_raw,
                NEWMAT::RowVector& fitness_sel);

  // evalSols in three parts, for a caller that evaluates the offspring
  // itself. repairGeneration repairs the first count columns into
  // arxvalid, sets their raw fitness to NaN and lists in evaluable the
  // columns the objective is to see (those with finite coordinates); false
  // when the shapes are refused (reported as evalSols reports it). The
  // caller then writes their values into fitness_raw and calls
  // penaliseGeneration, or abandonGeneration when a newmat exception from
  // the objective ended the evaluation.
  bool repairGeneration(const NEWMAT::ColumnVector& xmean, const NEWMAT::Matrix& arx, int count,
                        NEWMAT::Matrix& arxvalid, NEWMAT::RowVector& fitness_raw,
                        const NEWMAT::RowVector& fitness_sel, std::vector<int>& evaluable);
  void penaliseGeneration(const NEWMAT::ColumnVector& xmean, const NEWMAT::Matrix& arx, int count,
                          const NEWMAT::Matrix& arxvalid, const NEWMAT::RowVector& fitness_raw,
                          NEWMAT::RowVector& fitness_sel);
  void abandonGeneration(int count, const NEWMAT::RowVector& fitness_raw,
                         NEWMAT::RowVector& fitness_sel);

protected:
  // The steps of evalSols, in the order they run.
  void checkShapes(const NEWMAT::ColumnVector& xmean, const NEWMAT::Matrix& arx, int count,
                   const NEWMAT::Matrix& arxvalid, const NEWMAT::RowVector& fitness_raw,
                   const NEWMAT::RowVector& fitness_sel) const;
  void repair(const NEWMAT::Matrix& arx, int count, NEWMAT::Matrix& arxvalid,
              NEWMAT::RowVector& fitness_raw, std::vector<int>& evaluable);
  void reportException() const;
  void scaleWeights(double f);
  void recordSpread(const NEWMAT::RowVector& fitness_raw, int count);
  void rescaleWeights();
  bool weightsArePositiveZeros() const;
  bool previousScaleKeepsZeros() const;
  bool variancesKeepZeros(const double* diagC) const;
  void formScale();  // a deferred scale, before anything reads m_scale
  void runInitialPhase();
  void increaseWeights();  // by the signed excess of the mean in m_excess
  void addPenalty(const NEWMAT::Matrix& arx, int count, const NEWMAT::Matrix& arxvalid,
                  const NEWMAT::RowVector& fitness_raw, NEWMAT::RowVector& fitness_sel) const;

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
  // The scale of the last rescaling; while m_scale_deferred, the scale of
  // m_deferred_diagC is still to be formed (see rescaleWeights).
  NEWMAT::ColumnVector m_scale;
  bool m_scale_deferred = false;
  NEWMAT::ColumnVector m_weights;
  SpreadHistoryHandle m_dfithist;  // a FIFO queue of doubles, kept short
  unsigned int m_dfithist_size;
  int m_validfitval;
  bool m_iniphase;
  unsigned int m_numapplied;
  std::vector<double> m_point;  // one offspring, contiguous, for the objective
  bool m_offspring_inside = false;  // this generation's, finite and not clipped
  bool m_repaired_inside = false;   // the same, as repair found it
  std::vector<int> m_clipped;   // coordinates of the mean outside the box
  std::vector<double> m_excess;  // the mean clipped into the box, then its excess
  std::vector<double> m_deferred_diagC;
  std::vector<int> m_rank_scratch;  // the percentiles' ranking
};

#endif
