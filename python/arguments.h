// Checks and conversions of the values a Python caller hands over: every
// wrong type, length or value becomes a TypeError or ValueError that names
// the argument, before the library sees anything.
#ifndef CMAES_LS_PY_ARGUMENTS_H
#define CMAES_LS_PY_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <vector>

namespace cmaes_py {

// A Python int (or anything with __index__, but not a bool) in [lo, hi].
long toInteger(pybind11::handle value, const char* name, long lo, long hi);

// A real number: float, int or a numpy scalar; TypeError for anything else.
double toNumber(pybind11::handle value, const char* name);

// The value of a real number into out, or false for anything else (bool,
// complex, str, None, a sequence); a failing conversion leaves as
// error_already_set.
bool realValue(PyObject* value, double& out);

// A sequence of exactly dim real numbers, as float64 values.
std::vector<double> toPoint(pybind11::handle value, int dim, const char* name);

// A search's start: a point of dim finite real numbers (a NaN or infinite
// coordinate would spend the whole budget on points the objective never sees).
std::vector<double> toStart(pybind11::handle value, int dim);

// A scalar (repeated dim times) or a sequence of dim finite real numbers.
std::vector<double> toBound(pybind11::handle value, int dim, const char* name);

// lower[i] <= upper[i] for every coordinate.
void checkBoxOrder(const std::vector<double>& lower, const std::vector<double>& upper);

// A positive, finite step size.
double toStepSize(pybind11::handle value);

// A new float64 array holding a copy of the values.
pybind11::object toArray(const double* values, int n);

}  // namespace cmaes_py

#endif
