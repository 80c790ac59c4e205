// The suite's function bodies, by family, and the instance adjustments some
// of them make (each returns f - f_opt; the optimum's value is not added).
#ifndef BENCH_SUITE_FAMILIES_H
#define BENCH_SUITE_FAMILIES_H

#include "instance.h"
#include "instance_random.h"

#include <vector>

namespace bench_suite {

typedef double (*Evaluator)(const Instance& in, const double* x);
// Moves the drawn optimum where the function wants it.
typedef void (*Adjuster)(Instance& in);
// Draws what the function needs beyond x_opt, R and Q, from the instance's
// generator where those draws left it.
typedef void (*FurtherDraws)(Instance& in, InstanceRandom& random);

// z = R x for a vector.
std::vector<double> rotated(const Rotation& R, const std::vector<double>& x);
// 10 sum(1 - cos(2 pi z)) + |z|^2: the Rastrigin sum, zero at z = 0.
double rastriginSum(const std::vector<double>& z);

// Separable (separable.cpp).
double sphere(const Instance& in, const double* x);
double ellipsoid(const Instance& in, const double* x);
double rastrigin(const Instance& in, const double* x);
double bucheRastrigin(const Instance& in, const double* x);
double linearSlope(const Instance& in, const double* x);
void bucheOptimum(Instance& in);
void linearSlopeOptimum(Instance& in);

// Ill-conditioned, unimodal (ill_conditioned.cpp).
double attractiveSector(const Instance& in, const double* x);
double stepEllipsoid(const Instance& in, const double* x);
double ellipsoidRotated(const Instance& in, const double* x);
double discus(const Instance& in, const double* x);
double bentCigar(const Instance& in, const double* x);
double sharpRidge(const Instance& in, const double* x);
double differentPowers(const Instance& in, const double* x);

// Rosenbrock and its Griewank composite (rosenbrock.cpp).
double rosenbrock(const Instance& in, const double* x);
double rosenbrockRotated(const Instance& in, const double* x);
double griewankRosenbrock(const Instance& in, const double* x);
void rosenbrockOptimum(Instance& in);
void rotatedRosenbrockOptimum(Instance& in);

// Multimodal with global structure (multimodal.cpp).
double rastriginRotated(const Instance& in, const double* x);
double weierstrass(const Instance& in, const double* x);
double schaffers(const Instance& in, const double* x);
double schaffersIll(const Instance& in, const double* x);
double schwefel(const Instance& in, const double* x);
double katsuura(const Instance& in, const double* x);
double lunacek(const Instance& in, const double* x);
double ackley(const Instance& in, const double* x);
void schwefelOptimum(Instance& in);
void lunacekOptimum(Instance& in);

// Gallagher's Gaussian peaks, 101 or 21 of them (gaussian_peaks.cpp).
double gaussianPeaks(const Instance& in, const double* x);
void manyPeaks(Instance& in, InstanceRandom& random);
void fewPeaks(Instance& in, InstanceRandom& random);

}  // namespace bench_suite

#endif
