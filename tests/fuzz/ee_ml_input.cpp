// Fuzz target: ee_ml's reading of its configuration and its start-up
// checks, with arbitrary bytes as the file. It must never crash or hang;
// the hand-written walk over the template must agree with the scan; the
// scan of the bytes in memory must store what a scan of a real file holding
// them stores; every message must be printable ASCII in whole lines; and a
// file not read to the end of the seed must be refused, saying where the
// reading stopped.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "global.h"
#include "lectura.h"

namespace {

struct Campos {
  int enteros[12];
  float semilla;
};

void PonACero() {
  n_x = n_gen_ee = Mu = Landa = n_sigma = n_alfa = 0;
  Omega_x = Omega_sigma = Omega_alfa = Delta_x = Delta_sigma = Delta_alfa = 0;
  semilla = 0.0f;
}

Campos Leidos() {
  return {{n_x, n_gen_ee, Mu, Landa, n_sigma, n_alfa, Omega_x, Omega_sigma, Omega_alfa, Delta_x,
           Delta_sigma, Delta_alfa},
          semilla};
}

// The same template scanned from a real file holding the bytes.
int EscaneaFichero(const char *texto, size_t n, Campos *c) {
  static FILE *f = tmpfile();
  if (f == nullptr || ftruncate(fileno(f), 0) != 0) abort();
  rewind(f);
  if (fwrite(texto, 1, n, f) != n || fflush(f) != 0) abort();
  rewind(f);
  *c = Campos{{0}, 0.0f};
  int *e = c->enteros;
  const int r = fscanf(f, PlantillaEntrada(), &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6],
                       &e[7], &e[8], &e[9], &e[10], &e[11], &c->semilla);
  return r < 0 ? 0 : r;
}

bool MismosCampos(const Campos &a, const Campos &b) {
  // the seed bit for bit, so that NaN compares too
  return memcmp(a.enteros, b.enteros, sizeof a.enteros) == 0 &&
         memcmp(&a.semilla, &b.semilla, sizeof a.semilla) == 0;
}

bool LineasImprimibles(const std::string &s) {
  for (char c : s)
    if (c != '\n' && (c < 0x20 || c > 0x7e)) return false;
  return s.empty() || s.back() == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  const char *texto = reinterpret_cast<const char *>(datos);
  PonACero();
  const int convertidos = EscaneaEntrada(texto, n);
  if (convertidos < 0 || convertidos > NUM_CAMPOS) abort();

  Campos de_fichero;
  if (EscaneaFichero(texto, n, &de_fichero) != convertidos) abort();
  if (!MismosCampos(Leidos(), de_fichero)) abort();

  ValorEscrito escritos[12] = {};
  LecturaDetenida detenida;
  if (!SigueLectura(texto, n, convertidos, escritos, &detenida)) abort();

  Seed = SemillaAEstado(semilla);
  const std::string rechazo = RechazoDeEntrada(std::string(texto, n), convertidos, false);
  if (!LineasImprimibles(rechazo)) abort();
  if (convertidos < NUM_CAMPOS && rechazo.rfind("Lectura detenida en la linea ", 0) != 0) abort();
  if (rechazo.empty()) {
    // what the accepted run is told about its cycle
    (void)NumerosMinimosDeLaEjecucion();
    (void)LongitudCiclo(Seed);
  }
  return 0;
}
