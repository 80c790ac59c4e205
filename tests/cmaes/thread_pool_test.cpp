// The library's thread pool: every part of a loop runs exactly once, in
// run() and in a loop started beside the caller's own work, whatever the
// thread count, also when the caller is slow to finish.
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
