#include "random_source.h"

#include "arguments.h"

#include <cmaes_ls/random.h>

#include <cstdint>

namespace py = pybind11;

namespace cmaes_py {

void bindRandomSource(py::module_& m) {
  m.def(
      "seed",
      [](py::handle seed) {
        Random::setSeed(static_cast<std::uint32_t>(toInteger(seed, "seed", 0, 4294967295L)));
      },
      py::arg("seed"),
      "Seeds the random source that every search draws from (one per process, shared by all "
      "searches).");
}

}  // namespace cmaes_py
