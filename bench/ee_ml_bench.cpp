// Whole-run benchmark of ee_ml against the floor set by its math calls.
//
// The run: n_x = 30 with full correlation (n_sigma = 30, n_alfa = 435),
// Mu = 15, Landa = 100, 1000 generations. The floor: the same number of
// log, sqrt, sin, cos and exp calls in a tight loop, on arguments of the
// same ranges. No run of the strategy can be faster than its floor.
//
//   ee_ml_bench [repetitions]     (default 3; the best time of each counts)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef EE_ML_BIN
#error "EE_ML_BIN must name the built ee_ml"
#endif

namespace {

const int kNx = 30, kSigma = 30, kAlfa = 435, kMu = 15, kLanda = 100, kGen = 1000;

const char kEntrada[] =
    "Numero de variables de entrada = 30\n"
    "Numero de Generaciones de la Estrategia de Evolucion = 1000\n"
    "Numero de padres en la EE. Mu = 15\n"
    "Numero de hijos en la EE. Landa = 100\n"
    "Longitud de la cadena de desviaciones estandar. N_sigma = 30\n"
    "Longitud de la cadena de angulos. N_alfa = 435\n"
    "Operador de recombinacion a aplicar en la cadena solucion. Omega_x = 3\n"
    "Operador de recombinacion a aplicar en la cadena de desviaciones. Omega_sigma = 1\n"
    "Operador de recombinacion a aplicar en la cadena de angulos. Omega_alfa = 0\n"
    "Numero de padres a considerar en la recombinacion de la cadena solucion. Delta_x = 2\n"
    "Numero de padres a considerar en la recombinacion de la cadena de desviaciones. "
    "Delta_sigma = 15\n"
    "Numero de padres a considerar en la recombinacion de la cadena de angulos. Delta_alfa = 2\n"
    "Semilla = 12345\n";

double Segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// One whole run of the program in `dir`, output to a file there.
double UnaEjecucion(const std::string &dir) {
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

volatile double sumidero;

// The math of every child, in the program's proportions: one log, sqrt
// and sin per normal deviate, one exp per step size, one sin and cos of
// the same angle per rotation. The arguments run through their ranges as
// regular sequences, which libm handles a little faster than the run's
// own arguments, so this stays a true lower bound for the run.
double Suelo() {
  const long hijos = static_cast<long>(kLanda) * kGen;
  const int normales = kNx + kAlfa + kSigma + 1;
  const int rotaciones = kNx * (kNx - 1) / 2;
  double u = 0.5, v = 0.25, a = 0.1, suma = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (long h = 0; h < hijos; h++) {
    for (int i = 0; i < normales; i++) {
      u += 0.6180339887498949;  // in (0, 1), never repeated
      if (u >= 1.0) u -= 1.0;
      v += 0.4142135623730951;
      if (v >= 1.0) v -= 1.0;
      suma += std::sqrt(-2.0 * std::log(u + 1e-300)) * std::sin(6.2831852 * v);
    }
    for (int i = 0; i < kSigma; i++) {
      v += 0.4142135623730951;
      if (v >= 1.0) v -= 1.0;
      suma += std::exp(0.6 * v - 0.3);
    }
    for (int r = 0; r < rotaciones; r++) {
      a += 0.7320508075688772;  // angles in [-3.1415926, 3.1415926]
      if (a > 3.1415926) a -= 6.2831852;
      suma += std::sin(a) * 0.5 + std::cos(a) * 0.25;
    }
  }
  const double t = Segundos(t0);
  sumidero = suma;
  return t;
}

}  // namespace

int main(int argc, char *argv[]) {
  const int repeticiones = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  char plantilla[] = "/tmp/ee_ml_bench_XXXXXX";
  if (mkdtemp(plantilla) == nullptr) return 2;
  const std::string dir = plantilla;
  FILE *f = fopen((dir + "/entrada.dat").c_str(), "w");
  if (f == nullptr) return 2;
  fputs(kEntrada, f);
  fclose(f);

  double ejecucion = 1e300, suelo = 1e300;
  for (int r = 0; r < repeticiones; r++) {
    ejecucion = std::min(ejecucion, UnaEjecucion(dir));
    suelo = std::min(suelo, Suelo());
  }
  remove((dir + "/salida.txt").c_str());
  remove((dir + "/entrada.dat").c_str());
  rmdir(dir.c_str());

  const double hijos = static_cast<double>(kLanda) * kGen;
  const double normales = kNx + kAlfa + kSigma + 1, rot = kNx * (kNx - 1) / 2.0;
  printf("ee_ml whole run: n_x = %d, n_sigma = %d, n_alfa = %d, Mu = %d, Landa = %d, %d "
         "generations\n",
         kNx, kSigma, kAlfa, kMu, kLanda, kGen);
  printf("math calls: log %.3g, sqrt %.3g, sin %.3g, cos %.3g, exp %.3g\n", hijos * normales,
         hijos * normales, hijos * (normales + rot), hijos * rot, hijos * kSigma);
  printf("run   (best of %d): %.3f s\n", repeticiones, ejecucion);
  printf("floor (best of %d): %.3f s\n", repeticiones, suelo);
  printf("ratio run / floor: %.2f (goal: at most 1.5)\n", ejecucion / suelo);
  return 0;
}
