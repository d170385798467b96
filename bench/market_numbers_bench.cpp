// The store's per-cell and per-row work: number texts of 64k prices
// (FormatDecimals against std::to_chars with a thousands-grouping loop, both
// ending in a QString; target within 3x) and the security-attribute lookup of
// 20k securities (TSecurityAttributeList.Find against a std::map keyed by the
// same 16 bytes in the same case-blind order; target faster than the map).
#include "marketdata/reference/security_attributes.h"
#include "marketdata/render/number_text.h"
#include "rtl/format_settings.h"
#include "table/collation.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace marketdata;

namespace {

constexpr int kValues = 1 << 16;
constexpr int kSecurities = 20000;

// Built once, at the first call, from a fixed seed, so both formatting benchmarks work on the same
// numbers and the generation is done before their timed loops.
const std::vector<double>& Prices() {
  static const std::vector<double> prices = [] {
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> mantissa(0.0, 1.0);
    std::uniform_int_distribution<int> scale(0, 7);
    std::vector<double> v(kValues);
    // The power of ten spreads the lengths, from below 1 up to seven integer digits, and the value
    // is rounded to four places: 0.123456 at scale 2 becomes 12.3456. Formatting at two places
    // therefore usually has to round.
    for (double& x : v) x = std::round(mantissa(rng) * std::pow(10.0, scale(rng)) * 10000.0) / 10000.0;
    return v;
  }();
  return prices;
}

// The peer: the decimal text at two places, grouped by thousands.
[[gnu::noinline]] QString ToCharsGrouped(double Value) {
  // Room enough for these prices: the largest possible, 10000000.00, takes 11 characters, and 13
  // once grouped.
  char digits[48];
  const auto r = std::to_chars(digits, digits + sizeof digits, Value, std::chars_format::fixed, 2);
  const int length = int(r.ptr - digits);
  const bool negative = digits[0] == '-';
  const int intStart = negative ? 1 : 0;
  // Fixed format at two places ends in a point and two digits, hence the 3. "-1234.50" has length
  // 8 and intStart 1, which leaves 4 integer digits.
  const int intLength = length - 3 - intStart;
  char16_t text[64];
  int n = 0;
  if (negative) text[n++] = u'-';
  for (int i = 0; i < intLength; ++i) {
    text[n++] = char16_t(digits[intStart + i]);
    // A comma follows a digit when a multiple of three digits remains: in 1234567 after the 1 (6
    // left) and the 4 (3 left), giving 1,234,567. The test for left > 0 keeps a comma from
    // standing before the point.
    const int left = intLength - 1 - i;
    if (left > 0 && left % 3 == 0) text[n++] = u',';
  }
  for (int i = length - 3; i < length; ++i) text[n++] = char16_t(digits[i]);
  // QString copies the characters, so the local buffer may go out of scope.
  return QString(reinterpret_cast<const QChar*>(text), n);
}

void BM_FormatDecimals(benchmark::State& s) {
  // Held until the function returns, so the loop runs under the invariant settings and not the
  // machine's own.
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  const auto& prices = Prices();
  for (auto _ : s)
    for (double x : prices) benchmark::DoNotOptimize(FormatDecimals(2, x));
  s.SetItemsProcessed(s.iterations() * kValues);
}

void BM_ToCharsGrouped(benchmark::State& s) {
  const auto& prices = Prices();
  for (auto _ : s)
    for (double x : prices) benchmark::DoNotOptimize(ToCharsGrouped(x));
  s.SetItemsProcessed(s.iterations() * kValues);
}

struct Securities {
  std::vector<TZarelSecurity> keys;  // in a shuffled order
  Securities() {
    std::mt19937 rng(7);
    const char* boards[] = {"TQBR", "EQBR", "tqob", "SMAL", "PSEQ"};
    std::uniform_int_distribution<int> letter(0, 25), board(0, 4);
    for (int i = 0; i < kSecurities; ++i) {
      char code[13];
      for (int k = 0; k < 4; ++k) code[k] = char((k % 2 ? 'a' : 'A') + letter(rng));
      // The running number makes each code unique even if the random letters repeat or differ only
      // in case, so both containers get all 20,000 keys. Security 42 might be "AbCd00042": 9
      // characters and the terminator, within the 13.
      std::snprintf(code + 4, sizeof code - 4, "%05d", i);
      keys.push_back(MakeSecurityKey(QString::fromLatin1(boards[board(rng)]), QString::fromLatin1(code)));
    }
  }
};

const Securities& SecurityData() {
  static const Securities data;
  return data;
}

// Keys that differ only in case compare as equal, so the map would hold them as one entry.
struct NoCaseLess {
  bool operator()(const std::array<char, 16>& A, const std::array<char, 16>& B) const {
    return table::CompareAnsiOrderNoCase(A.data(), B.data(), 16, 16) < 0;
  }
};

void BM_SecurityAttributeFind(benchmark::State& s) {
  const auto& data = SecurityData();
  TSecurityAttributeList list;
  TZarelSecurityProps props;
  props.Initialize();
  for (const auto& k : data.keys) list.Add(&k, props);
  for (auto _ : s) {
    int found = 0, index;
    // Each key searched for was added above, so only successful lookups are timed. The sum goes to
    // DoNotOptimize to keep the compiler from dropping them; index is not used afterwards.
    for (const auto& k : data.keys) found += list.Find(&k, 16, index);
    benchmark::DoNotOptimize(found);
  }
  s.SetItemsProcessed(s.iterations() * kSecurities);
}

void BM_StdMapFind(benchmark::State& s) {
  const auto& data = SecurityData();
  std::map<std::array<char, 16>, TSecurityAttributes, NoCaseLess> map;
  TZarelSecurityProps props;
  props.Initialize();
  // The first 16 bytes of the key as an array. The timed loop calls this too, so the copy is part
  // of the peer's time.
  auto key16 = [](const TZarelSecurity& k) {
    std::array<char, 16> a;
    std::memcpy(a.data(), &k, 16);
    return a;
  };
  for (const auto& k : data.keys) map.emplace(key16(k), TSecurityAttributes{k, props});
  for (auto _ : s) {
    int found = 0;
    for (const auto& k : data.keys) found += map.find(key16(k)) != map.end();
    benchmark::DoNotOptimize(found);
  }
  s.SetItemsProcessed(s.iterations() * kSecurities);
}

BENCHMARK(BM_FormatDecimals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsGrouped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecurityAttributeFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapFind)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    // The names must match the registered ones exactly. A fixed iteration count or minimum time
    // would add a suffix to them, and the pair would then be passed over.
    struct Pair { const char* ours; const char* peer; double target; };
    const Pair pairs[] = {
        {"BM_FormatDecimals", "BM_ToCharsGrouped", 3.0},
        {"BM_SecurityAttributeFind", "BM_StdMapFind", 1.0},
    };
    std::printf("\n%-28s %-26s %8s %8s\n", "ours", "peer", "ratio", "target");
    for (const auto& p : pairs) {
      if (!times.Has(p.ours) || !times.Has(p.peer)) continue;
      // Ours divided by the peer, so lower is better: 6 ms against 3 ms prints 2.00 beside the
      // target 3.0x. Both of a pair must be registered with the same time unit.
      std::printf("%-28s %-26s %8.2f %7.1fx\n", p.ours, p.peer, times.Time(p.ours) / times.Time(p.peer), p.target);
    }
  });
}
