// 8-bit text compare and search over 1M short strings: the collation-table
// routines against plain loops written here (memcmp for the byte order, a
// strncasecmp-style folding loop for the case-blind forms). Prints the ratio
// ours / peer per pair with its target after the run.
#include "table/collation.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace table;

namespace {

// Measures library byte-text routines and hand-written peers over one generated corpus. The
// compare routines run over neighbouring strings, the search routines look for one two-byte
// pattern in each string, and both loops are templates on the routine, so the two sides differ
// only in the function called. After the run main looks the times up by benchmark name and prints
// the ratios.
constexpr int kStrings = 1 << 20;

// Ticker-like strings: a shared prefix often, Latin and Cyrillic letters of
// both cases, lengths 4..16. One contiguous block, offsets beside it.
struct Corpus {
  // The strings lie end to end without terminators, so a string is known only by its offset and
  // length together.
  std::vector<char> bytes;
  std::vector<int> offset;
  std::vector<int> length;

  Corpus() {
    // The fixed seed gives the same strings on each run with the same standard library, which
    // keeps runs comparable.
    std::mt19937 rng(20261216);
    const char* prefixes[] = {"SBER", "sber", "GAZP", "\xC3\xC0\xC7\xCF", "\xF1\xE1\xE5\xF0", "LKOH"};
    std::uniform_int_distribution<int> len(0, 12), pick(0, 5), letter(0, 3), any(0, 25);
    offset.reserve(kStrings);
    length.reserve(kStrings);
    for (int i = 0; i < kStrings; ++i) {
      // The offset is taken before the prefix is appended, while the size of bytes is still the
      // start of this string.
      offset.push_back(int(bytes.size()));
      const char* p = prefixes[pick(rng)];
      bytes.insert(bytes.end(), p, p + 4);
      const int n = len(rng);
      for (int k = 0; k < n; ++k) {
        const int base = letter(rng);
        // Picks the first letter of one of four alphabets; the step of 0 to 25 added to it stays
        // in the same case, for example 0xC0 + 25 = 0xD9, below 0xE0 where the small letters
        // begin.
        const char c = base == 0 ? 'A' : base == 1 ? 'a' : base == 2 ? char(0xC0) : char(0xE0);
        bytes.push_back(char(c + any(rng)));
      }
      length.push_back(4 + n);
    }
  }
  const char* at(int i) const { return bytes.data() + offset[size_t(i)]; }
};

const Corpus& Data() {
  // Built on the first call, which the benchmarks make before their timed loops.
  static const Corpus corpus;
  return corpus;
}

// The peers: what one writes without the tables. Kept out of line like ours,
// which live in the library, so that both sides pay for one call per pair.
[[gnu::noinline]] int MemcmpCompare(const void* a, const void* b, int la, int lb) {
  const int n = la < lb ? la : lb;
  const int c = std::memcmp(a, b, size_t(n));
  // When the common part is equal the shorter string sorts first: lengths 4 and 5 give -1.
  return c != 0 ? c : la - lb;
}

std::array<uint8_t, 256> MakeLowerTable() {
  std::array<uint8_t, 256> t{};
  // Capitals move up by 32 (0x41 to 0x61, 0xC0 to 0xE0) and every other byte maps to itself. The
  // counter is an int because a uint8_t could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) t[size_t(b)] = uint8_t(b >= 'A' && b <= 'Z' ? b + 32 : b >= 0xC0 && b <= 0xDF ? b + 32 : b);
  return t;
}
const std::array<uint8_t, 256> kLower = MakeLowerTable();

[[gnu::noinline]] int CaseLoopCompare(const void* a, const void* b, int la, int lb) {
  // The bytes are read as unsigned: they index the table, and a signed char from 0x80 up would
  // give a negative index.
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  const int n = la < lb ? la : lb;
  for (int i = 0; i < n; ++i) {
    const int d = int(kLower[x[i]]) - int(kLower[y[i]]);
    if (d != 0) return d;
  }
  return la - lb;
}

[[gnu::noinline]] const char* CaseLoopSearch(const char* pattern, const char* text, int pl, int tl) {
  // A pattern longer than the text never enters the loop and gives null; an empty one matches at
  // once at the start of the text.
  for (int i = 0; i + pl <= tl; ++i) {
    int k = 0;
    while (k < pl && kLower[uint8_t(text[i + k])] == kLower[uint8_t(pattern[k])]) ++k;
    if (k == pl) return text + i;
  }
  return nullptr;
}

template <int (*Compare)(const void*, const void*, int, int)>
void CompareAdjacent(benchmark::State& state) {
  const Corpus& d = Data();
  for (auto _ : state) {
    int sum = 0;
    // Only the sign of the result is counted, so routines that return different magnitudes for the
    // same order still do the same work here. The last string has no successor, which leaves
    // kStrings - 1 pairs.
    for (int i = 0; i + 1 < kStrings; ++i) sum += Compare(d.at(i), d.at(i + 1), d.length[size_t(i)], d.length[size_t(i + 1)]) > 0;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kStrings - 1));
}

