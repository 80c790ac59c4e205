// COCO's legacy instance generator of the bbob suite, as its documentation
// and public code describe it: a Park-Miller generator behind a 32-entry
// shuffle table, Box-Muller normals, rotations by Gram-Schmidt, x_opt and
// f_opt from the function and instance numbers.
#ifndef BENCH_SUITE_BBOB_LEGACY_RANDOM_H
#define BENCH_SUITE_BBOB_LEGACY_RANDOM_H

#include <vector>

namespace bench_suite {
namespace bbob {

// A dim x dim matrix, row major: m[i * dim + j] is row i, column j.
typedef std::vector<double> Matrix;

// n uniforms in (0, 1) from the seed (a seed below 1 counts as 1).
std::vector<double> uniforms(int n, long seed);
// n normals: sqrt(-2 log u_i) cos(2 pi u_{n+i}) from 2n uniforms.
std::vector<double> normals(int n, long seed);
// dim * dim normals read column by column, their columns made orthonormal
// in order by classical Gram-Schmidt.
Matrix rotation(long seed, int dim);
// 8 floor(10^4 u) / 10^4 - 4 per coordinate; an exact 0 becomes -1e-5.
std::vector<double> optimum(long seed, int dim);
// 100 g1 / g2 rounded to two decimals and clamped to [-1000, 1000], g1 and
// g2 the first normals of two consecutive seeds of the function's seed.
double offset(int function, int instance);
// The seed of a function's instance: function + 10000 instance, where
// Bueche-Rastrigin (4) takes the Rastrigin's (3) and Schaffers' ill
// conditioned form (18) takes that of 17.
long instanceSeed(int function, int instance);

}  // namespace bbob
}  // namespace bench_suite

#endif
