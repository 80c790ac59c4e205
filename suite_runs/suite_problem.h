// The function a run minimises, from the suite the command line names: the
// project's own suite (the default) or COCO's bbob suite.
#ifndef SUITE_RUNS_SUITE_PROBLEM_H
#define SUITE_RUNS_SUITE_PROBLEM_H

#include <memory>
#include <string>
#include <vector>

namespace bench_suite {
class Problem;
namespace bbob {
class Problem;
}
}  // namespace bench_suite

namespace suite_runs {

// The suites' names, as --suite takes them.
const char* const kProjectSuite = "project";
const char* const kBbobSuite = "bbob";

// The function names of a suite (empty for an unknown suite).
std::vector<std::string> suiteFunctionNames(const std::string& suite);
// What is wrong with this function, dimension and instance in the suite,
// or an empty string.
std::string suiteRefusal(const std::string& suite, const std::string& function, int dim,
                         int instance);

class SuiteProblem {
public:
  // Throws std::invalid_argument where suiteRefusal would refuse.
  SuiteProblem(const std::string& suite, const std::string& function, int dim, int instance);
  ~SuiteProblem();
  SuiteProblem(const SuiteProblem&) = delete;
  SuiteProblem& operator=(const SuiteProblem&) = delete;

  // f(x) - f_opt.
  double value(const double* x) const;
  int dim() const { return m_dim; }
  // The bbob suite's offset f_opt; 0 for the project's suite.
  double fopt() const;

private:
  int m_dim;
  std::unique_ptr<bench_suite::Problem> m_project;
  std::unique_ptr<bench_suite::bbob::Problem> m_bbob;
};

}  // namespace suite_runs

#endif
