// The one process-wide lock around the newmat operations a search still
// makes: newmat links a Tracer into a process-wide list in most of its
// functions and writes its exceptions' text into a process-wide buffer, so
// no two threads may be inside such a function at once. Internal.
#ifndef CMAES_NEWMAT_LOCK_H
#define CMAES_NEWMAT_LOCK_H

#include <mutex>

namespace cmaes_ls::detail {

std::recursive_mutex& newmatLock();

// Holds the lock for a stretch of newmat calls. It also links itself into
// a process-wide list the way newmat's Tracer does, in this library's own
// (instrumented) code, so that ThreadSanitizer sees a stretch that runs
// without the lock, which it cannot see inside the uninstrumented newmat.
class NewmatSection {
public:
  NewmatSection();
  ~NewmatSection();
  NewmatSection(const NewmatSection&) = delete;
  NewmatSection& operator=(const NewmatSection&) = delete;

private:
  std::lock_guard<std::recursive_mutex> lock_;
  NewmatSection* previous_;
};

}  // namespace cmaes_ls::detail

#endif
