// The threads of ThreadPool: each takes its own part of a loop first and
// another's only when that one is late; between loops they spin briefly
// (the eigensolver's reduction runs one short loop per row), then sleep.
// The caller waiting for the last parts does the same: on a busy machine
// a spinning thread takes the core that the late part's thread waits for.
#include "linalg/thread_pool.h"

#include "cmaes.h"

#include <algorithm>
#include <system_error>

namespace cmaes_ls::detail {

namespace {

// About 15 microseconds of polling before a thread sleeps: a loop's parts
// or the next loop usually come sooner, and a longer spin only burns a
// core another process (or a late part) could use.
const int kSpins = 6000;
// Polls of the unfinished count before a thread done with its own parts
// takes a part nobody has started: long enough for a spinning owner to
// have seen the run, short against a wake-up from sleep.
const int kGraceSpins = 200;

inline void relax() { __builtin_ia32_pause(); }

const unsigned long long kWorkersOnly = 1ull << 31;

unsigned epochOf(unsigned long long run) { return static_cast<unsigned>(run >> 32); }
int partsOf(unsigned long long run) { return static_cast<int>(run & 0x7fffffffu); }

}  // namespace

// Where the system refuses a thread (a process limit, no address space
// for its stack), the pool keeps the workers it could start: every count
// gives the same bits, so a smaller pool changes only the time.
ThreadPool::ThreadPool(int threads) {
  threads = std::clamp(threads, 1, CMAESC::kMaxThreads);
  capacity_ = std::max(64, 4 * threads);
  slots_ = std::make_unique<Slot[]>(capacity_);
  workers_.reserve(threads - 1);
  for (int t = 1; t < threads; ++t) {
    try {
      workers_.emplace_back([this, t] { work(t); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ThreadPool::~ThreadPool() {
  finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& w : workers_) w.join();
}

// A part is taken once per run: its slot moves from an earlier epoch to
// this one. A thread late from an earlier run finds every part of that
// run taken and takes none of a later one.
bool ThreadPool::claim(int part, unsigned epoch) {
  unsigned seen = slots_[part].epoch.load(std::memory_order_acquire);
  while (static_cast<int>(seen - epoch) < 0) {
    if (slots_[part].epoch.compare_exchange_weak(seen, epoch, std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
      return true;
  }
  return false;
}

// Own parts first (p = self, self + threads, ...; for a started loop the
// workers' numbers less one), then, after the grace, any part not begun.
void ThreadPool::takeParts(unsigned long long run, int self) {
  const unsigned epoch = epochOf(run);
  const int parts = partsOf(run);
  const bool workersOnly = (run & kWorkersOnly) != 0;
  const int owners = workersOnly ? threads() - 1 : threads();
  const int home = workersOnly ? self - 1 : self;
  auto runPart = [&](int p) {
    (*task_)(offset_ + p);
    partDone();
  };
  if (home >= 0)
    for (int p = home; p < parts; p += owners)
      if (claim(p, epoch)) runPart(p);
  for (int s = 0; s < kGraceSpins; ++s) {
    if (unfinished_.load(std::memory_order_acquire) <= 0 ||
        run_.load(std::memory_order_acquire) != run)
      return;
    relax();
  }
  for (int k = 0; k < parts; ++k) {
    const int p = (self + k) % parts;
    if (claim(p, epoch)) runPart(p);
  }
}

void ThreadPool::run(int parts, const std::function<void(int)>& task) {
  if (parts <= 0) return;
  if (workers_.empty() || parts == 1) {
    for (int p = 0; p < parts; ++p) task(p);
    return;
  }
  for (int first = 0; first < parts; first += capacity_) {
    offset_ = first;
    runBatch(std::min(capacity_, parts - first), task);
  }
}

void ThreadPool::publish(int parts, bool workersOnly) {
  const unsigned epoch = epochOf(run_.load(std::memory_order_relaxed)) + 1;
  const unsigned long long run = (static_cast<unsigned long long>(epoch) << 32) |
                                 (workersOnly ? kWorkersOnly : 0) | static_cast<unsigned>(parts);
  unfinished_.store(parts, std::memory_order_relaxed);
  {
    // Under the lock, so that a worker about to sleep sees either the new
    // run or the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    run_.store(run, std::memory_order_release);
  }
  if (sleeping_.load(std::memory_order_relaxed) > 0) wake_.notify_all();
}

void ThreadPool::runBatch(int parts, const std::function<void(int)>& task) {
  task_ = &task;
  publish(parts, false);
  takeParts(run_.load(std::memory_order_relaxed), 0);
  waitForParts();
}

// The last part wakes the caller if it sleeps. Sequentially consistent,
// with waitForParts: either the caller sees the count reach zero or this
// thread sees it waiting.
void ThreadPool::partDone() {
  if (unfinished_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
      waiting_.load(std::memory_order_seq_cst)) {
    // Taking the lock orders the notification after the caller's wait.
    { std::lock_guard<std::mutex> lock(mutex_); }
    done_.notify_one();
  }
}

// A short spin, then sleep: on a busy machine the thread that holds the
// last part may be waiting for a core.
void ThreadPool::waitForParts() {
  for (int s = 0; s < kSpins; ++s) {
    if (unfinished_.load(std::memory_order_acquire) <= 0) return;
    relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.store(true, std::memory_order_seq_cst);
  done_.wait(lock, [this] { return unfinished_.load(std::memory_order_seq_cst) <= 0; });
  waiting_.store(false, std::memory_order_relaxed);
}

void ThreadPool::start(int parts, std::function<void(int)> task) {
  startedTask_ = std::move(task);
  if (workers_.empty() || parts > capacity_) {
    for (int p = 0; p < parts; ++p) startedTask_(p);
    return;
  }
  started_ = true;
  offset_ = 0;
  task_ = &startedTask_;
  publish(parts, true);
}

void ThreadPool::finish() {
  if (!started_) return;
  const unsigned long long run = run_.load(std::memory_order_relaxed);
  const unsigned epoch = epochOf(run);
  for (int p = 0; p < partsOf(run); ++p)
    if (claim(p, epoch)) {
      startedTask_(p);
      partDone();
    }
  waitForParts();
  started_ = false;
}

void ThreadPool::work(int self) {
  unsigned long long seen = 0;
  for (;;) {
    unsigned long long now = run_.load(std::memory_order_acquire);
    for (int s = 0; now == seen && s < kSpins; ++s) {
      relax();
      now = run_.load(std::memory_order_acquire);
    }
    if (now == seen) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleeping_.fetch_add(1, std::memory_order_relaxed);
      wake_.wait(lock, [&] { return stop_ || run_.load(std::memory_order_acquire) != seen; });
      sleeping_.fetch_sub(1, std::memory_order_relaxed);
      if (stop_) return;
      now = run_.load(std::memory_order_acquire);
    }
    seen = now;
    takeParts(seen, self);
  }
}

}  // namespace cmaes_ls::detail
