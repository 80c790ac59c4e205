#include "random_source.h"

#include "arguments.h"

#include <cmaes_ls/random.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

namespace {

std::string savedRandomState() {
  std::ostringstream out;
  Random::save(out);
  return out.str();
}

void loadRandomState(py::handle text) {
  if (!py::isinstance<py::str>(text))
    throw py::type_error(std::string("a random state is a str, got ") + Py_TYPE(text.ptr())->tp_name);
  std::istringstream in(text.cast<std::string>());
  Random::load(in);
}

}  // namespace

void bindRandomSource(py::module_& m) {
  m.def(
      "seed",
      [](py::handle seed) {
        Random::setSeed(static_cast<std::uint32_t>(toInteger(seed, "seed", 0, 4294967295L)));
      },
      py::arg("seed"),
      "Seeds the random source that every search draws from (one per process, shared by all "
      "searches).");
  m.def("random_state", &savedRandomState,
        "The random source's whole state, as text that set_random_state takes back.");
  m.def("set_random_state", &loadRandomState, py::arg("state"),
        "Puts the random source back to a state from random_state: the following searches "
        "draw exactly what they drew after it was taken. A damaged state raises ValueError "
        "and changes nothing.");
}

}  // namespace cmaes_py
