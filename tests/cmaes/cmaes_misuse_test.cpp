// The facade against misuse and odd settings: dimensions below 1, step sizes
// that cannot search, a moved-from ask/tell search, a batch objective that
// leaves values unwritten, and a population far above the budget.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include "allocation_peak.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 1.0) * (x[i] - 1.0);
  return s;
}

std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(Dimension, BelowOneIsRefusedByEveryConstructor) {
  const double lower[1] = {-1.0}, upper[1] = {1.0};
  for (const int n : {0, -1, INT_MIN}) {
    const std::string value = std::to_string(n);
    const std::vector<std::function<void()>> constructors = {
        [&] { CMAESC f(sphere, n); },
        [&] { CMAESC f(sphere, n, -1.0, 1.0); },
        [&] { CMAESC f(sphere, n, lower, upper); },
        [&] { CMAESC f([](const double*, int) { return 0.0; }, n); },
    };
    for (const auto& make : constructors)
      EXPECT_NE(messageOf(make).find("at least 1, got " + value), std::string::npos) << n;
  }
}

TEST(StepSize, NewStateRefusesWhatCannotSearch) {
  CMAESC facade(sphere, 3);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double sigma : {0.0, -0.0, -1.0, inf, -inf, std::nan("")}) {
    const std::string message = messageOf([&] { facade.newState(sigma); });
    EXPECT_NE(message.find("CMAESC::newState: the step size must be positive and finite"),
              std::string::npos)
        << sigma << ": " << message;
  }
  EXPECT_EQ(facade.newState(1e-300)->sigma, 1e-300);
}

// getInitParams keeps the record's contract: any step size is taken as given.
TEST(StepSize, GetInitParamsTakesAnyValue) {
  CMAESC facade(sphere, 3);
  for (const double sigma : {0.0, -1.0}) {
    std::unique_ptr<LocalSearchParams> record(facade.getInitParams(sigma));
    EXPECT_EQ(static_cast<LocalSearchParamsCMAES&>(*record).sigma, sigma);
  }
}

TEST(AskTell, MovedFromRefusesEveryCall) {
  CMAESC facade(sphere, 2);
  facade.setMaxEval(30);
  std::unique_ptr<LocalSearchParamsCMAES> state = facade.newState(0.5);
  std::vector<double> sol(2, 0.0), points(64), values(32, 1.0);
  CMAESAskTell search = facade.start(sol.data(), sphere(sol.data(), 2, nullptr), state.get(),
                                     nullptr);
  CMAESAskTell taker = std::move(search);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"dim", [&] { search.dim(); }},
      {"capacity", [&] { search.capacity(); }},
      {"ask", [&] { search.ask(points.data()); }},
      {"tell", [&] { search.tell(values.data()); }},
      {"done", [&] { search.done(); }},
      {"result", [&] { search.result(); }},
  };
  for (const auto& call : calls) {
    try {
      call.second();
      ADD_FAILURE() << call.first << " did not throw";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("CMAESAskTell::") + call.first +
                                           ": this object was moved from"),
                std::string::npos)
          << e.what();
    }
  }
  // The search itself went on in the new object, and the old one takes another.
  EXPECT_EQ(taker.dim(), 2);
  search = std::move(taker);
  EXPECT_FALSE(search.done());
}

// A batch objective that fills only some of the values, or none.
struct PartialBatch {
  int written;  // values written per generation, from the first
};

void partialBatch(const double* points, int count, int dim, double* fitness, void* options) {
  const int written = static_cast<PartialBatch*>(options)->written;
  for (int k = 0; k < count && k < written; ++k)
    fitness[k] = sphere(const_cast<double*>(points + k * dim), dim, nullptr);
}

TEST(Batch, UnwrittenValuesRankLastAndAreNeverReturned) {
  for (const int written : {0, 1, 5}) {
    CMAESC facade(sphere, 4, -3.0, 3.0);
    facade.setMaxEval(200);
    facade.setBatchObjective(partialBatch);
    RandomSource source(5);
    facade.setRandomSource(&source);
    std::unique_ptr<LocalSearchParamsCMAES> state = facade.newState(1.0);
    std::vector<double> x = {2.9, -2.9, 2.9, -2.9};
    const std::vector<double> start = x;
    double f = sphere(x.data(), 4, nullptr);
    const double f0 = f;
    PartialBatch options{written};
    const bool unchanged = facade.apply(x.data(), &f, &options, state.get());
    EXPECT_EQ(f, sphere(x.data(), 4, nullptr)) << written;
    if (written == 0) {
      EXPECT_TRUE(unchanged);
      EXPECT_EQ(x, start);
      EXPECT_EQ(f, f0);
    } else {
      EXPECT_LT(f, f0) << written;
    }
  }
}

std::string savedText(const RandomSource& source) {
  std::ostringstream out;
  source.save(out);
  return out.str();
}

// With a million offspring and a budget of 50, the one generation keeps only
// the 50 it evaluates: the same offspring as from the whole generation's
// deviates, the source left where the whole generation leaves it, and no
// array of the million.
TEST(Population, FarAboveTheBudgetCostsOnlyWhatTheBudgetUses) {
  const int n = 5, lambda = 1000000, budget = 50;
  const double sigma = 0.5;
  RandomSource source(3), reference(3);
  std::vector<double> z(static_cast<std::size_t>(n) * lambda);
  reference.normals(z.data(), n * lambda);
  std::vector<double> expected(n, 0.0), point(n);
  double expected_f = sphere(expected.data(), n, nullptr);
  const double f0 = expected_f;
  for (int k = 0; k < budget; ++k) {
    for (int i = 0; i < n; ++i) point[i] = 0.0 + sigma * (z[i * lambda + k] + 0.0);
    const double v = sphere(point.data(), n, nullptr);
    if (v < expected_f) expected_f = v, expected = point;
  }
  z = std::vector<double>();

  CMAESC facade(sphere, n);
  facade.setPopulationSize(lambda);
  facade.setMaxEval(budget);
  facade.setRandomSource(&source);
  std::unique_ptr<LocalSearchParamsCMAES> state = facade.newState(sigma);
  std::vector<double> x(n, 0.0);
  double f = f0;
  allocation_peak::start();
  facade.apply(x.data(), &f, nullptr, state.get());
  const std::size_t peak = allocation_peak::stop();
  EXPECT_EQ(x, expected);
  EXPECT_EQ(f, expected_f);
  EXPECT_EQ(facade.lastResult().evaluations, budget);
  EXPECT_EQ(savedText(source), savedText(reference));
  // The strategy's constants for a million offspring take some 24 MB; one
  // array of a million offspring of five coordinates would take 40 MB, and
  // a generation has several.
  EXPECT_LT(peak, std::size_t(40) * 1000 * 1000) << peak;
}

}  // namespace
