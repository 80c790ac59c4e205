// The suite's table of functions and the Problem that evaluates one
// instance of them.
#include "suite.h"

#include "families.h"
#include "instance.h"
#include "instance_random.h"

#include <stdexcept>

namespace bench_suite {

namespace {

struct Entry {
  const char* name;
  int number;  // also part of every instance's seed
  Evaluator evaluate;
  Adjuster adjust;  // null: the drawn optimum is used as it is
  FurtherDraws draw_more = nullptr;
};

// Numbered as in the usual noiseless suite of 24, with Ackley added as 25.
const Entry kFunctions[] = {
    {"sphere", 1, sphere, nullptr},
    {"ellipsoid", 2, ellipsoid, nullptr},
    {"rastrigin", 3, rastrigin, nullptr},
    {"buche_rastrigin", 4, bucheRastrigin, bucheOptimum},
    {"linear_slope", 5, linearSlope, linearSlopeOptimum},
    {"attractive_sector", 6, attractiveSector, nullptr},
    {"step_ellipsoid", 7, stepEllipsoid, nullptr},
    {"rosenbrock", 8, rosenbrock, rosenbrockOptimum},
    {"rosenbrock_rotated", 9, rosenbrockRotated, rotatedRosenbrockOptimum},
    {"ellipsoid_rotated", 10, ellipsoidRotated, nullptr},
    {"discus", 11, discus, nullptr},
    {"bent_cigar", 12, bentCigar, nullptr},
    {"sharp_ridge", 13, sharpRidge, nullptr},
    {"different_powers", 14, differentPowers, nullptr},
    {"rastrigin_rotated", 15, rastriginRotated, nullptr},
    {"weierstrass", 16, weierstrass, nullptr},
    {"schaffers", 17, schaffers, nullptr},
    {"schaffers_ill", 18, schaffersIll, nullptr},
    {"griewank_rosenbrock", 19, griewankRosenbrock, rotatedRosenbrockOptimum},
    {"schwefel", 20, schwefel, schwefelOptimum},
    {"gallagher_101", 21, gaussianPeaks, nullptr, manyPeaks},
    {"gallagher_21", 22, gaussianPeaks, nullptr, fewPeaks},
    {"katsuura", 23, katsuura, nullptr},
    {"lunacek", 24, lunacek, lunacekOptimum},
    {"ackley", 25, ackley, nullptr},
};

const Entry& entryNamed(const std::string& name) {
  for (const Entry& e : kFunctions)
    if (name == e.name) return e;
  throw std::invalid_argument("unknown function '" + name + "'");
}

}  // namespace

const std::vector<std::string>& functionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Entry& e : kFunctions) v.push_back(e.name);
    return v;
  }();
  return names;
}

Problem::Problem(const std::string& name, int dim, int instance) {
  const Entry& e = entryNamed(name);
  if (dim < 2) throw std::invalid_argument("the dimension must be at least 2");
  m_name = e.name;
  m_number = e.number;
  m_evaluate = e.evaluate;
  InstanceRandom random(instanceSeed(e.number, dim, instance));
  m_instance.reset(new Instance(drawInstance(random, dim)));
  if (e.adjust) e.adjust(*m_instance);
  if (e.draw_more) e.draw_more(*m_instance, random);
}

Problem::~Problem() = default;

double Problem::value(const double* x) const { return m_evaluate(*m_instance, x); }
const std::vector<double>& Problem::optimum() const { return m_instance->xopt; }
int Problem::dim() const { return m_instance->dim; }
int Problem::number() const { return m_number; }
const std::string& Problem::name() const { return m_name; }

}  // namespace bench_suite
