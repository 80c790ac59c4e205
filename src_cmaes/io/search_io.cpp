// Exact text form of a search driven by ask and tell, written between a tell
// and the next ask and loaded by CMAESC::resume:
//
//   cmaes-search 1
//   N <dimension>
//   maxeval <budget>
//   lambda <population size setting>
//   interval <decomposition interval setting>
//   methods <box handling> <update>
//   stop <tolfun> <tolx> <tolupsigma> <stagnation> <max_condition>
//   box <0 or 1>               then "lower" and "upper" lines with a box
//   fitness <start fitness>
//   sol <start point>
//   told <count>               then lines "v" of at most 8 values each
//   injected <count>           then per injection "inject <tells> <0 or 1>
//                              <rows>" and its rows "p"
//   <the record as it was at the start, then as it is now, and the random
//    source likewise: each in its own exact text form>
//   end
//
// A search is a function of its start and of the values told: loading runs
// the search again on those values, without the objective, and refuses the
// text unless that ends exactly in the saved record and random source.
#include "cmaes.h"

#include "io/checkpoint_text.h"
#include "io/record_shape.h"
#include "linalg/newmat_lock.h"
#include "search/ask_tell_impl.h"

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ct = cmaes_ls::detail::checkpoint_text;
using cmaes_ls::detail::SearchJournal;

