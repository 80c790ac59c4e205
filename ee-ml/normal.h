// The normal deviates of the mutation: one at a time, and a generation's
// drawn ahead in batches.
#ifndef EE_ML_NORMAL_H
#define EE_ML_NORMAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>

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

  __attribute__((noinline)) void Llena() {
    inicio_ = gen_.estado;
    n_ = previstas_ > 0 ? static_cast<int>(std::min<long>(kLote, previstas_)) : kLote;
    previstas_ -= n_;
    for (int k = 0; k < n_; k++) {
      radio_[k] = gen_.Uniforme();
      seno_[k] = 6.2831852 * gen_.Uniforme();
      estado_tras_[k] = gen_.estado;
    }
    crmath::log_array(radio_, radio_, n_);
    for (int k = 0; k < n_; k++) radio_[k] = sqrt(-2.0 * radio_[k]);
    crmath::sin_array(seno_, seno_, n_);
    i_ = 0;
  }

  Generador gen_;
  long previstas_;
  int i_ = 0, n_ = 0;
  uint32_t inicio_ = 0;
  double radio_[kLote], seno_[kLote];
  uint32_t estado_tras_[kLote];
};

#endif
