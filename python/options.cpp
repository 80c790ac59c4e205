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

// The names of the rules, "a, b, ...", for the error of an unknown one.
std::string ruleNames() {
  std::string names;
  for (const CMAESStopRule& rule : stopRuleTable())
    names += (names.empty() ? "" : ", ") + std::string(rule.name);
  return names;
}

// A count of generations (or a switch, 0 or 1), 0: off.
int stopCount(py::handle value, const std::string& name, long most) {
  return static_cast<int>(toInteger(value, ("stop[\"" + name + "\"]").c_str(), 0, most));
}

// pycma's further rules (not rows of the library's table yet), by their
// names; false for another name.
bool furtherRule(const std::string& name, py::handle value, CMAESStopRules& rules) {
  if (name == "ftarget") {  // any number: off at -infinity
    rules.ftarget = toNumber(value, "stop[\"ftarget\"]");
    if (std::isnan(rules.ftarget)) throw py::value_error("stop[\"ftarget\"] must be a number");
  } else if (name == "maxiter") rules.maxiter = stopCount(value, name, INT_MAX);
  else if (name == "timeout") rules.timeout = stopThreshold(value, name);
  else if (name == "tolfunhist") rules.tolfunhist = stopThreshold(value, name);
  else if (name == "tolflatfitness") rules.tolflatfitness = stopCount(value, name, INT_MAX);
  else if (name == "tolfacupx") rules.tolfacupx = stopThreshold(value, name);
  else if (name == "tolstagnation") rules.tolstagnation = stopCount(value, name, INT_MAX);
  else if (name == "noeffectaxis") rules.noeffectaxis = stopCount(value, name, 1);
  else if (name == "noeffectcoord") rules.noeffectcoord = stopCount(value, name, 1);
  else return false;
  return true;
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
    const CMAESStopRule* rule = findStopRule(name);
    if (rule == nullptr && furtherRule(name, item.second, rules)) continue;
    if (rule == nullptr)
      throw py::value_error("stop has no rule " + py::repr(item.first).cast<std::string>() +
                            " (the rules: " + ruleNames() + ") nor is it one of pycma's "
                            "further ones (ftarget, maxiter, timeout, tolfunhist, "
                            "tolflatfitness, tolfacupx, tolstagnation, noeffectaxis, "
                            "noeffectcoord)");
    const std::string key = "stop[\"" + name + "\"]";
    if (rule->kind == CMAESStopKind::count)
      rules.*rule->count = static_cast<int>(toInteger(item.second, key.c_str(), 0, INT_MAX));
    else
      rules.*rule->threshold = stopThreshold(item.second, name);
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

namespace cmaes_py {

void bindOptions(py::module_& m) {
  m.def(
      "stop_rules",
      [] {
        py::list rows;
        for (const CMAESStopRule& rule : stopRuleTable())
          rows.append(py::make_tuple(rule.name, rule.reason_name,
                                     rule.kind == CMAESStopKind::count ? "count" : "threshold",
                                     rule.meaning));
        return py::tuple(rows);
      },
      "The library's stop rules in the order a search tests them: (name, reason, kind, "
      "meaning) each.");
  m.def(
      "default_popsize", [](py::handle n) {
        return defaultPopulationSize(static_cast<int>(toInteger(n, "n", 1, INT_MAX)));
      },
      py::arg("n"), "The default offspring per generation in dimension n: 4 + floor(3 ln n).");
}

}  // namespace cmaes_py
