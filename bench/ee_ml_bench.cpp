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

struct Configuracion {
  const char *nombre;
  int nx, sigma, alfa, mu, landa, generaciones;
  double objetivo;  // goal for run / floor
};

const Configuracion kConfiguraciones[] = {
    {"large", 30, 30, 435, 15, 100, 1000, 1.5},
    {"small", 2, 2, 1, 5, 35, 100000, 1.15},
};

std::string Entrada(const Configuracion &c) {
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
           c.nx, c.generaciones, c.mu, c.landa, c.sigma, c.alfa, c.mu);
  return buf;
}

double Segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// One whole run of the program in `dir`, output to a file there.
double UnaEjecucion(const std::string &dir) {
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
  const double t = Segundos(t0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 1) {
    fprintf(stderr, "ee_ml did not complete (status %d)\n", st);
    exit(2);
  }
  return t;
}

struct Llamadas {
  double hijos, normales, exps, rotaciones;  // the last three per child
};

Llamadas Cuenta(const Configuracion &c) {
  return {static_cast<double>(c.landa) * c.generaciones,
          static_cast<double>(c.nx + c.alfa + c.sigma + (c.sigma > 1 ? 1 : 0)),
          static_cast<double>(c.sigma), (2.0 * c.nx - c.sigma) * (c.sigma - 1) / 2.0};
}

volatile double sumidero;

// The argument sequences of both floors: they run through their ranges as
// regular sequences, which libm handles a little faster than the run's own
// arguments, so a floor stays a true lower bound for the run. Each is the
// fractional part of k times an irrational number (the golden ratio,
// sqrt 2, sqrt 3), taken from the top bits of k times that fraction in 64
// bits: no branch, so the floor pays no mispredicted wrap-around, as the
// program's generator pays none.
struct Argumentos {
  uint64_t ku = 0x8000000000000000ULL, kv = 0x4000000000000000ULL, ka = 0x1A00000000000000ULL;
  double u = 0.5, v = 0.25, a = 0.1;
  static double Fraccion(uint64_t k) { return static_cast<double>(k >> 11) * 0x1p-53; }
  void SiguienteNormal() {
    ku += 0x9E3779B97F4A7C15ULL;  // frac(golden ratio) * 2^64
    u = Fraccion(ku);              // in [0, 1)
    SiguienteExp();
  }
  void SiguienteExp() {
    kv += 0x6A09E667F3BCC908ULL;  // frac(sqrt 2) * 2^64
    v = Fraccion(kv);
  }
  void SiguienteAngulo() {
    ka += 0xBB67AE8584CAA73BULL;  // frac(sqrt 3) * 2^64
    a = 6.2831852 * Fraccion(ka) - 3.1415926;  // in [-3.1415926, 3.1415926)
  }
};

// The floor through the correctly rounded functions, called as the program
// calls them: a generation's normal deviates in batches of 256 through
// log_array and sin_array, the exponentials one by one, the rotation angles
// of a group of children (at least 64 angles) through one sincos_array.
double SueloRedondeo(const Configuracion &c) {
  const Llamadas n = Cuenta(c);
  const int normales = static_cast<int>(n.normales), exps = static_cast<int>(n.exps);
  const int rotaciones = static_cast<int>(n.rotaciones);
  constexpr int kLote = 256;
  double radio[kLote], seno[kLote];
  // The program's groups of children: together at least 64 rotation angles.
  const int por_grupo = std::max(1, std::min(c.landa, (64 + rotaciones - 1) / std::max(rotaciones, 1)));
  std::vector<double> angulo(por_grupo * rotaciones), s(angulo.size()), co(angulo.size());
  Argumentos arg;
  double suma = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int g = 0; g < c.generaciones; g++) {
    const long por_generacion = static_cast<long>(c.landa) * normales;
    for (long hecho = 0; hecho < por_generacion; hecho += kLote) {
      const int m = static_cast<int>(std::min<long>(kLote, por_generacion - hecho));
      for (int i = 0; i < m; i++) {
        arg.SiguienteNormal();
        radio[i] = arg.u + 1e-300;
        seno[i] = 6.2831852 * arg.v;
      }
      crmath::log_array(radio, radio, m);
      crmath::sin_array(seno, seno, m);
      // Summed in a local: the sum kept across the calls would be stored
      // and loaded again at every step.
      double parcial = 0.0;
      for (int i = 0; i < m; i++) parcial += std::sqrt(-2.0 * radio[i]) * seno[i];
      suma += parcial;
    }
    for (int inicio = 0; inicio < c.landa; inicio += por_grupo) {
      const int hijos = std::min(por_grupo, c.landa - inicio);
      for (int h = 0; h < hijos; h++)
        for (int i = 0; i < exps; i++) {
          arg.SiguienteExp();
          suma += crmath::exp(0.6 * arg.v - 0.3);
        }
      const int m = hijos * rotaciones;
      for (int r = 0; r < m; r++) {
        arg.SiguienteAngulo();
        angulo[r] = arg.a;
      }
      crmath::sincos_array(angulo.data(), s.data(), co.data(), m);
      double parcial = 0.0;
      for (int r = 0; r < m; r++) parcial += s[r] * 0.5 + co[r] * 0.25;
      suma += parcial;
    }
  }
  const double t = Segundos(t0);
  sumidero = suma;
  return t;
}

