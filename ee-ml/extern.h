// Declarations of the run state and of the program's functions. Included
// by every source but main.cpp (which gets it through global.h).
#ifndef EE_ML_EXTERN_H
#define EE_ML_EXTERN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "define.h"
#include "variables_globales.h"

// Declared from the one list that global.h defines them from.
#define EE_ML_DECLARA(tipo, nombre, inicial) extern tipo nombre;
VARIABLES_GLOBALES(EE_ML_DECLARA)
#undef EE_ML_DECLARA

// Exit statuses besides 1, a completed run whose output was written (a
// refused configuration ends by SIGABRT): the command line refused, and
// a completed run whose standard output could not be written.
static const int ESTADO_OPCIONES_NO_VALIDAS = 2;
static const int ESTADO_SALIDA_NO_ESCRITA = 3;

// One segment of a chromosome (object variables, step sizes or angles)
// with its recombination operator and number of parents: the description
// that the start-up checks and the recombination share.
struct SegmentoCromosoma {
  const char *nombre_omega, *nombre_delta;
  int omega, delta;
  int inicio, fin;  // genes inicio to fin - 1; empty when equal
};

// segmentos.cpp: the three segments in chromosome order, from the globals
// (n_x + N_sigma + N_alfa must fit an int).
void SegmentosCromosoma(SegmentoCromosoma segmentos[3]);

// input.cpp
void Input(int argc, char *argv[]);
float Maximo(float x, float y);
uint32_t SemillaAEstado(float s);
int ParametrosFueraDeRango(char *mensaje, size_t tam);
[[noreturn]] void TerminaArranque();
long long CapacidadIndices();

// memoria.cpp: every array of the run, allocated zero-filled at start-up
// and released after the run (the pointers are left null), and the bytes
// they take together.
typedef unsigned __int128 BytesDeMemoria;
void ReservaMemoria();
void LiberaMemoria();
BytesDeMemoria BytesDeLaReserva();

// memoria_fisica.cpp: the machine's physical memory in bytes (0 when the
// system does not say), which the run's arrays must fit in. A test may fix
// the figure; 0 gives the machine's back.
uint64_t MemoriaFisica();
void FijaMemoriaFisica(uint64_t bytes);

// salida.cpp: flushes stdout; when anything written to it was lost, says so
// on stderr and returns false. A run that completed but lost output ends
// with ESTADO_SALIDA_NO_ESCRITA.
bool CompruebaSalida();

// ciclo.cpp: the generator's cycle for a seed and what a run needs of it.
uint32_t LongitudCiclo(uint32_t estado);
int IndicesDistintosEnCiclo(uint32_t estado, uint32_t longitud, int k);
double NumerosMinimosDeLaEjecucion();
[[noreturn]] void ParadaPorCiclo(const SegmentoCromosoma &s);

// opciones.cpp
void LeeOpciones(int argc, char *argv[]);

// init.cpp
void InicializaPadres();

// ee.cpp
double ValorNormal(float desv);
void EE_MuComaLanda();

// recombinacion.cpp
int Pertenece(int *indices_seleccionados, int ind_act, int n_seleccionados);
float OperadoresRecombinacion(int omega, int delta, int pos);
void Recombinacion();

// mutacion.cpp
void Mutacion();

// seleccion.cpp
int compara(const void *a, const void *b);
void OrdenaHijos();
void SeleccionComa();

// adap.cpp
double f_1(TipoGen *x, int n);

// The generator (multiplier 65539, modulus 2^31). Defined here so that
// every draw in the inner loops is expanded in place.
static const double FACTOR_UNIFORME = 4.656612875e-10;

// The generator's state in a local for the length of a loop: a global
// would be stored before and loaded after every call and every store to
// an int (which might be Seed). Made from Seed; whoever makes one writes
// the state back to Seed before anything else reads it.
struct Generador {
  static constexpr uint32_t kMultiplicador = 65539u;
  uint32_t estado;

  // The state `pasos` draws after `e`, for a multiplier kMultiplicador^pasos
  // (mod 2^32: the modulus 2^31 divides it).
  static uint32_t Avanza(uint32_t e, uint32_t multiplicador) { return (e * multiplicador) & 0x7fffffffu; }
  static double UniformeDe(uint32_t e) { return static_cast<double>(e) * FACTOR_UNIFORME; }

  __attribute__((always_inline)) double Uniforme() {
    estado = Avanza(estado, kMultiplicador);
    return UniformeDe(estado);
  }
  // An index from 0 to k - 1. The 0 of the range's lower end is not added:
  // 0 + x differs from x only in the sign of a zero, which int ignores.
  __attribute__((always_inline)) int Indice(int k) {
    return static_cast<int>(static_cast<double>(k) * Uniforme());
  }
};

__attribute__((always_inline)) inline double ValorUniforme() {
  Generador g{Seed};
  const double u = g.Uniforme();
  Seed = g.estado;
  return u;
}

__attribute__((always_inline)) inline int IndiceAleatorio(int k) {
  Generador g{Seed};
  const int i = g.Indice(k);
  Seed = g.estado;
  return i;
}

#endif
