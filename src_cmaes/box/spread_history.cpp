// The box handler's spread history, run-length encoded (a flat fitness
// pushes the same few values again and again).
#include "box/spread_history.h"

#include "cmaescb.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// min_positive's test: a first entry > 0, or one smaller than the best.
void takeIfSmallerPositive(double v, double& best, bool& has) {
  if (v > 0 && (v < best || !has)) {
    best = v;
    has = true;
  }
}

}  // namespace

void SpreadHistory::push(double v) {
  if (!empty()) takeIfSmallerPositive(v, m_min_rest, m_has_min_rest);
  takeIfSmallerPositive(v, m_min, m_has_min);
  if (!m_runs.empty() && sameBits(m_runs.back().value, v))
    ++m_runs.back().count;
  else
    m_runs.push_back(Run{v, 1});
  ++m_pushed;
  dropUnreachable();
}

void SpreadHistory::pop() {
  if (empty()) throw std::logic_error("SpreadHistory::pop: the history is empty");
  const bool all_kept = m_kept_from == m_popped;
  if (!all_kept && !m_rest_known)
    throw std::logic_error("SpreadHistory::pop: the history was shortened once already");
  if (all_kept) {
    if (--m_runs.front().count == 0) m_runs.pop_front();
    ++m_kept_from;
  }
  ++m_popped;
  if (m_kept_from == m_popped) {
    recomputeMinima();
  } else {
    // The dropped entries are gone: the rest's minimum is the new minimum,
    // and the rest of the rest is not known.
    m_min = m_min_rest;
    m_has_min = m_has_min_rest;
    m_rest_known = false;
  }
  dropUnreachable();
}

double SpreadHistory::front() const {
  if (empty() || m_kept_from != m_popped)
    throw std::logic_error("SpreadHistory::front: the oldest entry is not kept");
  return m_runs.front().value;
}

double SpreadHistory::minPositive() const {
  if (!m_has_min) throw std::string("Error, min_positive no encontr\xF3 valor != 0");
  return m_min;
}

double SpreadHistory::middle() const {
  if (empty() || !m_positions)
    throw std::logic_error("SpreadHistory::middle: no middle entry is kept");
  const std::uint64_t n = size();
  const std::uint64_t low = m_popped + (n - 1) / 2;
  if (n % 2 == 1) return at(low);
  return (at(low) + at(low + 1)) / 2.0;
}

void SpreadHistory::forgetPositions() {
  m_positions = false;
  dropUnreachable();
}

SpreadHistory::operator std::queue<double>() const {
  if (m_kept_from != m_popped)
    throw std::logic_error("SpreadHistory: the oldest entries are not kept");
  std::queue<double> q;
  for (const Run& r : m_runs)
    for (std::uint64_t i = 0; i < r.count; ++i) q.push(r.value);
  return q;
}

// Long histories drop their oldest runs as soon as no middle() can reach
// them: the middle's position never moves back, neither by a push nor by
// a pop.
double SpreadHistory::at(std::uint64_t position) const {
  std::uint64_t start = m_kept_from;
  for (const Run& r : m_runs) {
    if (position < start + r.count) return r.value;
    start += r.count;
  }
  throw std::logic_error("SpreadHistory: position past the end");
}

void SpreadHistory::dropUnreachable() {
  if (size() <= m_keep_all_up_to) return;
  const std::uint64_t keep_from = m_positions ? m_popped + (size() - 1) / 2 : m_pushed;
  while (!m_runs.empty() && m_kept_from + m_runs.front().count <= keep_from) {
    m_kept_from += m_runs.front().count;
    m_runs.pop_front();
  }
  if (!m_runs.empty() && m_kept_from < keep_from) {
    m_runs.front().count -= keep_from - m_kept_from;
    m_kept_from = keep_from;
  }
  if (m_runs.empty()) m_kept_from = m_pushed;
}

void SpreadHistory::recomputeMinima() {
  m_has_min = m_has_min_rest = false;
  m_rest_known = true;
  bool first = true;
  for (const Run& r : m_runs) {
    takeIfSmallerPositive(r.value, m_min, m_has_min);
    if (first && r.count == 1) {
      first = false;
      continue;
    }
    takeIfSmallerPositive(r.value, m_min_rest, m_has_min_rest);
    first = false;
  }
}

// ---------------------------------------------------------------------------
// The box handler's handle on its history (cmaescb.h)

SpreadHistoryHandle::SpreadHistoryHandle() : m_history(new SpreadHistory) {}
SpreadHistoryHandle::~SpreadHistoryHandle() { delete m_history; }

void SpreadHistoryHandle::keepEveryEntryUpTo(std::size_t length) {
  m_history->keepEveryEntryUpTo(length);
}
void SpreadHistoryHandle::forgetPositions() { m_history->forgetPositions(); }
void SpreadHistoryHandle::push(double v) { m_history->push(v); }
void SpreadHistoryHandle::pop() { m_history->pop(); }
double SpreadHistoryHandle::front() const { return m_history->front(); }
std::size_t SpreadHistoryHandle::size() const { return m_history->size(); }
bool SpreadHistoryHandle::empty() const { return m_history->empty(); }
double SpreadHistoryHandle::minPositive() const { return m_history->minPositive(); }
double SpreadHistoryHandle::middle() const { return m_history->middle(); }
std::size_t SpreadHistoryHandle::storedRuns() const { return m_history->storedRuns(); }
SpreadHistoryHandle::operator std::queue<double>() const { return *m_history; }
