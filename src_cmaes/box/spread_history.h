// The box handler's history of fitness spreads: a first-in first-out
// sequence of doubles that answers its smallest positive entry and its
// middle entries by position in constant time and keeps only what a later
// question can still ask about.
#ifndef CMAES_SPREAD_HISTORY_H
#define CMAES_SPREAD_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <queue>

class SpreadHistory {
public:
  SpreadHistory() = default;

  // Lengths up to `length` keep every entry (so pop and front work there);
  // above it the entries before the middle, which no later middle() can
  // reach, are dropped. The box handler's trims and its one removal at the
  // first valid spread all happen within that length.
  void keepEveryEntryUpTo(std::size_t length) { m_keep_all_up_to = length; }
  // No middle() is asked for from now on: a long history then keeps no
  // entry at all, only its length and its smallest positive entry.
  void forgetPositions();

  void push(double v);
  // Removes the oldest entry; refused with std::logic_error where the
  // smallest positive entry of the rest is no longer known.
  void pop();
  double front() const;
  std::size_t size() const { return static_cast<std::size_t>(m_pushed - m_popped); }
  bool empty() const { return m_pushed == m_popped; }

  // The smallest entry > 0, as min_positive finds it in a copy of the
  // queue; throws the same text when there is none.
  double minPositive() const;
  // median() of the entries as a row, oldest first, as stored: the middle
  // entry of an odd length, the mean of the two middle ones otherwise.
  double middle() const;

  // Runs of equal entries held, for tests of the storage bound.
  std::size_t storedRuns() const { return m_runs.size(); }
  // Every entry, oldest first, while all of them are kept.
  operator std::queue<double>() const;

private:
  struct Run {
    double value;
    std::uint64_t count;
  };
  double at(std::uint64_t position) const;  // absolute position, kept
  void dropUnreachable();
  void recomputeMinima();

  std::deque<Run> m_runs;      // entries m_kept_from .. m_pushed - 1
  std::uint64_t m_pushed = 0;  // entries ever pushed
  std::uint64_t m_popped = 0;  // entries ever popped (the oldest ones)
  std::uint64_t m_kept_from = 0;
  std::size_t m_keep_all_up_to = 0;
  bool m_positions = true;
  // Smallest positive entry of the whole history and of all but its
  // oldest entry (what is left after one more pop).
  double m_min = 0.0;
  bool m_has_min = false;
  double m_min_rest = 0.0;
  bool m_has_min_rest = false;
  bool m_rest_known = true;
};

#endif
