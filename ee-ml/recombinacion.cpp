// Recombination: the choice of distinct parents and the four operator
// codes, segment by segment, child by child.
#include <cstdint>

#include "extern.h"

int Pertenece(int *indices_seleccionados, int ind_act, int n_seleccionados) {
  for (int i = 0; i < n_seleccionados; i++)
    if (indices_seleccionados[i] == ind_act) return 1;
  return 0;
}

namespace {

// What a generation's recombination reads, in locals: a store to a gene
// or to a chosen index could, for all the compiler knows, change the
// globals, which would then be loaded again after each.
struct Recombinador {
  const STRUCTURE *padres;
  int mu;
  int *elegidos;  // indices_recombinacion
  Generador gen;

  const TipoGen *Padre(int k) const { return padres[elegidos[k]].Gene; }
};

// Child gene at pos for the codes 1 to 3, from the chosen parents. The
// result is delivered in single precision.
template <int OMEGA>
__attribute__((always_inline)) inline float Operador(Recombinador &r, int delta, int pos) {
  double salida = 0.0;
  if (OMEGA == 1) {
    double suma = 0.0;
    for (int k = 0; k < delta; k++) suma = suma + r.Padre(k)[pos];
    salida = suma / delta;
  } else if (OMEGA == 2) {
    const int padre1 = r.gen.Indice(delta);
    const int padre2 = r.gen.Indice(delta);
    const double u = r.gen.Uniforme();
    salida = u * r.Padre(padre1)[pos] + (1.0 - u) * r.Padre(padre2)[pos];
  } else if (OMEGA == 3) {
    const int padre1 = r.gen.Indice(delta);
    salida = r.Padre(padre1)[pos];
  }
  return static_cast<float>(salida);
}

template <int OMEGA>
__attribute__((always_inline)) inline void CombinaGenes(Recombinador &r, TipoGen *hijo,
                                                        const SegmentoCromosoma &s) {
  for (int j = s.inicio; j < s.fin; j++) hijo[j] = static_cast<double>(Operador<OMEGA>(r, s.delta, j));
}

// Every state of a cycle seen: the choice can never finish.
[[gnu::cold, gnu::noinline]] void CompruebaCiclo(const Recombinador &r, uint32_t redibujados,
                                                 const SegmentoCromosoma &s) {
  Seed = r.gen.estado;
  if (redibujados >= LongitudCiclo(Seed)) ParadaPorCiclo(s);
}

// Two distinct parents, the usual choice, as the general loop below
// chooses them, but compared in registers: the loop reads back each
// index it has just stored.
__attribute__((always_inline)) inline void EligeDosPadres(Recombinador &r,
                                                          const SegmentoCromosoma &s) {
  const int primero = r.gen.Indice(r.mu);
  int segundo = r.gen.Indice(r.mu);
  uint32_t redibujados = 0;
  while (segundo == primero) {
    if (++redibujados >= 1024u) CompruebaCiclo(r, redibujados, s);
    segundo = r.gen.Indice(r.mu);
  }
  r.elegidos[0] = primero;
  r.elegidos[1] = segundo;
}

// Distinct parents by rejection, in the order they were drawn. A run of
// redraws as long as the generator's cycle has seen every state it can
// reach, so the choice can never finish: the run is stopped then.
__attribute__((always_inline)) inline void EligePadres(Recombinador &r,
                                                       const SegmentoCromosoma &s) {
  const int delta = s.delta;
  if (delta == r.mu) {
    for (int i = 0; i < delta; i++) r.elegidos[i] = i;
    return;
  }
  if (delta == 2) return EligeDosPadres(r, s);
  for (int i = 0; i < delta; i++) {
    uint32_t redibujados = 0;
    int elegido = r.gen.Indice(r.mu);
    while (Pertenece(r.elegidos, elegido, i)) {
      if (++redibujados >= 1024u) CompruebaCiclo(r, redibujados, s);
      elegido = r.gen.Indice(r.mu);
    }
    r.elegidos[i] = elegido;
  }
}

__attribute__((always_inline)) inline void RecombinaSegmento(Recombinador &r, TipoGen *hijo,
                                                             const SegmentoCromosoma &s) {
  EligePadres(r, s);
  switch (s.omega) {
    case 0: {
      const TipoGen *padre = r.Padre(r.gen.Indice(s.delta));
      for (int j = s.inicio; j < s.fin; j++) hijo[j] = padre[j];
      break;
    }
    case 1: CombinaGenes<1>(r, hijo, s); break;
    case 2: CombinaGenes<2>(r, hijo, s); break;
    case 3: CombinaGenes<3>(r, hijo, s); break;
    default: break;  // other codes are refused at start-up
  }
}

// The mean of all parents draws nothing and is the same for every child
// of a generation: the first child's copy serves the others.
bool MediaDeTodos(const SegmentoCromosoma &s) { return s.omega == 1 && s.delta == Mu; }

// A plain loop: the segments are a few genes, too short for a call to memcpy.
void CopiaSegmento(TipoGen *hijo, const TipoGen *primero, const SegmentoCromosoma &s) {
  for (int j = s.inicio; j < s.fin; j++) hijo[j] = primero[j];
}

}  // namespace

float OperadoresRecombinacion(int omega, int delta, int pos) {
  Recombinador r{Padres, Mu, indices_recombinacion, Generador{Seed}};
  float salida = 0.0f;  // other codes are refused at start-up
  switch (omega) {
    case 1: salida = Operador<1>(r, delta, pos); break;
    case 2: salida = Operador<2>(r, delta, pos); break;
    case 3: salida = Operador<3>(r, delta, pos); break;
    default: break;
  }
  Seed = r.gen.estado;
  return salida;
}

void Recombinacion() {
  SegmentoCromosoma segmentos[3];
  SegmentosCromosoma(segmentos);
  bool media_de_todos[3];
  for (int c = 0; c < 3; c++) media_de_todos[c] = MediaDeTodos(segmentos[c]);
  Recombinador r{Padres, Mu, indices_recombinacion, Generador{Seed}};
  STRUCTURE *const hijos = Hijos;
  const int landa = Landa;
  const TipoGen *primero = hijos[0].Gene;
  for (int n_hijo = 0; n_hijo < landa; n_hijo++) {
    TipoGen *hijo = hijos[n_hijo].Gene;
    for (int c = 0; c < 3; c++) {
      const SegmentoCromosoma &s = segmentos[c];
      if (s.inicio == s.fin) continue;
      if (n_hijo > 0 && media_de_todos[c])
        CopiaSegmento(hijo, primero, s);
      else
        RecombinaSegmento(r, hijo, s);
    }
  }
  Seed = r.gen.estado;
}