namespace {

const char kWhat[] = "cmaes search";
const char kHeader[] = "cmaes-search";
const char kVersion[] = "1";
const int kValuesPerLine = 8;
const std::size_t kMaxValueBytes = 24;
const std::uint64_t kMaxDimension = 46340;
const std::uint64_t kMaxCount = std::uint64_t(1) << 53;

RandomSource& sourceOf(const CMAESOptions& options) {
  return options.source ? *options.source : Random::processWide();
}

std::string textOf(const RandomSource& source) {
  std::ostringstream out;
  source.save(out);
  return out.str();
}

std::string textOf(const LocalSearchParamsCMAES& record) {
  std::ostringstream out;
  record.save(out);
  return out.str();
}

void writeValues(std::ostream& out, const char* name, const double* v, std::size_t n) {
  out << name;
  for (std::size_t i = 0; i < n; ++i) out << ' ' << ct::formatDouble(v[i]);
  out << '\n';
}

// The settings that decide a search's bits, one line each.
struct Settings {
  int dim = 0;
  int maxeval = 0;
  int lambda = 0;
  int interval = 0;
  int box_handling = 0;
  int update = 0;
  double stop[5] = {0, 0, 0, 0, 0};
  std::vector<double> lower, upper;
};

Settings settingsOf(int dim, int maxeval, const CMAESOptions& o, const std::vector<double>& lower,
                    const std::vector<double>& upper) {
  Settings s;
  s.dim = dim;
  s.maxeval = maxeval;
  s.lambda = o.lambda;
  s.interval = o.decomposition_interval;
  s.box_handling = static_cast<int>(o.box_handling);
  s.update = static_cast<int>(o.update);
  const double stop[5] = {o.stop.tolfun, o.stop.tolx, o.stop.tolupsigma,
                          static_cast<double>(o.stop.stagnation), o.stop.max_condition};
  std::memcpy(s.stop, stop, sizeof stop);
  s.lower = lower;
  s.upper = upper;
  return s;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The first setting of the facade that differs from the saved one, or "".
std::string differingSetting(const Settings& a, const Settings& b) {
  if (a.dim != b.dim) return "the dimension";
  if (a.maxeval != b.maxeval) return "the budget (setMaxEval)";
  if (a.lambda != b.lambda) return "the population size";
  if (a.interval != b.interval) return "the decomposition interval";
  if (a.box_handling != b.box_handling) return "the box handling";
  if (a.update != b.update) return "the update";
  if (std::memcmp(a.stop, b.stop, sizeof a.stop) != 0) return "the stop rules";
  if (!sameBits(a.lower, b.lower) || !sameBits(a.upper, b.upper)) return "the box";
  return "";
}

// ---------------------------------------------------------------------------
// Reading

class SearchReader {
public:
  explicit SearchReader(std::istream& in) : m_in(in), m_lines(in, kWhat) {}

  void header() { m_lines.readHeader(kHeader, kVersion); }
  void end() { m_lines.readEndMarker(); }

  std::uint64_t whole(const std::string& name, std::uint64_t max) {
    const std::vector<std::string> f = fields(name, 1, 64);
    std::uint64_t v = 0;
    if (!ct::parseUnsigned(f[0], max, v))
      m_lines.fail("entry \"" + name + "\": " + ct::quote(f[0]) + " is not a whole number from 0 to " +
                   std::to_string(max));
    return v;
  }

  // A whole number that may be negative ("-1" for the automatic interval).
  int integer(const std::string& name) {
    const std::vector<std::string> f = fields(name, 1, 64);
    const bool negative = !f[0].empty() && f[0][0] == '-';
    std::uint64_t v = 0;
    if (!ct::parseUnsigned(negative ? f[0].substr(1) : f[0], 2147483647u, v) ||
        (negative && v == 0))
      m_lines.fail("entry \"" + name + "\": " + ct::quote(f[0]) + " is not an int");
    return negative ? -static_cast<int>(v) : static_cast<int>(v);
  }

  std::vector<double> doubles(const std::string& name, int count) {
    const std::vector<std::string> f =
        fields(name, count, 16 + static_cast<std::size_t>(count) * (kMaxValueBytes + 1));
    std::vector<double> v(count);
    for (int i = 0; i < count; ++i)
      if (!ct::parseDouble(f[i], v[i]))
        m_lines.fail("entry \"" + name + "\", value " + std::to_string(i + 1) + ": " +
                     ct::quote(f[i]) + " is not an exactly written double");
    return v;
  }

  std::vector<std::string> fields(const std::string& name, int count, std::size_t max_bytes) {
    return ct::readEntryFields(m_lines, name, "entry \"" + name + "\"", count, max_bytes);
  }

  // The embedded texts, read by their own loaders from the same stream.
  std::unique_ptr<LocalSearchParamsCMAES> record() {
    return std::unique_ptr<LocalSearchParamsCMAES>(LocalSearchParamsCMAES::load(m_in));
  }
  RandomSource source() {
    RandomSource s;
    s.load(m_in);
    return s;
  }

  [[noreturn]] void fail(const std::string& problem) const { m_lines.fail(problem); }

private:
  std::istream& m_in;
  ct::LineReader m_lines;
};

struct SavedSearch {
  Settings settings;
  SearchJournal journal;
  std::unique_ptr<LocalSearchParamsCMAES> record_now;
  RandomSource source_now;
};

Settings readSettings(SearchReader& in) {
  Settings s;
  s.dim = static_cast<int>(in.whole("N", kMaxDimension));
  if (s.dim < 1) in.fail("dimension 0 is out of range (1 to " + std::to_string(kMaxDimension) + ")");
  s.maxeval = in.integer("maxeval");
  s.lambda = in.integer("lambda");
  s.interval = in.integer("interval");
  const std::vector<std::string> m = in.fields("methods", 2, 64);
  std::uint64_t box = 0, update = 0;
  if (!ct::parseUnsigned(m[0], 2, box) || !ct::parseUnsigned(m[1], 1, update))
    in.fail("entry \"methods\": " + ct::quote(ct::joined(m)) + " names no box handling and update");
  s.box_handling = static_cast<int>(box);
  s.update = static_cast<int>(update);
  const std::vector<double> stop = in.doubles("stop", 5);
  std::memcpy(s.stop, stop.data(), sizeof s.stop);
  if (in.whole("box", 1) == 1) {
    s.lower = in.doubles("lower", s.dim);
    s.upper = in.doubles("upper", s.dim);
  }
  return s;
}

void readJournal(SearchReader& in, int dim, SearchJournal& j) {
  j.fitness = in.doubles("fitness", 1)[0];
  j.sol = in.doubles("sol", dim);
  const std::uint64_t told = in.whole("told", kMaxCount);
  // Gathered line by line: memory follows the bytes present, not the count.
  for (std::uint64_t done = 0; done < told;) {
    const int k = static_cast<int>(std::min<std::uint64_t>(kValuesPerLine, told - done));
    const std::vector<double> v = in.doubles("v", k);
    j.told.insert(j.told.end(), v.begin(), v.end());
    done += k;
  }
  const std::uint64_t injections = in.whole("injected", kMaxCount);
  for (std::uint64_t i = 0; i < injections; ++i) {
    const std::vector<std::string> f = in.fields("inject", 3, 80);
    std::uint64_t tells = 0, pending = 0, rows = 0;
    if (!ct::parseUnsigned(f[0], kMaxCount, tells) || !ct::parseUnsigned(f[1], 1, pending) ||
        !ct::parseUnsigned(f[2], 1u << 20, rows))
      in.fail("entry \"inject\": " + ct::quote(ct::joined(f)) + " is not <tells> <0 or 1> <rows>");
    SearchJournal::Injection injection{static_cast<long long>(tells), pending == 1, {}};
    for (std::uint64_t r = 0; r < rows; ++r) {
      const std::vector<double> p = in.doubles("p", dim);
      injection.points.insert(injection.points.end(), p.begin(), p.end());
    }
    j.injected.push_back(std::move(injection));
  }
}

SavedSearch readSearch(std::istream& stream) {
  SearchReader in(stream);
  SavedSearch saved;
  in.header();
  saved.settings = readSettings(in);
  readJournal(in, saved.settings.dim, saved.journal);
  saved.journal.record = in.record();
  saved.journal.source = in.source();
  saved.record_now = in.record();
  saved.source_now = in.source();
  if (saved.journal.record->m_N != saved.settings.dim || saved.record_now->m_N != saved.settings.dim)
    in.fail("the records are not of the search's dimension " + std::to_string(saved.settings.dim));
  in.end();
  return saved;
}

// The record's members copied into another of its dimension.
void copyRecord(const LocalSearchParamsCMAES& from, LocalSearchParamsCMAES& to) {
  cmaes_ls::detail::NewmatSection newmat;
  to.sigma = from.sigma;
  to.maxsigma = from.maxsigma;
  to.B = from.B;
  to.BD = from.BD;
  to.C = from.C;
  to.D = from.D;
  to.pc = from.pc;
  to.ps = from.ps;
}

}  // namespace

namespace cmaes_ls::detail {

void SearchJournal::begin(const double* x, double f, const LocalSearchParamsCMAES& start,
                          const CMAESOptions& options) {
  sol.assign(x, x + start.m_N);
  fitness = f;
  {
    NewmatSection newmat;
    record = std::make_unique<LocalSearchParamsCMAES>(start.m_N, 1.0);
  }
  copyRecord(start, *record);
  source = sourceOf(options);
}

void SearchJournal::noteTell(const double* values) {
  told.insert(told.end(), values, values + asked);
  ++tellCount;
  pending = false;
}

void SearchJournal::noteInject(const double* points, int count, int dim) {
  if (count <= 0) return;
  injected.push_back(
      Injection{tellCount, pending, std::vector<double>(points, points + std::size_t(count) * dim)});
}

}  // namespace cmaes_ls::detail

void CMAESAskTell::save(std::ostream& out) const {
  const Impl& impl = live("save");
  if (impl.journal.pending)
    throw std::logic_error("CMAESAskTell::save: points were asked for and not told; save after "
                           "tell (or before the first ask)");
  const SearchJournal& j = impl.journal;
  const Settings s = settingsOf(impl.problem.dim, impl.problem.maxeval, impl.options,
                                impl.problem.lower, impl.problem.upper);
  out << kHeader << ' ' << kVersion << '\n';
  out << "N " << std::to_string(s.dim) << '\n';
  out << "maxeval " << std::to_string(s.maxeval) << '\n';
  out << "lambda " << std::to_string(s.lambda) << '\n';
  out << "interval " << std::to_string(s.interval) << '\n';
  out << "methods " << std::to_string(s.box_handling) << ' ' << std::to_string(s.update) << '\n';
  writeValues(out, "stop", s.stop, 5);
  out << "box " << (s.lower.empty() ? "0" : "1") << '\n';
  if (!s.lower.empty()) {
    writeValues(out, "lower", s.lower.data(), s.lower.size());
    writeValues(out, "upper", s.upper.data(), s.upper.size());
  }
  writeValues(out, "fitness", &j.fitness, 1);
  writeValues(out, "sol", j.sol.data(), j.sol.size());
  out << "told " << std::to_string(j.told.size()) << '\n';
  for (std::size_t i = 0; i < j.told.size(); i += kValuesPerLine)
    writeValues(out, "v", j.told.data() + i, std::min<std::size_t>(kValuesPerLine, j.told.size() - i));
  out << "injected " << std::to_string(j.injected.size()) << '\n';
  for (const SearchJournal::Injection& in : j.injected) {
    const std::size_t rows = in.points.size() / s.dim;
    out << "inject " << std::to_string(in.tells) << ' ' << (in.pending ? "1" : "0") << ' '
        << std::to_string(rows) << '\n';
    for (std::size_t r = 0; r < rows; ++r) writeValues(out, "p", in.points.data() + r * s.dim, s.dim);
  }
  j.record->save(out);
  j.source.save(out);
  impl.record->save(out);
  sourceOf(impl.options).save(out);
  out << "end\n";
}

namespace {

// Runs the saved search again on its told values; false when the values do
// not fit the search (a generation asks for more than are left).
bool replay(CMAESAskTell& search, const SearchJournal& saved) {
  std::vector<double> points(static_cast<std::size_t>(search.capacity()) * search.dim());
  std::size_t used = 0;
  std::size_t next_injection = 0;
  auto injectAt = [&](long long tells, bool pending) {
    while (next_injection < saved.injected.size() &&
           saved.injected[next_injection].tells == tells &&
           saved.injected[next_injection].pending == pending) {
      const SearchJournal::Injection& in = saved.injected[next_injection++];
      search.inject(in.points.data(), static_cast<int>(in.points.size() / search.dim()));
    }
  };
  for (long long tells = 0;; ++tells) {
    injectAt(tells, false);
    if (used == saved.told.size() && next_injection == saved.injected.size()) return true;
    if (search.done()) return false;
    const int count = search.ask(points.data());
    injectAt(tells, true);
    if (saved.told.size() - used < static_cast<std::size_t>(count)) return false;
    search.tell(saved.told.data() + used);
    used += count;
  }
}

}  // namespace

CMAESAskTell CMAESC::resume(std::istream& in, double* sol, LocalSearchParamsPtr params,
                            void* eval_options) {
  LocalSearchParamsCMAES* state = checkedState(params, "CMAESC::resume");
  if (!cmaes_ls::detail::shapedAs(*state, m_dim))
    throw std::invalid_argument("CMAESC::resume: the search state's matrices are not of its "
                                "dimension");
  const SavedSearch saved = readSearch(in);
  const cmaes_ls::detail::SearchProblem here = problem(eval_options);
  const std::string differs = differingSetting(
      saved.settings, settingsOf(m_dim, m_maxeval, m_options, here.lower, here.upper));
  if (!differs.empty())
    throw std::invalid_argument(std::string(kWhat) + ": " + differs +
                                " of this facade differs from the saved search's");

  RandomSource& source = sourceOf(m_options);
  const RandomSource source_before = source;
  std::unique_ptr<LocalSearchParamsCMAES> state_before = newState(1.0);
  copyRecord(*state, *state_before);
  try {
    copyRecord(*saved.journal.record, *state);
    source = saved.journal.source;
    std::unique_ptr<CMAESAskTell::Impl> impl(new CMAESAskTell::Impl);
    impl->problem = here;
    impl->problem.finish = notFinish;  // run again quietly: no callback sees it
    impl->problem.debug = 0;
    impl->options = m_options;
    impl->options.finish = nullptr;
    impl->options.observer = nullptr;
    impl->options.notices = [](const char*) {};
    impl->sol = sol;
    impl->fitness = saved.journal.fitness;
    impl->record = state;
    impl->journal.begin(saved.journal.sol.data(), saved.journal.fitness, *state, impl->options);
    impl->search = cmaes_ls::detail::newSearch(saved.journal.sol.data(), saved.journal.fitness,
                                               *state, impl->problem, impl->options);
    impl->writeBackIfDone();
    CMAESAskTell search(std::move(impl));
    if (!replay(search, saved.journal) || textOf(*state) != textOf(*saved.record_now) ||
        textOf(source) != textOf(saved.source_now))
      throw std::invalid_argument(std::string(kWhat) +
                                  ": the saved values do not lead to the saved record and "
                                  "random source (a damaged text, or another search's)");
    search.impl_->problem.finish = here.finish;
    search.impl_->problem.debug = here.debug;
    search.impl_->options.finish = m_options.finish;
    search.impl_->options.observer = m_options.observer;
    search.impl_->options.notices = m_options.notices;
    return search;
  } catch (...) {
    copyRecord(*state_before, *state);
    source = source_before;
    throw;
  }
}
