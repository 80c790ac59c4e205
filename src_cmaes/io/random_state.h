// The random source's table slot rule, shared by the draws (random.cpp) and
// the tests that check it. Internal to the library; not installed.
#ifndef CMAES_RANDOM_STATE_H
#define CMAES_RANDOM_STATE_H

#include <cstdint>

namespace cmaes_ls::detail::random_state {

// The table slot a state iy (0 .. 714024) picks for the next draw:
// 1 + floor(97 iy / 714025) in integers, the same slot as
// 1 + (int)((97.0 * iy) / 714025.0) for every state (the quotient never lies
// within a rounding error of an integer it is not), and 97 * iy stays far
// below 2^31.
inline int tableSlot(std::int32_t iy) { return 1 + (97 * iy) / 714025; }

}  // namespace cmaes_ls::detail::random_state

#endif
