// Whole-run benchmark of ee_ml against the floor set by its math calls.
//
// Two runs: a large one, n_x = 30 with full correlation (n_sigma = 30,
// n_alfa = 435), Mu = 15, Landa = 100, 1000 generations; and a small one,
// n_x = 2 with full correlation, Mu = 5, Landa = 35, 100000 generations,
// where the work around the math counts most. The floor of a run: the same
// number of log, sqrt, sin, cos and exp calls in tight loops, on arguments
// of the same ranges, through the correctly rounded functions, called as
// the program calls them (the deviates and the rotations through the array
// forms). No run of the strategy can be faster than its floor. The same
// calls one by one through the C library's functions are printed beside
// it, to show what the correct rounding costs; the goal is set against
// them.
//
//   ee_ml_bench [repetitions]     (default 3; the best time of each counts)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crmath.h"

#ifndef EE_ML_BIN
#error "EE_ML_BIN must name the built ee_ml"
#endif

namespace {

struct RunConfig {
  const char *name;
  int nx, sigma, alfa, mu, lambda, generations;
  double goal;  // goal for run / floor
};

const RunConfig kConfigurations[] = {
    {"large", 30, 30, 435, 15, 100, 1000, 1.5},
    {"small", 2, 2, 1, 5, 35, 100000, 1.15},
};

std::string InputFile(const RunConfig &c) {
  char buf[2048];
  snprintf(buf, sizeof buf,
           "Numero de variables de entrada = %d\n"
           "Numero de Generaciones de la Estrategia de Evolucion = %d\n"
           "Numero de padres en la EE. Mu = %d\n"
           "Numero de hijos en la EE. Landa = %d\n"
           "Longitud de la cadena de desviaciones estandar. N_sigma = %d\n"
           "Longitud de la cadena de angulos. N_alfa = %d\n"
           "Operador de recombinacion a aplicar en la cadena solucion. Omega_x = 3\n"
           "Operador de recombinacion a aplicar en la cadena de desviaciones. Omega_sigma = 1\n"
           "Operador de recombinacion a aplicar en la cadena de angulos. Omega_alfa = 0\n"
           "Numero de padres a considerar en la recombinacion de la cadena solucion. "
           "Delta_x = 2\n"
           "Numero de padres a considerar en la recombinacion de la cadena de desviaciones. "
           "Delta_sigma = %d\n"
           "Numero de padres a considerar en la recombinacion de la cadena de angulos. "
           "Delta_alfa = 2\n"
           "Semilla = 12345\n",
           c.nx, c.generations, c.mu, c.lambda, c.sigma, c.alfa, c.mu);
  return buf;
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One whole run of the program in `dir`, output to a file there.
double OneRun(const std::string &dir) {
  fflush(stdout);  // or the child would write our buffer again
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || freopen("salida.txt", "w", stdout) == nullptr) _exit(127);
    execl(EE_ML_BIN, EE_ML_BIN, static_cast<char *>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  const double t = SecondsSince(t0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 1) {
    fprintf(stderr, "ee_ml did not complete (status %d)\n", st);
    exit(2);
  }
  return t;
}

struct Calls {
  double children, normals, exps, rotations;  // the last three per child
};

Calls CountCalls(const RunConfig &c) {
  return {static_cast<double>(c.lambda) * c.generations,
          static_cast<double>(c.nx + c.alfa + c.sigma + (c.sigma > 1 ? 1 : 0)),
          static_cast<double>(c.sigma), (2.0 * c.nx - c.sigma) * (c.sigma - 1) / 2.0};
}

volatile double sink;

// The argument sequences of both floors: they run through their ranges as
// regular sequences, which libm handles a little faster than the run's own
// arguments, so a floor stays a true lower bound for the run. Each is the
// fractional part of k times an irrational number (the golden ratio,
// sqrt 2, sqrt 3), taken from the top bits of k times that fraction in 64
// bits: no branch, so the floor pays no mispredicted wrap-around, as the
// program's generator pays none.
struct Arguments {
  uint64_t ku = 0x8000000000000000ULL, kv = 0x4000000000000000ULL, ka = 0x1A00000000000000ULL;
  double u = 0.5, v = 0.25, a = 0.1;
  static double Fraction(uint64_t k) { return static_cast<double>(k >> 11) * 0x1p-53; }
  void NextNormal() {
    ku += 0x9E3779B97F4A7C15ULL;  // frac(golden ratio) * 2^64
    u = Fraction(ku);              // in [0, 1)
    NextExp();
  }
  void NextExp() {
    kv += 0x6A09E667F3BCC908ULL;  // frac(sqrt 2) * 2^64
    v = Fraction(kv);
  }
  void NextAngle() {
    ka += 0xBB67AE8584CAA73BULL;  // frac(sqrt 3) * 2^64
    a = 6.2831852 * Fraction(ka) - 3.1415926;  // in [-3.1415926, 3.1415926)
  }
};

// The floor through the correctly rounded functions, called as the program
// calls them: a generation's normal deviates in batches of 256 through
// log_array and sin_array, the exponentials one by one, the rotation angles
// of a group of children (at least 64 angles) through one sincos_array.
double CorrectlyRoundedFloor(const RunConfig &c) {
  const Calls n = CountCalls(c);
  const int normals = static_cast<int>(n.normals), exps = static_cast<int>(n.exps);
  const int rotations = static_cast<int>(n.rotations);
  constexpr int kBatch = 256;
  double radius[kBatch], sine[kBatch];
  // The program's groups of children: together at least 64 rotation angles.
  const int per_group = std::max(1, std::min(c.lambda, (64 + rotations - 1) / std::max(rotations, 1)));
  std::vector<double> angle(per_group * rotations), s(angle.size()), co(angle.size());
  Arguments arg;
  double sum = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int g = 0; g < c.generations; g++) {
    const long per_generation = static_cast<long>(c.lambda) * normals;
    for (long done = 0; done < per_generation; done += kBatch) {
      const int m = static_cast<int>(std::min<long>(kBatch, per_generation - done));
      for (int i = 0; i < m; i++) {
        arg.NextNormal();
        radius[i] = arg.u + 1e-300;
        sine[i] = 6.2831852 * arg.v;
      }
      crmath::log_array(radius, radius, m);
      crmath::sin_array(sine, sine, m);
      // Summed in a local: the sum kept across the calls would be stored
      // and loaded again at every step.
      double partial = 0.0;
      for (int i = 0; i < m; i++) partial += std::sqrt(-2.0 * radius[i]) * sine[i];
      sum += partial;
    }
    for (int first = 0; first < c.lambda; first += per_group) {
      const int children = std::min(per_group, c.lambda - first);
      for (int h = 0; h < children; h++)
        for (int i = 0; i < exps; i++) {
          arg.NextExp();
          sum += crmath::exp(0.6 * arg.v - 0.3);
        }
      const int m = children * rotations;
      for (int r = 0; r < m; r++) {
        arg.NextAngle();
        angle[r] = arg.a;
      }
      crmath::sincos_array(angle.data(), s.data(), co.data(), m);
      double partial = 0.0;
      for (int r = 0; r < m; r++) partial += s[r] * 0.5 + co[r] * 0.25;
      sum += partial;
    }
  }
  const double t = SecondsSince(t0);
  sink = sum;
  return t;
}

// The floor through the C library's functions, for comparison: the same
// calls one at a time in a tight loop (sin and cos of one angle become one
// sincos call of the C library).
double LibcFloor(const RunConfig &c) {
  const Calls n = CountCalls(c);
  const long children = static_cast<long>(n.children);
  const int normals = static_cast<int>(n.normals), exps = static_cast<int>(n.exps);
  const int rotations = static_cast<int>(n.rotations);
  Arguments arg;
  double sum = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (long h = 0; h < children; h++) {
    for (int i = 0; i < normals; i++) {
      arg.NextNormal();
      sum += std::sqrt(-2.0 * std::log(arg.u + 1e-300)) * std::sin(6.2831852 * arg.v);
    }
    for (int i = 0; i < exps; i++) {
      arg.NextExp();
      sum += std::exp(0.6 * arg.v - 0.3);
    }
    for (int r = 0; r < rotations; r++) {
      arg.NextAngle();
      sum += std::sin(arg.a) * 0.5 + std::cos(arg.a) * 0.25;
    }
  }
  const double t = SecondsSince(t0);
  sink = sum;
  return t;
}

// Best times of the run and of its floor, measured in turn.
void Measure(const RunConfig &c, int repetitions) {
  char pattern[] = "/tmp/ee_ml_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) exit(2);
  const std::string dir = pattern;
  FILE *f = fopen((dir + "/entrada.dat").c_str(), "w");
  if (f == nullptr) exit(2);
  fputs(InputFile(c).c_str(), f);
  fclose(f);

  double run_seconds = 1e300, floor_seconds = 1e300, libc_floor_seconds = 1e300;
  for (int r = 0; r < repetitions; r++) {
    run_seconds = std::min(run_seconds, OneRun(dir));
    floor_seconds = std::min(floor_seconds, CorrectlyRoundedFloor(c));
    libc_floor_seconds = std::min(libc_floor_seconds, LibcFloor(c));
  }
  remove((dir + "/salida.txt").c_str());
  remove((dir + "/entrada.dat").c_str());
  rmdir(dir.c_str());

  const Calls n = CountCalls(c);
  printf("ee_ml %s run: n_x = %d, n_sigma = %d, n_alfa = %d, Mu = %d, Landa = %d, %d "
         "generations\n",
         c.name, c.nx, c.sigma, c.alfa, c.mu, c.lambda, c.generations);
  printf("  math calls: log %.3g, sqrt %.3g, sin %.3g, cos %.3g, exp %.3g\n",
         n.children * n.normals, n.children * n.normals, n.children * (n.normals + n.rotations),
         n.children * n.rotations, n.children * n.exps);
  printf("  run   (best of %d): %.3f s\n", repetitions, run_seconds);
  printf("  floor (best of %d): %.3f s\n", repetitions, floor_seconds);
  printf("  floor with the C library's functions (best of %d): %.3f s\n", repetitions,
         libc_floor_seconds);
  printf("  ratio run / floor: %.2f (goal: at most %.2f)\n", run_seconds / floor_seconds, c.goal);
  printf("  ratio run / floor with the C library's functions: %.2f (goal: at most 1.25)\n",
         run_seconds / libc_floor_seconds);
}

}  // namespace

int main(int argc, char *argv[]) {
  const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  for (const RunConfig &c : kConfigurations) Measure(c, repetitions);
  return 0;
}
