// The box handler's spread history against the plain queue it stands in
// for, and the bound on what a long flat-fitness search keeps of it.
#include "cmaescb.h"
#include "newutil.h"
#include "box/spread_history.h"

#include <gtest/gtest.h>

#include "same_bits.h"
#include "stream_capture.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <queue>
#include <string>
#include <vector>

using namespace cmaes_ls::util;  // the library's helpers

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reference answers, from a copy of the queue as the handler used to
// ask them.
bool referenceMinPositive(const std::queue<double>& q, double& out) {
  try {
    out = min_positive(q);
    return true;
  } catch (const std::string&) {
    return false;
  }
}

double referenceMiddle(const std::queue<double>& q) {
  NEWMAT::RowVector row(static_cast<int>(q.size()));
  copyRow(q, row);
  return median(row);
}

struct Script {
  const char* name;
  int n;              // dimension: what the history keeps whole
  unsigned trim;      // the handler's trim length
  int generations;
  int forget_at;      // the generation that ends the positional reads, or -1
  bool few_values;    // spreads from a few values, so runs of equal ones form
  int first_valid;    // the first generation with a nonzero spread
};

// Generation by generation as the handler does it: a 1.0 from setParam,
// then the spread (a zero one replaced by the smallest positive entry, the
// first nonzero one dropping the oldest entry) after the trim test.
class SpreadHistoryScript : public ::testing::TestWithParam<Script> {};

TEST_P(SpreadHistoryScript, AnswersAsTheQueue) {
  const Script& s = GetParam();
  SpreadHistory h;
  h.keepEveryEntryUpTo(20 + 3 * s.n + 2);
  std::queue<double> q;
  std::uint32_t lcg = 2026u;
  auto next = [&lcg] { return lcg = lcg * 1664525u + 1013904223u; };
  const double pool[] = {0.25, 0.5, 2.0, 0.0, -0.0, kNaN, 1e-300, -3.0};
  bool valid = false;
  for (int g = 0; g < s.generations; ++g) {
    h.push(1.0);
    q.push(1.0);
    double val = g < s.first_valid ? 0.0
                 : s.few_values    ? pool[next() % 8]
                                   : (next() % 1000) / 64.0 - 2.0;
    if (val == 0) {
      double ref = 0.0;
      ASSERT_TRUE(referenceMinPositive(q, ref));
      val = h.minPositive();
      ASSERT_TRUE(sameBits({val}, {ref})) << "generation " << g;
    } else if (!valid) {
      h.pop();
      q.pop();
      valid = true;
    }
    if (q.size() == s.trim) {
      h.pop();
      q.pop();
    }
    h.push(val);
    q.push(val);
    if (g == s.forget_at) h.forgetPositions();

    ASSERT_EQ(h.size(), q.size()) << "generation " << g;
    double ref = 0.0;
    const bool has = referenceMinPositive(q, ref);
    if (has) {
      ASSERT_TRUE(sameBits({h.minPositive()}, {ref})) << "generation " << g;
    } else {
      EXPECT_THROW(h.minPositive(), std::string);
    }
    if (s.forget_at < 0 || g < s.forget_at) {
      ASSERT_TRUE(sameBits({h.middle()}, {referenceMiddle(q)})) << "generation " << g;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, SpreadHistoryScript,
    ::testing::Values(Script{"short, trimmed once", 1, 22, 30, -1, false, 0},
                      Script{"long, middle read throughout", 2, 25, 3000, -1, false, 0},
                      Script{"long, repeated values", 2, 24, 3000, -1, true, 0},
                      Script{"long, flat from the start", 1, 23, 3000, -1, false, 3000},
                      Script{"valid spread only once long", 1, 23, 3000, -1, false, 700},
                      Script{"positions forgotten early", 3, 28, 3000, 5, false, 0},
                      Script{"positions forgotten late", 3, 28, 3000, 1500, true, 0}),
    [](const ::testing::TestParamInfo<Script>& i) {
      std::string name = i.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(SpreadHistory, WholeWhileShort) {
  SpreadHistory h;
  h.keepEveryEntryUpTo(5);
  for (double v : {1.0, 0.5, 1.0}) h.push(v);
  h.pop();
  EXPECT_EQ(h.front(), 0.5);
  std::queue<double> q = h;
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q.front(), 0.5);
  EXPECT_EQ(q.back(), 1.0);
}

// The handler's storage through a long flat-fitness search: constant runs
// of entries while the initial phase may still read the middle, nothing
// once it has ended.
class FlatHandler : public CMAESBnd {
public:
  using CMAESBnd::CMAESBnd;
  using CMAESBnd::m_dfithist;
  using CMAESBnd::m_iniphase;
};

double spreadThenFlat(double* x, int, void* options) {
  int& calls = *static_cast<int*>(options);
  return calls++ < 30 ? x[0] * x[0] : 4.0;
}
double constant(double*, int, void*) { return 4.0; }

struct FlatCase {
  const char* name;
  tCMAESEval eval;
  double mean;  // of every generation; the box is [-1, 1]
  bool ends_initial_phase;
};

class FlatHandlerStorage : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatHandlerStorage, StaysBounded) {
  const FlatCase& c = GetParam();
  double lo[] = {-1.0}, up[] = {1.0};
  FlatHandler h(lo, up, 1, 1, 1);
  NEWMAT::Matrix C(1, 1);
  C = 1.0;
  NEWMAT::ColumnVector xmean(1);
  xmean = c.mean;
  NEWMAT::Matrix arx(1, 4), arxvalid(1, 4);
  NEWMAT::RowVector raw(4), sel(4);
  int calls = 0;
  StreamCapture err(std::cerr);
  std::size_t most = 0;
  const int generations = 50000;
  for (int g = 0; g < generations; ++g) {
    for (int k = 0; k < 4; ++k) arx[0][k] = 0.1 * (k + 1) - 0.25;
    h.setParam(4, 2.0, 0.5, C);
    h.evalSols(xmean, arx, c.eval, &calls, arxvalid, raw, sel);
    most = std::max(most, h.m_dfithist.storedRuns());
  }
  // The first valid spread drops one entry, and the trim at 20 entries
  // then fires once.
  EXPECT_EQ(h.m_dfithist.size(), 2u * generations - (c.ends_initial_phase ? 2 : 0));
  EXPECT_EQ(!h.m_iniphase, c.ends_initial_phase);
  // The runs of the first generations, before the history is long, and a
  // few after.
  EXPECT_LE(most, 30u);
  EXPECT_LE(h.m_dfithist.storedRuns(), 2u);
  EXPECT_EQ(err.text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Flat, FlatHandlerStorage,
    ::testing::Values(FlatCase{"constant, mean inside", constant, 0.0, false},
                      FlatCase{"constant, mean outside", constant, 3.0, false},
                      FlatCase{"spread, then flat, mean outside", spreadThenFlat, 3.0, true}),
    [](const ::testing::TestParamInfo<FlatCase>& i) {
      std::string name = i.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
