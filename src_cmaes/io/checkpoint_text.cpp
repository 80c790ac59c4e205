// Text pieces of the checkpoints: exact doubles, strict integers, a line reader.
#include "io/checkpoint_text.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace cmaes_ls::detail::checkpoint_text {

namespace {

const std::uint64_t kFractionMask = (std::uint64_t(1) << 52) - 1;
const char kHexDigits[] = "0123456789abcdef";

std::uint64_t bitsOf(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

double doubleOf(std::uint64_t u) {
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// The 13 hex digits of a 52-bit fraction, trailing zeros dropped.
std::string fractionDigits(std::uint64_t fraction) {
  std::string s;
  for (int shift = 48; shift >= 0; shift -= 4) s += kHexDigits[(fraction >> shift) & 0xf];
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not canonical
}

// "hhh" (1 to 13 digits, no trailing zero) back to a 52-bit fraction.
bool parseFraction(const std::string& digits, std::uint64_t& fraction) {
  if (digits.empty() || digits.size() > 13 || digits.back() == '0') return false;
  fraction = 0;
  for (std::size_t i = 0; i < 13; ++i) {
    const int d = i < digits.size() ? hexValue(digits[i]) : 0;
    if (d < 0) return false;
    fraction = (fraction << 4) | std::uint64_t(d);
  }
  return true;
}

// "+12" or "-1022": a sign, then digits without leading zeros; "-0" is not
// canonical.
bool parseExponent(const std::string& text, int& e) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return false;
  std::uint64_t magnitude;
  if (!parseUnsigned(text.substr(1), 1074, magnitude)) return false;
  if (text[0] == '-' && magnitude == 0) return false;
  e = text[0] == '-' ? -int(magnitude) : int(magnitude);
  return true;
}

bool parseNaN(const std::string& body, double& v) {
  if (body.size() != 16) return false;
  std::uint64_t u = 0;
  for (char c : body) {
    const int d = hexValue(c);
    if (d < 0) return false;
    u = (u << 4) | std::uint64_t(d);
  }
  const bool is_nan = ((u >> 52) & 0x7ff) == 0x7ff && (u & kFractionMask) != 0;
  if (!is_nan) return false;
  v = doubleOf(u);
  return true;
}

bool parseFinite(const std::string& text, std::uint64_t sign, double& v) {
  // 0x<lead>[.<fraction>]p<exponent>
  if (text.size() < 6 || text.compare(0, 2, "0x") != 0) return false;
  const char lead = text[2];
  if (lead != '0' && lead != '1') return false;
  const std::size_t p = text.find('p', 3);
  if (p == std::string::npos) return false;
  std::uint64_t fraction = 0;
  const bool has_fraction = p > 3;
  if (has_fraction && (text[3] != '.' || !parseFraction(text.substr(4, p - 4), fraction)))
    return false;
  int e;
  if (!parseExponent(text.substr(p + 1), e)) return false;

  std::uint64_t biased;
  if (lead == '1') {
    if (e < -1022 || e > 1023) return false;
    biased = std::uint64_t(e + 1023);
  } else if (has_fraction) {
    if (e != -1022) return false;  // subnormal
    biased = 0;
  } else {
    if (e != 0) return false;  // zero
    biased = 0;
  }
  v = doubleOf((sign << 63) | (biased << 52) | fraction);
  return true;
}

}  // namespace

std::string formatDouble(double v) {
  const std::uint64_t u = bitsOf(v);
  const std::string sign = (u >> 63) ? "-" : "";
  const int biased = int((u >> 52) & 0x7ff);
  const std::uint64_t fraction = u & kFractionMask;

  if (biased == 0x7ff) {
    if (fraction == 0) return sign + "inf";
    char buf[24];
    std::snprintf(buf, sizeof buf, "nan:%016llx", static_cast<unsigned long long>(u));
    return buf;
  }
  if (biased == 0 && fraction == 0) return sign + "0x0p+0";
  if (biased == 0) return sign + "0x0." + fractionDigits(fraction) + "p-1022";

  const int e = biased - 1023;
  std::string s = sign + "0x1";
  if (fraction != 0) s += "." + fractionDigits(fraction);
  s += e < 0 ? "p-" : "p+";
  s += std::to_string(e < 0 ? -e : e);
  return s;
}

bool parseDouble(const std::string& text, double& v) {
  if (text.compare(0, 4, "nan:") == 0) return parseNaN(text.substr(4), v);
  const bool negative = !text.empty() && text[0] == '-';
  const std::string body = negative ? text.substr(1) : text;
  const std::uint64_t sign = negative ? 1 : 0;
  if (body == "inf") {
    v = doubleOf((sign << 63) | (std::uint64_t(0x7ff) << 52));
    return true;
  }
  return parseFinite(body, sign, v);
}

bool parseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& v) {
  if (text.empty() || text.size() > 19) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + std::uint64_t(c - '0');  // 19 digits cannot overflow
  }
  if (n > max) return false;
  v = n;
  return true;
}

