// Fuzz target: LocalSearchParamsCMAES::load on arbitrary bytes, read both
// from a seekable stream and from one that cannot seek (like a pipe). It
// must refuse with std::invalid_argument or accept; both streams must agree,
// and an accepted record must save back to exactly the bytes it was read
// from.
#include "cmaes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace {

class UnseekableBuffer : public std::streambuf {
public:
  explicit UnseekableBuffer(std::string text) : text_(std::move(text)) {
    char* p = &text_[0];
    setg(p, p, p + text_.size());
  }

private:
  std::string text_;
};

// The record's text when accepted, "" when refused.
std::string loadAndSave(std::istream& in) {
  std::unique_ptr<LocalSearchParamsCMAES> r;
  try {
    r.reset(LocalSearchParamsCMAES::load(in));
  } catch (const std::invalid_argument&) {
    return "";
  }
  std::ostringstream out;
  r->save(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream seekable(bytes);
  UnseekableBuffer buf(bytes);
  std::istream pipe(&buf);

  const std::string a = loadAndSave(seekable);
  const std::string b = loadAndSave(pipe);
  if (a != b) std::abort();
  if (!a.empty() && bytes.compare(0, a.size(), a) != 0) std::abort();
  return 0;
}
