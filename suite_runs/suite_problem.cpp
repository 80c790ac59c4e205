// Choosing the suite's Problem by the suite's name.
#include "suite_problem.h"

#include "bbob_suite.h"
#include "suite.h"

#include <algorithm>
#include <stdexcept>

namespace suite_runs {

std::vector<std::string> suiteFunctionNames(const std::string& suite) {
  if (suite == kProjectSuite) return bench_suite::functionNames();
  if (suite == kBbobSuite) return bench_suite::bbob::functionNames();
  return {};
}

std::string suiteRefusal(const std::string& suite, const std::string& function, int dim,
                         int instance) {
  if (suite != kProjectSuite && suite != kBbobSuite)
    return "unknown suite '" + suite + "' (project or bbob)";
  const std::vector<std::string> names = suiteFunctionNames(suite);
  if (std::find(names.begin(), names.end(), function) == names.end())
    return "unknown function '" + function + "'" +
           (suite == kBbobSuite ? " of the bbob suite" : "") + " (see --help)";
  if (suite == kBbobSuite && dim > bench_suite::bbob::kMaxDim)
    return "the bbob suite's dimensions go up to 40";
  if (suite == kBbobSuite && instance < 1) return "the bbob suite's instances start at 1";
  return "";
}

SuiteProblem::SuiteProblem(const std::string& suite, const std::string& function, int dim,
                           int instance)
    : m_dim(dim) {
  const std::string fault = suiteRefusal(suite, function, dim, instance);
  if (!fault.empty()) throw std::invalid_argument(fault);
  if (suite == kBbobSuite)
    m_bbob.reset(new bench_suite::bbob::Problem(function, dim, instance));
  else
    m_project.reset(new bench_suite::Problem(function, dim, instance));
}

SuiteProblem::~SuiteProblem() = default;

double SuiteProblem::value(const double* x) const {
  return m_bbob ? m_bbob->value(x) : m_project->value(x);
}

double SuiteProblem::fopt() const { return m_bbob ? m_bbob->fopt() : 0.0; }

}  // namespace suite_runs
