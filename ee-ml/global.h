// Definitions of the run state, from the one list in variables_globales.h.
// Included by main.cpp only; every other source sees these through extern.h.
#ifndef EE_ML_GLOBAL_H
#define EE_ML_GLOBAL_H

#include <cstdint>
#include <cstdio>

#include "define.h"
#include "extern.h"

#include "variables_globales.h"

#define EE_ML_DEFINE(tipo, nombre, inicial) tipo nombre inicial;
VARIABLES_GLOBALES(EE_ML_DEFINE)
#undef EE_ML_DEFINE

#endif
