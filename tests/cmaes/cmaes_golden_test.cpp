// Golden records of whole CMA-ES searches. Every case below runs one or two
// searches and writes down, bit for bit, what they returned and left in the
// search state, a digest of every objective call and everything printed.
// The records in data/cmaes_golden were made by the plain newmat-expression
// implementation of the search; any later rewrite of its inner loops must
// reproduce them exactly.
//
// To write the records again (only on purpose, from a trusted build):
//   cmaes_golden_test --record <source>/tests/data/cmaes_golden
#include "same_bits.h"
#include "cmaes.h"
#include "linalg/cmaes_kernels.h"
#include "linalg/simd_variant.h"
#include "cmaescb.h"
#include "crmath.h"
#include "random.h"

#include <gtest/gtest.h>

#include "cmaes_golden_cases.h"
#include "newmat_test_values.h"
#include "stream_capture.h"

#include <newmat/newmatap.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

namespace {

using namespace golden_cases;

// ---------------------------------------------------------------------------
// Bits and digests

std::string hex(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, u);
  return buf;
}

// FNV-1a over raw bytes: any changed bit changes the digest.
struct Digest {
  std::uint64_t h = 14695981039346656037ull;
  void bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= c[i];
      h *= 1099511628211ull;
    }
  }
  void add(double v) { bytes(&v, sizeof v); }
  void add(int v) { bytes(&v, sizeof v); }
  std::string str() const {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
    return buf;
  }
};

std::string digestOf(const double* v, int n) {
  Digest d;
  d.add(n);
  for (int i = 0; i < n; ++i) d.add(v[i]);
  return d.str();
}

std::string digestOf(const NEWMAT::GeneralMatrix& m) {
  Digest d;
  d.add(m.Nrows());
  d.add(m.Ncols());
  for (int i = 0; i < m.Storage(); ++i) d.add(m.Store()[i]);
  return d.str();
}

std::string digestOf(const std::string& s) {
  Digest d;
  d.bytes(s.data(), s.size());
  return d.str();
}

// Bytes outside ASCII as \xNN, so the records stay plain text.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += (c == '\n');
  return n;
}

// ---------------------------------------------------------------------------
// Objectives, all recording every call through eval_options

struct Recorder {
  Obj obj = Obj::Sphere;
  double centre = 0.0;
  int calls = 0;
  Digest points;  // every point handed over and every value returned
};

double recordedEval(double* x, int n, void* options) {
  Recorder* r = static_cast<Recorder*>(options);
  const int call = r->calls++;
  r->points.add(n);
  for (int i = 0; i < n; ++i) r->points.add(x[i]);
  if (r->obj == Obj::NewmatThrow && call == 10) {
    r->points.add(-1);
    throw NEWMAT::Logic_error("objective gave up");
  }
  if (r->obj == Obj::StdThrow && call == 25) {
    r->points.add(-2);
    throw std::runtime_error("objective gave up");
  }
  double v = base(r->obj, r->centre, x, n);
  if (r->obj == Obj::SometimesNaN && (call % 5 == 2 || x[0] > 2.0))
    v = std::numeric_limits<double>::quiet_NaN();
  r->points.add(v);
  return v;
}

// Stops after a fixed number of generations (the predicate is asked once
// before each one), or once the fitness is below a threshold.
int finishCalls = 0;
int finishAfterGenerations = 0;
double finishBelow = 0.0;
bool finishRule(double best) {
  ++finishCalls;
  if (finishAfterGenerations > 0 && finishCalls > finishAfterGenerations) return true;
  return best < finishBelow;
}

std::string stateLines(const LocalSearchParamsCMAES& s) {
  std::ostringstream o;
  o << "  sigma " << hex(s.sigma) << " maxsigma " << hex(s.maxsigma) << "\n";
  o << "  B " << digestOf(s.B) << " BD " << digestOf(s.BD) << " C " << digestOf(s.C) << "\n";
  o << "  D " << digestOf(s.D) << " pc " << digestOf(s.pc) << " ps " << digestOf(s.ps) << "\n";
  return o.str();
}

struct Outcome {
  std::string record;  // the block compared with the records file
  std::string trace;   // everything printed on standard output
};

