// Deprecated spelling, kept for the 1.x releases and removed in 2.0: the
// box handler's history of fitness spreads is internal to the library
// (box/spread_history.h), and <cmaes_ls/cmaescb.h> no longer needs it.
// Code that includes this header gets the same class as before.
#ifndef CMAES_SPREAD_HISTORY_FORWARD_H
#define CMAES_SPREAD_HISTORY_FORWARD_H

#pragma message("<cmaes_ls/spread_history.h> is deprecated and goes in 2.0: the history is internal to the library")
#include "box/spread_history.h"

#endif
