// Text pieces shared by the save/load functions of the search record and of
// the random source: doubles written so they read back to the same bits,
// strict integers, and a line reader that names the line of every refusal.
// Internal to the library; not installed.
#ifndef CMAES_CHECKPOINT_TEXT_H
#define CMAES_CHECKPOINT_TEXT_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace cmaes_ls::detail::checkpoint_text {

// One canonical spelling per double: C99 hexadecimal for finite values
// ("0x1.8p+1", "-0x0p+0", subnormals as "0x0.hhhp-1022"), "inf", "-inf",
// and "nan:" followed by the 16 hex digits of the bits.
std::string formatDouble(double v);
// Accepts exactly the spellings formatDouble writes.
bool parseDouble(const std::string& text, double& v);

// Decimal digits without sign or leading zeros, at most `max`.
bool parseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& v);

// Reads a stream line by line, each line ending with '\n', and refuses with
// std::invalid_argument as "<what>: line <n>: <problem>".
class LineReader {
public:
  LineReader(std::istream& in, const std::string& what);

  // The next line split at single spaces; fails when the stream ends before
  // a whole line (naming `expecting`) or the line is longer than max_bytes.
  std::vector<std::string> next(const std::string& expecting, std::size_t max_bytes);
  // The first line, "<format> <version>", and the last, "end".
  void readHeader(const std::string& format, const std::string& version);
  void readEndMarker();
  // Bytes left in the stream, or -1 when the stream cannot tell.
  long long bytesLeft();
  int lineNumber() const { return m_line; }
  [[noreturn]] void fail(const std::string& problem) const;

private:
  std::istream& m_in;
  std::string m_what;
  int m_line;
};

// The value fields of the next line, which must be "<name> v1 .. vcount";
// `label` names it in messages (for example: entry "B" row 2 of 3).
std::vector<std::string> readEntryFields(LineReader& in, const std::string& name,
                                         const std::string& label, int count,
                                         std::size_t max_bytes);

// The fields of a line joined again, for messages.
std::string joined(const std::vector<std::string>& fields);

// Quoted for messages, cut short and with unprintable bytes as \xNN.
std::string quote(const std::string& text);

}  // namespace cmaes_ls::detail::checkpoint_text

#endif