Outcome runCase(const Case& c) {
  const int n = c.n;
  Random::setSeed(c.seed);
  debug_at = c.debugAt;
  finishCalls = 0;
  finishAfterGenerations = c.stop == Stop::Generations ? c.stopArg : 0;
  finishBelow = c.stop == Stop::Below ? 1e-3 : -std::numeric_limits<double>::infinity();
  const tFinish finish = c.stop == Stop::Never ? notFinish : finishRule;

  const Bounds bounds = boundsFor(c.box, n);
  CMAESC facade(recordedEval, n);
  if (bounds.given())
    facade.setBounds(const_cast<double*>(bounds.lo.data()), const_cast<double*>(bounds.up.data()));
  facade.setMaxEval(c.budget);
  facade.setFinish(finish);
  LocalSearchParamsCMAES* state =
      static_cast<LocalSearchParamsCMAES*>(facade.getInitParams(c.sigma));
  prepare(*state, c.state);

  std::vector<double> sol = startFor(c);
  Recorder rec;
  rec.obj = c.obj;
  rec.centre = c.centre;
  double fitness = base(c.obj, c.centre, sol.data(), n);

  std::ostringstream o;
  o << "case " << c.name << "\n";
  std::string allOut;
  for (int call = 1; call <= c.calls; ++call) {
    const int before = rec.calls;
    std::string out, err, outcome;
    {
      StreamCapture capOut(std::cout);
      StreamCapture capErr(std::cerr);
      try {
        if (c.facade) {
          const bool same = facade.apply(sol.data(), &fitness, &rec, state);
          outcome = std::string("apply ") + (same ? "unchanged" : "changed");
        } else {
          // As the facade calls it, with the trace argument of the case.
          std::vector<double> lo = bounds.lo, up = bounds.up;
          const int ret = CMAESCapply(sol.data(), n, fitness, bounds.given() ? lo.data() : nullptr,
                                      bounds.given() ? up.data() : nullptr, recordedEval, &rec,
                                      state, -1.0, c.budget, finish, c.debugFlag);
          outcome = "counteval " + std::to_string(ret);
        }
      } catch (const std::exception& e) {
        outcome = std::string("threw ") + e.what();
      }
      out = capOut.text();
      err = capErr.text();
    }
    allOut += out;
    o << "call " << call << ": " << outcome << ", " << rec.calls - before << " evaluations\n";
    o << "  fitness " << hex(fitness) << " sol " << digestOf(sol.data(), n);
    if (n <= 3)
      for (double v : sol) o << " " << hex(v);
    o << "\n";
    o << stateLines(*state);
    o << "  stdout " << lines(out) << " lines " << digestOf(out) << ", stderr " << lines(err)
      << " lines " << digestOf(err) << "\n";
    if (!out.empty() && !c.trace)
      o << "  stdout starts " << printable(out.substr(0, out.find('\n'))) << "\n";
    if (!err.empty()) o << "  stderr starts " << printable(err.substr(0, err.find('\n'))) << "\n";
  }
  o << "  evaluations " << rec.calls << " " << rec.points.str() << "\n";
  debug_at = -1;
  delete state;
  return {o.str(), allOut};
}

// ---------------------------------------------------------------------------
// Records on disk

#ifndef CMAES_GOLDEN_DIR
#error "CMAES_GOLDEN_DIR must name the directory of the golden records"
#endif

const char* const kRecordsFile = "records.txt";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The records file: blocks that start with "case <name>".
std::map<std::string, std::string> readRecords(const std::string& path) {
  std::map<std::string, std::string> blocks;
  std::istringstream in(readFile(path));
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) name = line.substr(5);
    if (!name.empty()) blocks[name] += line + "\n";
  }
  return blocks;
}

// Where two texts part, with the line on each side.
std::string firstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t from = got.rfind('\n', at) == std::string::npos ? 0 : got.rfind('\n', at) + 1;
  const int line = lines(got.substr(0, from)) + 1;
  auto lineAt = [&](const std::string& s) { return s.substr(from, s.find('\n', from) - from); };
  return "line " + std::to_string(line) + " reads \"" + lineAt(got) + "\", expected \"" +
         lineAt(want) + "\"";
}

