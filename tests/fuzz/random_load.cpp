// Fuzz target: Random::load on arbitrary bytes. It must refuse with
// std::invalid_argument and leave the generator as it was, or accept a
// state that saves back to exactly the bytes read and from which the
// generator draws without failing.
#include "random.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string savedRandom() {
  std::ostringstream out;
  Random::save(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Random::setSeed(size);
  Random::rand();
  const std::string before = savedRandom();
  std::istringstream in(bytes);
  try {
    Random::load(in);
  } catch (const std::invalid_argument&) {
    if (savedRandom() != before) std::abort();
    return 0;
  }
  const std::string after = savedRandom();
  if (bytes.compare(0, after.size(), after) != 0) std::abort();
  // A table index out of range would throw; a loaded state never does.
  for (int i = 0; i < 300; ++i) Random::rand();
  return 0;
}
