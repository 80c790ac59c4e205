// The run's steps where they skip work: the record's reset written
// directly, the box handler's scale formed only when a weight can see it,
// the eigenvalue safeguard in place, and searches from records whose BD is
// not B * D, against the plain formulation.
#include "cmaes.h"
#include "linalg/cmaes_kernels.h"
#include "cmaes_plain_search.h"
#include "cmaescb.h"
#include "newutil.h"
#include "random.h"

#include <gtest/gtest.h>

#include "newmat_test_values.h"
#include "same_bits.h"
#include "stream_capture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

using namespace cmaes_ls::util;  // the library's helpers

using NEWMAT::ColumnVector;
using NEWMAT::DiagonalMatrix;
using NEWMAT::Matrix;
using NEWMAT::RowVector;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool positiveZero(double v) { return v == 0.0 && !std::signbit(v); }

// ---------------------------------------------------------------------------
// The finiteness scan of the restart check

// One bad value anywhere, in arrays of every length the loop splits
// differently; the largest, tiny and signed zero values are finite.
TEST(AllFinite, FindsOneBadValueAnywhere) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int n = 1; n <= 9; ++n) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
      const double finite[] = {std::numeric_limits<double>::max(), -0.0, 4.9e-324, -1e308, 1.0};
      v[i] = finite[i % 5];
    }
    EXPECT_TRUE(cmaes_kernels::allFinite(v.data(), n)) << n;
    for (int at = 0; at < n; ++at)
      for (const double bad : {inf, -inf, kNaN}) {
        std::vector<double> w = v;
        w[at] = bad;
        EXPECT_FALSE(cmaes_kernels::allFinite(w.data(), n)) << n << " " << at << " " << bad;
      }
  }
  EXPECT_TRUE(cmaes_kernels::allFinite(nullptr, 0));
}

// ---------------------------------------------------------------------------
// Record reset

// Every entry overwritten with something reset must replace: values,
// negative zeros and NaNs.
void scribble(LocalSearchParamsCMAES& s) {
  double v = -0.0;
  for (NEWMAT::GeneralMatrix* m : {static_cast<NEWMAT::GeneralMatrix*>(&s.B),
                                   static_cast<NEWMAT::GeneralMatrix*>(&s.BD),
                                   static_cast<NEWMAT::GeneralMatrix*>(&s.C),
                                   static_cast<NEWMAT::GeneralMatrix*>(&s.D),
                                   static_cast<NEWMAT::GeneralMatrix*>(&s.pc),
                                   static_cast<NEWMAT::GeneralMatrix*>(&s.ps)})
    for (int i = 0; i < m->Storage(); ++i) {
      m->Store()[i] = (i % 3 == 0) ? -0.0 : (i % 3 == 1) ? kNaN : v;
      v += 0.75;
    }
  s.sigma = kNaN;
  s.maxsigma = -1.0;
}

struct ResetCase {
  const char* name;
  int n;
  bool scribbled;
  int resizedTo;  // B, BD and C resized by hand to this square size first; 0: not
};

class RecordReset : public ::testing::TestWithParam<ResetCase> {};

