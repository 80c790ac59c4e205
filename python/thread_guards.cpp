// The interpreter's end and Ctrl-C for searches in threads.
#include "thread_guards.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace py = pybind11;

namespace cmaes_py {

namespace {

// Set by the module's atexit function, in the thread that ends the
// interpreter: from then on every other thread stops before it would take
// the GIL (atexit runs before the interpreter ends threads that take it).
std::atomic<bool> exiting{false};
std::atomic<std::thread::id> exitingThread{};
// Searches running without the GIL, and those of them stopped for good.
std::atomic<int> unlockedSearches{0}, stoppedSearches{0};
// How long the interpreter's end waits for them to stop: each stops at its
// next call into Python, within a generation unless its objective blocks.
const auto kLongestWait = std::chrono::seconds(5);

bool interpreterEnding() {
#if PY_VERSION_HEX >= 0x030D0000
  const bool finalizing = Py_IsFinalizing() != 0;
#else
  const bool finalizing = _Py_IsFinalizing() != 0;
#endif
  return exiting.load() || !Py_IsInitialized() || finalizing;
}

std::atomic<long> interrupts{0};
// The handler ours runs after, as sigaction gave it; set before ours is
// installed, read only by ours.
struct sigaction previous;

void countThenForward(int signum) {
  const int saved = errno;
  interrupts.fetch_add(1, std::memory_order_relaxed);
  errno = saved;
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    previous.sa_handler(signum);
}

}  // namespace

// Waits (without the GIL, so that objectives running in Python finish their
// call) until every search running without the GIL has stopped: none of them
// touches memory that the process's end releases.
void noteInterpreterExit() {
  exitingThread = std::this_thread::get_id();
  exiting = true;
  Py_BEGIN_ALLOW_THREADS
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  while (stoppedSearches.load() < unlockedSearches.load() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Py_END_ALLOW_THREADS
}

void stopIfInterpreterEnding() {
  if (!interpreterEnding() || std::this_thread::get_id() == exitingThread.load()) return;
  ++stoppedSearches;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void stopIfUnwoundByInterpreterEnd() {
  if (!PyGILState_Check()) stopIfInterpreterEnding();
}

WithoutGIL::WithoutGIL() : m_state(PyEval_SaveThread()) { ++unlockedSearches; }

WithoutGIL::~WithoutGIL() {
  stopIfInterpreterEnding();
  --unlockedSearches;
  PyEval_RestoreThread(m_state);
}

// Only a handler of the interpreter's (a plain function, not SIG_DFL or
// SIG_IGN) is put behind ours.
void countInterrupts() {
  struct sigaction now;
  if (sigaction(SIGINT, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == countThenForward ||
      now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN)
    return;
  previous = now;
  struct sigaction ours = now;
  ours.sa_handler = countThenForward;
  sigaction(SIGINT, &ours, nullptr);
}

long interruptsSoFar() { return interrupts.load(std::memory_order_relaxed); }

void raiseIfInterruptedSince(long& before) {
  const long now = interruptsSoFar();
  if (now == before) return;
  before = now;
  py::module_ signal = py::module_::import("signal");
  if (!signal.attr("getsignal")(signal.attr("SIGINT")).is(signal.attr("default_int_handler")))
    return;
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  throw py::error_already_set();
}

}  // namespace cmaes_py
