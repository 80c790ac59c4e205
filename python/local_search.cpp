// cmaes_ls.LocalSearch over the library's facade.
#include "local_search.h"

#include "arguments.h"
#include "generation.h"
#include "options.h"
#include "state_text.h"

#include <pybind11/numpy.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

namespace {

int checkedDim(py::handle dim) { return static_cast<int>(toInteger(dim, "dim", 1, INT_MAX)); }

py::object checkedCallable(py::object f, const char* name) {
  if (!PyCallable_Check(f.ptr()))
    throw py::type_error(std::string(name) + " must be callable, got " + Py_TYPE(f.ptr())->tp_name);
  return f;
}

}  // namespace

bool RunningSearch::s_processWideSourceInUse = false;

RunningSearch::RunningSearch(LocalSearch& search, bool unlocked) : m_search(search) {
  if (search.m_running)
    throw std::runtime_error(
        "cmaes_ls: a search of this LocalSearch is already running (from another thread or "
        "from inside the objective); an object runs one search at a time");
  if (!search.seeded() && s_processWideSourceInUse)
    throw std::runtime_error(
        "cmaes_ls: a search on the process-wide random source is already running (from another "
        "thread or from inside the objective); give each LocalSearch a seed to run searches at "
        "the same time");
  search.m_running = true;
  search.m_searchThread = unlocked ? std::this_thread::get_id() : std::thread::id();
  if (!search.seeded()) s_processWideSourceInUse = true;
}

RunningSearch::~RunningSearch() {
  m_search.m_running = false;
  m_search.m_searchThread = std::thread::id();
  if (!m_search.seeded()) s_processWideSourceInUse = false;
}

LocalSearch::LocalSearch(py::object objective, py::handle dim, py::handle lower, py::handle upper,
                         py::handle max_evals, py::handle popsize, py::handle seed,
                         py::handle stop, py::handle vectorized, py::object executor,
                         py::handle box, py::handle update)
    : m_objective(checkedCallable(objective, "the objective")),
      m_dim(checkedDim(dim)),
      m_facade(std::make_unique<CMAESC>(&SearchCallbacks::evaluate, m_dim)),
      m_point(m_dim),
      m_finish(py::none()),
      m_observer(py::none()),
      m_lastX(py::none()),
      m_lastState(py::none()) {
  setBox(lower, upper);
  setMaxEvals(max_evals);
  CMAESOptions options = searchOptions(popsize, stop, box, update);
  setSeed(seed);
  options.source = m_source.get();
  m_facade->setOptions(options);
  if (!PyBool_Check(vectorized.ptr()))
    throw py::type_error(std::string("vectorized must be True or False, got ") +
                         Py_TYPE(vectorized.ptr())->tp_name);
  m_evaluation.vectorized = vectorized.ptr() == Py_True;
  if (!executor.is_none() && !py::hasattr(executor, "map"))
    throw py::type_error(std::string("executor must have a map method (a "
                                     "concurrent.futures.Executor), got ") +
                         Py_TYPE(executor.ptr())->tp_name);
  if (m_evaluation.vectorized && !executor.is_none())
    throw py::value_error("vectorized and executor exclude each other: the objective takes "
                          "either a whole generation or one point");
  m_evaluation.executor = executor;
  m_facade->setNoticeHandler(&logNotice, nullptr);
}

void LocalSearch::setBox(py::handle lower, py::handle upper) {
  if (lower.is_none() && upper.is_none()) return;
  if (lower.is_none() || upper.is_none())
    throw py::value_error(
        "lower and upper must be given together (leave both out for a search without a box)");
  std::vector<double> lo = toBound(lower, m_dim, "lower");
  std::vector<double> up = toBound(upper, m_dim, "upper");
  checkBoxOrder(lo, up);
  m_facade->setBounds(lo.data(), up.data());
  m_lower = std::move(lo);
  m_upper = std::move(up);
}

void LocalSearch::setSeed(py::handle seed) {
  if (seed.is_none()) return;
  m_source = std::make_unique<RandomSource>(
      static_cast<std::uint32_t>(toInteger(seed, "seed", 0, 4294967295L)));
}

py::object LocalSearch::lower() const {
  return m_lower.empty() ? py::none() : toArray(m_lower.data(), m_dim);
}

