// Exact text form of the random source's whole state, so that a stopped run
// resumes with the same draws:
//
//   cmaes-random 1
//   seed <m_Seed>
//   changed <0 or 1>
//   idum <0 to 714024>
//   iy <0 to 714024>
//   ir <97 values 0 to 714024>     slots 1 to 97 of the shuffle table
//   end
#include "random.h"

#include "io/checkpoint_text.h"
#include "io/random_state.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using cmaes_ls::detail::checkpoint_text::LineReader;
using cmaes_ls::detail::checkpoint_text::quote;

namespace {

const char kWhat[] = "random state";
const char kHeader[] = "cmaes-random";
const char kVersion[] = "1";
const int kSlots = 97;
const std::uint64_t kLargestState = 714024;  // the generator works modulo 714025
const std::size_t kMaxLineBytes = 8 + kSlots * 7;

struct SavedState {
  std::uint32_t seed;
  int changed;
  std::int32_t idum;
  std::int32_t iy;
  std::int32_t ir[kSlots + 1];
};

// One line "<name> v1 .. vcount" of whole numbers from 0 to max.
std::vector<std::uint64_t> readEntry(LineReader& in, const std::string& name, int count,
                                     std::uint64_t max) {
  const std::string label = "entry \"" + name + "\"";
  const std::vector<std::string> f =
      cmaes_ls::detail::checkpoint_text::readEntryFields(in, name, label, count, kMaxLineBytes);
  std::vector<std::uint64_t> values(count);
  for (int i = 0; i < count; ++i) {
    if (!cmaes_ls::detail::checkpoint_text::parseUnsigned(f[i], max, values[i])) {
      const std::string which = count > 1 ? ", value " + std::to_string(i + 1) : "";
      in.fail(label + which + ": " + quote(f[i]) + " is not a whole number from 0 to " +
              std::to_string(max));
    }
  }
  return values;
}

std::uint64_t readValue(LineReader& in, const std::string& name, std::uint64_t max) {
  return readEntry(in, name, 1, max)[0];
}

SavedState readState(LineReader& in) {
  SavedState s;
  in.readHeader(kHeader, kVersion);
  s.seed = static_cast<std::uint32_t>(readValue(in, "seed", 0xffffffffu));
  s.changed = static_cast<int>(readValue(in, "changed", 1));
  s.idum = static_cast<std::int32_t>(readValue(in, "idum", kLargestState));
  // Every draw leaves the seed equal to the congruential state, and only
  // setSeed (which sets "changed") separates them.
  if (s.changed == 0 && s.idum != std::int64_t(s.seed))
    in.fail("entry \"idum\" is " + std::to_string(s.idum) + " but the seed is " +
            std::to_string(s.seed) + "; with \"changed\" 0 they are equal");
  s.iy = static_cast<std::int32_t>(readValue(in, "iy", kLargestState));
  const std::vector<std::uint64_t> table = readEntry(in, "ir", kSlots, kLargestState);
  s.ir[0] = 0;
  for (int j = 1; j <= kSlots; ++j) s.ir[j] = static_cast<std::int32_t>(table[j - 1]);
  in.readEndMarker();
  return s;
}

}  // namespace

// Reads and writes a source's private state.
class RandomStateText {
public:
  static void save(const RandomSource& r, std::ostream& out);
  static void load(RandomSource& r, const SavedState& s);
};

void RandomSource::save(std::ostream& out) const { RandomStateText::save(*this, out); }

void RandomSource::load(std::istream& in) {
  LineReader reader(in, kWhat);
  // Replaced only once the whole state has been read and checked.
  RandomStateText::load(*this, readState(reader));
}

void RandomStateText::save(const RandomSource& r, std::ostream& out) {
  const std::uint32_t m_Seed = r.m_seed;
  const int changed = r.m_changed;
  const std::int32_t idum = r.m_idum;
  const std::int32_t iy = r.m_iy;
  const std::int32_t* ir = r.m_ir;
  out << kHeader << ' ' << kVersion << '\n';
  // std::to_string: the stream's locale must not group digits.
  out << "seed " << std::to_string(m_Seed) << '\n';
  out << "changed " << std::to_string(changed) << '\n';
  out << "idum " << std::to_string(idum) << '\n';
  out << "iy " << std::to_string(iy) << '\n';
  out << "ir";
  for (int j = 1; j <= kSlots; ++j) out << ' ' << std::to_string(ir[j]);
  out << '\n';
  out << "end\n";
}

void RandomStateText::load(RandomSource& r, const SavedState& s) {
  r.m_seed = s.seed;
  r.m_changed = s.changed;
  r.m_idum = s.idum;
  r.m_iy = s.iy;
  for (int j = 0; j <= kSlots; ++j) r.m_ir[j] = s.ir[j];
}
