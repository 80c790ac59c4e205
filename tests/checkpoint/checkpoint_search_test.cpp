// The exact text form of an ask-and-tell search: saved after every
// generation and resumed, a search gives the bits of the one never
// stopped; damaged texts and other facades' settings are refused and change
// nothing.
#include "cmaes.h"
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double rosenbrock(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i + 1 < n; ++i)
    s += 100.0 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (1 - x[i]) * (1 - x[i]);
  return s;
}

struct Case {
  const char* name;
  int n;
  int budget;
  bool box;
  CMAESBoxHandling box_handling;
  CMAESUpdate update;
  double tolfun;
  bool inject;  // a point proposed before the third generation
};

const Case kCases[] = {
    {"free", 4, 300, false, CMAESBoxHandling::classic, CMAESUpdate::classic, 0.0, false},
    {"box", 5, 257, true, CMAESBoxHandling::classic, CMAESUpdate::classic, 0.0, false},
    {"transform_current", 3, 200, true, CMAESBoxHandling::transform, CMAESUpdate::current, 0.0,
     false},
    {"resample_injected", 3, 150, true, CMAESBoxHandling::resample, CMAESUpdate::classic, 0.0,
     true},
    {"tolfun", 2, 5000, false, CMAESBoxHandling::classic, CMAESUpdate::classic, 1e-10, false},
};

std::string textOf(const LocalSearchParamsCMAES& r) {
  std::ostringstream out;
  r.save(out);
  return out.str();
}

std::string textOf(const RandomSource& s) {
  std::ostringstream out;
  s.save(out);
  return out.str();
}

std::string textOf(const CMAESAskTell& search) {
  std::ostringstream out;
  search.save(out);
  return out.str();
}

void configure(CMAESC& facade, const Case& c, RandomSource& source) {
  facade.setMaxEval(c.budget);
  if (c.box) facade.setBounds(-0.5, 0.8);
  CMAESOptions o = facade.options();
  o.box_handling = c.box_handling;
  o.update = c.update;
  o.stop.tolfun = c.tolfun;
  o.source = &source;
  facade.setOptions(o);
}

struct Outcome {
  std::vector<double> x;
  double f;
  std::string record, source;
  int evaluations, generations;
  CMAESStop reason;
  std::vector<double> seen;  // every point asked, in order

  bool operator==(const Outcome& o) const {
    return std::memcmp(x.data(), o.x.data(), x.size() * sizeof(double)) == 0 &&
           std::memcmp(&f, &o.f, sizeof f) == 0 && record == o.record && source == o.source &&
           evaluations == o.evaluations && generations == o.generations && reason == o.reason &&
           seen.size() == o.seen.size() &&
           std::memcmp(seen.data(), o.seen.data(), seen.size() * sizeof(double)) == 0;
  }
};

// One search of case c; with `resumed`, saved after every generation and
// resumed on a fresh record from the text each time.
Outcome run(const Case& c, bool resumed) {
  CMAESC facade(rosenbrock, c.n);
  RandomSource source(21);
  configure(facade, c, source);
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(0.3);
  std::vector<double> sol(c.n, 0.1);
  CMAESAskTell search = facade.start(sol.data(), rosenbrock(sol.data(), c.n), record.get(), nullptr);
  std::vector<double> points(static_cast<std::size_t>(search.capacity()) * c.n), values;
  Outcome out;
  for (int generation = 0; !search.done(); ++generation) {
    if (resumed) {
      std::istringstream text(textOf(search));
      std::unique_ptr<LocalSearchParamsCMAES> fresh = facade.newState(5.0);
      source.setSeed(99);  // resume puts the source back as it was
      search = facade.resume(text, sol.data(), fresh.get(), nullptr);
      record = std::move(fresh);
    }
    if (c.inject && generation == 2) {
      const std::vector<double> proposal(c.n, 0.7);
      search.inject(proposal.data(), 1);
    }
    const int k = search.ask(points.data());
    values.resize(k);
    for (int i = 0; i < k; ++i) values[i] = rosenbrock(points.data() + i * c.n, c.n);
    out.seen.insert(out.seen.end(), points.begin(), points.begin() + k * c.n);
    search.tell(values.data());
  }
  const CMAESResult r = search.result();
  out.x = sol;
  out.f = r.fitness;
  out.record = textOf(*record);
  out.source = textOf(source);
  out.evaluations = r.evaluations;
  out.generations = r.generations;
  out.reason = r.reason;
  return out;
}

