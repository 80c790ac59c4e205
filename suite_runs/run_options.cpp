// Reading the command line of the suite's run programs.
#include "run_options.h"

#include "suite_problem.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace suite_runs {

namespace {

void printUsage(std::FILE* out, const char* program) {
  std::fprintf(out,
               "usage: %s --function NAME --dim N --instance I --seed S --budget B\n"
               "       [--sigma s] [--box lo,hi | --box none] [--target t] [--stop RULES]\n"
               "       [--suite project|bbob] [--restarts plain|ipop|bipop]\n"
               "       [--box-handling classic|transform|resample] [--update classic|current]\n",
               program);
}

// The rules' names after "RULES: ... names ", broken where the help text
// breaks them.
std::string wrappedRuleNames() {
  const std::string names = restartRuleNames();
  const std::string lead = "RULES: name=value,... over the defaults, or none; names ";
  std::string text;
  size_t column = lead.size();
  size_t at = 0;
  while (at < names.size()) {
    const size_t end = std::min(names.find(' ', at), names.size());
    const std::string word = names.substr(at, end - at);
    if (column + word.size() + 1 > 76) {  // the word and what follows it
      text += "\n";
      column = 0;
    } else if (!text.empty()) {
      text += " ";
      ++column;
    }
    text += word;
    column += word.size();
    at = end + 1;
  }
  return text;
}

void printHelp(const char* program) {
  printUsage(stdout, program);
  std::printf(
      "\nMinimises instance I of the suite function NAME in N >= 2 dimensions, with\n"
      "restarts, until B evaluations are spent or f - f_opt <= t (default 1e-8;\n"
      "0: the whole budget). S (0 to 4294967295) gives the same run every time.\n"
      "The box defaults to -5,5; sigma to a fifth of its width (2 without a box).\n"
      "RULES: name=value,... over the defaults, or none; names %s.\n"
      "--suite bbob: COCO's bbob suite, its functions 1 to 24 (the first 24 below)\n"
      "with COCO's own instances (I >= 1, N from 2 to 40); the default is the\n"
      "project's own suite. --restarts: fresh searches of the default population\n"
      "(plain, the default), or the library's driver with IPOP or BIPOP restarts;\n"
      "--box-handling and --update: the library's box method and update (these\n"
      "three for cmaes_run only).\nFunctions:",
      wrappedRuleNames().c_str());
  size_t column = 10;
  for (const std::string& name : suiteFunctionNames(kProjectSuite)) {
    if (column + 1 + name.size() > 76) {
      std::printf("\n ");
      column = 1;
    }
    std::printf(" %s", name.c_str());
    column += 1 + name.size();
  }
  std::printf("\n");
}

bool parseInt(const char* text, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
  out = static_cast<long>(v);
  return true;
}

bool parseDouble(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

bool parseBox(const char* text, RunOptions& o) {
  if (std::strcmp(text, "none") == 0) {
    o.has_box = false;
    return true;
  }
  const char* comma = std::strchr(text, ',');
  if (!comma) return false;
  const std::string lo(text, comma);
  o.has_box = true;
  return parseDouble(lo.c_str(), o.lower) && parseDouble(comma + 1, o.upper) && o.lower < o.upper;
}

// What is wrong with one option and its value, or an empty string.
std::string takeOption(const std::string& name, const char* value, RunOptions& o, bool seen[]) {
  long v = 0;
  if (name == "--function") {
    o.function = value;
    seen[0] = true;
  } else if (name == "--dim") {
    if (!parseInt(value, 2, 100000, v)) return "--dim takes an integer from 2 to 100000";
    o.dim = static_cast<int>(v);
    seen[1] = true;
  } else if (name == "--instance") {
    if (!parseInt(value, INT_MIN, INT_MAX, v)) return "--instance takes an integer";
    o.instance = static_cast<int>(v);
    seen[2] = true;
  } else if (name == "--seed") {
    if (!parseInt(value, 0, 4294967295L, v)) return "--seed takes an integer from 0 to 4294967295";
    o.seed = static_cast<std::uint32_t>(v);
    seen[3] = true;
  } else if (name == "--budget") {
    if (!parseInt(value, 1, INT_MAX, v)) return "--budget takes an integer from 1 to 2147483647";
    o.budget = static_cast<int>(v);
    seen[4] = true;
  } else if (name == "--sigma") {
    if (!parseDouble(value, o.sigma) || o.sigma <= 0.0) return "--sigma takes a positive number";
  } else if (name == "--box") {
    if (!parseBox(value, o)) return "--box takes lo,hi with lo < hi, or none";
  } else if (name == "--target") {
    if (!parseDouble(value, o.target) || o.target < 0.0) return "--target takes a number >= 0";
  } else if (name == "--suite") {
    o.suite = value;
  } else if (name == "--stop") {
    o.stop_text = value;
  } else if (name == "--box-handling") {
    o.box_handling = value;
    if (o.box_handling != "classic" && o.box_handling != "transform" &&
        o.box_handling != "resample")
      return "--box-handling takes classic, transform or resample";
  } else if (name == "--update") {
    o.update = value;
    if (o.update != "classic" && o.update != "current") return "--update takes classic or current";
  } else if (name == "--restarts") {
    o.restarts = value;
    if (o.restarts != "plain" && o.restarts != "ipop" && o.restarts != "bipop")
      return "--restarts takes plain, ipop or bipop";
  } else {
    return "unknown option '" + name + "'";
  }
  return "";
}

int refuse(const char* program, const std::string& fault) {
  std::fprintf(stderr, "%s: %s\n", program, fault.c_str());
  printUsage(stderr, program);
  return 2;
}

}  // namespace

int parseRunOptions(int argc, char** argv, const char* program, RunOptions& o) {
  bool seen[5] = {false, false, false, false, false};
  o.stop_text = "default";
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "-h" || name == "--help") {
      printHelp(program);
      return 1;
    }
    const char* value = nullptr;
    const size_t eq = name.find('=');
    if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = argv[i] + eq + 1;
      name = name.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return refuse(program, name + " needs a value");
    }
    const std::string fault = takeOption(name, value, o, seen);
    if (!fault.empty()) return refuse(program, fault);
  }
  const char* names[5] = {"--function", "--dim", "--instance", "--seed", "--budget"};
  for (int k = 0; k < 5; ++k)
    if (!seen[k]) return refuse(program, std::string(names[k]) + " is missing");
  const std::string fault = suiteRefusal(o.suite, o.function, o.dim, o.instance);
  if (!fault.empty()) return refuse(program, fault);
  if (o.sigma == 0.0) o.sigma = o.has_box ? (o.upper - o.lower) / 5.0 : 2.0;
  if (o.stop_text == "default") {
    o.rules = defaultRestartRules(o.dim);
  } else {
    const std::string fault = parseRestartRules(o.stop_text, o.dim, o.rules);
    if (!fault.empty()) return refuse(program, "--stop: " + fault);
  }
  return 0;
}

}  // namespace suite_runs