// The floor through the C library's functions, for comparison: the same
// calls one at a time in a tight loop (sin and cos of one angle become one
// sincos call of the C library).
double SueloLibC(const Configuracion &c) {
  const Llamadas n = Cuenta(c);
  const long hijos = static_cast<long>(n.hijos);
  const int normales = static_cast<int>(n.normales), exps = static_cast<int>(n.exps);
  const int rotaciones = static_cast<int>(n.rotaciones);
  Argumentos arg;
  double suma = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (long h = 0; h < hijos; h++) {
    for (int i = 0; i < normales; i++) {
      arg.SiguienteNormal();
      suma += std::sqrt(-2.0 * std::log(arg.u + 1e-300)) * std::sin(6.2831852 * arg.v);
    }
    for (int i = 0; i < exps; i++) {
      arg.SiguienteExp();
      suma += std::exp(0.6 * arg.v - 0.3);
    }
    for (int r = 0; r < rotaciones; r++) {
      arg.SiguienteAngulo();
      suma += std::sin(arg.a) * 0.5 + std::cos(arg.a) * 0.25;
    }
  }
  const double t = Segundos(t0);
  sumidero = suma;
  return t;
}

// Best times of the run and of its floor, measured in turn.
void Mide(const Configuracion &c, int repeticiones) {
  char plantilla[] = "/tmp/ee_ml_bench_XXXXXX";
  if (mkdtemp(plantilla) == nullptr) exit(2);
  const std::string dir = plantilla;
  FILE *f = fopen((dir + "/entrada.dat").c_str(), "w");
  if (f == nullptr) exit(2);
  fputs(Entrada(c).c_str(), f);
  fclose(f);

  double ejecucion = 1e300, suelo = 1e300, suelo_libc = 1e300;
  for (int r = 0; r < repeticiones; r++) {
    ejecucion = std::min(ejecucion, UnaEjecucion(dir));
    suelo = std::min(suelo, SueloRedondeo(c));
    suelo_libc = std::min(suelo_libc, SueloLibC(c));
  }
  remove((dir + "/salida.txt").c_str());
  remove((dir + "/entrada.dat").c_str());
  rmdir(dir.c_str());

  const Llamadas n = Cuenta(c);
  printf("ee_ml %s run: n_x = %d, n_sigma = %d, n_alfa = %d, Mu = %d, Landa = %d, %d "
         "generations\n",
         c.nombre, c.nx, c.sigma, c.alfa, c.mu, c.landa, c.generaciones);
  printf("  math calls: log %.3g, sqrt %.3g, sin %.3g, cos %.3g, exp %.3g\n",
         n.hijos * n.normales, n.hijos * n.normales, n.hijos * (n.normales + n.rotaciones),
         n.hijos * n.rotaciones, n.hijos * n.exps);
  printf("  run   (best of %d): %.3f s\n", repeticiones, ejecucion);
  printf("  floor (best of %d): %.3f s\n", repeticiones, suelo);
  printf("  floor with the C library's functions (best of %d): %.3f s\n", repeticiones,
         suelo_libc);
  printf("  ratio run / floor: %.2f (goal: at most %.2f)\n", ejecucion / suelo, c.objetivo);
  printf("  ratio run / floor with the C library's functions: %.2f (goal: at most 1.25)\n",
         ejecucion / suelo_libc);
}

}  // namespace

int main(int argc, char *argv[]) {
  const int repeticiones = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  for (const Configuracion &c : kConfiguraciones) Mide(c, repeticiones);
  return 0;
}
