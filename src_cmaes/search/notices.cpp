// The routing of notices and exception reports to a search's handler.
#include "search/notices.h"

#include <iostream>
#include <sstream>

namespace cmaes_ls::detail {

namespace {
thread_local const NoticeHandler* current = nullptr;
}  // namespace

NoticeScope::NoticeScope(const NoticeHandler& handler) : previous_(current) {
  if (handler) current = &handler;
}

NoticeScope::~NoticeScope() { current = previous_; }

void notice(const std::string& line) {
  if (current)
    (*current)(line.c_str());
  else
    std::cout << line << std::endl;
}

void report(const std::string& line) {
  if (current)
    (*current)(line.c_str());
  else
    std::cerr << line << std::endl;
}

std::string asCoutPrints(double v) {
  std::ostringstream text;
  text.copyfmt(std::cout);
  text << v;
  return text.str();
}

}  // namespace cmaes_ls::detail
