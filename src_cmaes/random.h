// Process-wide uniform and normal random source of the CMA-ES: a shuffled
// linear congruential generator. Nothing guards its state.
#ifndef CMAES_RANDOM_H
#define CMAES_RANDOM_H

#include <cstdint>

class Random {
public:
  Random() = delete;

  static void setSeed(std::uint32_t seed);
  static std::uint32_t getSeed();
  // Uniform deviate in [0, 1).
  static double rand();
  // Normal deviate with mean 0 and standard deviation desv.
  static double normal(double desv);
};

#endif