template <const char* (*Search)(const char*, const char*, int, int)>
void SearchAll(benchmark::State& state) {
  const Corpus& d = Data();
  const char pattern[] = "\xE0\xE1";  // аб, also matching АБ, Аб, аБ
  for (auto _ : state) {
    int hits = 0;
    // The length 2 is passed explicitly, so the pattern's closing zero isn't searched for.
    for (int i = 0; i < kStrings; ++i) hits += Search(pattern, d.at(i), 2, d.length[size_t(i)]) != nullptr;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kStrings);
}

// Gives the library search exactly the signature that SearchAll takes as its template argument.
const char* OurSearch(const char* p, const char* t, int pl, int tl) { return SearchBytesNoCase(p, t, pl, tl); }

void BM_CompareAnsiOrder(benchmark::State& s) { CompareAdjacent<CompareAnsiOrder>(s); }
void BM_Memcmp(benchmark::State& s) { CompareAdjacent<MemcmpCompare>(s); }
void BM_CompareBytes(benchmark::State& s) { CompareAdjacent<CompareBytes>(s); }
void BM_CompareAnsiOrderNoCase(benchmark::State& s) { CompareAdjacent<CompareAnsiOrderNoCase>(s); }
void BM_CaseFoldingLoop(benchmark::State& s) { CompareAdjacent<CaseLoopCompare>(s); }
void BM_SearchBytesNoCase(benchmark::State& s) { SearchAll<OurSearch>(s); }
void BM_CaseFoldingSearchLoop(benchmark::State& s) { SearchAll<CaseLoopSearch>(s); }

BENCHMARK(BM_CompareAnsiOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareAnsiOrderNoCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaseFoldingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBytesNoCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaseFoldingSearchLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    struct Pair { const char* ours; const char* peer; double target; };
    // The names must match the registered functions letter for letter, since a pair whose name
    // isn't found is skipped without a message. BM_Memcmp serves as the peer of two pairs.
    const Pair pairs[] = {
        {"BM_CompareAnsiOrder", "BM_Memcmp", 1.5},
        {"BM_CompareBytes", "BM_Memcmp", 1.2},
        {"BM_CompareAnsiOrderNoCase", "BM_CaseFoldingLoop", 1.2},
        {"BM_SearchBytesNoCase", "BM_CaseFoldingSearchLoop", 1.2},
    };
    std::printf("\n%-28s %-26s %8s %8s\n", "ours", "peer", "ratio", "target");
    for (const auto& p : pairs) {
      if (!times.Has(p.ours) || !times.Has(p.peer)) continue;
      std::printf("%-28s %-26s %8.2f %7.1fx\n", p.ours, p.peer, times.Time(p.ours) / times.Time(p.peer), p.target);
    }
  });
}
