// Benchmark of the CMA-ES local search, measured through the facade, the
// library's helpers and kernels, and newmat. Run it on a Release build:
//
//   ./build/bench/cmaes_bench                 everything below, ~20 s
//   ./build/bench/cmaes_bench profile N G     one search of G generations at
//                                             dimension N, for perf/callgrind
//
// 1. Time per generation at N = 10, 30, 100, 300 on a sphere with the box
//    active, split into the eigendecomposition (EigenValues on an N x N
//    SymmetricMatrix, timed separately on the covariance matrix a search
//    left behind) and everything else.
// 2. At N = 10: the search's own cost per evaluation (a generation minus
//    its objective calls, per offspring) against drawing one offspring's
//    normal deviates with randn and multiplying them by BD.
// 3. The cost of one CMAESC::apply call at N = 10 with a budget of 100.
// 4. Where a generation goes: its steps timed one by one as the search does
//    them, each rewritten step next to the newmat expression it replaced,
//    with a check that both give the same bits.
//
// Generations are timed through the stop predicate, which the search calls
// once before every generation: returning true on call G + 1 gives exactly
// G generations, all of them adapted (the budget is set far above).
#include "cmaes.h"
#include "newutil.h"
#include "cmaes_kernels.h"
#include "cmaescb.h"
#include "random.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace cmaes_ls::util;  // the library's helpers

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Smallest of `reps` timings of f(), in seconds: the least disturbed run.
double minTime(int reps, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const Clock::time_point t0 = Clock::now();
    f();
    best = std::min(best, secondsSince(t0));
  }
  return best;
}

long evaluations = 0;
volatile double sink = 0.0;  // keeps timed results alive

