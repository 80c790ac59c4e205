// LocalSearch's keyword arguments as the library's CMAESOptions.
#include "options.h"

#include "arguments.h"

#include <climits>
#include <cmath>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

namespace {

// A stop rule's threshold: a non-negative finite number (0: off).
double stopThreshold(py::handle value, const std::string& name) {
  const double v = toNumber(value, ("stop[\"" + name + "\"]").c_str());
  if (!(v >= 0.0) || std::isinf(v))
    throw py::value_error("stop[\"" + name + "\"] must be a non-negative finite number (0: off), got " +
                          py::repr(py::float_(v)).cast<std::string>());
  return v;
}

}  // namespace

CMAESStopRules stopRules(py::handle stop, const CMAESStopRules& base) {
  CMAESStopRules rules = base;
  if (stop.is_none()) return rules;
  if (!PyDict_Check(stop.ptr()))
    throw py::type_error(std::string("stop must be a dict of stop rules, got ") +
                         Py_TYPE(stop.ptr())->tp_name);
  for (auto item : py::reinterpret_borrow<py::dict>(stop)) {
    const std::string name = py::str(item.first).cast<std::string>();
    if (name == "tolfun") rules.tolfun = stopThreshold(item.second, name);
    else if (name == "tolx") rules.tolx = stopThreshold(item.second, name);
    else if (name == "tolupsigma") rules.tolupsigma = stopThreshold(item.second, name);
    else if (name == "max_condition") rules.max_condition = stopThreshold(item.second, name);
    else if (name == "stagnation")
      rules.stagnation = static_cast<int>(toInteger(item.second, "stop[\"stagnation\"]", 0, INT_MAX));
    else
      throw py::value_error("stop has no rule " + py::repr(item.first).cast<std::string>() +
                            " (the rules: tolfun, tolx, tolupsigma, stagnation, max_condition)");
  }
  return rules;
}

namespace {

// One of the names of a choice, as its value.
template <class Choice>
Choice namedChoice(py::handle value, const char* argument,
                   std::initializer_list<std::pair<const char*, Choice>> names) {
  std::string list;
  if (PyUnicode_Check(value.ptr())) {
    const std::string given = value.cast<std::string>();
    for (const auto& n : names)
      if (given == n.first) return n.second;
  }
  for (const auto& n : names) list += std::string(list.empty() ? "" : ", ") + "'" + n.first + "'";
  if (!PyUnicode_Check(value.ptr()))
    throw py::type_error(std::string(argument) + " must be one of " + list + ", got " +
                         Py_TYPE(value.ptr())->tp_name);
  throw py::value_error(std::string(argument) + " must be one of " + list + ", got " +
                        py::repr(value).cast<std::string>());
}

}  // namespace

CMAESOptions searchOptions(py::handle popsize, py::handle stop, py::handle box,
                           py::handle update) {
  CMAESOptions options;
  // At least 3: with 2 offspring the library's flat-fitness check reads
  // past the generation's values.
  if (!popsize.is_none())
    options.lambda = static_cast<int>(toInteger(popsize, "popsize", 3, INT_MAX));
  options.stop = stopRules(stop, CMAESStopRules());
  options.box_handling = namedChoice<CMAESBoxHandling>(
      box, "box",
      {{"classic", CMAESBoxHandling::classic},
       {"transform", CMAESBoxHandling::transform},
       {"resample", CMAESBoxHandling::resample}});
  options.update = namedChoice<CMAESUpdate>(
      update, "update", {{"classic", CMAESUpdate::classic}, {"current", CMAESUpdate::current}});
  return options;
}

}  // namespace cmaes_py
