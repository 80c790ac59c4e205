// What a search running in a thread of its own needs from the interpreter:
// the GIL taken and given back safely when the interpreter is ending, and
// Ctrl-C noticed although only the main thread runs the signal's handler.
#ifndef CMAES_LS_PY_THREAD_GUARDS_H
#define CMAES_LS_PY_THREAD_GUARDS_H

#include <pybind11/pybind11.h>

namespace cmaes_py {

// Once the interpreter has begun to end, a thread that takes the GIL is
// ended by pthread_exit, whose unwinding cannot cross a search's C++ frames
// (the process would abort). Such a thread stops here for good instead; the
// process is exiting and takes it along.
void stopIfInterpreterEnding();

// The same on the way out of a call into Python, but only where the thread
// does not hold the GIL: the interpreter ended it inside the call. One that
// holds it returns normally (and stops at its next call).
void stopIfUnwoundByInterpreterEnd();

// Called by an atexit function of the module's, in the thread that ends the
// interpreter (which never stops).
void noteInterpreterExit();

// Stops the thread where it is destroyed, when the interpreter is ending:
// declared after the Python objects of a frame and before a call into
// Python, it keeps the unwinding of a thread that the interpreter ends
// inside that call from releasing them without the GIL.
class StopIfEndingOnUnwind {
public:
  StopIfEndingOnUnwind() = default;
  ~StopIfEndingOnUnwind() { stopIfUnwoundByInterpreterEnd(); }
  StopIfEndingOnUnwind(const StopIfEndingOnUnwind&) = delete;
  StopIfEndingOnUnwind& operator=(const StopIfEndingOnUnwind&) = delete;
};

// The GIL given up for the length of a search, and taken back at its end
// (or never, when the interpreter is ending meanwhile).
class WithoutGIL {
public:
  WithoutGIL();
  ~WithoutGIL();
  WithoutGIL(const WithoutGIL&) = delete;
  WithoutGIL& operator=(const WithoutGIL&) = delete;

private:
  PyThreadState* m_state;
};

// SIGINTs counted as they arrive, whichever thread the kernel picks: the
// module puts its counter in front of the interpreter's own handler (again
// whenever a search starts, should signal.signal have replaced it).
void countInterrupts();
long interruptsSoFar();

// With the GIL held, in a search started when interruptsSoFar() was
// `before`: KeyboardInterrupt when a Ctrl-C came since that the main thread
// answers with KeyboardInterrupt (Python's default handler), so that
// searches in other threads end with it at their next generation.
void raiseIfInterruptedSince(long& before);

}  // namespace cmaes_py

#endif
