// The library's thread pool: every part of a loop runs exactly once, in
// run() and in a loop started beside the caller's own work, whatever the
// thread count, also when the caller is slow to finish or a part is slow
// enough that the waiting threads sleep.
#include "linalg/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using cmaes_ls::detail::ThreadPool;

namespace {

struct Counts {
  explicit Counts(int parts) : runs(parts) {}
  std::vector<std::atomic<int>> runs;
  void expectEachOnce(const std::string& at) {
    for (size_t p = 0; p < runs.size(); ++p) {
      EXPECT_EQ(runs[p].load(), 1) << at << " part " << p;
      runs[p] = 0;
    }
  }
};

}  // namespace

TEST(ThreadPool, RunTakesEveryPartOnce) {
  for (const int threads : {1, 2, 3, 8}) {
    ThreadPool pool(threads);
    for (const int parts : {1, 2, threads, 3 * threads + 1, 300}) {
      Counts c(parts);
      for (int round = 0; round < 50; ++round) {
        pool.run(parts, [&](int p) { c.runs[p].fetch_add(1); });
        c.expectEachOnce("threads " + std::to_string(threads) + " parts " +
                         std::to_string(parts) + " round " + std::to_string(round));
      }
    }
  }
}

// Loops started on the workers alternate with the caller's own work and
// with ordinary runs; a caller that sleeps before finish() still gets
// every part done once, and none after finish() returns.
TEST(ThreadPool, StartedLoopsTakeEveryPartOnce) {
  for (const int threads : {1, 2, 3, 8}) {
    ThreadPool pool(threads);
    const int parts = threads > 1 ? threads - 1 : 1;
    Counts started(parts), plain(threads);
    for (int round = 0; round < 40; ++round) {
      pool.start(parts, [&](int p) { started.runs[p].fetch_add(1); });
      if (round % 4 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
      pool.finish();
      const std::string at = "threads " + std::to_string(threads) + " round " + std::to_string(round);
      started.expectEachOnce(at + " started");
      EXPECT_FALSE(pool.started()) << at;
      pool.run(threads, [&](int p) { plain.runs[p].fetch_add(1); });
      plain.expectEachOnce(at + " run");
    }
  }
}

// Parts far longer than the threads' spin, and pauses between runs: the
// caller sleeps until the last part wakes it, the workers sleep until a run
// wakes them, and each part's plain writes are seen once run() returns.
TEST(ThreadPool, SleepingWaitsSeeEveryPartOnce) {
  for (const int threads : {2, 3, 8}) {
    ThreadPool pool(threads);
    const int parts = 2 * threads;
    Counts c(parts);
    std::vector<int> written(parts, 0);
    for (int round = 1; round <= 12; ++round) {
      pool.run(parts, [&](int p) {
        if (p % 3 == round % 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        written[p] = round * 1000 + p;
        c.runs[p].fetch_add(1);
      });
      const std::string at = "threads " + std::to_string(threads) + " round " + std::to_string(round);
      c.expectEachOnce(at);
      for (int p = 0; p < parts; ++p) EXPECT_EQ(written[p], round * 1000 + p) << at;
      if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pool.start(threads - 1, [&](int p) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      written[p] = -1;
    });
    pool.finish();
    for (int p = 0; p < threads - 1; ++p) EXPECT_EQ(written[p], -1) << "threads " << threads;
  }
}

// Where the system refuses threads (here an address-space limit leaves
// room for a few stacks only), a large pool starts with the workers it
// could get and runs every part once; it neither hangs nor throws. Run in
// a child process, which an alarm ends if it hangs. The sanitizers reserve
// far more address space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

long addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kb = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kb) return kb * 1024;
  return -1;
}

// The child's exit status: 0 when the pool ran every part once.
int poolUnderLimit(int threads, int parts) {
  alarm(60);
  const long used = addressSpaceInUse();
  if (used < 0) return 3;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(used + (96l << 20));
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  ThreadPool pool(threads);
  if (pool.threads() >= threads) return 5;  // the limit did not bite
  std::vector<int> runs(parts, 0);
  for (int round = 0; round < 20; ++round) pool.run(parts, [&](int p) { ++runs[p]; });
  for (int r : runs)
    if (r != 20) return 6;
  return 0;
}

}  // namespace

TEST(ThreadPool, StartsWithTheThreadsTheSystemGives) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(poolUnderLimit(2000, 500));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
