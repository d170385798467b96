// The number field parsers of data-block decoding against std::from_chars on
// the same 10 million blank-filled fixed-width fields. Target: our time within
// 1.5 times the peer's (ratio = ours / peer, printed after the run).

#include "foundation/text/field_parsers.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Each buffer holds 10,000,000 fields of 12 bytes laid end to end with no separator or terminator,
// so field i starts at i * kWidth and a parser has to stop by length.
constexpr int kFields = 10'000'000;
constexpr int kWidth = 12;

// Right-aligned in blanks, as the trading system fills its number fields.
std::vector<char> MakeFields(bool withPoint) {
  std::vector<char> buffer(static_cast<size_t>(kFields) * kWidth, ' ');
  // The fixed seed gives the same fields on each run, so times from two runs compare.
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int64_t> value(-99'999'999, 99'999'999);
  std::uniform_int_distribution<int> decimals(0, 3);
  char text[32];
  for (int i = 0; i < kFields; ++i) {
    int n;
    const int64_t v = value(rng);
    if (withPoint) {
      const int d = decimals(rng);
      const int64_t scale = d == 0 ? 1 : d == 1 ? 10 : d == 2 ? 100 : 1000;
      // v is the number without its point, so a correct parse returns v and d. With v = -1234 and
      // d = 2 the text is "-12.34". With v = -34 the whole part is 0 and would lose its sign, so
      // the "-" is printed separately, giving "-0.34". The fraction is zero-padded to d digits:
      // 1205 becomes "12.05".
      const int64_t whole = v / scale, frac = (v < 0 ? -v : v) % scale;
      n = d == 0 ? std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v))
                 : std::snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 && whole == 0 ? "-" : "",
                                 static_cast<long long>(whole), d, static_cast<long long>(frac));
    } else {
      // Dividing by 100 keeps the values within 999,999 either side of zero, well inside int32_t.
      n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v / 100));
    }
    // n must not exceed kWidth, or the copy would start in the previous field. The longest text
    // here has 10 characters, such as "-99999.999".
    std::copy(text, text + n, buffer.data() + static_cast<size_t>(i) * kWidth + (kWidth - n));
  }
  return buffer;
}

// Built on the first call and kept until exit. The benchmarks call it before their timed loop, so
// filling the buffer is not measured.
const std::vector<char>& IntFields() {
  static const std::vector<char> fields = MakeFields(false);
  return fields;
}

const std::vector<char>& FixedFields() {
  static const std::vector<char> fields = MakeFields(true);
  return fields;
}

// The peer: the same field rules around the standard parser, which itself
// takes neither leading blanks nor a "+".
inline const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

// Returns def when the field is blank, holds anything after the digits or does not fit int32_t; v
// is read only after from_chars has succeeded.
int32_t PeerInt(const char* p, int len, int32_t def) {
  const char* end = p + len;
  p = SkipBlanks(p, end);
  if (p < end && *p == '+') ++p;
  int32_t v;
  const auto r = std::from_chars(p, end, v);
  return r.ec == std::errc() && r.ptr == end ? v : def;
}

// Returns the number without its point and puts the count of digits after the point in decimals.
// "-12.345" gives whole 12, frac 345 and d 3, so 12 * 1000 + 345 = 12345, returned as -12345. A
// rejected field returns 0 with decimals -1, which tells it from a real zero.
int64_t PeerFixed(const char* p, int len, int16_t& decimals) {
  const char* end = p + len;
  decimals = -1;
  p = SkipBlanks(p, end);
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int64_t whole = 0, frac = 0;
  auto r = std::from_chars(p, end, whole);
  // A field such as ".5" has no whole digits, so from_chars fails at the point itself; that case
  // goes on with whole still 0.
  if (r.ec != std::errc() && !(r.ptr < end && *r.ptr == '.')) return 0;
  int16_t d = 0;
  if (r.ptr < end && *r.ptr == '.') {
    const char* f = r.ptr + 1;
    d = static_cast<int16_t>(end - f);
    if (d > 0) {
      r = std::from_chars(f, end, frac);
      if (r.ec != std::errc()) return 0;
    }
  }
  // This also rejects a point with nothing after it: d is 0, no fraction is parsed and r.ptr still
  // stands on the point.
  if (r.ptr != end) return 0;
  static constexpr int64_t kPow[] = {1, 10, 100, 1000, 10000, 100000};
  decimals = d;
  const int64_t m = whole * kPow[d] + frac;
  return negative ? -m : m;
}

void BM_AnsiToIntDef(benchmark::State& state) {
  const char* base = IntFields().data();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kFields; ++i) sum += foundation::AnsiToIntDef(base + static_cast<size_t>(i) * kWidth, kWidth, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_PeerIntFromChars(benchmark::State& state) {
  const char* base = IntFields().data();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kFields; ++i) sum += PeerInt(base + static_cast<size_t>(i) * kWidth, kWidth, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_AnsiToFixed(benchmark::State& state) {
  const char* base = FixedFields().data();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kFields; ++i) {
      int16_t decimals;
      // Adding decimals makes both results of the parser count towards the sum, so neither can be
      // dropped as unused.
      sum += foundation::AnsiToFixed(base + static_cast<size_t>(i) * kWidth, kWidth, decimals) + decimals;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_PeerFixedFromChars(benchmark::State& state) {
  const char* base = FixedFields().data();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kFields; ++i) {
      int16_t decimals;
      sum += PeerFixed(base + static_cast<size_t>(i) * kWidth, kWidth, decimals) + decimals;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

BENCHMARK(BM_AnsiToIntDef)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerIntFromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiToFixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFixedFromChars)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both parsers must read every field alike before their times mean anything.
  for (int i = 0; i < kFields; i += 97) {
    const char* f = FixedFields().data() + static_cast<size_t>(i) * kWidth;
    int16_t a, b;
    // The values are compared first, so both calls have run before a and b are read. Comparing the
    // decimals as well catches a field that one parser rejects and the other reads as 0. A
    // mismatch ends the program before anything is timed.
    if (foundation::AnsiToFixed(f, kWidth, a) != PeerFixed(f, kWidth, b) || a != b ||
        foundation::AnsiToIntDef(IntFields().data() + static_cast<size_t>(i) * kWidth, kWidth, 0) !=
            PeerInt(IntFields().data() + static_cast<size_t>(i) * kWidth, kWidth, 0)) {
      std::fprintf(stderr, "parsers disagree on field %d: '%.*s'\n", i, kWidth, f);
      return 1;
    }
  }
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    // A pair is printed only when both of its benchmarks have a time, so a run filtered to some of
    // them skips the rest.
    const auto ratio = [&](const char* ours, const char* peer) {
      if (times.Has(ours) && times.Has(peer))
        std::printf("%-16s / %-22s = %.2f (target <= 1.50)\n", ours, peer, times.Time(ours) / times.Time(peer));
    };
    ratio("BM_AnsiToIntDef", "BM_PeerIntFromChars");
    ratio("BM_AnsiToFixed", "BM_PeerFixedFromChars");
  });
}
