// Arrays of doubles that start on a cache line: the eigensolver's vector
// loops then never split a load across two lines, and threads that write
// neighbouring slices of a row never share one. Internal to the library.
#ifndef CMAES_ALIGNED_BUFFER_H
#define CMAES_ALIGNED_BUFFER_H

#include <cstddef>
#include <new>
#include <vector>

namespace cmaes_ls::detail {

constexpr std::size_t kCacheLine = 64;
constexpr int kDoublesPerLine = static_cast<int>(kCacheLine / sizeof(double));

template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(kCacheLine)));
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(kCacheLine)); }
};

template <class T, class U>
bool operator==(const LineAligned<T>&, const LineAligned<U>&) { return true; }
template <class T, class U>
bool operator!=(const LineAligned<T>&, const LineAligned<U>&) { return false; }

using AlignedDoubles = std::vector<double, LineAligned<double>>;

// A row length of at least n doubles that keeps every row on a line.
inline int paddedRowLength(int n) { return (n + kDoublesPerLine - 1) / kDoublesPerLine * kDoublesPerLine; }

}  // namespace cmaes_ls::detail

#endif
