// The module cmaes_ls: the library's CMA-ES local search for Python.
#include "generation.h"
#include "local_search.h"
#include "random_source.h"
#include "search_state.h"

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

}  // namespace

PYBIND11_MODULE(cmaes_ls, m) {
  m.doc() =
      "CMA-ES local search with a persistent state per solution: the C++ library's search, "
      "bit for bit, for numpy callers.";
  py::register_exception_translator(&translateLibraryErrors);
  cmaes_py::bindGeneration(m);
  cmaes_py::bindSearchState(m);
  cmaes_py::bindLocalSearch(m);
  cmaes_py::bindRandomSource(m);
}
