// The peak of the bytes that operator new holds between start() and stop(),
// for tests of how much memory a call needs. Link allocation_peak.cpp, which
// replaces the global operator new and delete, into the test program.
#ifndef TESTS_SUPPORT_ALLOCATION_PEAK_H
#define TESTS_SUPPORT_ALLOCATION_PEAK_H

#include <cstddef>

namespace allocation_peak {

void start();
// The largest number of bytes held at once since start(), above what was
// held then.
std::size_t stop();

}  // namespace allocation_peak

#endif