py::object LocalSearch::upper() const {
  return m_upper.empty() ? py::none() : toArray(m_upper.data(), m_dim);
}

void LocalSearch::setMaxEvals(py::handle max_evals) {
  m_maxEvals = static_cast<int>(toInteger(max_evals, "max_evals", 0, INT_MAX));
  m_facade->setMaxEval(m_maxEvals);
}

void LocalSearch::setFinish(py::object finish) {
  m_finish = finish.is_none() ? finish : checkedCallable(finish, "finish");
}

void LocalSearch::setObserver(py::object observer) {
  m_observer = observer.is_none() ? observer : checkedCallable(observer, "observer");
}

// A search running without the GIL draws from the source meanwhile: it is
// read only from that search's own thread (its callbacks) and changed only
// between searches.
std::string LocalSearch::randomState() const {
  if (m_running && m_searchThread != std::thread::id() &&
      m_searchThread != std::this_thread::get_id())
    throw std::runtime_error(
        "cmaes_ls: random_state() while a search of this LocalSearch runs in another thread; "
        "its source changes with every generation: take it once the search has ended");
  std::ostringstream out;
  if (m_source)
    m_source->save(out);
  else
    Random::save(out);
  return out.str();
}

// As the module's set_random_state: the source is left as it was when the
// text is refused.
void LocalSearch::setRandomState(py::handle text) {
  if (m_source && m_running)
    throw std::runtime_error(
        "cmaes_ls: set_random_state() while a search of this LocalSearch runs; the search "
        "draws from that source: set it once the search has ended");
  if (!m_source) {
    py::module_::import("cmaes_ls._core").attr("set_random_state")(text);
    return;
  }
  std::istringstream in(textBytes(text, "random state"));
  const RandomSource before = *m_source;
  m_source->load(in);
  try {
    refuseTrailingData(in, "random state");
  } catch (...) {
    *m_source = before;
    throw;
  }
}

SearchState LocalSearch::newState(py::handle sigma, py::handle cov) const {
  // A list, a tuple or an array of one dimension or more: step sizes per
  // coordinate; anything else is taken as one step size.
  const bool per_coordinate =
      PyList_Check(sigma.ptr()) || PyTuple_Check(sigma.ptr()) ||
      (py::isinstance<py::array>(sigma) && py::reinterpret_borrow<py::array>(sigma).ndim() > 0);
  if (per_coordinate && !cov.is_none())
    throw py::value_error("sigma as step sizes per coordinate and cov exclude each other");
  try {
    if (per_coordinate) {
      const std::vector<double> stds = toPoint(sigma, m_dim, "sigma");
      return SearchState(m_facade->newStateWithStds(1.0, stds.data()));
    }
    const double step = toStepSize(sigma);
    if (cov.is_none()) return SearchState(m_dim, step);
    py::array_t<double, py::array::c_style | py::array::forcecast> matrix =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(cov);
    if (!matrix || matrix.ndim() != 2 || matrix.shape(0) != m_dim || matrix.shape(1) != m_dim)
      throw py::value_error("cov must be a " + std::to_string(m_dim) + " x " +
                            std::to_string(m_dim) + " matrix");
    return SearchState(m_facade->newStateWithCovariance(step, matrix.data()));
  } catch (const std::invalid_argument& e) {
    throw py::value_error(e.what());
  }
}

SearchState& LocalSearch::checkedState(py::handle given) const {
  if (!py::isinstance<SearchState>(given))
    throw py::type_error(std::string("state must be a cmaes_ls.State (from new_state), got ") +
                         Py_TYPE(given.ptr())->tp_name);
  SearchState& state = given.cast<SearchState&>();
  if (state.dim() != m_dim)
    throw py::value_error("the state has dimension " + std::to_string(state.dim()) +
                          ", this search has dimension " + std::to_string(m_dim));
  return state;
}

// The callables as they are now, held until the search ends: one that the
// objective reassigns (or drops) stays alive, and the new setting applies
// from the next search.
std::unique_ptr<SearchCallbacks> LocalSearch::callbacksNow() {
  auto callbacks = std::make_unique<SearchCallbacks>(m_objective, m_finish, m_observer, m_point,
                                                     m_best, m_dim);
  m_facade->setFinish(&SearchCallbacks::finish, callbacks.get());
  m_facade->setObserver(m_observer.is_none() ? nullptr : &SearchCallbacks::observe,
                        callbacks.get());
  m_facade->setNoticeHandler(&logNotice, callbacks.get());
  installBatch(*callbacks);
  return callbacks;
}

