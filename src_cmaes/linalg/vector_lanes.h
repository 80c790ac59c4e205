// The vector type of one instruction set's loops and its loads and stores:
// included inside an unnamed namespace by a kernel body compiled for that
// set, after it defines VECTOR_LANES (doubles per vector). Internal to the
// library; not installed.
#include <cstring>

const int L = VECTOR_LANES;
typedef double Vec __attribute__((vector_size(8 * VECTOR_LANES)));

inline Vec load(const double* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(double* p, Vec v) { std::memcpy(p, &v, sizeof v); }