double sphere(double* x, int n, void*) {
  ++evaluations;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

// The stop predicate is called once before every generation: its call
// times delimit the generations, and returning true on call G + 1 ends the
// search after exactly G generations, all of them adapted.
int finishAfter = 0;  // generations to allow
std::vector<Clock::time_point> stamps;
bool stopAfterGenerations(double) {
  stamps.push_back(Clock::now());
  return static_cast<int>(stamps.size()) > finishAfter;
}

const double kLower = -5.0;
const double kUpper = 5.0;

std::vector<double> startPoint(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 3.0 * std::sin(1.0 + i);  // inside the box
  return x;
}

struct RunResult {
  double seconds;
  long evals;
  double fitness;
  LocalSearchParamsCMAES* state;  // owned by the caller
};

// One search of exactly `generations` adapted generations from a fresh state.
RunResult runGenerations(int n, int generations) {
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setMaxEval(1 << 30);
  ls.setFinish(stopAfterGenerations);
  LocalSearchParamsPtr state = ls.getInitParams(1.0);
  std::vector<double> x = startPoint(n);
  double f = sphere(x.data(), n, nullptr);
  finishAfter = generations;
  stamps.clear();
  stamps.reserve(generations + 1);
  evaluations = 0;
  const Clock::time_point t0 = Clock::now();
  ls.apply(x.data(), &f, nullptr, state);
  const double s = secondsSince(t0);
  return {s, evaluations, f, static_cast<LocalSearchParamsCMAES*>(state)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Calls f for about `seconds`; returns the median time of one call.
double timeFor(double seconds, const std::function<void()>& f) {
  std::vector<double> t;
  const Clock::time_point t0 = Clock::now();
  do {
    const Clock::time_point t1 = Clock::now();
    f();
    t.push_back(secondsSince(t1));
  } while (secondsSince(t0) < seconds || t.size() < 3);
  return median(t);
}

// Cost of one objective call at dimension n (best of 5).
double objectiveCost(int n) {
  std::vector<double> x = startPoint(n);
  const int calls = 2000000 / n;
  return minTime(5, [&] {
           for (int r = 0; r < calls; ++r) {
             x[r % n] += 1e-9;
             sink = sink + sphere(x.data(), n, nullptr);
           }
         }) /
         calls;
}

// Seconds per offspring to draw its normal deviates with randn (a whole
// generation at a time, as the search does) and multiply them by BD.
double samplingCost(const NEWMAT::Matrix& BD, int lambda, double seconds) {
  const int n = BD.Nrows();
  return timeFor(seconds, [&] {
           NEWMAT::Matrix arz = randn(n, lambda);
           for (int k = 1; k <= lambda; ++k) {
             NEWMAT::ColumnVector y = BD * arz.Column(k);
             sink = sink + y(1);
           }
         }) /
         lambda;
}

struct GenerationFigures {
  int n;
  int lambda;
  // Medians over the repetitions; seconds.
  double generation;  // one generation of a search
  double eigen;       // one EigenValues call
  double share;       // of a generation, everything but EigenValues
  double shareMin, shareMax;
  double sampling;    // randn + BD * z with newmat, per offspring
  double plain;       // the same with plain loops, per offspring
  double objective;   // one objective call
  double ratio;       // search overhead per offspring / sampling
  LocalSearchParamsCMAES* state;  // of the last search, for the breakdown
};

// This machine's speed drifts by up to 2x from one moment to the next, so
// every repetition times the search and its references back to back, the
// ratios are taken within a repetition, and medians are reported.
GenerationFigures measureGeneration(int n, int generations, int reps) {
  GenerationFigures out{};
  out.n = n;
  out.objective = objectiveCost(n);
  std::vector<double> gen, eig, share, samp, plain, ratio;
  LocalSearchParamsCMAES* last = nullptr;
  for (int r = 0; r < reps; ++r) {
    RunResult run = runGenerations(n, generations);
    delete last;
    last = run.state;
    out.lambda = static_cast<int>(run.evals / generations);
    const int lambda = out.lambda;
    // Median generation, leaving out the first two.
    std::vector<double> d;
    for (size_t k = 3; k < stamps.size(); ++k)
      d.push_back(std::chrono::duration<double>(stamps[k] - stamps[k - 1]).count());
    const double g = median(d);

    // The decomposition the search does once per generation, on the
    // covariance matrix it actually adapted.
    NEWMAT::SymmetricMatrix S(n);
    S << last->C;
    NEWMAT::DiagonalMatrix D(n);
    NEWMAT::Matrix V(n, n);
    const double e = timeFor(0.02, [&] {
      NEWMAT::EigenValues(S, D, V);
      sink = sink + D(1);
    });

    // Drawing one offspring's deviates and multiplying them by BD, the way
    // the search draws them (randn for a whole generation) ...
    const NEWMAT::Matrix BD = last->BD;
    const double sm = samplingCost(BD, lambda, 0.02);
    // ... and with plain loops over the same generator.
    std::vector<double> bd(n * n), z(n), y(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) bd[i * n + j] = BD(i + 1, j + 1);
    const double pl = timeFor(0.02, [&] {
                        for (int k = 0; k < lambda; ++k) {
                          for (int i = 0; i < n; ++i) z[i] = Random::normal(1.0);
                          for (int i = 0; i < n; ++i) {
                            double acc = 0.0;
                            for (int j = 0; j < n; ++j) acc += bd[i * n + j] * z[j];
                            y[i] = acc;
                          }
                          sink = sink + y[0];
                        }
                      }) /
                      lambda;

    gen.push_back(g);
    eig.push_back(e);
    share.push_back((g - e) / g);
    samp.push_back(sm);
    plain.push_back(pl);
    ratio.push_back((g / lambda - out.objective) / sm);
  }
  out.generation = median(gen);
  out.eigen = median(eig);
  out.share = median(share);
  out.shareMin = *std::min_element(share.begin(), share.end());
  out.shareMax = *std::max_element(share.begin(), share.end());
  out.sampling = median(samp);
  out.plain = median(plain);
  out.ratio = median(ratio);
  out.state = last;
  return out;
}

struct ApplyFigures {
  double perCall;     // seconds, median over blocks of calls
  double ratio;       // search overhead per evaluation / sampling, median
  long evalsPerCall;  // -1 when calls differ
  int resets;
};

// Many short searches, as a memetic optimiser makes them: a pool of members,
// each with its own record, restarted from a new point on every call. Blocks
// of calls alternate with timings of the sampling reference.
ApplyFigures measureApply(int n, int budget, int blocks, int callsPerBlock, int lambda,
                          double objective) {
  const int members = 10;
  CMAESC ls(sphere, n, kLower, kUpper);
  ls.setMaxEval(budget);
  std::vector<LocalSearchParamsPtr> state(members);
  for (auto& s : state) s = ls.getInitParams(2.5);

  ApplyFigures out{0.0, 0.0, -2, 0};
  std::vector<double> x(n);
  unsigned lcg = 12345u;
  auto uniform = [&] {
    lcg = lcg * 1664525u + 1013904223u;
    return kLower + (kUpper - kLower) * ((lcg >> 8) / 16777216.0);
  };
  std::vector<double> perCall, ratio;
  for (int blk = 0; blk < blocks; ++blk) {
    double total = 0.0;
    for (int c = 0; c < callsPerBlock; ++c) {
      auto* rec = static_cast<LocalSearchParamsCMAES*>(state[c % members]);
      // Keep the step size in a sane range so no call degenerates (outside
      // the timing).
      if (!(rec->sigma > 1e-6 && rec->sigma < 1e6)) {
        rec->reset(2.5);
        ++out.resets;
      }
      for (double& v : x) v = uniform();
      double f = sphere(x.data(), n, nullptr);
      evaluations = 0;
      const Clock::time_point t0 = Clock::now();
      ls.apply(x.data(), &f, nullptr, rec);
      total += secondsSince(t0);
      if (out.evalsPerCall == -2) out.evalsPerCall = evaluations;
      if (evaluations != out.evalsPerCall) out.evalsPerCall = -1;
      sink = sink + f;
    }
    const double call = total / callsPerBlock;
    const double ref = samplingCost(static_cast<LocalSearchParamsCMAES*>(state[0])->BD, lambda, 0.01);
    perCall.push_back(call);
    if (out.evalsPerCall > 0)
      ratio.push_back((call / out.evalsPerCall - objective) / ref);
  }
  for (LocalSearchParams* s : state) delete s;
  out.perCall = median(perCall);
  out.ratio = ratio.empty() ? 0.0 : median(ratio);
  return out;
}

// Seconds per call of f: enough calls to fill about 20 ms, best of 3.
double perCall(const std::function<void()>& f) {
  const Clock::time_point t0 = Clock::now();
  f();
  const double once = std::max(secondsSince(t0), 1e-8);
  const int inner = std::max(1, static_cast<int>(0.02 / once));
  return minTime(3, [&] {
           for (int i = 0; i < inner; ++i) f();
         }) /
         inner;
}

// "same bits" when two results agree exactly, else their largest difference.
std::string compareBits(const NEWMAT::GeneralMatrix& x, const NEWMAT::GeneralMatrix& y) {
  if (x.Storage() != y.Storage()) return "sizes differ";
  double worst = 0.0;
  bool same = true;
  for (int i = 0; i < x.Storage(); ++i) {
    const double u = x.Store()[i], v = y.Store()[i];
    if (std::memcmp(&u, &v, sizeof u) != 0) same = false;
    worst = std::max(worst, std::fabs(u - v));
  }
  if (same) return "same bits";
  char buf[64];
  std::snprintf(buf, sizeof buf, "differs by up to %.3g", worst);
  return buf;
}

// Where a generation's time goes: the steps of one generation, each done
// the way the search does it now (the kernels of cmaes_kernels.h and the
// library's helpers), timed one by one on the state a search left behind.
// Under each rewritten step, the newmat expression it replaced is timed
// too, and the two results are compared bit for bit.
void breakdown(const GenerationFigures& g) {
  using namespace NEWMAT;
  namespace kn = cmaes_kernels;
  const int n = g.n;
  const int lambda = g.lambda;
  const int mu = lambda / 2;
  const LocalSearchParamsCMAES& st = *g.state;
  const double sigma = st.sigma;
  const Matrix B = st.B, BD = st.BD;
  Matrix C = st.C;
  const DiagonalMatrix D = st.D;
  ColumnVector pc = st.pc, ps = st.ps;
  const ColumnVector pc0 = pc, ps0 = ps;

  ColumnVector weights(mu);
  for (int i = 1; i <= mu; ++i) weights(i) = std::log(mu + 1.0) - std::log(double(i));
  weights = weights / weights.Sum();
  // Values of the right magnitude; the cost does not depend on them.
  const double cs = 0.3, cc = 0.2, ccov = 0.01, a = 0.003, b = 0.1, c = 0.007, mueff = 3.0;

  std::vector<double> x0 = startPoint(n);
  ColumnVector xmean(n);
  for (int i = 0; i < n; ++i) xmean[i] = x0[i] * 1e-3;  // inside the box
  Matrix arz = randn(n, lambda);
  Matrix arx(n, lambda), arxvalid(n, lambda);
  RowVector raw(lambda), sel(lambda);
  Matrix arx_bests(n, mu), arz_bests(n, mu);
  std::vector<int> index(lambda);
  for (int k = 0; k < lambda; ++k) index[k] = lambda - k;
  std::vector<double> lo(n, kLower), hi(n, kUpper);
  // The search's working arrays.
  std::vector<double> bd(n * n), left(n * mu), scaled(n * mu), v(n);

  struct Item {
    std::string name;
    double seconds;
    bool former;  // a replaced expression, or a part of the step above
    std::string check;
  };
  std::vector<Item> items;
  auto add = [&](const char* name, const std::function<void()>& f) {
    items.push_back({name, perCall(f), false, ""});
  };
  // The expression the step just added replaced: `result` names what both
  // compute, `prepare` puts the inputs back before each of the two runs.
  auto addFormer = [&](const char* name, const std::function<void()>& current,
                       const std::function<void()>& former, const GeneralMatrix& result,
                       const std::function<void()>& prepare) {
    prepare();
    former();
    Matrix ref = result;
    prepare();
    current();
    Matrix mine = result;
    prepare();
    items.push_back({std::string("  was: ") + name, perCall(former), true, compareBits(ref, mine)});
    prepare();
  };
  const auto nothing = [] {};

  add("randn(N, lambda)", [&] { arz = randn(n, lambda); });

  const auto sampling = [&] {
    kn::sampleOffspring(xmean.Store(), sigma, BD.Store(), n, arz.Store(), lambda, lambda,
                        arx.Store());
  };
  add("sampling: one pass over the stores", sampling);
  addFormer("lambda x (xmean + sigma * (BD * z_k))", sampling,
            [&] {
              for (int k = 1; k <= lambda; ++k) {
                ColumnVector arx_k = xmean + sigma * (BD * arz.Column(k));
                arx.Column(k) = arx_k;
              }
            },
            arx, nothing);

  // A fresh handler per timing, as each search makes its own; setParam and
  // evalSols as the search calls them, objective included.
  add("box handler: setParam + evalSols (objective included)", [&] {
    CMAESBnd bnd(lo.data(), hi.data(), n, 1, 1);
    for (int r = 0; r < 10; ++r) {
      bnd.setParam(lambda, mueff, sigma, C);
      bnd.evalSols(xmean, arx, sphere, nullptr, arxvalid, raw, sel);
    }
  });
  items.back().seconds /= 10;
  // Its first part: projection, then the objective calls from contiguous
  // copies of the columns.
  const auto repair = [&] {
    kn::projectColumns(arx.Store(), n, lambda, lambda, lo.data(), hi.data(), arxvalid.Store(),
                       lambda);
    std::vector<double> point(n);
    const Real* valid = arxvalid.Store();
    for (int k = 0; k < lambda; ++k) {
      for (int i = 0; i < n; ++i) point[i] = valid[i * lambda + k];
      raw[k] = sphere(point.data(), n, nullptr);
    }
  };
  add("  of which projection + objective calls", repair);
  items.back().former = true;  // part of the line above, not a step of its own
  addFormer("the same column by column", repair,
            [&] {
              std::vector<int> clipped;
              for (int k = 1; k <= lambda; ++k) {
                const ColumnVector col = arx.Column(k);
                arxvalid.Column(k) = xintobounds(col, lo.data(), hi.data(), &clipped);
              }
              std::vector<double> point(n);
              for (int k = 1; k <= lambda; ++k) {
                const ColumnVector col = arxvalid.Column(k);
                for (int i = 0; i < n; ++i) point[i] = col[i];
                raw[k - 1] = sphere(point.data(), n, nullptr);
              }
            },
            arxvalid, nothing);

  add("ranking: two partial sorts", [&] {
    range(1, lambda, index.data());
    set_sort_matrix(&sel);
    std::partial_sort(index.begin(), index.begin() + mu, index.end(), sort_index_matrix_nanlast);
    range(1, lambda, index.data());
    set_sort_matrix(&raw);
    std::partial_sort(index.begin(), index.begin() + 1, index.end(), sort_index_matrix_nanlast);
  });
  for (int k = 0; k < lambda; ++k) index[k] = lambda - k;  // a non-trivial selection

  const auto selection = [&] {
    getColumns(arxvalid, index.data(), mu, arx_bests);
    getColumns(arz, index.data(), mu, arz_bests);
  };
  add("selection: getColumns x 2", selection);
  addFormer("column objects", selection,
            [&] {
              for (int i = 0; i < mu; ++i) arx_bests.Column(i + 1) = arxvalid.Column(index[i]);
              for (int i = 0; i < mu; ++i) arz_bests.Column(i + 1) = arz.Column(index[i]);
            },
            arz_bests, nothing);

  ColumnVector newmean(n);
  Matrix zmean(n, 1);
  const auto paths = [&] {
    kn::timesDiagonal(B.Store(), D.Store(), n, bd.data());
    kn::multiply(arx_bests.Store(), n, mu, weights.Store(), 1, 1, newmean.Store(), 1);
    kn::multiply(arz_bests.Store(), n, mu, weights.Store(), 1, 1, zmean.Store(), 1);
    kn::multiply(B.Store(), n, n, zmean.Store(), 1, 1, v.data(), 1);
    kn::scaledSum(1 - cs, ps.Store(), std::sqrt((2 - cs) * cs * mueff), v.data(), n, ps.Store());
    const double hsig = norm(ps) < 1e300 ? 1.0 : 0.0;
    kn::multiply(bd.data(), n, n, zmean.Store(), 1, 1, v.data(), 1);
    kn::scaledSum(1 - cc, pc.Store(), std::sqrt((2 - cc) * cc * mueff) * hsig, v.data(), n,
                  pc.Store());
  };
  add("recombination + paths (kernels, B * D formed once)", paths);
  addFormer("newmat expressions, B * D * zmean in pc", paths,
            [&] {
              newmean = arx_bests * weights;
              Matrix zm = arz_bests * weights;
              ps = (1 - cs) * ps + std::sqrt((2 - cs) * cs * mueff) * (B * zm);
              const double hsig = norm(ps) < 1e300 ? 1.0 : 0.0;
              pc = (1 - cc) * pc + (std::sqrt((2 - cc) * cc * mueff) * hsig) * (B * D * zm);
            },
            pc, [&] {
              pc = pc0;
              ps = ps0;
            });

  const Matrix C0 = C;
  const auto covariance = [&] {
    C = C0;
    kn::multiply(bd.data(), n, n, arz_bests.Store(), mu, mu, left.data(), mu);
    kn::updateCovariance({n, mu, ccov, a, b, c, pc.Store(), left.data(), left.data(),
                          weights.Store(), scaled.data()},
                         C.Store());
  };
  add("covariance update (one loop over C)", covariance);
  addFormer("the newmat expression", covariance,
            [&] {
              C = C0;
              C = ((1 - ccov) * C + a * (pc * pc.t() + b * C)) +
                  (c * (B * D * arz_bests)) * weights.AsDiagonal() * (BD * arz_bests).t();
            },
            C, nothing);

  DiagonalMatrix zeros(n);
  zeros = 0.0;
  SymmetricMatrix S(n);
  add("symmetrisation + load S", [&] {
    UpperTriangularMatrix triu(n);
    triu << C;
    UpperTriangularMatrix triu1(n);
    triu1 << C;
    triu1.Inject(zeros);
    C = triu + triu1.t();
    S << C;
  });
  C = C0;
  S << C;
  DiagonalMatrix Dw(n);
  Matrix Bw(n, n);
  add("EigenValues", [&] { EigenValues(S, Dw, Bw); });
  add("checkDiag", [&] {
    Matrix Cc = C;
    DiagonalMatrix Dc = Dw;
    checkDiag(Cc, Dc);
  });
  {
    Matrix Cc = C;
    checkDiag(Cc, Dw);  // the square roots below need it
  }
  Matrix BDw(n, n);
  const auto roots = [&] {
    DiagonalMatrix Dc = Dw;
    for (int i = 0; i < n; ++i) Dc[i] = sqrt_double(Dc[i]);
    kn::timesDiagonal(Bw.Store(), Dc.Store(), n, BDw.Store());
  };
  add("square roots of D + BD = B * D (in place)", roots);
  addFormer("D << sqrt(Matrix(D)); BD = B * D", roots,
            [&] {
              DiagonalMatrix Dc = Dw;
              Matrix fullD = Dc;
              Dc << sqrt(fullD);
              BDw = Bw * Dc;
            },
            BDw, nothing);
  add("checkAxis", [&] {
    Matrix Cc = C;
    double sg = sigma;
    checkAxis(newmean, ccov, cs, 1.3, 1, sg, Cc, BDw);
  });

  double sum = 0.0, former = 0.0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].former)
      sum += items[i].seconds;
    else if (items[i].name.rfind("  was:", 0) == 0)
      former += items[i].seconds - items[i - 1].seconds;
  }
  std::printf("\nWhere a generation goes, N = %d (steps timed one by one)\n", n);
  for (const Item& it : items)
    std::printf("  %-66s %9.2f us %5.1f %%  %s\n", it.name.c_str(), it.seconds * 1e6,
                100.0 * it.seconds / g.generation, it.check.c_str());
  std::printf("  %-66s %9.2f us %5.1f %%  (a search's generation: %.2f us)\n", "sum of the steps",
              sum * 1e6, 100.0 * sum / g.generation, g.generation * 1e6);
  double eig = 0.0;
  for (const Item& it : items)
    if (it.name == "EigenValues") eig = it.seconds;
  std::printf("  of the sum: everything but EigenValues %.2f us, %.1f %%\n", (sum - eig) * 1e6,
              100.0 * (sum - eig) / sum);
  std::printf("  the replaced expressions took %.2f us more\n", former * 1e6);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  // "cmaes_bench profile N G": one search of G generations at dimension N
  // and nothing else, to run under perf or callgrind.
  if (argc == 4 && std::string(argv[1]) == "profile") {
    const int n = std::atoi(argv[2]);
    const int g = std::atoi(argv[3]);
    RunResult r = runGenerations(n, g);
    std::printf("N = %d, %d generations, %ld evaluations, fitness %g, sigma %g, %.3f s\n", n, g,
                r.evals, r.fitness, r.state->sigma, r.seconds);
    delete r.state;
    return 0;
  }
#ifndef NDEBUG
  std::printf("note: assertions are on; time a Release build for meaningful figures\n\n");
#endif
  std::printf("CMA-ES local search, sphere in the box [-5, 5]^N (box handling active)\n\n");

  struct Plan {
    int n, generations, reps;
  };
  const Plan plans[] = {{10, 200, 9}, {30, 100, 7}, {100, 40, 5}, {300, 14, 3}};

  // Warm-up: the first half second of a process runs measurably slower on
  // this machine.
  const Clock::time_point warm = Clock::now();
  while (secondsSince(warm) < 0.5) delete runGenerations(10, 50).state;

  std::printf("Time per generation (medians of the repetitions)\n");
  std::printf("     N  lambda   generation   EigenValues  everything else  share of else (range)\n");
  std::vector<GenerationFigures> gens;
  bool shareGoal = true;
  std::string missedAt;
  for (const Plan& p : plans) {
    GenerationFigures g = measureGeneration(p.n, p.generations, p.reps);
    if (p.n >= 100 && g.share > 0.25) {
      shareGoal = false;
      missedAt += " N = " + std::to_string(p.n);
    }
    std::printf("%6d  %6d  %9.1f us  %9.1f us     %9.1f us      %5.1f %% (%.1f-%.1f)\n", g.n,
                g.lambda, g.generation * 1e6, g.eigen * 1e6, (g.generation - g.eigen) * 1e6,
                g.share * 100.0, g.shareMin * 100.0, g.shareMax * 100.0);
    std::fflush(stdout);
    gens.push_back(g);
  }
  std::printf("goal (N >= 100: everything else at most 25 %% of a generation): %s%s%s\n\n",
              verdict(shareGoal), shareGoal ? "" : " at", missedAt.c_str());

  const GenerationFigures& g10 = gens.front();
  const double perOffspring = g10.generation / g10.lambda;
  std::printf("N = 10, per offspring\n");
  std::printf("  whole generation / lambda              %8.1f ns\n", perOffspring * 1e9);
  std::printf("  objective call (sphere)                %8.1f ns\n", g10.objective * 1e9);
  std::printf("  search overhead (the difference)       %8.1f ns\n",
              (perOffspring - g10.objective) * 1e9);
  std::printf("    of which EigenValues / lambda        %8.1f ns\n", g10.eigen / g10.lambda * 1e9);
  std::printf("  randn + BD * z with newmat             %8.1f ns\n", g10.sampling * 1e9);
  std::printf("  the same with plain loops              %8.1f ns\n", g10.plain * 1e9);
  std::printf("  overhead / (randn + BD * z)            %8.2f\n", g10.ratio);
  std::printf("goal (overhead within 3x of randn + BD * z): %s\n\n", verdict(g10.ratio <= 3.0));

  const int budget = 100;
  const int blocks = 11, callsPerBlock = 500;
  const ApplyFigures a = measureApply(10, budget, blocks, callsPerBlock, g10.lambda, g10.objective);
  std::printf("CMAESC::apply at N = 10, budget %d: %d blocks of %d calls over 10 records\n", budget,
              blocks, callsPerBlock);
  std::printf("  time per call (median of the blocks)   %8.2f us\n", a.perCall * 1e6);
  if (a.evalsPerCall > 0) {
    std::printf("  objective calls per apply              %8ld\n", a.evalsPerCall);
    std::printf("  time per evaluation                    %8.1f ns\n",
                a.perCall / a.evalsPerCall * 1e9);
    std::printf("  search overhead / (randn + BD * z)     %8.2f\n", a.ratio);
  } else {
    std::printf("  objective calls per apply differ between calls\n");
  }
  if (a.resets > 0) std::printf("  records reset (step size out of range) %8d\n", a.resets);

  for (const GenerationFigures& g : gens) breakdown(g);

  for (GenerationFigures& g : gens) delete g.state;
  return 0;
}