void LocalSearch::installBatch(SearchCallbacks& callbacks) {
  if (!m_evaluation.vectorized && m_evaluation.executor.is_none()) return;
  m_facade->setBatchObjective([this, &callbacks](const double* points, int count, int /*dim*/,
                                                 double* fitness) {
    evaluateBatch(callbacks, points, count, fitness);
  });
}

namespace {

// The values of the rows of X through executor.map. A client whose map gives
// futures and whose gather turns them into values (dask's Client) is asked
// for them; other futures are refused with what to pass instead.
py::object executorValues(py::object executor, py::object objective, py::object X) {
  py::object list = py::module_::import("builtins").attr("list");
  const bool gathers = py::hasattr(executor, "gather") && py::hasattr(executor, "submit");
  py::object map = executor.attr("map"), points = X, gather = py::none();
  if (gathers) {
    points = list(X);
    gather = executor.attr("gather");
  }
  py::object mapped;
  {
    const StopIfEndingOnUnwind unwinding;
    mapped = list(map(objective, points));
    if (gathers) mapped = list(gather(mapped));
  }
  if (gathers) return mapped;
  for (py::handle value : mapped) {
    double number = 0.0;
    if (!realValue(value.ptr(), number) && py::hasattr(value, "result"))
      throw py::type_error(std::string("executor.map gave ") + Py_TYPE(value.ptr())->tp_name +
                           " objects, not values: pass an executor whose map returns the "
                           "values (for a dask Client, client.get_executor(), or the client "
                           "itself)");
  }
  return mapped;
}

}  // namespace

void LocalSearch::evaluateBatch(SearchCallbacks& callbacks, const double* points, int count,
                                double* fitness) {
  const Interpreter python(callbacks.unlocked);
  callbacks.raisePending();
  py::array_t<double> X({count, m_dim});
  if (count > 0) std::memcpy(X.mutable_data(), points, sizeof(double) * count * m_dim);
  X.attr("flags").attr("writeable") = false;
  py::object returned;
  const StopIfEndingOnUnwind unwinding;
  if (m_evaluation.vectorized)
    returned = callbacks.objective(X);
  else
    returned = executorValues(m_evaluation.executor, callbacks.objective, X);
  batchValues(returned, count, fitness);
  for (int i = 0; i < count; ++i) m_best.offer(points + static_cast<size_t>(i) * m_dim, m_dim, fitness[i]);
}

namespace {

// The facade's observer for the length of one search: a borrowed pointer
// to callables that the search itself holds.
class CallbacksFor {
public:
  explicit CallbacksFor(CMAESC& facade) : m_facade(facade) {}
  ~CallbacksFor() {
    m_facade.setObserver(nullptr, nullptr);
    m_facade.setFinish(notFinish);
    m_facade.setBatchObjective(static_cast<tCMAESBatchEval>(nullptr));
    m_facade.setNoticeHandler(&logNotice, nullptr);
  }
  CallbacksFor(const CallbacksFor&) = delete;
  CallbacksFor& operator=(const CallbacksFor&) = delete;

private:
  CMAESC& m_facade;
};

}  // namespace

py::tuple LocalSearch::apply(py::handle x0, py::handle f0, py::handle given) {
  SearchState& state = checkedState(given);
  std::vector<double> x = toStart(x0, m_dim);
  double fitness = toNumber(f0, "f0");

  RunningSearch running(*this, seeded());
  const StateClaim claim(state, seeded());
  m_best.start(x.data(), m_dim, fitness);
  CallbacksFor resetting(*m_facade);
  const std::unique_ptr<SearchCallbacks> callbacks = callbacksNow();
  const RepeatedNoticeAtEnd repeated(*callbacks);
  if (seeded()) {
    // A search with its own source may run beside others: the library
    // works without the GIL, and each call into Python takes it. One on
    // the process-wide source runs alone and keeps the GIL, which saves
    // taking it again for every objective call.
    callbacks->unlocked = true;
    const WithoutGIL unlocked;
    m_facade->apply(x.data(), &fitness, callbacks.get(), &state.record());
  } else {
    m_facade->apply(x.data(), &fitness, callbacks.get(), &state.record());
  }
  py::object best = toArray(x.data(), m_dim);
  m_lastX = best;
  m_lastState = py::reinterpret_borrow<py::object>(given);
  m_haveResult = true;
  return py::make_tuple(best, fitness);
}

