// State: the search record as a Python object, with pickling.
#include "search_state.h"

#include "arguments.h"
#include "state_text.h"

#include <pybind11/numpy.h>

#include <sstream>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

SearchState::SearchState(int dim, double sigma)
    : m_record(std::make_unique<LocalSearchParamsCMAES>(dim, sigma)) {}

SearchState::SearchState(std::unique_ptr<LocalSearchParamsCMAES> record)
    : m_record(std::move(record)) {}

void StateClaim::take(SearchState& state, bool unlocked) {
  release();
  if (state.m_inUse)
    throw std::runtime_error(
        "cmaes_ls: this State is in use by a search that has not ended (in another thread, "
        "the one whose objective is running, or a Search not yet done); a state serves one "
        "search at a time");
  state.m_inUse = true;
  state.m_searchThread = unlocked ? std::this_thread::get_id() : std::thread::id();
  m_state = &state;
}

const LocalSearchParamsCMAES& SearchState::readable() const {
  if (m_inUse && m_searchThread != std::thread::id() &&
      m_searchThread != std::this_thread::get_id())
    throw std::runtime_error(
        "cmaes_ls: this State is being adapted by a search in another thread; read it once "
        "that search has ended");
  return *m_record;
}

void StateClaim::release() {
  if (m_state) {
    m_state->m_inUse = false;
    m_state->m_searchThread = std::thread::id();
  }
  m_state = nullptr;
}

void refuseWhileInUse(const SearchState& state, const char* what) {
  if (state.inUse())
    throw std::runtime_error(std::string("cmaes_ls: ") + what +
                             " while a search uses this State; wait for the search to end");
}

namespace {

// Copies of the record's members, so that Python never holds on to
// memory the next search rewrites.
py::object matrixOf(const NEWMAT::Matrix& m) {
  py::array_t<double> a({m.Nrows(), m.Ncols()});
  std::copy(m.Store(), m.Store() + m.Storage(), a.mutable_data());
  return std::move(a);
}

py::object vectorOf(const NEWMAT::GeneralMatrix& v) { return toArray(v.Store(), v.Storage()); }

// Pickling goes through the library's own exact text form of the record.
py::str savedText(const SearchState& s) {
  std::ostringstream out;
  s.readable().save(out);
  return out.str();
}

// A record as pickled, and nothing else: no data after its end marker (the
// loader refuses a step size that is not positive; one that grew to
// infinity or became NaN loads, and the next apply restarts it).
SearchState loadedState(py::handle text) {
  std::istringstream in(textBytes(text, "cmaes record"));
  std::unique_ptr<LocalSearchParamsCMAES> record(LocalSearchParamsCMAES::load(in));
  refuseTrailingData(in, "cmaes record");
  return SearchState(std::move(record));
}

// Unpickling fills an object made by State.__new__ (pybind11 ignores the
// call on an object that already holds a record).
void setState(py::detail::value_and_holder& self, py::handle text) {
  self.value_ptr() = new SearchState(loadedState(text));
}

std::string describe(const SearchState& s) {
  return "<cmaes_ls.State dim=" + std::to_string(s.dim()) +
         " sigma=" + py::repr(py::float_(s.readable().sigma)).cast<std::string>() + ">";
}

}  // namespace

void bindSearchState(py::module_& m) {
  py::class_<SearchState>(m, "State",
                          "The adapted strategy of one solution (step size, covariance matrix, "
                          "its decomposition and the evolution paths), carried from one apply "
                          "call to the next. Made by LocalSearch.new_state.")
      .def_property_readonly("dim", &SearchState::dim)
      .def_property_readonly("sigma", [](const SearchState& s) { return s.readable().sigma; },
                             "Global step size.")
      .def_property_readonly("maxsigma", [](const SearchState& s) { return s.readable().maxsigma; },
                             "Step size of the last improvement.")
      .def_property_readonly("B", [](const SearchState& s) { return matrixOf(s.readable().B); },
                             "Eigenvectors of C, one per column (a copy).")
      .def_property_readonly("BD", [](const SearchState& s) { return matrixOf(s.readable().BD); },
                             "B times D (a copy).")
      .def_property_readonly("C", [](const SearchState& s) { return matrixOf(s.readable().C); },
                             "Covariance matrix (a copy).")
      .def_property_readonly("D", [](const SearchState& s) { return vectorOf(s.readable().D); },
                             "Axis lengths, the diagonal of D (a copy).")
      .def_property_readonly("pc", [](const SearchState& s) { return vectorOf(s.readable().pc); },
                             "Evolution path of the covariance matrix (a copy).")
      .def_property_readonly("ps", [](const SearchState& s) { return vectorOf(s.readable().ps); },
                             "Evolution path of the step size (a copy).")
      .def(
          "reset",
          [](SearchState& s, py::handle sigma) {
            refuseWhileInUse(s, "cannot reset the state");
            s.record().reset(toStepSize(sigma));
          },
          py::arg("sigma"), "Back to identity covariance and zero paths with step size sigma.")
      .def("__getstate__", &savedText)
      .def("__setstate__", &setState, py::detail::is_new_style_constructor(), py::arg("state"))
      .def("__repr__", &describe);
}

}  // namespace cmaes_py
