// The compiled part of the package cmaes_ls (cmaes_ls._core): the
// library's CMA-ES local search for Python.
#include "ask_tell.h"
#include "generation.h"
#include "local_search.h"
#include "minimize.h"
#include "options.h"
#include "random_source.h"
#include "search_state.h"
#include "thread_guards.h"

#include <newmat/newmat.h>

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace {

// The library's own failures that are not standard exceptions (newmat's
// errors, thrown texts) arrive as RuntimeError with their text.
void translateLibraryErrors(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const NEWMAT::Exception&) {
    const char* what = NEWMAT::Exception::what();
    PyErr_SetString(PyExc_RuntimeError, what ? what : "newmat error");
  } catch (const std::string& text) {
    PyErr_SetString(PyExc_RuntimeError, text.c_str());
  } catch (const std::string* text) {
    PyErr_SetString(PyExc_RuntimeError, text ? text->c_str() : "unknown error");
    delete text;
  }
}

// The classes that the package hands out as they are show (and pickle)
// as its own: cmaes_ls.State.
void nameClassesForThePackage(py::module_& m) {
  for (const char* name : {"Generation", "State", "Search"})
    m.attr(name).attr("__module__") = "cmaes_ls";
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() =
      "The compiled part of cmaes_ls: the C++ library's CMA-ES local search, bit for bit, for "
      "numpy callers. Use it through the package cmaes_ls.";
  m.attr("__version__") = CMAES_LS_VERSION;
  py::register_exception_translator(&translateLibraryErrors);
  cmaes_py::countInterrupts();
  m.def("_note_interpreter_exit", &cmaes_py::noteInterpreterExit);
  py::module_::import("atexit").attr("register")(m.attr("_note_interpreter_exit"));
  cmaes_py::bindGeneration(m);
  cmaes_py::bindSearchState(m);
  cmaes_py::bindLocalSearch(m);
  cmaes_py::bindSearch(m);
  cmaes_py::bindMinimize(m);
  cmaes_py::bindRandomSource(m);
  cmaes_py::bindOptions(m);
  nameClassesForThePackage(m);
}
