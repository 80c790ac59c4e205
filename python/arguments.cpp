// Conversion and checking of the module's arguments: arrays, bounds, budgets.
#include "arguments.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

namespace {

std::string typeName(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

std::string reprOf(double v) { return py::repr(py::float_(v)).cast<std::string>(); }

[[noreturn]] void typeError(const std::string& message) { throw py::type_error(message); }
[[noreturn]] void valueError(const std::string& message) { throw py::value_error(message); }

// numpy's view of the value, without a copy when it already is an array;
// only integer and real dtypes are numbers here (no bool, complex, str).
py::array numericArray(py::handle value, const char* name) {
  py::array a = py::array::ensure(value);
  if (!a) typeError(std::string(name) + " must be a sequence of numbers, got " + typeName(value));
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u')
    typeError(std::string(name) + " must hold real numbers, got " + typeName(value) +
              " of dtype " + py::str(a.dtype()).cast<std::string>());
  return a;
}

std::vector<double> valuesOf(const py::array& a) {
  auto doubles = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
  if (!doubles) throw py::error_already_set();
  return std::vector<double>(doubles.data(), doubles.data() + doubles.size());
}

std::string shapeOf(const py::array& a) { return py::str(a.attr("shape")).cast<std::string>(); }

void checkLength(const py::array& a, int dim, const char* name) {
  if (a.ndim() != 1)
    valueError(std::string(name) + " must be one-dimensional, got shape " + shapeOf(a));
  if (a.shape(0) != dim)
    valueError(std::string(name) + " must have length " + std::to_string(dim) + " (the dimension), got " +
               std::to_string(a.shape(0)));
}

}  // namespace

long toInteger(py::handle value, const char* name, long lo, long hi) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
    typeError(std::string(name) + " must be an integer, got " + typeName(value));
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  const long v = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || v < lo || v > hi)
    valueError(std::string(name) + " must be between " + std::to_string(lo) + " and " +
               std::to_string(hi) + ", got " + py::str(value).cast<std::string>());
  return v;
}

bool realValue(PyObject* p, double& out) {
  if (PyFloat_Check(p)) {  // numpy.float64 too
    out = PyFloat_AS_DOUBLE(p);
    return true;
  }
  // Other real numbers (ints, numpy scalars of any width, 0-d arrays)
  // convert themselves; strings do not count, although float() parses them.
  PyNumberMethods* as_number = Py_TYPE(p)->tp_as_number;
  if (PyBool_Check(p) || PyComplex_Check(p) || as_number == nullptr || as_number->nb_float == nullptr)
    return false;
  out = PyFloat_AsDouble(p);
  if (out == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return true;
}

double toNumber(py::handle value, const char* name) {
  double v = 0.0;
  if (!realValue(value.ptr(), v))
    typeError(std::string(name) + " must be a real number, got " + typeName(value));
  return v;
}

std::vector<double> toPoint(py::handle value, int dim, const char* name) {
  const py::array a = numericArray(value, name);
  checkLength(a, dim, name);
  return valuesOf(a);
}

std::vector<double> toStart(py::handle value, int dim) {
  std::vector<double> x = toPoint(value, dim, "x0");
  for (int i = 0; i < dim; ++i)
    if (!std::isfinite(x[i]))
      valueError("x0[" + std::to_string(i) + "] is " + reprOf(x[i]) +
                 ": the start of a search must be finite");
  return x;
}

std::vector<double> toBound(py::handle value, int dim, const char* name) {
  const py::array a = numericArray(value, name);
  std::vector<double> bound;
  if (a.ndim() == 0) {
    bound.assign(dim, valuesOf(a)[0]);
  } else {
    checkLength(a, dim, name);
    bound = valuesOf(a);
  }
  // The box handler needs a finite width: an infinite side is refused as
  // NaN is (no bounds at all is the way to search without a box).
  for (int i = 0; i < dim; ++i)
    if (!std::isfinite(bound[i]))
      valueError(std::string(name) + "[" + std::to_string(i) + "] is " + reprOf(bound[i]) +
                 ": bounds must be finite (leave out lower and upper for no box)");
  return bound;
}

void checkBoxOrder(const std::vector<double>& lower, const std::vector<double>& upper) {
  for (size_t i = 0; i < lower.size(); ++i)
    if (lower[i] > upper[i])
      valueError("lower[" + std::to_string(i) + "] = " + reprOf(lower[i]) + " is above upper[" +
                 std::to_string(i) + "] = " + reprOf(upper[i]));
}

double toStepSize(py::handle value) {
  const double sigma = toNumber(value, "sigma");
  if (!(sigma > 0.0) || std::isinf(sigma))
    valueError("sigma must be positive and finite, got " + reprOf(sigma));
  return sigma;
}

py::object toArray(const double* values, int n) {
  py::array_t<double> a(n);
  if (n > 0) std::memcpy(a.mutable_data(), values, sizeof(double) * n);
  return std::move(a);
}

}  // namespace cmaes_py