// The identity, ones on the diagonal and +0.0 elsewhere, in B, BD and C,
// exactly as eye(N), B * D and BD * BD.t() give it; D ones, paths +0.0.
TEST_P(RecordReset, GivesTheIdentityOfTheProducts) {
  const ResetCase& c = GetParam();
  const int n = c.n;
  LocalSearchParamsCMAES s(n, 2.0);
  if (c.scribbled) scribble(s);
  if (c.resizedTo > 0) {
    s.B.ReSize(c.resizedTo, c.resizedTo);
    s.BD.ReSize(c.resizedTo, c.resizedTo);
    s.C.ReSize(c.resizedTo, c.resizedTo);
    s.B = -0.0;
    s.BD = kNaN;
    s.C = 3.0;
  }
  s.reset(0.25);

  ASSERT_EQ(s.B.Nrows(), n);
  ASSERT_EQ(s.B.Ncols(), n);
  ASSERT_EQ(s.BD.Nrows(), n);
  ASSERT_EQ(s.C.Ncols(), n);
  for (const Matrix* m : {&s.B, &s.BD, &s.C})
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == j)
          EXPECT_EQ((*m)[i][j], 1.0);
        else
          EXPECT_TRUE(positiveZero((*m)[i][j])) << i << "," << j;
      }
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(s.D[i], 1.0);
    EXPECT_TRUE(positiveZero(s.pc[i]));
    EXPECT_TRUE(positiveZero(s.ps[i]));
  }
  EXPECT_EQ(s.sigma, 0.25);
  EXPECT_EQ(s.maxsigma, 0.25);

  // The products it stands for.
  const Matrix B = eye(n);
  DiagonalMatrix D(n);
  D << B;
  const Matrix BD = B * D;
  const Matrix C = BD * BD.t();
  EXPECT_TRUE(sameBits(values(s.B), values(B)));
  EXPECT_TRUE(sameBits(values(s.BD), values(BD)));
  EXPECT_TRUE(sameBits(values(s.C), values(C)));
  EXPECT_TRUE(sameBits(values(s.D), values(D)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordReset,
                         ::testing::Values(ResetCase{"N 1", 1, false, 0},
                                           ResetCase{"N 2 scribbled", 2, true, 0},
                                           ResetCase{"N 10 scribbled", 10, true, 0},
                                           ResetCase{"N 40", 40, false, 0},
                                           ResetCase{"N 3 grown by hand", 3, true, 5},
                                           ResetCase{"N 4 shrunk by hand", 4, false, 2}));

// A D of another size takes the record's size, as D << eye(N) gives it.
TEST(RecordResetShapes, ADiagonalOfAnotherSizeTakesTheRecordsSize) {
  for (const int size : {1, 4}) {
    LocalSearchParamsCMAES s(3, 1.0);
    s.D.ReSize(size);
    s.D = kNaN;
    s.reset(1.0);
    EXPECT_EQ(values(s.D), std::vector<double>(3, 1.0)) << size;
    EXPECT_EQ(values(s.C), values(Matrix(eye(3)))) << size;
  }
}

// ---------------------------------------------------------------------------
// The eigenvalue safeguard

struct DiagEdgeCase {
  const char* name;
  std::vector<double> eig;
  std::vector<double> expected;
};

class CheckDiagEdges : public ::testing::TestWithParam<DiagEdgeCase> {};

// The smallest and the largest eigenvalue are found as newmat's Minimum and
// Maximum find them: a NaN in the first place makes both NaN and nothing is
// corrected; a NaN later is passed over. A negative zero is clamped to +0.0.
TEST_P(CheckDiagEdges, NansAndSignedZeros) {
  const DiagEdgeCase& c = GetParam();
  const int n = static_cast<int>(c.eig.size());
  Matrix C(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) C[i][j] = 0.5 + i + 2 * j;
  const std::vector<double> before = values(C);
  DiagonalMatrix D = diag(c.eig);
  StreamCapture cap(std::cout);
  checkDiag(C, D);
  EXPECT_EQ(cap.text(), "");
  EXPECT_TRUE(sameBits(values(D), c.expected));
  EXPECT_TRUE(sameBits(values(C), before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDiagEdges,
    ::testing::Values(DiagEdgeCase{"NaN first", {kNaN, -1.0, 2.0}, {kNaN, 0.0, 2.0}},
                      DiagEdgeCase{"NaN in the middle", {1.0, kNaN, 0.5}, {1.0, kNaN, 0.5}},
                      DiagEdgeCase{"NaN last", {2.0, 1.0, kNaN}, {2.0, 1.0, kNaN}},
                      DiagEdgeCase{"NaN first, zero after it", {kNaN, -0.0}, {kNaN, 0.0}}));

// With a C that is not N x N the first correction fails with newmat's
// error, and the eigenvalues are left as they came, unclamped.
TEST(CheckDiagShapes, ACorrectionRefusedByNewmatLeavesTheEigenvaluesAlone) {
  Matrix C(3, 3);
  C = 1.0;
  DiagonalMatrix D = diag({-1.0, 2.0});
  EXPECT_THROW(checkDiag(C, D), NEWMAT::Exception);
  EXPECT_EQ(values(D), (std::vector<double>{-1.0, 2.0}));

  // Without a correction the shape does not matter.
  DiagonalMatrix fine = diag({1.0, 2.0});
  checkDiag(C, fine);
  EXPECT_EQ(values(fine), (std::vector<double>{1.0, 2.0}));
}

TEST(CheckDiagShapes, NoEigenvalueAtAllRaisesNewmatsError) {
  Matrix C(1, 1);
  C = 1.0;
  DiagonalMatrix D(0);
  EXPECT_THROW(checkDiag(C, D), NEWMAT::Exception);
}

// ---------------------------------------------------------------------------
// The box handler's scale

class BndProbe : public CMAESBnd {
public:
  using CMAESBnd::CMAESBnd;
  using CMAESBnd::m_scale;
  using CMAESBnd::m_weights;
};

double spread(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (i + 1) * x[i] * x[i];
  return s;
}

const double kLo[] = {-1.0, -1.0};
const double kUp[] = {1.0, 1.0};

// One generation of three offspring, one of them outside the box.
RowVector generation(BndProbe& h, const std::vector<double>& xmean,
                     const std::vector<double>& variances) {
  Matrix C(2, 2);
  C = 0.0;
  C[0][0] = variances[0];
  C[1][1] = variances[1];
  h.setParam(3, 1.5, 0.5, C);
  Matrix arx(2, 3);
  arx[0][0] = 0.1;
  arx[1][0] = 0.2;
  arx[0][1] = -0.3;
  arx[1][1] = 0.9;
  arx[0][2] = 1.5;
  arx[1][2] = -0.4;
  Matrix arxvalid(2, 3);
  RowVector raw(3), sel(3);
  ColumnVector m = col(xmean);
  h.evalSols(m, arx, spread, nullptr, arxvalid, raw, sel);
  return sel;
}

// The scale of the given variances, as the rescaling forms it.
std::vector<double> scaleOf(const std::vector<double>& variances) {
  std::vector<double> s(variances.size());
  cmaes_kernels::boxScale(s.data(), variances.data(), static_cast<int>(s.size()));
  return s;
}

// While the weights are zero the scale need not be formed; the first time a
// weight depends on it, it must be the scale of the variances of the
// generation it belongs to, not those of a later one.
TEST(BoxScale, AWeightSetAfterAGenerationInsideSeesThatGenerationsScale) {
  BndProbe h(const_cast<double*>(kLo), const_cast<double*>(kUp), 2, 1, 1);
  const std::vector<double> v1 = {4.0, 0.25}, v2 = {0.5, 8.0};
  const RowVector sel1 = generation(h, {0.0, 0.0}, v1);
  EXPECT_EQ(values(h.m_weights), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(sel1[2], spread(std::vector<double>{1.0, -0.4}.data(), 2, nullptr));

  h.m_weights = 1.0;
  generation(h, {0.0, 0.0}, v2);
  const std::vector<double> s1 = scaleOf(v1), s2 = scaleOf(v2);
  ASSERT_NE(s1[0], s2[0]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(h.m_weights[i], 1.0 * s1[i] / s2[i]) << i;
  EXPECT_TRUE(sameBits(values(h.m_scale), s2));
}

// The mean outside the box after generations inside: the weights start from
// the history's median divided by the scale of that generation.
TEST(BoxScale, TheInitialPhaseDividesByTheCurrentScale) {
  BndProbe h(const_cast<double*>(kLo), const_cast<double*>(kUp), 2, 1, 1);
  generation(h, {0.0, 0.0}, {4.0, 0.25});
  generation(h, {0.0, 0.0}, {2.0, 3.0});
  const std::vector<double> v3 = {9.0, 0.01};
  const RowVector sel = generation(h, {1.5, 0.0}, v3);
  const std::vector<double> s3 = scaleOf(v3);
  EXPECT_TRUE(sameBits(values(h.m_scale), s3));
  ASSERT_GT(h.m_weights[0], 0.0);
  EXPECT_NEAR(h.m_weights[0] * s3[0] / (h.m_weights[1] * s3[1]), 1.0, 1e-15);
  // The third offspring is 0.5 outside in x0: penalty w0 * 0.25.
  const double raw = spread(std::vector<double>{1.0, -0.4}.data(), 2, nullptr);
  EXPECT_EQ(sel[2], raw + (h.m_weights[0] * 0.25 + h.m_weights[1] * 0.0));
}

// Variances outside the range where the scale is known to be finite and
// positive: a zero variance gives a NaN scale, and zero weights divided by
// it are NaN, which makes every selection fitness NaN.
TEST(BoxScale, AZeroVarianceMakesTheWeightsNan) {
  BndProbe h(const_cast<double*>(kLo), const_cast<double*>(kUp), 2, 1, 1);
  const RowVector sel = generation(h, {0.0, 0.0}, {0.0, 1.0});
  EXPECT_TRUE(std::isnan(h.m_weights[0]));
  EXPECT_TRUE(std::isnan(h.m_weights[1]));
  EXPECT_TRUE(std::isnan(sel[0]));
}

// Zero weights undo a formed scale that is NaN into NaN, not into zero.
TEST(BoxScale, ZeroWeightsTimesANanScaleAreNan) {
  BndProbe h(const_cast<double*>(kLo), const_cast<double*>(kUp), 2, 1, 1);
  generation(h, {0.0, 0.0}, {0.0, 1.0});
  ASSERT_TRUE(std::isnan(h.m_scale[0]));
  h.m_weights = 0.0;
  generation(h, {0.0, 0.0}, {1.0, 1.0});
  EXPECT_TRUE(std::isnan(h.m_weights[0]));
  EXPECT_TRUE(std::isnan(h.m_weights[1]));
}

// Tiny and huge variances, each of which the handler must form a scale for
// at once; the weights stay zero where the scale is finite and positive.
TEST(BoxScale, VariancesAtTheEdgesOfTheRange) {
  const struct {
    std::vector<double> variances;
  } cases[] = {{{1e-100, 1e100}}, {{1e-120, 1.0}}, {{1.0, 1e150}}, {{1e-300, 1e300}}};
  for (const auto& c : cases) {
    BndProbe h(const_cast<double*>(kLo), const_cast<double*>(kUp), 2, 1, 1);
    generation(h, {0.0, 0.0}, c.variances);
    h.m_weights = 1.0;
    generation(h, {0.0, 0.0}, {1.0, 1.0});
    const std::vector<double> s = scaleOf(c.variances), one = scaleOf({1.0, 1.0});
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(sameBits({h.m_weights[i]}, {1.0 * s[i] / one[i]})) << c.variances[0];
  }
}

// ---------------------------------------------------------------------------
// Searches from records the search did not make

// A rotated record: B a rotation, D positive, C = B D^2 B', and BD either
// B * D or off from it in one element (a record built or edited by hand).
void rotatedRecord(LocalSearchParamsCMAES& s, bool bdOff) {
  const int n = s.m_N;
  Matrix R = eye(n);
  for (int k = 0; k + 1 < n; ++k) {
    const double a = 0.3 + 0.2 * k;
    Matrix G = eye(n);
    G[k][k] = std::cos(a);
    G[k][k + 1] = -std::sin(a);
    G[k + 1][k] = std::sin(a);
    G[k + 1][k + 1] = std::cos(a);
    R = R * G;
  }
  s.B = R;
  for (int i = 0; i < n; ++i) s.D[i] = 0.5 + 0.25 * i;
  s.BD = s.B * s.D;
  const Matrix BD = s.BD;
  s.C = BD * BD.t();
  if (bdOff) s.BD[n - 1][0] = s.BD[n - 1][0] * 1.5 + 0.125;
  for (int i = 0; i < n; ++i) {
    s.pc[i] = 0.01 * (i + 1);
    s.ps[i] = -0.02 * (i + 1);
  }
}

double shiftedSphere(double* x, int n, void* calls) {
  static_cast<std::vector<double>*>(calls)->insert(static_cast<std::vector<double>*>(calls)->end(), x, x + n);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 1.5) * (x[i] - 1.5) * (1 + i);
  return s;
}

struct Outcome {
  std::vector<double> bits;  // solution, fitness, record, every objective call
  std::string out;
};

Outcome searchFrom(int n, bool bdOff, bool box, bool plain) {
  std::vector<double> lo(n, -1.0), up(n, 1.0), x(n), calls;
  for (int i = 0; i < n; ++i) x[i] = 0.5 * std::sin(1.0 + i);
  LocalSearchParamsCMAES s(n, 0.4);
  rotatedRecord(s, bdOff);
  Random::setSeed(777u + n);
  StreamCapture cap(std::cout);
  StreamCapture err(std::cerr);
  for (int k = 0; k < 2; ++k) {
    double f = shiftedSphere(x.data(), n, &calls);
    double* l = box ? lo.data() : nullptr;
    double* u = box ? up.data() : nullptr;
    if (plain)
      plainSearch(x.data(), n, f, l, u, shiftedSphere, &calls, s, 120, notFinish);
    else
      CMAESCapply(x.data(), n, f, l, u, shiftedSphere, &calls, &s, -1.0, 120, notFinish, 0);
    calls.push_back(f);
  }
  Outcome o;
  o.bits = x;
  o.bits.insert(o.bits.end(), calls.begin(), calls.end());
  o.bits.push_back(s.sigma);
  for (const NEWMAT::GeneralMatrix* m :
       {static_cast<const NEWMAT::GeneralMatrix*>(&s.B), static_cast<const NEWMAT::GeneralMatrix*>(&s.BD),
        static_cast<const NEWMAT::GeneralMatrix*>(&s.C), static_cast<const NEWMAT::GeneralMatrix*>(&s.D),
        static_cast<const NEWMAT::GeneralMatrix*>(&s.pc), static_cast<const NEWMAT::GeneralMatrix*>(&s.ps)}) {
    const std::vector<double> v = values(*m);
    o.bits.insert(o.bits.end(), v.begin(), v.end());
  }
  o.out = cap.text() + err.text();
  return o;
}

struct RecordCase {
  const char* name;
  int n;
  bool bdOff;
  bool box;
};

class ForeignRecord : public ::testing::TestWithParam<RecordCase> {};

// The first generation of each search samples with the record's BD and
// updates C with both B * D and BD; from the search's own decomposition on
// BD is B * D. Both must give the plain formulation's bits.
TEST_P(ForeignRecord, SearchesGiveThePlainFormulationsBits) {
  const RecordCase& c = GetParam();
  const Outcome run = searchFrom(c.n, c.bdOff, c.box, false);
  const Outcome plain = searchFrom(c.n, c.bdOff, c.box, true);
  EXPECT_TRUE(sameBits(run.bits, plain.bits));
  EXPECT_EQ(run.out, plain.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignRecord,
                         ::testing::Values(RecordCase{"N 2, BD is B * D", 2, false, false},
                                           RecordCase{"N 2, BD off", 2, true, false},
                                           RecordCase{"N 5, BD off, box", 5, true, true},
                                           RecordCase{"N 10, BD is B * D, box", 10, false, true},
                                           RecordCase{"N 10, BD off", 10, true, false}));

}  // namespace

// ---------------------------------------------------------------------------
// Ties at the flat-fitness position

namespace {

struct TieObjective {
  int calls = 0;
  int kind;  // 0: +0.0 and -0.0 in turn; 1: as 0, every third a NaN;
             // 2: a few levels, signed zeros and NaNs in a scrambled order
};

double ties(double*, int, void* options) {
  TieObjective* t = static_cast<TieObjective*>(options);
  const int k = t->calls++;
  if (t->kind == 2) {
    const double levels[] = {0.0, -0.0, 1.0, 1.0, 2.0, kNaN, -0.0};
    return levels[(k * 5 + k / 7) % 7];
  }
  if (t->kind == 1 && k % 3 == 0) return kNaN;
  return (k % 2) ? -0.0 : 0.0;
}

std::vector<double> tieSearch(int n, int kind, bool plain) {
  std::vector<double> x(n, 0.3);
  LocalSearchParamsCMAES s(n, 0.5);
  TieObjective t{0, kind};
  Random::setSeed(99u + kind);
  StreamCapture cap(std::cout);
  double f = ties(x.data(), n, &t);
  if (plain)
    plainSearch(x.data(), n, f, nullptr, nullptr, ties, &t, s, 150, notFinish);
  else
    CMAESCapply(x.data(), n, f, nullptr, nullptr, ties, &t, &s, -1.0, 150, notFinish, 0);
  std::vector<double> bits = x;
  bits.push_back(f);
  bits.push_back(s.sigma);
  const std::vector<double> c = values(s.C);
  bits.insert(bits.end(), c.begin(), c.end());
  return bits;
}

}  // namespace

// The best value compared with the value at the flat-fitness position when
// many offspring tie there: signed zeros, NaNs, plateaus. The step size
// grows exactly when the plain formulation's full sort says so.
TEST(FlatFitnessTies, SearchesGiveThePlainFormulationsBits) {
  for (const int n : {1, 2, 10})
    for (const int kind : {0, 1, 2})
      EXPECT_TRUE(sameBits(tieSearch(n, kind, false), tieSearch(n, kind, true)))
          << "n " << n << " kind " << kind;
}

// ---------------------------------------------------------------------------
// The matrix product kernel

namespace {

// Ordinary entries mixed with the values that tell one order of operations
// from another: signed zeros, infinities, NaNs with two payloads, huge
// values whose sums overflow and tiny ones whose products underflow.
Matrix awkward(int rows, int cols, unsigned seed) {
  std::uint64_t p1 = 0x7ff8000000012345ull, p2 = 0xfff8000000000abcull;
  double nan1, nan2;
  std::memcpy(&nan1, &p1, sizeof nan1);
  std::memcpy(&nan2, &p2, sizeof nan2);
  const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), nan1, nan2,
                            1e308, -1e308, 1e-200, -3e-310};
  Matrix m(rows, cols);
  unsigned s = seed;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      s = s * 1664525u + 1013904223u;
      const unsigned pick = (s >> 8) % 40;
      m[i][j] = pick < 9 ? special[pick] : ((s >> 12) % 2001) / 100.0 - 10.0;
    }
  return m;
}

// The bits of every number, signed zeros and infinities included. Which of
// two NaNs a sum or product of them gives depends on the order in which the
// compiler puts the operands of that commutative operation, for newmat as
// for the kernel, so a NaN only has to meet a NaN.
constexpr bool kAnyNan = true;

}  // namespace

// Every shape the blocks of rows and columns split differently, and a
// product into a wider output with its own row length, against newmat's
// product bit for bit.
TEST(MultiplyKernel, GivesNewmatsProductBits) {
  unsigned seed = 1;
  for (const int rows : {1, 2, 3, 4, 5, 7, 8, 10, 13})
    for (const int inner : {1, 2, 3, 10})
      for (const int cols : {1, 2, 3, 4, 5, 6, 7, 9, 10, 15}) {
        const Matrix A = awkward(rows, inner, seed++);
        const Matrix X = awkward(inner, cols, seed++);
        const Matrix want = A * X;
        const int ldo = cols + 3;
        std::vector<double> out(static_cast<size_t>(rows) * ldo, 5.0);
        cmaes_kernels::multiply(A.Store(), rows, inner, X.Store(), cols, cols, out.data(), ldo);
        std::vector<double> got;
        for (int i = 0; i < rows; ++i) {
          got.insert(got.end(), out.begin() + i * ldo, out.begin() + i * ldo + cols);
          for (int k = cols; k < ldo; ++k) ASSERT_EQ(out[i * ldo + k], 5.0);
        }
        ASSERT_TRUE(sameBits(got, values(want), kAnyNan)) << rows << " x " << inner << " x " << cols;
      }
}

// The first cols columns of a wider X (row length ldx), as the covariance
// update and the sampling read them.
TEST(MultiplyKernel, ReadsTheFirstColumnsOfAWiderMatrix) {
  const Matrix A = awkward(6, 5, 77);
  const Matrix X = awkward(5, 9, 78);
  for (const int cols : {1, 2, 4, 7}) {
    const Matrix want = A * X.Columns(1, cols);
    std::vector<double> out(static_cast<size_t>(6) * cols);
    cmaes_kernels::multiply(A.Store(), 6, 5, X.Store(), 9, cols, out.data(), cols);
    EXPECT_TRUE(sameBits(out, values(want), kAnyNan)) << cols;
  }
}

// ---------------------------------------------------------------------------
// The box penalty while the weights are zero

namespace {

struct ZeroPenaltyCase {
  const char* name;
  double lo, up;        // the box of both coordinates
  double x0, x1;        // the second offspring (the first is (0.1, 0.2), inside)
  double raw;           // what the objective answers for every point
  double expectedSel;   // the second offspring's selection fitness
  bool expectedNan;     // ... or a NaN
};

double constantObjective(double*, int, void* value) { return *static_cast<double*>(value); }

}  // namespace

// Zero weights add +0.0 to every offspring with finite coordinates, inside
// the box or clipped into it: a raw -0.0 becomes +0.0. An infinite
// coordinate clipped into the box is infinitely far from it, and zero
// times that is a NaN.
class ZeroWeightPenalty : public ::testing::TestWithParam<ZeroPenaltyCase> {};

TEST_P(ZeroWeightPenalty, AddsPositiveZeroOrANan) {
  const ZeroPenaltyCase& c = GetParam();
  const double lo[] = {c.lo, c.lo}, up[] = {c.up, c.up};
  BndProbe h(const_cast<double*>(lo), const_cast<double*>(up), 2, 1, 1);
  Matrix C(2, 2);
  C = 0.0;
  C[0][0] = C[1][1] = 1.0;
  h.setParam(2, 1.0, 1.0, C);
  Matrix arx(2, 2);
  arx[0][0] = 0.1;
  arx[1][0] = 0.2;
  arx[0][1] = c.x0;
  arx[1][1] = c.x1;
  Matrix arxvalid(2, 2);
  RowVector raw(2), sel(2);
  ColumnVector m = col({0.0, 0.0});
  double value = c.raw;
  h.evalSols(m, arx, constantObjective, &value, arxvalid, raw, sel);
  ASSERT_EQ(values(h.m_weights), (std::vector<double>{0.0, 0.0}));
  if (c.expectedNan) {
    EXPECT_TRUE(std::isnan(sel[1]));
  } else {
    EXPECT_TRUE(sameBits({sel[1]}, {c.expectedSel}));
  }
  EXPECT_TRUE(sameBits({sel[0]}, {c.raw + 0.0}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroWeightPenalty,
    ::testing::Values(
        ZeroPenaltyCase{"inside, raw -0", -1, 1, 0.5, -0.5, -0.0, 0.0, false},
        ZeroPenaltyCase{"inside, raw 3.5", -1, 1, 0.5, -0.5, 3.5, 3.5, false},
        ZeroPenaltyCase{"on the bound", -1, 1, 1.0, -1.0, -0.0, 0.0, false},
        ZeroPenaltyCase{"clipped, raw -0", -1, 1, 7.0, -0.5, -0.0, 0.0, false},
        ZeroPenaltyCase{"infinite coordinate clipped", -1, 1, -std::numeric_limits<double>::infinity(),
                        0.0, 2.0, 0.0, true},
        ZeroPenaltyCase{"infinite coordinate in an infinite box", -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 0.0, 2.0, 0.0, true},
        ZeroPenaltyCase{"NaN coordinate", -1, 1, kNaN, 0.0, 2.0, 0.0, true}));