std::vector<std::string> readEntryFields(LineReader& in, const std::string& name,
                                         const std::string& label, int count,
                                         std::size_t max_bytes) {
  std::vector<std::string> f = in.next(label, max_bytes);
  if (f[0] != name) in.fail("expected " + label + ", found " + quote(f[0]));
  if (f.size() != std::size_t(count) + 1)
    in.fail(label + " has " + std::to_string(f.size() - 1) + " values, expected " +
            std::to_string(count));
  f.erase(f.begin());
  return f;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string s = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) s += ' ' + fields[i];
  return s;
}

std::string quote(const std::string& text) {
  const std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (text.size() > kShown) out += "...";
  return out + "\"";
}

LineReader::LineReader(std::istream& in, const std::string& what)
    : m_in(in), m_what(what), m_line(0) {}

void LineReader::fail(const std::string& problem) const {
  throw std::invalid_argument(m_what + ": line " + std::to_string(m_line) + ": " + problem);
}

std::vector<std::string> LineReader::next(const std::string& expecting, std::size_t max_bytes) {
  ++m_line;
  std::vector<std::string> fields(1);
  std::size_t length = 0;
  std::istream::sentry ok(m_in, true);  // no whitespace skipping
  if (!ok) fail("the stream ends before " + expecting);
  std::streambuf* buf = m_in.rdbuf();
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      m_in.setstate(std::ios::eofbit);
      if (length == 0) fail("the stream ends before " + expecting);
      fail("the stream ends inside the line (no line break)");
    }
    if (c == '\n') break;
    if (++length > max_bytes) fail("the line is longer than " + std::to_string(max_bytes) + " bytes");
    if (c == ' ')
      fields.emplace_back();
    else
      fields.back() += static_cast<char>(c);
  }
  return fields;
}

void LineReader::readHeader(const std::string& format, const std::string& version) {
  const std::vector<std::string> f = next("the header", 64);
  if (f[0] != format || f.size() != 2)
    fail("expected the header \"" + format + " " + version + "\", found " + quote(joined(f)));
  if (f[1] != version)
    fail("unsupported version " + quote(f[1]) + " (this build reads version " + version + ")");
}

void LineReader::readEndMarker() {
  const std::vector<std::string> f = next("the end marker \"end\"", 64);
  if (f.size() != 1 || f[0] != "end") fail("expected the end marker \"end\", found " + quote(joined(f)));
}

long long LineReader::bytesLeft() {
  if (!m_in.good()) return -1;
  const std::istream::pos_type here = m_in.tellg();
  if (here == std::istream::pos_type(-1)) {
    m_in.clear();
    return -1;
  }
  m_in.seekg(0, std::ios::end);
  const std::istream::pos_type end = m_in.tellg();
  m_in.clear();
  m_in.seekg(here);
  if (end == std::istream::pos_type(-1) || !m_in.good()) {
    m_in.clear();
    m_in.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

}  // namespace cmaes_ls::detail::checkpoint_text
