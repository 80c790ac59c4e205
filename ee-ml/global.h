// Definitions of the run state. Included by main.cpp only; every other
// source sees these through extern.h.
#ifndef EE_ML_GLOBAL_H
#define EE_ML_GLOBAL_H

#include <cstdint>
#include <cstdio>

#include "define.h"
#include "extern.h"

int n_x;
int n_gen_ee;
int Mu;
int Landa;
int n_sigma;
int n_alfa;
int Omega_x, Omega_sigma, Omega_alfa;
int Delta_x, Delta_sigma, Delta_alfa;
float semilla;
uint32_t Seed;
float MAX, MIN;
TipoEval eval;
int n_total;
float Tau_0, Tau, Tau_1;
int nl_alfa, nm_alfa;
STRUCTURE *Padres;
STRUCTURE *Hijos;
BESTSTRUCT Best_guy;
int *indices_recombinacion;
float *Z;
FILE *fp;
// The command line may change these two; without options they stay so.
const char *FicheroEntrada = "entrada.dat";
int IntervaloProgreso = 20;

#endif
