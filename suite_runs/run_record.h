// The record of one run on the suite: every evaluation counted, the best
// so far and where, the lines printed on each improvement and the report.
#ifndef SUITE_RUNS_RUN_RECORD_H
#define SUITE_RUNS_RUN_RECORD_H

#include "run_options.h"

#include <string>
#include <vector>

namespace suite_runs {

class RunRecord {
public:
  RunRecord(const RunOptions& options, const std::string& algorithm, const std::string& stop);
  // The echo of the run's settings, then "Programa en ejecucion ...". On
  // the bbob suite the settings name it and give its offset fopt.
  void printHeader(double fopt = 0.0) const;
  // A new search starts (the first one included).
  void startSearch() { ++m_searches; }
  // One evaluation: value f at x. Counted only while the budget lasts;
  // prints a progress line when f is below every value before it.
  void record(const double* x, double f);
  // The budget is spent or the target reached.
  bool done() const { return m_evaluations >= m_budget || m_best <= m_target; }
  bool targetReached() const { return m_best <= m_target; }
  int evaluations() const { return m_evaluations; }
  int remaining() const { return m_budget - m_evaluations; }
  // The best point, its value and the counts, then the closing banner.
  void printReport() const;

private:
  RunOptions m_options;
  std::string m_algorithm;
  std::string m_stop;
  int m_budget;
  double m_target;
  int m_evaluations = 0;
  int m_searches = 0;
  double m_best;
  int m_best_at = 0;
  std::vector<double> m_best_x;
};

}  // namespace suite_runs

#endif
