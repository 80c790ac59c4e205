// Types of the evolution strategy program.
#ifndef EE_ML_DEFINE_H
#define EE_ML_DEFINE_H

typedef double TipoGen;
typedef TipoGen *TipoCromosoma;

// One individual of the parent or child population.
typedef struct {
  TipoCromosoma Gene;
  double fitness;
} STRUCTURE;

// Best individual of the run; Gen is the generation (from 1) that found it.
typedef struct {
  TipoCromosoma Gene;
  double fitness;
  int Gen;
} BESTSTRUCT;

typedef double (*TipoEval)(TipoGen *x, int n);

#endif
