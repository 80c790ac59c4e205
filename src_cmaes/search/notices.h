// Where the search's notices ("CMAESC: ...") and its exception reports go:
// standard output and standard error, or the handler of the search that
// runs on this thread. Internal to the library; not installed.
#ifndef CMAES_NOTICES_H
#define CMAES_NOTICES_H

#include <functional>
#include <string>

namespace cmaes_ls::detail {

// A search's handler of its notices (empty: standard output and error).
using NoticeHandler = std::function<void(const char* text)>;

// While it lives, this thread's notices go to the handler (when it is set).
// Scopes nest; each search step that may write one opens one.
class NoticeScope {
public:
  explicit NoticeScope(const NoticeHandler& handler);
  ~NoticeScope();
  NoticeScope(const NoticeScope&) = delete;
  NoticeScope& operator=(const NoticeScope&) = delete;

private:
  const NoticeHandler* previous_;
};

// One line, without its line end: to the handler, or to standard output.
void notice(const std::string& line);
// An exception report line: to the handler, or to standard error.
void report(const std::string& line);
// A number as standard output would print it now.
std::string asCoutPrints(double v);

}  // namespace cmaes_ls::detail

#endif