void LocalSearch::runDriven(const std::vector<double>& x0, double f0,
                            const std::function<void(void* eval_options)>& body) {
  RunningSearch running(*this);
  m_best.start(x0.data(), m_dim, f0);
  CallbacksFor resetting(*m_facade);
  const std::unique_ptr<SearchCallbacks> callbacks = callbacksNow();
  if (seeded()) {
    callbacks->unlocked = true;
    py::gil_scoped_release unlocked;
    body(callbacks.get());
  } else {
    body(callbacks.get());
  }
}

void LocalSearch::setThreads(py::handle threads) {
  m_facade->setThreads(static_cast<int>(toInteger(threads, "threads", 1, INT_MAX)));
}

void LocalSearch::setDecompositionInterval(py::handle generations) {
  m_facade->setDecompositionInterval(
      static_cast<int>(toInteger(generations, "decomposition_interval", -1, INT_MAX)));
}

py::object LocalSearch::lastResult() const {
  if (!m_haveResult) return py::none();
  const CMAESResult r = m_facade->lastResult();
  return py::make_tuple(m_lastX, r.fitness, r.evaluations, r.generations, stopName(r.reason),
                        r.improved, m_lastState);
}

py::tuple LocalSearch::bestSoFar() const {
  if (m_best.x.empty()) return py::make_tuple(py::none(), py::none());
  return py::make_tuple(toArray(m_best.x.data(), m_dim), m_best.f);
}

void bindLocalSearch(py::module_& m) {
  py::class_<LocalSearch>(m, "LocalSearch",
                          "The compiled part of cmaes_ls.LocalSearch; use that class.")
      .def(py::init<py::object, py::handle, py::handle, py::handle, py::handle, py::handle,
                    py::handle, py::handle, py::handle, py::object, py::handle, py::handle>(),
           py::arg("f"), py::arg("dim"), py::arg("lower") = py::none(),
           py::arg("upper") = py::none(), py::arg("max_evals") = 1000,
           py::arg("popsize") = py::none(), py::arg("seed") = py::none(),
           py::arg("stop") = py::none(), py::arg("vectorized") = false,
           py::arg("executor") = py::none(), py::arg("box") = "classic",
           py::arg("update") = "classic")
      .def("new_state", &LocalSearch::newState, py::arg("sigma"), py::arg("cov") = py::none())
      .def("apply", &LocalSearch::apply, py::arg("x0"), py::arg("f0"), py::arg("state"))
      .def("random_state", &LocalSearch::randomState)
      .def("set_random_state", &LocalSearch::setRandomState, py::arg("state"))
      .def("_last_result", &LocalSearch::lastResult)
      .def("_best_so_far", &LocalSearch::bestSoFar)
      .def("_set_threads", &LocalSearch::setThreads, py::arg("threads"))
      .def("_set_decomposition_interval", &LocalSearch::setDecompositionInterval,
           py::arg("generations"))
      .def_property_readonly("dim", &LocalSearch::dim)
      .def_property_readonly("f", &LocalSearch::objective)
      .def_property_readonly("lower", &LocalSearch::lower, "Lower bounds (a copy) or None.")
      .def_property_readonly("upper", &LocalSearch::upper, "Upper bounds (a copy) or None.")
      .def_property("max_evals", &LocalSearch::maxEvals, &LocalSearch::setMaxEvals,
                    "Objective calls per apply.")
      .def_property("finish", &LocalSearch::finish, &LocalSearch::setFinish,
                    "None, or finish(best) -> bool, asked before each generation with the best "
                    "fitness so far; true ends the search. A search uses the predicate set "
                    "when its apply began: setting another during the search takes effect at "
                    "the next apply.")
      .def_property("observer", &LocalSearch::observer, &LocalSearch::setObserver,
                    "None, or observer(g), called after each generation with a Generation. A "
                    "search uses the observer set when its apply began: setting another during "
                    "the search takes effect at the next apply.");
}

}  // namespace cmaes_py
