// The random source's state as Python text: random_state and set_random_state.
#include "random_source.h"

#include "arguments.h"
#include "local_search.h"
#include "state_text.h"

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

// The generator is left as it was when the text is refused, also when the
// refusal comes after the library's loader took the state in.
// A search on the process-wide source draws from it meanwhile (from inside
// its objective is the only place such a call can come from).
void refuseWhileDrawnFrom(const char* call) {
  if (RunningSearch::processWideSourceInUse())
    throw std::runtime_error(std::string("cmaes_ls: ") + call +
                             " while a search draws from the process-wide random source; call "
                             "it once the search has ended");
}

void loadRandomState(py::handle text) {
  refuseWhileDrawnFrom("set_random_state()");
  std::istringstream in(textBytes(text, "random state"));
  const std::string before = savedRandomState();
  Random::load(in);
  try {
    refuseTrailingData(in, "random state");
  } catch (...) {
    std::istringstream previous(before);
    Random::load(previous);
    throw;
  }
}

}  // namespace

void bindRandomSource(py::module_& m) {
  m.def(
      "seed",
      [](py::handle seed) {
        refuseWhileDrawnFrom("seed()");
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
