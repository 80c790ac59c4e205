// The calls from the library into Python.
#include "callbacks.h"

#include "arguments.h"
#include "generation.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

PointArray::PointArray(int dim) : m_dim(dim) {}

void PointArray::renew() {
  py::array_t<double> a(m_dim);
  m_data = a.mutable_data();
  a.attr("flags").attr("writeable") = false;
  m_array = std::move(a);
}

PyObject* PointArray::holding(const double* x) {
  // Only this object refers to the array: nobody can see it change.
  if (!m_array || Py_REFCNT(m_array.ptr()) != 1) renew();
  std::memcpy(m_data, x, sizeof(double) * m_dim);
  return m_array.ptr();
}

void BestSoFar::start(const double* x0, int dim, double f0) {
  x.assign(x0, x0 + dim);
  f = f0;
}

void BestSoFar::offer(const double* point, int dim, double value) {
  if (value < f || (f != f && value == value)) {
    std::memcpy(x.data(), point, sizeof(double) * dim);
    f = value;
  }
}

double objectiveValue(PyObject* result) {
  // An array of several values (a vector objective, or a forgotten sum)
  // would otherwise meet numpy's own message about size-1 arrays.
  if (py::isinstance<py::array>(result)) {
    const py::array values = py::reinterpret_borrow<py::array>(result);
    if (values.size() != 1)
      throw py::type_error("the objective must return one real number, got an array of " +
                           std::to_string(values.size()) + " values (shape " +
                           py::str(values.attr("shape")).cast<std::string>() + ")");
  }
  double v = 0.0;
  if (!realValue(result, v))
    throw py::type_error(std::string("the objective must return a real number, got ") +
                         Py_TYPE(result)->tp_name);
  return v;
}

void batchValues(py::handle returned, int count, double* fitness) {
  py::array values = py::array::ensure(returned);
  if (!values || (values.dtype().kind() != 'f' && values.dtype().kind() != 'i' &&
                  values.dtype().kind() != 'u'))
    throw py::type_error(std::string("the objective must return a sequence of real numbers, got ") +
                         Py_TYPE(returned.ptr())->tp_name);
  if (values.ndim() != 1 || values.shape(0) != count)
    throw py::value_error("the objective must return " + std::to_string(count) +
                          " values (one per point), got shape " +
                          py::str(values.attr("shape")).cast<std::string>());
  auto doubles = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!doubles) throw py::error_already_set();
  std::memcpy(fitness, doubles.data(), sizeof(double) * count);
}

SearchCallbacks::SearchCallbacks(py::object objective_, py::object finish_, py::object observer_,
                                 PointArray& point_, BestSoFar& best_, int dim_)
    : objective(std::move(objective_)),
      finishing(std::move(finish_)),
      observer(std::move(observer_)),
      point(point_),
      best(best_),
      dim(dim_) {
  countInterrupts();
  interruptsSeen = interruptsSoFar();
}

void SearchCallbacks::raisePending() {
  if (!pending) return;
  py::error_already_set error = std::move(*pending);
  pending.reset();
  throw error;
}

double SearchCallbacks::evaluate(double* x, int /*n*/, void* data) {
  SearchCallbacks& s = *static_cast<SearchCallbacks*>(data);
  const Interpreter python(s.unlocked);
  s.raisePending();
  PyObject* result = PyObject_CallOneArg(s.objective.ptr(), s.point.holding(x));
  if (result == nullptr) throw py::error_already_set();
  const py::object owned = py::reinterpret_steal<py::object>(result);
  const double value = objectiveValue(result);
  s.best.offer(x, s.dim, value);
  return value;
}

// Asked before every generation: it first lets Python handle pending
// signals, so that Ctrl-C ends even a search whose objective never returns
// to the interpreter's loop, at a generation's boundary; a search in another
// thread than the main one ends as well when the main thread got its
// KeyboardInterrupt.
bool SearchCallbacks::finish(double best, void* data) {
  SearchCallbacks& s = *static_cast<SearchCallbacks*>(data);
  const Interpreter python(s.unlocked);
  s.raisePending();
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  raiseIfInterruptedSince(s.interruptsSeen);
  if (s.finishing.is_none()) return false;
  const py::float_ value(best);
  const StopIfEndingOnUnwind unwinding;
  PyObject* result = PyObject_CallOneArg(s.finishing.ptr(), value.ptr());
  if (result == nullptr) throw py::error_already_set();
  const py::object owned = py::reinterpret_steal<py::object>(result);
  const int truth = PyObject_IsTrue(result);
  if (truth < 0) throw py::error_already_set();
  return truth == 1;
}

void SearchCallbacks::observe(const CMAESGeneration& g, void* data) {
  SearchCallbacks& s = *static_cast<SearchCallbacks*>(data);
  const Interpreter python(s.unlocked);
  if (s.observer.is_none()) return;
  py::object figures = py::cast(Generation(g));
  const StopIfEndingOnUnwind unwinding;
  PyObject* result = PyObject_CallOneArg(s.observer.ptr(), figures.ptr());
  if (result == nullptr) throw py::error_already_set();
  Py_DECREF(result);
}

namespace {

void logWarning(const std::string& text) {
  py::object logger = py::module_::import("logging").attr("getLogger")("cmaes_ls");
  py::object warning = logger.attr("warning");
  const py::str format("%s"), message(text);
  const StopIfEndingOnUnwind unwinding;
  PyObject* result = PyObject_CallFunctionObjArgs(warning.ptr(), format.ptr(), message.ptr(),
                                                  nullptr);
  if (result == nullptr) throw py::error_already_set();
  Py_DECREF(result);
}

}  // namespace

// With the GIL held. An exception raised by logging here has nowhere to go.
void SearchCallbacks::flushRepeatedNotice() {
  std::vector<std::string> lines;
  for (const std::string& text : repeatedNotices) {
    const int repeats = noticeRepeats[text];
    lines.push_back(text + " (repeated " + std::to_string(repeats) +
                    (repeats == 1 ? " more time" : " more times") + " in this search)");
  }
  noticeRepeats.clear();
  repeatedNotices.clear();
  try {
    for (const std::string& line : lines) logWarning(line);
  } catch (py::error_already_set& e) {
    e.discard_as_unraisable("cmaes_ls notice");
  }
}

// The library may give a notice where it cannot take an exception: one
// raised by logging (a signal's, most often) is kept for the search's next
// call into Python, or reported as unraisable outside a search. A safeguard
// can give the same notice in every generation: a search logs it once, and
// its count at the end.
void logNotice(const char* text, void* data) {
  auto* search = static_cast<SearchCallbacks*>(data);
  if (search != nullptr) {
    const auto seen = search->noticeRepeats.find(text);
    if (seen != search->noticeRepeats.end()) {
      if (seen->second++ == 0) search->repeatedNotices.push_back(text);
      return;
    }
    search->noticeRepeats.emplace(text, 0);
  }
  const Interpreter python(search == nullptr || search->unlocked);
  try {
    logWarning(text);
  } catch (py::error_already_set& e) {
    if (search != nullptr && !search->pending)
      search->pending.emplace(std::move(e));
    else
      e.discard_as_unraisable("cmaes_ls notice");
  }
}

}  // namespace cmaes_py
