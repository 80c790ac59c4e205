// Counting, keeping and printing the best of a run on the suite.
#include "run_record.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace suite_runs {

namespace {

// The shortest %g text that reads back as v (79.48, not 79.480000000000004).
std::string shortestText(double v) {
  char text[40];
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) return text;
  }
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

RunRecord::RunRecord(const RunOptions& options, const std::string& algorithm,
                     const std::string& stop)
    : m_options(options), m_algorithm(algorithm), m_stop(stop), m_budget(options.budget),
      m_target(options.target), m_best(std::numeric_limits<double>::infinity()),
      m_best_x(options.dim, 0.0) {}

void RunRecord::printHeader(double fopt) const {
  const RunOptions& o = m_options;
  std::printf("Algoritmo = %s\n", m_algorithm.c_str());
  // The project's suite prints no such lines, as before there were two.
  if (o.suite != "project")
    std::printf("Suite = %s\nFopt = %s\n", o.suite.c_str(), shortestText(fopt).c_str());
  std::printf("Funcion = %s\n", o.function.c_str());
  std::printf("Dimension = %d\n", o.dim);
  std::printf("Instancia = %d\n", o.instance);
  std::printf("Semilla = %u\n", static_cast<unsigned>(o.seed));
  std::printf("Presupuesto = %d\n", o.budget);
  std::printf("Sigma = %g\n", o.sigma);
  if (o.has_box)
    std::printf("Caja = %g,%g\n", o.lower, o.upper);
  else
    std::printf("Caja = ninguna\n");
  std::printf("Objetivo = %g\n", o.target);
  std::printf("Parada = %s\n", m_stop.c_str());
  std::printf("\nPrograma en ejecucion ...\n\n");
}

void RunRecord::record(const double* x, double f) {
  if (m_evaluations >= m_budget) return;
  ++m_evaluations;
  // NaN is never better.
  if (!(f < m_best)) return;
  m_best = f;
  m_best_at = m_evaluations;
  m_best_x.assign(x, x + m_options.dim);
  std::printf("\n Evaluaciones: %d. Mejor Individuo: %e. Busqueda: %d", m_evaluations, m_best,
              m_searches);
}

void RunRecord::printReport() const {
  std::printf("\n\nMejor Individuo:\n (");
  for (int i = 0; i < m_options.dim; ++i)
    std::printf(i + 1 < m_options.dim ? "%e, " : "%e)\n\n", m_best_x[i]);
  std::printf("Fitness: %e. Evaluacion Mejor: %d\n", m_best, m_best_at);
  std::printf("Evaluaciones: %d. Busquedas: %d\n", m_evaluations, m_searches);
  std::printf("\n\n*****  FIN DEL PROGRAMA CMA-ES *******\n");
}

}  // namespace suite_runs
