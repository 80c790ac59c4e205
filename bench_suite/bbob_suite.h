// COCO's bbob suite: its 24 noiseless functions with COCO's own instances,
// by the same names as the project's suite (numbers 1 to 24).
#ifndef BENCH_SUITE_BBOB_SUITE_H
#define BENCH_SUITE_BBOB_SUITE_H

#include <memory>
#include <string>
#include <vector>

namespace bench_suite {
namespace bbob {

struct Instance;

// The 24 names, in the order of COCO's function numbers.
const std::vector<std::string>& functionNames();
// The dimensions COCO publishes data for: 2, 3, 5, 10, 20, 40.
const std::vector<int>& publishedDimensions();
// The largest dimension the legacy generator's rotations allow here.
const int kMaxDim = 40;

class Problem {
public:
  // COCO's instance `instance` (>= 1) of the named function in dimension
  // dim (2 to kMaxDim). Refuses anything else with std::invalid_argument.
  Problem(const std::string& name, int dim, int instance);
  ~Problem();
  Problem(const Problem&) = delete;
  Problem& operator=(const Problem&) = delete;

  // f(x) - f_opt, computed without adding f_opt.
  double value(const double* x) const;
  // COCO's f_opt of the instance, and where f takes it.
  double fopt() const;
  const std::vector<double>& optimum() const;
  int dim() const;
  int number() const;
  const std::string& name() const;

private:
  std::string m_name;
  std::unique_ptr<Instance> m_instance;
};

}  // namespace bbob
}  // namespace bench_suite

#endif
