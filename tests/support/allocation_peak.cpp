// Global operator new and delete that count the bytes they hold: each block
// carries its size in a header in front of it.
#include "allocation_peak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

const std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> held{0}, peak{0}, base{0};

void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = held += size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void release(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  held -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

namespace allocation_peak {

void start() {
  base = held.load();
  peak = base.load();
}

std::size_t stop() { return peak.load() - base.load(); }

}  // namespace allocation_peak

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