int record(const std::string& dir) {
  std::ofstream records(dir + "/" + kRecordsFile, std::ios::binary);
  records << "# Golden records of the CMA-ES search (see tests/cmaes_golden_test.cpp).\n";
  for (const Case& c : kCases) {
    const Outcome out = runCase(c);
    records << out.record;
    if (c.trace) std::ofstream(dir + "/" + c.trace, std::ios::binary) << out.trace;
    std::printf("recorded %s\n", c.name);
  }
  return records ? 0 : 1;
}

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, ReproducesTheRecordBitForBit) {
  const Case& c = GetParam();
  static const std::map<std::string, std::string> records =
      readRecords(std::string(CMAES_GOLDEN_DIR) + "/" + kRecordsFile);
  const auto it = records.find(c.name);
  ASSERT_NE(it, records.end()) << "no record for " << c.name;
  const Outcome out = runCase(c);
  EXPECT_EQ(out.record, it->second);
  if (c.trace) {
    const std::string expected = readFile(std::string(CMAES_GOLDEN_DIR) + "/" + c.trace);
    ASSERT_FALSE(expected.empty()) << c.trace;
    EXPECT_TRUE(out.trace == expected) << c.trace << ": " << firstDifference(out.trace, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Searches, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// The kernels against the newmat expressions they stand for, on values
// chosen to expose any difference in the order of the operations or in the
// sign of a zero sum: signed zeros, huge and tiny magnitudes, exact ones.

class Values {
public:
  explicit Values(unsigned seed) : gen_(seed) {}
  double next() {
    const int kind = static_cast<int>(gen_() % 8);
    const double sign = (gen_() % 2) ? -1.0 : 1.0;
    std::uniform_real_distribution<double> u(0.5, 1.0);
    switch (kind) {
      case 0:
      case 1:
        return sign * 0.0;
      case 2:
        return sign;
      case 3:
        return sign * 1e16 * u(gen_);
      case 4:
        return sign * 1e-300 * u(gen_);
      default:
        return sign * std::ldexp(u(gen_), static_cast<int>(gen_() % 40) - 20);
    }
  }
  void fill(NEWMAT::GeneralMatrix& m) {
    for (int i = 0; i < m.Storage(); ++i) m.Store()[i] = next();
  }

private:
  std::mt19937 gen_;
};

// Same bits element by element: newmat's result, then the kernel's.
::testing::AssertionResult sameBits(const NEWMAT::GeneralMatrix& want, const double* got) {
  return ::sameBits(want.Store(), got, static_cast<size_t>(want.Storage()));
}

struct Shape {
  int n, cols;
};
const Shape kShapes[] = {{1, 4}, {2, 6}, {3, 7}, {5, 3}, {8, 10}, {13, 17}};

void expectSamplingBits() {
  Values v(1);
  for (const Shape& s : kShapes)
    for (int trial = 0; trial < 40; ++trial) {
      NEWMAT::Matrix BD(s.n, s.n), arz(s.n, s.cols), want(s.n, s.cols);
      NEWMAT::ColumnVector xmean(s.n);
      v.fill(BD);
      v.fill(arz);
      v.fill(xmean);
      const double sigma = trial % 3 ? std::fabs(v.next()) : -v.next();
      const int count = trial % 2 ? s.cols : 1 + trial % s.cols;
      want = 7.0;
      for (int k = 1; k <= count; ++k) want.Column(k) = xmean + sigma * (BD * arz.Column(k));
      NEWMAT::Matrix got(s.n, s.cols);
      got = 7.0;
      cmaes_kernels::sampleOffspring(xmean.Store(), sigma, BD.Store(), s.n, arz.Store(), s.cols,
                                     count, got.Store());
      ASSERT_TRUE(sameBits(want, got.Store())) << "n " << s.n << " trial " << trial;
    }
}

TEST(Kernels, SamplingEqualsTheColumnExpression) { expectSamplingBits(); }

void expectProductBits() {
  Values v(2);
  for (const Shape& s : kShapes)
    for (int trial = 0; trial < 40; ++trial) {
      NEWMAT::Matrix B(s.n, s.n), X(s.n, s.cols);
      NEWMAT::DiagonalMatrix D(s.n);
      NEWMAT::ColumnVector w(s.n);
      v.fill(B);
      v.fill(X);
      v.fill(D);
      v.fill(w);
      std::vector<double> out(static_cast<size_t>(s.n) * std::max(s.n, s.cols));

      const NEWMAT::Matrix bd = B * D;
      cmaes_kernels::timesDiagonal(B.Store(), D.Store(), s.n, out.data());
      ASSERT_TRUE(sameBits(bd, out.data())) << "B * D, n " << s.n;

      const NEWMAT::Matrix bx = B * X;
      cmaes_kernels::multiply(B.Store(), s.n, s.n, X.Store(), s.cols, s.cols, out.data(), s.cols);
      ASSERT_TRUE(sameBits(bx, out.data())) << "B * X, n " << s.n;

      const NEWMAT::Matrix bw = B * w;
      cmaes_kernels::multiply(B.Store(), s.n, s.n, w.Store(), 1, 1, out.data(), 1);
      ASSERT_TRUE(sameBits(bw, out.data())) << "B * w, n " << s.n;

      const NEWMAT::Matrix bdw = B * D * w;
      cmaes_kernels::timesDiagonal(B.Store(), D.Store(), s.n, out.data());
      std::vector<double> y(s.n);
      cmaes_kernels::multiply(out.data(), s.n, s.n, w.Store(), 1, 1, y.data(), 1);
      ASSERT_TRUE(sameBits(bdw, y.data())) << "B * D * w, n " << s.n;

      // The path updates: a * p + b * (product), in place.
      NEWMAT::ColumnVector p(s.n);
      v.fill(p);
      const double f = v.next(), g = v.next();
      const NEWMAT::ColumnVector sum = f * p + g * bdw;
      cmaes_kernels::scaledSum(f, p.Store(), g, y.data(), s.n, p.Store());
      ASSERT_TRUE(sameBits(sum, p.Store())) << "f * p + g * y, n " << s.n;
    }
}

TEST(Kernels, ProductsEqualNewmatProducts) { expectProductBits(); }

void expectCovarianceUpdateBits() {
  Values v(3);
  for (const Shape& s : kShapes)
    for (int trial = 0; trial < 40; ++trial) {
      const int n = s.n, mu = std::max(1, s.cols / 2);
      NEWMAT::Matrix C(n, n), B(n, n), arz(n, mu);
      NEWMAT::DiagonalMatrix D(n);
      NEWMAT::ColumnVector pc(n), w(mu);
      v.fill(C);
      v.fill(B);
      v.fill(arz);
      v.fill(D);
      v.fill(pc);
      v.fill(w);
      // The run's coefficients are ordinary numbers; b is 0 whenever hsig is 1.
      const double ccov = std::fabs(v.next()), a = v.next(), c = v.next();
      const double b = trial % 2 ? 0.0 : v.next();
      NEWMAT::Matrix BD = B * D;
      if (trial % 4 == 3) BD = B;  // a record whose BD is not B * D
      const NEWMAT::Matrix want = ((1 - ccov) * C + a * (pc * pc.t() + b * C)) +
                                  (c * (B * D * arz)) * w.AsDiagonal() * (BD * arz).t();

      std::vector<double> bd(n * n), left(n * mu), right(n * mu), work(n * mu);
      cmaes_kernels::timesDiagonal(B.Store(), D.Store(), n, bd.data());
      cmaes_kernels::multiply(bd.data(), n, n, arz.Store(), mu, mu, left.data(), mu);
      cmaes_kernels::multiply(BD.Store(), n, n, arz.Store(), mu, mu, right.data(), mu);
      cmaes_kernels::CovarianceUpdate u;
      u.n = n;
      u.mu = mu;
      u.ccov = ccov;
      u.rankOne = a;
      u.hsigCorrection = b;
      u.rankMu = c;
      u.pc = pc.Store();
      u.L = left.data();
      u.R = right.data();
      u.weights = w.Store();
      u.work = work.data();
      cmaes_kernels::updateCovariance(u, C.Store());
      ASSERT_TRUE(sameBits(want, C.Store())) << "n " << n << " trial " << trial;
    }
}

TEST(Kernels, CovarianceUpdateEqualsTheExpression) { expectCovarianceUpdateBits(); }

// The three above again at every vector width the processor has.
TEST(Kernels, EveryVectorWidthGivesTheExpressionsBits) {
  const simd::Variant before = simd::active();
  for (const simd::Variant w : {simd::Variant::Sse2, simd::Variant::Avx2, simd::Variant::Avx512}) {
    if (!simd::use(w)) {
      std::printf("this processor has no %s; that width is not tested here\n", simd::name(w));
      continue;
    }
    SCOPED_TRACE(simd::name(w));
    expectSamplingBits();
    expectProductBits();
    expectCovarianceUpdateBits();
  }
  simd::use(before);
}

// Values on, between and outside the bounds, NaN, and crossed bounds.
TEST(Kernels, ProjectionEqualsXintoboundsPerColumn) {
  Values v(4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Shape& s : kShapes)
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> lo(s.n), up(s.n);
      for (int i = 0; i < s.n; ++i) {
        lo[i] = v.next();
        up[i] = (i + trial) % 4 == 0 ? lo[i] - 1.0 : lo[i] + std::fabs(v.next());
      }
      NEWMAT::Matrix arx(s.n, s.cols);
      for (int i = 0; i < s.n; ++i)
        for (int k = 0; k < s.cols; ++k) {
          const int pick = (i * 7 + k * 3 + trial) % 6;
          arx[i][k] = pick == 0 ? lo[i] : pick == 1 ? up[i] : pick == 2 ? nan : v.next();
        }
      NEWMAT::Matrix want(s.n, s.cols);
      for (int k = 1; k <= s.cols; ++k) {
        const NEWMAT::ColumnVector col = arx.Column(k);
        want.Column(k) = xintobounds(col, lo.data(), up.data(), nullptr);
      }
      NEWMAT::Matrix got(s.n, s.cols);
      cmaes_kernels::projectColumns(arx.Store(), s.n, s.cols, s.cols, lo.data(), up.data(),
                                    got.Store(), s.cols);
      ASSERT_TRUE(sameBits(want, got.Store())) << "n " << s.n << " trial " << trial;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--record") return record(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
