// The random source: a shuffled congruential generator, uniforms and normal deviates.
#include "random.h"

#include "crmath.h"
#include "io/random_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using cmaes_ls::detail::random_state::tableSlot;

static const double PI = 3.1415926;

static const std::int32_t kModulus = 714025;

// Never overflows: x stays within 0..714024.
static std::int32_t step(std::int32_t x) { return (1366 * x + 150889) % kModulus; }

// The state of a fresh process-wide source: seed 0, table to be built.
RandomSource::RandomSource(std::uint32_t seed)
    : m_seed(seed), m_changed(1), m_idum(0), m_iy(0), m_ir() {}

void RandomSource::setSeed(std::uint32_t seed) {
  m_seed = seed;
  m_changed = 1;
}

// The shuffle table from the seed, before the first draw after setSeed.
void RandomSource::fillTable() {
  // 150889 - seed in 32-bit two's complement; done unsigned so the
  // wrap-around for large seeds is defined behaviour.
  const std::int32_t diff = static_cast<std::int32_t>(150889u - m_seed);
  m_idum = diff % kModulus;
  if (m_idum < 0) m_idum = -m_idum;
  for (int j = 1; j <= 97; ++j) {
    m_idum = step(m_idum);
    m_ir[j] = m_idum;
  }
  m_idum = step(m_idum);
  m_iy = m_idum;
  m_changed = 0;
}

// Inlined into rand and normal: a deviate draws two or more of these.
inline double RandomSource::draw() {
  if (m_changed == 1) fillTable();
  const int j = tableSlot(m_iy);
  if (j > 97 || j < 1) throw new std::string("Failure in random number generator");
  m_iy = m_ir[j];
  m_idum = step(m_idum);
  m_ir[j] = m_idum;
  m_seed = static_cast<std::uint32_t>(m_idum);
  return m_iy / 714025.0;
}

double RandomSource::rand() { return draw(); }

// Box-Muller, sine branch; a zero u1 would give log(0).
double RandomSource::normal(double desv) {
  double u1 = draw();
  while (u1 == 0.0) u1 = draw();
  const double u2 = draw();
  const double r = std::sqrt(crmath::log(u1) * -2.0) * desv;
  return crmath::sin(u2 * (2 * PI)) * r;
}

// All the uniform draws of a chunk first, in normal's order, then its
// logarithms and sines four at a time, faster than the calls
// one by one; the results are the same bits. The congruential state is
// held in locals for the loop: as members the compiler would reload them
// after every store into the table, which it cannot tell apart from them.
void RandomSource::normals(double* out, int n) {
  if (n <= 0) return;
  if (m_changed == 1) fillTable();
  std::int32_t idum = m_idum, iy = m_iy;
  std::int32_t* const ir = m_ir;
  auto next = [&]() {
    const int j = tableSlot(iy);
    if (j > 97 || j < 1) throw new std::string("Failure in random number generator");
    iy = ir[j];
    idum = step(idum);
    ir[j] = idum;
    return iy / 714025.0;
  };
  constexpr int kChunk = 64;
  double radius[kChunk], sine[kChunk];
  for (int start = 0; start < n; start += kChunk) {
    const int m = std::min(kChunk, n - start);
    for (int i = 0; i < m; ++i) {
      double u1 = next();
      while (u1 == 0.0) u1 = next();
      radius[i] = u1;
      sine[i] = next() * (2 * PI);
    }
    crmath::log_array(radius, radius, m);
    crmath::sin_array(sine, sine, m);
    for (int i = 0; i < m; ++i) out[start + i] = sine[i] * std::sqrt(radius[i] * -2.0);
  }
  m_idum = idum;
  m_iy = iy;
  m_seed = static_cast<std::uint32_t>(idum);
}

// Shared by every search that has no source of its own.
RandomSource& Random::processWide() {
  static RandomSource source;
  return source;
}

void Random::setSeed(std::uint32_t seed) { processWide().setSeed(seed); }
std::uint32_t Random::getSeed() { return processWide().getSeed(); }
double Random::rand() { return processWide().rand(); }
double Random::normal(double desv) { return processWide().normal(desv); }
void Random::normals(double* out, int n) { processWide().normals(out, n); }
void Random::save(std::ostream& out) { processWide().save(out); }
void Random::load(std::istream& in) { processWide().load(in); }
