// The facade's speed options: threads give the same bits as one thread, and
// the decomposition interval decomposes C only in the generations it says.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include "record_bits.h"
#include "same_bits.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A rotated, ill-conditioned quadratic: C and its eigenvectors move.
double rotatedEllipsoid(double* x, int n, void*) {
  double s = 0.0, prefix = 0.0;
  for (int i = 0; i < n; ++i) {
    prefix += x[i];
    s += std::pow(1e4, double(i) / (n - 1)) * prefix * prefix;
  }
  return s;
}

struct Outcome {
  std::vector<double> sol;
  double fitness;
  std::vector<double> record;
};

// One search of `generations` adapted generations (the budget allows one
// more, which adapts nothing) from a fixed start and seed.
Outcome search(int n, int generations, int threads, int interval) {
  CMAESC ls(rotatedEllipsoid, n, -5.0, 5.0);
  RandomSource source(11);
  ls.setRandomSource(&source);
  ls.setThreads(threads);
  ls.setDecompositionInterval(interval);
  const int lambda = 4 + static_cast<int>(std::floor(3.0 * std::log(static_cast<double>(n))));
  ls.setMaxEval(lambda * (generations + 1));
  std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.5);
  Outcome o;
  o.sol.resize(n);
  for (int i = 0; i < n; ++i) o.sol[i] = std::sin(1.0 + i);
  o.fitness = rotatedEllipsoid(o.sol.data(), n, nullptr);
  ls.apply(o.sol.data(), &o.fitness, nullptr, record.get());
  o.record = recordBits(*record);
  return o;
}

bool isIdentity(const NEWMAT::Matrix& m) {
  for (int i = 1; i <= m.Nrows(); ++i)
    for (int j = 1; j <= m.Ncols(); ++j)
      if (m(i, j) != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

// From N = 192 on the threads share the work; 200 is above, with ragged
// parts for 3 and 8 threads.
TEST(Threads, EveryCountGivesOneThreadsBits) {
  const Outcome one = search(200, 12, 1, 0);
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    const Outcome many = search(200, 12, threads, 0);
    EXPECT_TRUE(sameBits(one.sol.data(), many.sol.data(), one.sol.size()));
    EXPECT_TRUE(sameBits(&one.fitness, &many.fitness, 1));
    ASSERT_EQ(one.record.size(), many.record.size());
    EXPECT_TRUE(sameBits(one.record.data(), many.record.data(), one.record.size()));
  }
}

TEST(DecompositionInterval, ZeroIsTheDefaultRun) {
  const Outcome plain = search(10, 30, 1, 0);
  CMAESC ls(rotatedEllipsoid, 10, -5.0, 5.0);
  RandomSource source(11);
  ls.setRandomSource(&source);
  ls.setMaxEval(10 * 31);
  std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.5);
  std::vector<double> sol(10);
  for (int i = 0; i < 10; ++i) sol[i] = std::sin(1.0 + i);
  double fitness = rotatedEllipsoid(sol.data(), 10, nullptr);
  ls.apply(sol.data(), &fitness, nullptr, record.get());
  const std::vector<double> bits = recordBits(*record);
  EXPECT_TRUE(sameBits(plain.record.data(), bits.data(), bits.size()));
  EXPECT_TRUE(sameBits(plain.sol.data(), sol.data(), sol.size()));
}

// A fresh record's B is the identity until the first decomposition: with
// interval k that is generation k. The automatic interval at N = 10 is
// floor(0.5 / (ccov N)) + 1 = 2 (ccov = 0.0318...).
TEST(DecompositionInterval, DecomposesInTheGenerationsItNames) {
  struct Case {
    int interval, generations;
    bool decomposed;
  };
  const Case cases[] = {{3, 1, false}, {3, 2, false}, {3, 3, true}, {-1, 1, false},
                        {-1, 2, true}, {1, 1, true},  {0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", " << c.generations
                                    << " generations");
    CMAESC ls(rotatedEllipsoid, 10, -5.0, 5.0);
    RandomSource source(3);
    ls.setRandomSource(&source);
    ls.setDecompositionInterval(c.interval);
    ls.setMaxEval(10 * (c.generations + 1));
    std::unique_ptr<LocalSearchParamsCMAES> record = ls.newState(0.5);
    std::vector<double> sol(10, 1.0);
    double fitness = rotatedEllipsoid(sol.data(), 10, nullptr);
    ls.apply(sol.data(), &fitness, nullptr, record.get());
    EXPECT_FALSE(isIdentity(record->C));  // C adapts in every generation
    EXPECT_EQ(!isIdentity(record->B), c.decomposed);
  }
}

TEST(SpeedOptions, RefuseWhatMeansNothing) {
  CMAESC ls(rotatedEllipsoid, 4, -5.0, 5.0);
  EXPECT_THROW(ls.setThreads(0), std::invalid_argument);
  // 4 * threads parts once overflowed an int past 536,870,911 threads.
  EXPECT_THROW(ls.setThreads(CMAESC::kMaxThreads + 1), std::invalid_argument);
  EXPECT_THROW(ls.setThreads(536870912), std::invalid_argument);
  EXPECT_NO_THROW(ls.setThreads(CMAESC::kMaxThreads));
  EXPECT_THROW(ls.setDecompositionInterval(-2), std::invalid_argument);
  EXPECT_NO_THROW(ls.setThreads(15));
  EXPECT_NO_THROW(ls.setDecompositionInterval(-1));
}

}  // namespace
