// cmaes_ls.Search over the library's CMAESAskTell.
#include "ask_tell.h"

#include "arguments.h"
#include "state_text.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

Search::Search(py::object problem, py::handle state)
    : m_problemObject(problem),
      m_stateObject(py::reinterpret_borrow<py::object>(state)),
      m_problem(problem.cast<LocalSearch&>()) {}

Search::Search(py::object problem, py::handle x0, py::handle f0, py::handle state)
    : Search(problem, state) {
  m_problem.checkedState(state);
  m_x = toStart(x0, m_problem.dim());
  const double fitness = toNumber(f0, "f0");
  m_best.start(m_x.data(), m_problem.dim(), fitness);
  begin([&](CMAESC& facade, LocalSearchParamsCMAES& record) {
    return facade.start(m_x.data(), fitness, &record, m_callbacks.get());
  });
}

Search::Search(py::object problem, py::handle state, py::handle text, py::handle best_x,
               py::handle best_f)
    : Search(problem, state) {
  m_problem.checkedState(state);
  const std::string bytes = textBytes(text, "saved search");
  const std::vector<double> best = toPoint(best_x, m_problem.dim(), "best_x");
  m_best.start(best.data(), m_problem.dim(), toNumber(best_f, "best_f"));
  m_x.assign(static_cast<size_t>(m_problem.dim()), 0.0);
  begin([&](CMAESC& facade, LocalSearchParamsCMAES& record) {
    std::istringstream in(bytes);
    return facade.resume(in, m_x.data(), &record, m_callbacks.get());
  });
}

namespace {

// The facade holds a search's callables only while it makes the search.
class CallablesWhileMaking {
public:
  CallablesWhileMaking(CMAESC& facade, SearchCallbacks& callbacks, bool observed)
      : m_facade(facade) {
    facade.setFinish(&SearchCallbacks::finish, &callbacks);
    facade.setObserver(observed ? &SearchCallbacks::observe : nullptr, &callbacks);
    facade.setNoticeHandler(&logNotice, &callbacks);
  }
  ~CallablesWhileMaking() {
    m_facade.setObserver(nullptr, nullptr);
    m_facade.setFinish(notFinish);
    m_facade.setNoticeHandler(&logNotice, nullptr);
  }
  CallablesWhileMaking(const CallablesWhileMaking&) = delete;
  CallablesWhileMaking& operator=(const CallablesWhileMaking&) = delete;

private:
  CMAESC& m_facade;
};

}  // namespace

template <class Make>
void Search::begin(Make make) {
  SearchState& record = m_problem.checkedState(m_stateObject);
  RunningSearch running(m_problem);
  m_claim.take(record, false);
  // The callables the problem has now; the search's own, for its life.
  m_callbacks = std::make_unique<SearchCallbacks>(m_problem.objective(), m_problem.finish(),
                                                  m_problem.observer(), m_problem.point(), m_best,
                                                  m_problem.dim());
  {
    const CallablesWhileMaking callables(m_problem.facade(), *m_callbacks,
                                         !m_problem.observer().is_none());
    m_run = std::make_unique<CMAESAskTell>(make(m_problem.facade(), record.record()));
  }
  m_asked.resize(static_cast<size_t>(m_run->capacity()) * m_problem.dim());
  releaseStateIfDone();
}

// A search between tell and ask, as the library's text and the best point
// so far (which the text's run again does not know).
py::tuple Search::saved() const {
  if (m_pending >= 0 && !m_run->done())
    throw py::value_error("a Search is saved (pickled) after tell, or before the first ask; "
                          "points were asked for and not told");
  std::ostringstream out;
  m_run->save(out);
  return py::make_tuple(out.str(), toArray(m_best.x.data(), m_problem.dim()), m_best.f);
}

// A search dropped before its end still reports its repeated notice.
Search::~Search() {
  if (m_callbacks) m_callbacks->flushRepeatedNotice();
}

void Search::releaseStateIfDone() {
  if (!m_run->done()) return;
  m_claim.release();
  m_callbacks->flushRepeatedNotice();
}

py::object Search::ask() {
  RunningSearch running(m_problem);
  const int k = m_run->ask(m_asked.data());
  releaseStateIfDone();
  m_callbacks->raisePending();
  m_pending = k;
  py::array_t<double> X({k, m_problem.dim()});
  if (k > 0) std::memcpy(X.mutable_data(), m_asked.data(), sizeof(double) * k * m_problem.dim());
  return std::move(X);
}

void Search::tell(py::handle values) {
  if (m_pending <= 0 && m_run->done()) {
    if (py::len(values) == 0) return;
    throw py::value_error("tell after the search ended (search.done is True): it asks for no "
                          "more points, so there are no values to tell");
  }
  if (m_pending < 0) throw py::value_error("tell before ask: ask for the points first");
  std::vector<double> fitness(static_cast<size_t>(m_pending));
  batchValues(values, m_pending, fitness.data());
  RunningSearch running(m_problem);
  m_run->tell(fitness.data());
  releaseStateIfDone();
  m_callbacks->raisePending();
  for (int i = 0; i < m_pending; ++i)
    m_best.offer(m_asked.data() + static_cast<size_t>(i) * m_problem.dim(), m_problem.dim(),
                 fitness[i]);
  m_pending = -1;
}

void Search::inject(py::handle points) {
  py::array_t<double, py::array::c_style | py::array::forcecast> rows =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(points);
  const int dim = m_problem.dim();
  if (rows && rows.ndim() == 1 && rows.shape(0) == dim) rows = rows.reshape({1, dim});
  if (!rows || rows.ndim() != 2 || rows.shape(1) != dim)
    throw py::value_error("inject takes a k x " + std::to_string(dim) +
                          " array of points (or one point of " + std::to_string(dim) + ")");
  for (py::ssize_t i = 0; i < rows.size(); ++i)
    if (!std::isfinite(rows.data()[i])) throw py::value_error("inject: the points must be finite");
  m_run->inject(rows.data(), static_cast<int>(rows.shape(0)));
}

py::tuple Search::result() const {
  const CMAESResult r = m_run->result();
  // Until done, the best point evaluated so far.
  const double* x = m_run->done() ? m_x.data() : m_best.x.data();
  return py::make_tuple(toArray(x, m_problem.dim()), r.fitness, r.evaluations, r.generations,
                        stopName(r.reason), r.improved, m_stateObject);
}

void bindSearch(py::module_& m) {
  py::class_<Search>(m, "Search",
                     "One search driven by its caller: made by LocalSearch.start; ask() for the "
                     "points of a generation, tell(values) their objective values, until done.")
      .def(py::init<py::object, py::handle, py::handle, py::handle>(), py::arg("problem"),
           py::arg("x0"), py::arg("f0"), py::arg("state"))
      .def("ask", &Search::ask)
      .def("tell", &Search::tell, py::arg("values"))
      .def("inject", &Search::inject, py::arg("points"))
      .def_property_readonly("done", &Search::done, "True once the search has ended.")
      .def("_saved", &Search::saved)
      .def_property_readonly("_problem", [](const Search& s) { return s.problem(); })
      .def_property_readonly("_state", [](const Search& s) { return s.state(); })
      .def("_result", &Search::result);
  m.def(
      "_resume_search",
      [](py::object problem, py::handle state, py::handle text, py::handle best_x,
         py::handle best_f) {
        return std::unique_ptr<Search>(new Search(problem, state, text, best_x, best_f));
      },
      py::arg("problem"), py::arg("state"), py::arg("text"), py::arg("best_x"),
      py::arg("best_f"));
}

}  // namespace cmaes_py
