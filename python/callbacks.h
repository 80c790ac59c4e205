// The library calls plain functions; these bridge them to the Python
// callables of one search (objective, stop predicate, observer, batch
// objective, notices), each taking the GIL for its call.
#ifndef CMAES_LS_PY_CALLBACKS_H
#define CMAES_LS_PY_CALLBACKS_H

#include "thread_guards.h"

#include <cmaes_ls/cmaes.h>

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cmaes_py {

// The read-only float64 array handed to the objective. One array is
// reused for as long as no caller keeps a reference to it; an objective
// that keeps its argument gets a fresh array next time, so a kept array
// never changes.
class PointArray {
public:
  explicit PointArray(int dim);
  // The array, holding a copy of x[0 .. dim-1].
  PyObject* holding(const double* x);

private:
  void renew();
  int m_dim;
  pybind11::object m_array;
  double* m_data = nullptr;
};

// The best point evaluated so far in one search, the start's included:
// what an exception raised in the middle of a search carries out.
struct BestSoFar {
  std::vector<double> x;
  double f = 0.0;
  void start(const double* x0, int dim, double f0);
  void offer(const double* point, int dim, double value);
};

// The callables of one search, held (strong references) from its start to
// its end, so that reassigning them meanwhile frees nothing in use.
struct SearchCallbacks {
  SearchCallbacks(pybind11::object objective, pybind11::object finish, pybind11::object observer,
                  PointArray& point, BestSoFar& best, int dim);

  // Match the library's function types; data is the SearchCallbacks. A
  // Python exception leaves as error_already_set.
  static double evaluate(double* x, int n, void* data);
  static bool finish(double best, void* data);
  static void observe(const CMAESGeneration& g, void* data);

  pybind11::object objective, finishing, observer;
  // True while the search runs without the GIL: each call takes it then.
  bool unlocked = false;
  // The Ctrl-Cs counted when the search last looked (see finish).
  long interruptsSeen = 0;
  PointArray& point;
  BestSoFar& best;
  int dim;
  // An exception raised while a notice was logged (KeyboardInterrupt, when
  // the signal arrives then), raised again at the next call from the search.
  std::optional<pybind11::error_already_set> pending;
  void raisePending();
  // A notice given before in this search is counted, not logged again: the
  // counts go out when the search ends, one line per repeated notice.
  std::unordered_map<std::string, int> noticeRepeats;
  std::vector<std::string> repeatedNotices;  // in the order first repeated
  void flushRepeatedNotice();
};

// Logs a search's repeated notice when the search ends, however it ends;
// made with the GIL held, and destroyed with it.
class RepeatedNoticeAtEnd {
public:
  explicit RepeatedNoticeAtEnd(SearchCallbacks& callbacks) : m_callbacks(callbacks) {}
  ~RepeatedNoticeAtEnd() { m_callbacks.flushRepeatedNotice(); }
  RepeatedNoticeAtEnd(const RepeatedNoticeAtEnd&) = delete;
  RepeatedNoticeAtEnd& operator=(const RepeatedNoticeAtEnd&) = delete;

private:
  SearchCallbacks& m_callbacks;
};

// The GIL for one call into Python from a search that runs without it.
class Interpreter {
public:
  explicit Interpreter(bool unlocked) {
    if (!unlocked) return;
    stopIfInterpreterEnding();
    m_gil.emplace();
  }
  // A thread the interpreter ends inside a call unwinds through here.
  ~Interpreter() {
    if (m_gil) stopIfUnwoundByInterpreterEnd();
  }

private:
  std::optional<pybind11::gil_scoped_acquire> m_gil;
};

// The objective's or predicate's return value as a double; TypeError for
// anything that is not a real number.
double objectiveValue(PyObject* result);

// The values a batch objective returned for count points, into fitness.
void batchValues(pybind11::handle returned, int count, double* fitness);

// Sends one library notice to the logger cmaes_ls at level WARNING; data
// is the search's SearchCallbacks, or null outside a search.
void logNotice(const char* text, void* data);

}  // namespace cmaes_py

#endif
