// A small memetic run that can stop and resume: members, each with its own
// search record, are chosen and perturbed with the process-wide random
// source and then improved by the local search.
//
//   checkpoint_resume_helper start  N free|box K J FILE
//     K calls, saves everything to FILE, prints the marker line, J calls
//   checkpoint_resume_helper resume N free|box J FILE [--fresh-random]
//     loads FILE, prints the marker line, J calls
//
// After the marker both print, for every call, the member, its fitness and
// point bit for bit, a digest of the objective calls in order and the saved
// record; what the library itself prints (its trace at N <= 2) goes to the
// same stream. With --fresh-random the random source is not loaded (its
// result must differ).
#include "cmaes.h"
#include "random.h"

#include "io/checkpoint_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const int kMembers = 3;

// Every objective call, in order, folded into one FNV-1a digest.
struct CallLog {
  std::uint64_t digest = 14695981039346656037ull;
  long calls = 0;
  void add(const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      digest ^= c[i];
      digest *= 1099511628211ull;
    }
  }
};

// Ellipsoid with axis scales growing by 1.2 per coordinate around 0.4 in
// even and 1.5 in odd coordinates: with the box [-1, 1] below, the optimum
// is inside in some coordinates and outside in the others.
double ellipsoid(double* x, int n, void* options) {
  CallLog* log = static_cast<CallLog*>(options);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    double w = 1.0;
    for (int k = 0; k < i; ++k) w *= 1.2;
    const double d = x[i] - (i % 2 == 0 ? 0.4 : 1.5);
    s += w * d * d;
  }
  log->add(x, sizeof(double) * n);
  log->add(&s, sizeof s);
  ++log->calls;
  return s;
}

struct Run {
  int n;
  bool box;
  std::vector<std::vector<double>> members;
  std::vector<double> fitness;
  std::vector<LocalSearchParamsPtr> records;  // owned
  CallLog log;
  ~Run() {
    for (LocalSearchParamsPtr p : records) delete p;
  }
};

std::string hex(double v) { return cmaes_ls::detail::checkpoint_text::formatDouble(v); }

double readDouble(std::istream& in) {
  std::string text;
  double v = 0.0;
  if (!(in >> text) || !cmaes_ls::detail::checkpoint_text::parseDouble(text, v)) {
    std::cerr << "bad member value in the checkpoint\n";
    std::exit(2);
  }
  return v;
}

void startRun(Run& r, CMAESC& ls) {
  Random::setSeed(12345);
  r.members.assign(kMembers, std::vector<double>(r.n));
  for (int m = 0; m < kMembers; ++m) {
    for (int i = 0; i < r.n; ++i) r.members[m][i] = Random::rand() * 2.0 - 1.0;
    r.fitness.push_back(ellipsoid(r.members[m].data(), r.n, &r.log));
    r.records.push_back(ls.getInitParams(0.5));
  }
}

void saveRun(const Run& r, const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  for (int m = 0; m < kMembers; ++m) {
    out << hex(r.fitness[m]);
    for (double v : r.members[m]) out << ' ' << hex(v);
    out << '\n';
  }
  for (LocalSearchParamsPtr p : r.records) static_cast<LocalSearchParamsCMAES*>(p)->save(out);
  Random::save(out);
  if (!out) {
    std::cerr << "cannot write " << file << "\n";
    std::exit(2);
  }
}

void loadRun(Run& r, const std::string& file, bool load_random) {
  std::ifstream in(file, std::ios::binary);
  r.members.assign(kMembers, std::vector<double>(r.n));
  for (int m = 0; m < kMembers; ++m) {
    r.fitness.push_back(readDouble(in));
    for (double& v : r.members[m]) v = readDouble(in);
  }
  in.ignore(1);  // the line break after the last member
  for (int m = 0; m < kMembers; ++m) r.records.push_back(LocalSearchParamsCMAES::load(in));
  if (load_random) Random::load(in);
}

// One step of the memetic loop: pick a member, perturb one coordinate,
// improve it with the local search.
void step(Run& r, CMAESC& ls, int call, bool report) {
  const int m = static_cast<int>(Random::rand() * kMembers);
  const int i = static_cast<int>(Random::rand() * r.n);
  std::vector<double>& x = r.members[m];
  x[i] += Random::normal(0.1);
  if (r.box) x[i] = x[i] < -1.0 ? -1.0 : (x[i] > 1.0 ? 1.0 : x[i]);
  r.fitness[m] = ellipsoid(x.data(), r.n, &r.log);
  ls.apply(x.data(), &r.fitness[m], &r.log, r.records[m]);
  if (!report) return;
  std::cout << "call " << call << " member " << m << " fitness " << hex(r.fitness[m]) << "\n";
  std::cout << "point";
  for (double v : x) std::cout << ' ' << hex(v);
  std::cout << "\nobjective calls " << r.log.calls << " digest " << std::hex << r.log.digest
            << std::dec << "\n";
  static_cast<LocalSearchParamsCMAES*>(r.records[m])->save(std::cout);
}

int usage() {
  std::cerr << "usage: checkpoint_resume_helper start N free|box K J FILE\n"
               "       checkpoint_resume_helper resume N free|box J FILE [--fresh-random]\n";
  return 2;
}

}  // namespace

int runHelper(int argc, char** argv) {
  if (argc < 6) return usage();
  const std::string mode = argv[1];
  Run r;
  r.n = std::atoi(argv[2]);
  r.box = std::strcmp(argv[3], "box") == 0;
  if (r.n < 1) return usage();

  // At N <= 2 every search also prints its trace from its third generation
  // on (lambda is 4 and 6), so the printed output is compared too.
  if (r.n <= 2) debug_at = r.n == 1 ? 8 : 12;

  CMAESC ls(ellipsoid, r.n);
  if (r.box) ls.setBounds(-1.0, 1.0);
  ls.setMaxEval(30 * r.n + 40);

  if (mode == "start" && argc == 7) {
    startRun(r, ls);
    const int k = std::atoi(argv[4]);
    for (int c = 1; c <= k; ++c) step(r, ls, c, false);
    saveRun(r, argv[6]);
    // The call log restarts here so that both processes report the same.
    r.log = CallLog();
    std::cout << "=== resumed ===" << std::endl;
    const int j = std::atoi(argv[5]);
    for (int c = 1; c <= j; ++c) step(r, ls, c, true);
  } else if (mode == "resume" && (argc == 6 || argc == 7)) {
    const bool load_random = argc == 6 || std::strcmp(argv[6], "--fresh-random") != 0;
    loadRun(r, argv[5], load_random);
    std::cout << "=== resumed ===" << std::endl;
    const int j = std::atoi(argv[4]);
    for (int c = 1; c <= j; ++c) step(r, ls, c, true);
  } else {
    return usage();
  }
  std::cout.flush();
  return 0;
}

int main(int argc, char** argv) {
  try {
    return runHelper(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 3;
  }
}
