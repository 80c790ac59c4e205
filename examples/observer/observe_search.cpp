// Four local searches on the 10-dimensional Rosenbrock function, watched
// through the facade's observer: every generation becomes one CSV row.
//
//   observe_search FILE.csv
//
// writes the rows to FILE.csv and prints what each apply returned, so the
// two can be compared (the last row of a search holds its result).
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/random.h>

#include <cstdio>
#include <vector>

namespace {

const int kDim = 10;
const int kSearches = 4;
const int kBudget = 6000;

double rosenbrock(double* x, int n, void*) {
  double sum = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double a = x[i + 1] - x[i] * x[i];
    const double b = 1.0 - x[i];
    sum += 100.0 * a * a + b * b;
  }
  return sum;
}

struct CsvOut {
  std::FILE* file;
  int search;
};

// One row per generation; %.17g reads back to the same double.
void writeRow(const CMAESGeneration& g, void* data) {
  const CsvOut* out = static_cast<const CsvOut*>(data);
  std::fprintf(out->file, "%d,%d,%d,%.17g,%.17g,%.17g,%.17g\n", out->search, g.generation,
               g.evaluations, g.best_fitness, g.sigma, g.min_axis, g.max_axis);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: observe_search FILE.csv\n");
    return 2;
  }
  std::FILE* csv = std::fopen(argv[1], "w");
  if (!csv) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(csv, "search,generation,evaluations,best_fitness,sigma,min_axis,max_axis\n");

  CMAESC ls(rosenbrock, kDim);
  ls.setMaxEval(kBudget);
  CsvOut out{csv, 0};
  ls.setObserver(writeRow, &out);

  Random::setSeed(7);
  for (int s = 1; s <= kSearches; ++s) {
    out.search = s;
    std::vector<double> x(kDim);
    for (double& v : x) v = 4.0 * Random::rand() - 2.0;  // start in [-2, 2]
    double fitness = rosenbrock(x.data(), kDim, nullptr);
    LocalSearchParamsPtr state = ls.getInitParams(0.5);
    ls.apply(x.data(), &fitness, nullptr, state);
    delete state;
    std::printf("search %d: best %.17g\n", s, fitness);
  }
  return std::fclose(csv) == 0 ? 0 : 1;
}
