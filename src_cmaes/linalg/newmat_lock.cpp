// The process-wide newmat lock.
#include "linalg/newmat_lock.h"

namespace cmaes_ls::detail {

namespace {
NewmatSection* innermost = nullptr;  // as newmat's Tracer::last
}  // namespace

std::recursive_mutex& newmatLock() {
  static std::recursive_mutex lock;
  return lock;
}

NewmatSection::NewmatSection() : lock_(newmatLock()), previous_(innermost) { innermost = this; }

NewmatSection::~NewmatSection() { innermost = previous_; }

}  // namespace cmaes_ls::detail
