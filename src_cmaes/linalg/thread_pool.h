// A fixed set of threads that run the parts of one loop at a time, for
// the eigensolver and the products at large N. Each part writes elements
// no other part writes, and each element's operations are those of the
// one-thread loop, so the results do not depend on the thread count.
// Internal to the library.
#ifndef CMAES_THREAD_POOL_H
#define CMAES_THREAD_POOL_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cmaes_ls::detail {

class ThreadPool {
public:
  // threads in [1, CMAESC::kMaxThreads]: the caller and threads - 1 workers, or
  // fewer workers where the system refuses to start more.
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // task(p) for p = 0 .. parts - 1, spread over the threads; returns when
  // all are done. Not reentrant. Part p goes to the same thread in every
  // run (the caller takes part 0), so a loop that gives each part the
  // same data from run to run finds it in that thread's cache; a thread
  // that is late to its part (asleep, or waiting for a core) has it taken
  // by another.
  void run(int parts, const std::function<void(int)>& task);

  // The same on the workers alone while the caller goes on with other
  // work, until finish(), which takes the parts no worker has begun and
  // waits for the rest. Part p goes to the same worker each time. At
  // most one started loop at a time, and no run() meanwhile; parts must
  // not exceed the pool's capacity (threads(), at least).
  void start(int parts, std::function<void(int)> task);
  void finish();
  bool started() const { return started_; }

private:
  void work(int self);
  void runBatch(int parts, const std::function<void(int)>& task);
  void publish(int parts, bool workersOnly);
  void takeParts(unsigned long long run, int self);
  void waitForParts();
  void partDone();
  bool claim(int part, unsigned epoch);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;  // the caller sleeps on it for the last parts
  // The current run's epoch (high 32 bits), whether the caller takes no
  // part of its own (bit 31) and its number of parts.
  std::atomic<unsigned long long> run_{0};
  // Part p's slot holds the epoch of the last run that took it; a slot
  // per cache line, as every thread polls them.
  struct alignas(64) Slot {
    std::atomic<unsigned> epoch{0};
  };
  std::unique_ptr<Slot[]> slots_;
  int capacity_ = 0;
  std::atomic<int> unfinished_{0};  // parts not yet done
  std::atomic<int> sleeping_{0};
  std::atomic<bool> waiting_{false};  // the caller sleeps on done_
  const std::function<void(int)>* task_ = nullptr;
  std::function<void(int)> startedTask_;
  bool started_ = false;
  int offset_ = 0;  // the batch's first part (runs longer than the slots go in batches)
  bool stop_ = false;  // under mutex_
};

// The parts of [0, count) for `parts` threads, each a multiple of `grain`
// long but the last: part p is [begin, end).
inline void splitRange(int count, int parts, int p, int grain, int& begin, int& end) {
  const int units = (count + grain - 1) / grain;
  const int lo = static_cast<int>(static_cast<long>(units) * p / parts);
  const int hi = static_cast<int>(static_cast<long>(units) * (p + 1) / parts);
  begin = lo * grain < count ? lo * grain : count;
  end = hi * grain < count ? hi * grain : count;
}

// How many parts a loop over `count` items takes: one without a pool, or
// where the loop's work is below `from` (waking the threads would cost
// more than they save); else one per thread, each at least `grain` items.
inline int partsFor(const ThreadPool* pool, long work, long from, int count, int grain) {
  if (!pool || work < from) return 1;
  return std::max(1, std::min(pool->threads(), count / grain));
}

// task(p) for p = 0 .. parts - 1, on the pool's threads when there are
// several parts, else on this thread.
template <class F>
void runParts(ThreadPool* pool, int parts, const F& task) {
  if (parts <= 1 || !pool) {
    for (int p = 0; p < parts; ++p) task(p);
    return;
  }
  pool->run(parts, [&task](int p) { task(p); });
}

// body(begin, end, p) for the parts of [0, count), as splitRange cuts them.
template <class F>
void forEachPart(ThreadPool* pool, int parts, int count, int grain, const F& body) {
  runParts(pool, parts, [&](int p) {
    int begin, end;
    splitRange(count, parts, p, grain, begin, end);
    body(begin, end, p);
  });
}

// Whether test(begin, end) holds on every part of [0, count).
template <class F>
bool allParts(ThreadPool* pool, int parts, int count, int grain, const F& test) {
  if (parts <= 1 || !pool) return test(0, count);
  std::vector<char> holds(parts, 1);
  forEachPart(pool, parts, count, grain,
              [&](int begin, int end, int p) { holds[p] = test(begin, end) ? 1 : 0; });
  return std::all_of(holds.begin(), holds.end(), [](char h) { return h != 0; });
}

}  // namespace cmaes_ls::detail

#endif
