// Exact text form of a search-state record, so that a long memetic run can
// be stopped and resumed with the same results:
//
//   cmaes-record 1
//   N <dimension>
//   sigma <double>
//   maxsigma <double>
//   B <N doubles>          N lines, one per row; then BD and C the same way
//   D <N doubles>          the diagonal
//   pc <N doubles>
//   ps <N doubles>
//   end
//
// Every double is written by cmaes_ls::detail::checkpoint_text::formatDouble and reads back to
// the same bits.
#include "cmaes.h"

#include "io/checkpoint_text.h"
#include "io/record_shape.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using cmaes_ls::detail::checkpoint_text::LineReader;
using cmaes_ls::detail::checkpoint_text::joined;
using cmaes_ls::detail::checkpoint_text::quote;

namespace {

const char kWhat[] = "cmaes record";
const char kHeader[] = "cmaes-record";
const char kVersion[] = "1";
// N * N must fit newmat's int sizes.
const std::uint64_t kMaxDimension = 46340;
// Longest double spelling, e.g. "-0x1.fffffffffffffp-1022".
const std::size_t kMaxValueBytes = 24;
const std::size_t kMaxNameBytes = 8;

void writeValues(std::ostream& out, const char* name, const double* v, int n) {
  out << name;
  for (int i = 0; i < n; ++i) out << ' ' << cmaes_ls::detail::checkpoint_text::formatDouble(v[i]);
  out << '\n';
}

void writeRows(std::ostream& out, const char* name, const NEWMAT::Matrix& m, int n) {
  for (int r = 0; r < n; ++r) writeValues(out, name, m.Store() + std::size_t(r) * n, n);
}

// Smallest number of bytes the rest of a record of dimension n can take:
// 3n + 3 lines of at least "x 0x0p+0" per value.
long long smallestRest(long long n) { return 7 * n * (3 * n + 3) + 4; }

int readDimension(LineReader& in) {
  const std::vector<std::string> f = in.next("the dimension line \"N ...\"", 64);
  if (f[0] != "N" || f.size() != 2) in.fail("expected the dimension line \"N ...\", found " + quote(joined(f)));
  const std::string& text = f[1];
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) in.fail("dimension " + quote(text) + " is not a whole number");
  std::uint64_t n = 0;
  if (!cmaes_ls::detail::checkpoint_text::parseUnsigned(text, kMaxDimension, n) || n < 1)
    in.fail("dimension " + text + " is out of range (1 to " +
            std::to_string(kMaxDimension) + ")");
  const long long left = in.bytesLeft();
  if (left >= 0 && left < smallestRest(static_cast<long long>(n)))
    in.fail("dimension " + text + " needs at least " + std::to_string(smallestRest(n)) +
            " more bytes, the stream holds " + std::to_string(left));
  return static_cast<int>(n);
}

// One line "<name> v1 .. vcount", appended to `values`; `label` names it in
// messages, e.g. entry "B" row 2 of 3.
void readEntry(LineReader& in, const std::string& name, const std::string& label, int count,
               std::vector<double>& values) {
  const std::vector<std::string> f = cmaes_ls::detail::checkpoint_text::readEntryFields(
      in, name, label, count, kMaxNameBytes + count * (kMaxValueBytes + 1));
  for (int i = 0; i < count; ++i) {
    double v;
    if (!cmaes_ls::detail::checkpoint_text::parseDouble(f[i], v))
      in.fail(label + ", value " + std::to_string(i + 1) + ": " + quote(f[i]) +
              " is not an exactly written double");
    values.push_back(v);
  }
}

std::string entryLabel(const std::string& name) { return "entry \"" + name + "\""; }

std::string rowLabel(const std::string& name, int row, int n) {
  return entryLabel(name) + " row " + std::to_string(row) + " of " + std::to_string(n);
}

// Values are gathered as they are read, so memory grows with the bytes
// actually present, never with a dimension the stream only claims.
void readRows(LineReader& in, const std::string& name, int n, std::vector<double>& values) {
  for (int r = 1; r <= n; ++r) readEntry(in, name, rowLabel(name, r, n), n, values);
}

double readScalar(LineReader& in, const std::string& name) {
  std::vector<double> v;
  readEntry(in, name, entryLabel(name), 1, v);
  return v[0];
}

void copyInto(NEWMAT::GeneralMatrix& m, const std::vector<double>& values) {
  double* store = m.Store();
  for (std::size_t i = 0; i < values.size(); ++i) store[i] = values[i];
}

}  // namespace

void LocalSearchParamsCMAES::save(std::ostream& out) const {
  // A record whose members a caller resized by hand has no faithful text.
  if (!cmaes_ls::detail::shapedAs(*this, m_N))
    throw std::invalid_argument("LocalSearchParamsCMAES::save: the record's matrices are not of "
                                "its dimension " + std::to_string(m_N));
  const int n = m_N;
  out << kHeader << ' ' << kVersion << '\n';
  out << "N " << std::to_string(n) << '\n';  // no digit grouping by a locale
  writeValues(out, "sigma", &sigma, 1);
  writeValues(out, "maxsigma", &maxsigma, 1);
  writeRows(out, "B", B, n);
  writeRows(out, "BD", BD, n);
  writeRows(out, "C", C, n);
  writeValues(out, "D", D.Store(), n);
  writeValues(out, "pc", pc.Store(), n);
  writeValues(out, "ps", ps.Store(), n);
  out << "end\n";
}

LocalSearchParamsCMAES* LocalSearchParamsCMAES::load(std::istream& in) {
  LineReader reader(in, kWhat);
  reader.readHeader(kHeader, kVersion);
  const int n = readDimension(reader);
  const double sigma = readScalar(reader, "sigma");
  // A step size that grew to infinity or became NaN is what save wrote for
  // a worn-out record, which the next search restarts; one at or below zero
  // no search ever leaves behind.
  if (sigma <= 0)
    reader.fail("the step size sigma must be positive, not " +
                cmaes_ls::detail::checkpoint_text::formatDouble(sigma));
  const double maxsigma = readScalar(reader, "maxsigma");
  std::vector<double> b, bd, c, d, pc, ps;
  readRows(reader, "B", n, b);
  readRows(reader, "BD", n, bd);
  readRows(reader, "C", n, c);
  readEntry(reader, "D", entryLabel("D"), n, d);
  readEntry(reader, "pc", entryLabel("pc"), n, pc);
  readEntry(reader, "ps", entryLabel("ps"), n, ps);
  reader.readEndMarker();

  // Built only once everything has been read and checked.
  std::unique_ptr<LocalSearchParamsCMAES> record(new LocalSearchParamsCMAES(n, sigma));
  record->maxsigma = maxsigma;
  copyInto(record->B, b);
  copyInto(record->BD, bd);
  copyInto(record->C, c);
  copyInto(record->D, d);
  copyInto(record->pc, pc);
  copyInto(record->ps, ps);
  return record.release();
}
