// The run state, listed once: global.h defines every variable of this list
// and extern.h declares it. Each entry is X(type, name, initialiser), the
// initialiser empty for the variables that start zero-filled.
#ifndef EE_ML_VARIABLES_GLOBALES_H
#define EE_ML_VARIABLES_GLOBALES_H

#define VARIABLES_GLOBALES(X)                    \
  X(int, n_x, )                                  \
  X(int, n_gen_ee, )                             \
  X(int, Mu, )                                   \
  X(int, Landa, )                                \
  X(int, n_sigma, )                              \
  X(int, n_alfa, )                               \
  X(int, Omega_x, )                              \
  X(int, Omega_sigma, )                          \
  X(int, Omega_alfa, )                           \
  X(int, Delta_x, )                              \
  X(int, Delta_sigma, )                          \
  X(int, Delta_alfa, )                           \
  X(float, semilla, )                            \
  X(uint32_t, Seed, )                            \
  X(float, MAX, )                                \
  X(float, MIN, )                                \
  X(TipoEval, eval, )                            \
  X(int, n_total, )                              \
  X(float, Tau_0, )                              \
  X(float, Tau, )                                \
  X(float, Tau_1, )                              \
  X(int, nl_alfa, )                              \
  X(int, nm_alfa, )                              \
  X(STRUCTURE *, Padres, )                       \
  X(STRUCTURE *, Hijos, )                        \
  X(BESTSTRUCT, Best_guy, )                      \
  X(int *, indices_recombinacion, )              \
  X(float *, Z, )                                \
  X(FILE *, fp, )                                \
  /* The command line may change these two. */  \
  X(const char *, FicheroEntrada, = "entrada.dat") \
  X(int, IntervaloProgreso, = 20)

#endif
