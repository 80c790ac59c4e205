// Whole searches done twice, by the run and by its plain newmat
// formulation, from the same seed and record: every result bit, every
// objective call, the record left behind and the printed notices must agree.
#include "cmaes.h"
#include "linalg/cmaes_kernels.h"
#include "newutil.h"
#include "cmaes_plain_search.h"
#include "random.h"

#include <gtest/gtest.h>

#include "newmat_test_values.h"
#include "same_bits.h"
#include "stream_capture.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

using namespace cmaes_ls::util;  // the library's helpers

namespace {

// Every call, bit for bit; call number throw_at raises a newmat exception.
struct Calls {
  std::vector<double> bits;
  int throw_at = -1;
  int flat_from = -1;  // from this call on the objective is constant
  int count = 0;
};

// A rotated, shifted ellipsoid with its minimum at 2.5 in every coordinate,
// outside the box [-2, 2]^N, so the box's repair and penalty take part.
double ellipsoid(double* x, int n, void* options) {
  Calls* calls = static_cast<Calls*>(options);
  calls->bits.insert(calls->bits.end(), x, x + n);
  if (calls->count++ == calls->throw_at) throw NEWMAT::Logic_error("objective gave up");
  double f = 0.0;
  for (int i = 0; i < n; ++i) {
    const double y = (x[i] - 2.5) + 0.5 * (x[(i + 1) % n] - 2.5);
    f += std::pow(10.0, 3.0 * i / std::max(1, n - 1)) * y * y;
  }
  if (calls->flat_from >= 0 && calls->count > calls->flat_from) f = 1.0;
  static_cast<Calls*>(options)->bits.push_back(f);
  return f;
}

struct Outcome {
  int sampled;
  std::vector<double> sol;
  double fitness;
  std::vector<double> record;  // sigma, maxsigma, B, BD, C, D, pc, ps
  Calls calls;
  std::string out;
};

std::vector<double> recordBits(const LocalSearchParamsCMAES& s) {
  std::vector<double> v{s.sigma, s.maxsigma};
  for (const NEWMAT::GeneralMatrix* m :
       {static_cast<const NEWMAT::GeneralMatrix*>(&s.B), static_cast<const NEWMAT::GeneralMatrix*>(&s.BD),
        static_cast<const NEWMAT::GeneralMatrix*>(&s.C), static_cast<const NEWMAT::GeneralMatrix*>(&s.D),
        static_cast<const NEWMAT::GeneralMatrix*>(&s.pc), static_cast<const NEWMAT::GeneralMatrix*>(&s.ps)}) {
    const std::vector<double> e = values(*m);
    v.insert(v.end(), e.begin(), e.end());
  }
  return v;
}

struct Config {
  const char* name;
  int n;
  bool box;
  int budget;
  int searches;  // on the same record, one after the other
  int throw_at;  // the objective call that raises a newmat exception, or -1
  bool nan_start;  // the first search starts from a NaN fitness
  int flat_from = -1;  // the objective call from which the fitness is flat
};

const Config kConfigs[] = {
    {"N 1, no box", 1, false, 200, 2, -1, false},
    {"N 1, box", 1, true, 200, 2, -1, false},
    {"N 2, no box", 2, false, 300, 3, -1, false},
    {"N 2, box, budget cut short", 2, true, 301, 3, -1, false},
    {"N 10, no box, budget cut short", 10, false, 503, 2, -1, false},
    {"N 10, box", 10, true, 500, 2, -1, false},
    {"N 30, no box", 30, false, 420, 1, -1, false},
    {"N 30, box, budget cut short", 30, true, 425, 1, -1, false},
    // Mid-generation, the objective raises a newmat exception: the
    // offspring left unevaluated rank last and are never reported.
    {"N 3, box, objective throws", 3, true, 140, 1, 12, false},
    {"N 10, no box, objective throws", 10, false, 200, 1, 35, false},
    // Any number improves on a NaN start.
    {"N 2, no box, NaN start", 2, false, 60, 2, -1, true},
    // Flat fitness in a box: long spread histories, their smallest positive
    // entry and their middle, before and after the initial phase.
    {"N 1, box, constant", 1, true, 20000, 1, -1, false, 0},
    {"N 2, box, flat after 200 calls", 2, true, 30000, 1, -1, false, 200},
    {"N 3, box, flat after 40 calls", 3, true, 12001, 2, -1, false, 40},
};

// `searches` searches from the same start and seed on one record, done by
// the run (plain == false) or by the plain formulation.
Outcome search(const Config& c, bool plain) {
  const int n = c.n;
  std::vector<double> lo(n, -2.0), up(n, 2.0), x(n);
  // With a box, the start lies outside it, 2.5 to 5.5 in every coordinate,
  // so the first generation runs the initial phase and the weight increase.
  for (int i = 0; i < n; ++i) x[i] = (c.box ? 4.5 : 0.0) + std::cos(1.0 + i);
  LocalSearchParamsCMAES s(n, 0.7);
  Outcome o{};
  Random::setSeed(20261223u);
  o.calls.throw_at = c.throw_at;
  o.calls.flat_from = c.flat_from;
  StreamCapture cap(std::cout);
  StreamCapture err(std::cerr);
  for (int k = 0; k < c.searches; ++k) {
    double f = ellipsoid(x.data(), n, &o.calls);
    if (c.nan_start && k == 0) f = std::nan("");
    const double* l = c.box ? lo.data() : nullptr;
    const double* u = c.box ? up.data() : nullptr;
    o.sampled += plain ? plainSearch(x.data(), n, f, l, u, ellipsoid, &o.calls, s, c.budget, notFinish)
                       : CMAESCapply(x.data(), n, f, const_cast<double*>(l), const_cast<double*>(u),
                                     ellipsoid, &o.calls, &s, -1.0, c.budget, notFinish, 0);
    o.fitness = f;
  }
  o.sol = x;
  o.record = recordBits(s);
  o.out = cap.text() + err.text();
  return o;
}

class TwoFormulations : public ::testing::TestWithParam<Config> {};

TEST_P(TwoFormulations, GiveTheSameBits) {
  const Config& c = GetParam();
  const Outcome run = search(c, false);
  const Outcome plain = search(c, true);
  EXPECT_EQ(run.sampled, c.budget * c.searches);
  EXPECT_EQ(run.sampled, plain.sampled);
  EXPECT_TRUE(sameBits(run.sol, plain.sol));
  EXPECT_TRUE(sameBits({run.fitness}, {plain.fitness}));
  EXPECT_TRUE(sameBits(run.record, plain.record));
  EXPECT_TRUE(sameBits(run.calls.bits, plain.calls.bits));
  EXPECT_EQ(run.out, plain.out);
  // The searches adapted the record and found numbers.
  EXPECT_NE(run.record[0], 0.7);
  EXPECT_FALSE(std::isnan(run.fitness));
  EXPECT_EQ(run.out.find("Excepci\xF3n recuperada") != std::string::npos, c.throw_at >= 0);
}

INSTANTIATE_TEST_SUITE_P(Searches, TwoFormulations, ::testing::ValuesIn(kConfigs));

// The box penalty kernel against the expression it stands in for, with
// zero, positive and NaN weights and a count below the row length.
TEST(Kernels, PenaltyEqualsTheExpression) {
  const double nan = std::nan("");
  const NEWMAT::Matrix arx = [] {
    NEWMAT::Matrix m(3, 4);
    const double v[] = {0.5, 3.0, -4.0, 1.0, 2.0, -0.25, 7.0, 1.5, -1.0, 0.0, 2.5, -6.0};
    m << v;
    return m;
  }();
  NEWMAT::Matrix valid = arx;
  valid(1, 2) = 1.0;
  valid(3, 1) = -0.5;
  valid(3, 4) = -2.0;
  const NEWMAT::RowVector raw = row({1.0, -2.0, 0.0, 4.0});
  for (const std::vector<double>& w : {std::vector<double>{0.0, 0.0, 0.0},
                                       std::vector<double>{0.3, 1.7, 2.9},
                                       std::vector<double>{nan, 1.0, 1.0}}) {
    const NEWMAT::ColumnVector wv = col(w);
    const NEWMAT::RowVector want = raw + wv.t() * pow2_m(valid - arx);
    NEWMAT::RowVector got(4);
    got = 99.0;
    cmaes_kernels::addPenalty(wv.Store(), 3, valid.Store(), arx.Store(), 4, 3, raw.Store(),
                              got.Store());
    EXPECT_TRUE(sameBits(std::vector<double>(want.Store(), want.Store() + 3),
                         std::vector<double>(got.Store(), got.Store() + 3)));
    EXPECT_EQ(got(4), 99.0);
  }
  // Literal values, exact in binary: column 1 moved by 0.5 in coordinate 3,
  // column 2 by -2 in coordinate 1, column 4 by 4 in coordinate 3.
  const NEWMAT::ColumnVector wv = col({0.25, 1.5, 3.0});
  NEWMAT::RowVector got(4);
  cmaes_kernels::addPenalty(wv.Store(), 3, valid.Store(), arx.Store(), 4, 4, raw.Store(), got.Store());
  EXPECT_EQ(values(got), (std::vector<double>{1.75, -1.0, 0.0, 52.0}));
}

}  // namespace
