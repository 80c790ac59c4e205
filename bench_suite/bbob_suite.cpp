// The bbob suite's names and the Problem that evaluates one of its instances.
#include "bbob_suite.h"

#include "bbob_instance.h"

#include <stdexcept>

namespace bench_suite {
namespace bbob {

const std::vector<std::string>& functionNames() {
  static const std::vector<std::string> names = {
      "sphere", "ellipsoid", "rastrigin", "buche_rastrigin", "linear_slope",
      "attractive_sector", "step_ellipsoid", "rosenbrock", "rosenbrock_rotated",
      "ellipsoid_rotated", "discus", "bent_cigar", "sharp_ridge", "different_powers",
      "rastrigin_rotated", "weierstrass", "schaffers", "schaffers_ill", "griewank_rosenbrock",
      "schwefel", "gallagher_101", "gallagher_21", "katsuura", "lunacek"};
  return names;
}

const std::vector<int>& publishedDimensions() {
  static const std::vector<int> dims = {2, 3, 5, 10, 20, 40};
  return dims;
}

namespace {

int numberOf(const std::string& name) {
  const std::vector<std::string>& names = functionNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i) + 1;
  throw std::invalid_argument("unknown bbob function '" + name + "'");
}

}  // namespace

Problem::Problem(const std::string& name, int dim, int instance) {
  const int number = numberOf(name);
  if (dim < 2 || dim > kMaxDim)
    throw std::invalid_argument("the bbob dimension must be from 2 to 40");
  if (instance < 1) throw std::invalid_argument("bbob instances are numbered from 1");
  m_name = name;
  m_instance.reset(new Instance(drawInstance(number, dim, instance)));
}

Problem::~Problem() = default;

double Problem::value(const double* x) const { return evaluate(*m_instance, x); }
double Problem::fopt() const { return m_instance->fopt; }
const std::vector<double>& Problem::optimum() const { return m_instance->xopt; }
int Problem::dim() const { return m_instance->dim; }
int Problem::number() const { return m_instance->function; }
const std::string& Problem::name() const { return m_name; }

}  // namespace bbob
}  // namespace bench_suite
