// The normal deviates of the mutation: one at a time, and a generation's
// drawn ahead in batches.
#ifndef EE_ML_NORMAL_H
#define EE_ML_NORMAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "crmath.h"
#include "extern.h"

// Sine branch of Box-Muller; u1 is drawn before u2.
__attribute__((always_inline)) inline double Normal(Generador &gen, float desv) {
  const double u1 = gen.Uniforme();
  const double u2 = gen.Uniforme();
  const double r = static_cast<double>(desv) * sqrt(-2.0 * crmath::log(u1));
  return r * crmath::sin(6.2831852 * u2);
}

// Normal's deviates, the same bits in the same order, drawn a batch ahead.
// The uniforms depend on the generator alone, so the logarithms and sines
// of a batch are taken many at a time (crmath's array forms, the same bits
// as one by one); a deviate is then desv * sqrt(-2 log u1) * sin(2 pi u2)
// as Normal multiplies them. The generator's state after the last deviate
// taken is kept, so that drawing ahead never moves the sequence.
class LoteNormales {
 public:
  // `previstas`: how many deviates will be taken; a batch never draws past
  // them while some are left (more can still be taken).
  LoteNormales(Generador gen, long previstas) : gen_(gen), previstas_(previstas) {}

  __attribute__((always_inline)) double Siguiente(float desv) {
    if (i_ == n_) Llena();
    const double r = static_cast<double>(desv) * radio_[i_];
    return r * seno_[i_++];
  }

  // The generator's state after the last deviate taken.
  uint32_t Estado() const { return i_ == 0 ? inicio_ : estado_tras_[i_ - 1]; }

 private:
  static constexpr int kLote = 256;

  // The uniforms of a batch come from two chains of the generator's states,
  // u1's and u2's, each stepping two draws at a time: the same states as
  // one chain, with half the wait on each multiplication.
  __attribute__((noinline)) void Llena() {
    inicio_ = gen_.estado;
    n_ = previstas_ > 0 ? static_cast<int>(std::min<long>(kLote, previstas_)) : kLote;
    previstas_ -= n_;
    constexpr uint32_t kDosPasos = Generador::kMultiplicador * Generador::kMultiplicador;
    uint32_t e1 = Generador::Avanza(gen_.estado, Generador::kMultiplicador);
    uint32_t e2 = Generador::Avanza(e1, Generador::kMultiplicador);
    for (int k = 0; k < n_; k++) {
      radio_[k] = Generador::UniformeDe(e1);
      seno_[k] = 6.2831852 * Generador::UniformeDe(e2);
      estado_tras_[k] = e2;
      e1 = Generador::Avanza(e1, kDosPasos);
      e2 = Generador::Avanza(e2, kDosPasos);
    }
    gen_.estado = estado_tras_[n_ - 1];
    crmath::log_array(radio_, radio_, n_);
    RaicesDeMenosDosVeces(radio_, n_);
    crmath::sin_array(seno_, seno_, n_);
    i_ = 0;
  }

  // x[k] = sqrt(-2 x[k]): two at a time where the processor has SSE2 (a
  // square root is exact, so its instruction gives the bits of sqrt).
  static void RaicesDeMenosDosVeces(double *x, int n) {
    int k = 0;
#ifdef __SSE2__
    for (; k + 2 <= n; k += 2)
      _mm_storeu_pd(x + k, _mm_sqrt_pd(_mm_mul_pd(_mm_set1_pd(-2.0), _mm_loadu_pd(x + k))));
#endif
    for (; k < n; k++) x[k] = sqrt(-2.0 * x[k]);
  }

  Generador gen_;
  long previstas_;
  int i_ = 0, n_ = 0;
  uint32_t inicio_ = 0;
  double radio_[kLote], seno_[kLote];
  uint32_t estado_tras_[kLote];
};

#endif