class SavedEveryGeneration : public ::testing::TestWithParam<Case> {};

TEST_P(SavedEveryGeneration, GivesTheUninterruptedBits) {
  const Outcome whole = run(GetParam(), false);
  EXPECT_GT(whole.generations, 3);
  EXPECT_TRUE(run(GetParam(), true) == whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedEveryGeneration, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// A search of case "box" after three generations, as text.
struct Saved {
  std::string text;
  std::vector<double> sol;
};

Saved savedAfterThreeGenerations(CMAESC& facade, RandomSource& source) {
  configure(facade, kCases[1], source);
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(0.3);
  Saved s{"", std::vector<double>(5, 0.1)};
  CMAESAskTell search = facade.start(s.sol.data(), rosenbrock(s.sol.data(), 5), record.get(), nullptr);
  std::vector<double> points(static_cast<std::size_t>(search.capacity()) * 5), values;
  for (int g = 0; g < 3; ++g) {
    const int k = search.ask(points.data());
    values.resize(k);
    for (int i = 0; i < k; ++i) values[i] = rosenbrock(points.data() + i * 5, 5);
    search.tell(values.data());
  }
  s.text = textOf(search);
  // Not between ask and tell.
  search.ask(points.data());
  std::ostringstream pending;
  EXPECT_THROW(search.save(pending), std::logic_error);
  return s;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string valueLineChanged(const std::string& text) {
  const std::size_t v = text.find("\nv ") + 3;
  const std::size_t end = text.find(' ', v);
  return text.substr(0, v) + "0x1p+0" + text.substr(end);
}

TEST(SearchText, DamagedOrForeignTextsAreRefusedAndChangeNothing) {
  CMAESC facade(rosenbrock, 5);
  RandomSource source(21);
  const Saved saved = savedAfterThreeGenerations(facade, source);
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } damaged[] = {
      {"header", replaced(saved.text, "cmaes-search 1", "cmaes-search 2"), "line 1"},
      {"truncated", saved.text.substr(0, saved.text.size() / 2), "cmaes"},
      {"no end", saved.text.substr(0, saved.text.size() - 4), "end"},
      {"budget", replaced(saved.text, "maxeval 257", "maxeval 258"), "the budget"},
      {"methods", replaced(saved.text, "methods 0 0", "methods 3 0"), "methods"},
      {"a told value", valueLineChanged(saved.text), "do not lead to the saved record"},
      {"count", replaced(saved.text, "told ", "told 1"), "cmaes"},
  };
  std::vector<double> sol(5, 0.25);
  const std::vector<double> sol_before = sol;
  std::unique_ptr<LocalSearchParamsCMAES> record = facade.newState(2.0);
  const std::string record_before = textOf(*record), source_before = textOf(source);
  for (const auto& d : damaged) {
    std::istringstream in(d.text);
    try {
      facade.resume(in, sol.data(), record.get(), nullptr);
      ADD_FAILURE() << d.what << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(d.message), std::string::npos) << d.what << ": " << e.what();
    }
    EXPECT_EQ(textOf(*record), record_before) << d.what;
    EXPECT_EQ(textOf(source), source_before) << d.what;
    EXPECT_EQ(sol, sol_before) << d.what;
  }
  // Another facade's settings.
  CMAESC other(rosenbrock, 5);
  other.setMaxEval(257);
  std::istringstream in(saved.text);
  std::unique_ptr<LocalSearchParamsCMAES> r = other.newState(1.0);
  try {
    other.resume(in, sol.data(), r.get(), nullptr);
    ADD_FAILURE() << "a facade without the box accepted it";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("the box of this facade differs"), std::string::npos)
        << e.what();
  }
}

}  // namespace
