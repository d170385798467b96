// 64 MB of table-like bytes compressed and decompressed through our zlib
// streams (a memory stream on the other side, one 64 KB buffer between) and
// through zlib's one-shot compress2 and uncompress on the same bytes, at each
// of the four levels. Prints the ratio ours / peer per pair; target 1.2x.
#include "rtl/streams.h"
#include "rtl/zlib_stream.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kBytes = size_t(64) << 20;
// The benchmark argument, 0 to 3, indexes these three arrays in parallel, so an entry added or
// moved in one must be matched in the others, or the two sides would be timed at different levels.
// The DenseRange bounds and the loop in main also assume four entries.
const rtl::TCompressionLevel kLevels[] = {rtl::clNone, rtl::clFastest, rtl::clDefault, rtl::clMax};
// -1 is zlib's Z_DEFAULT_COMPRESSION, which zlib treats as level 6; 0 stores the bytes without
// compressing them.
const int kZlibLevels[] = {0, 1, -1, 9};
const char* const kLevelNames[] = {"clNone", "clFastest", "clDefault", "clMax"};

// Rows of a quotes table: codes, boards, prices and volumes as text, with the
// repetition and the noise such a table has.
const std::vector<char>& Data() {
  // Built on the first call and then shared, so both sides of a pair work on identical bytes.
  static const std::vector<char> data = [] {
    std::vector<char> out;
    out.reserve(kBytes);
    std::mt19937 rng(20261217);
    const char* boards[] = {"TQBR", "TQTF", "EQOB", "SMAL"};
    char row[128];
    while (out.size() < kBytes) {
      // The longest row is 38 characters, such as SEC1999;TQBR;4999.99;99999;4294967295 and its
      // newline, so it fits the buffer and n is the full length.
      const int n = std::snprintf(row, sizeof row, "SEC%04u;%s;%u.%02u;%u;%u\n", unsigned(rng() % 2000),
                                  boards[rng() % 4], unsigned(rng() % 5000), unsigned(rng() % 100),
                                  unsigned(rng() % 100000), unsigned(rng()));
      out.insert(out.end(), row, row + n);
    }
    // The last row may run past the limit and is cut here, since the benchmarks take the data to
    // be exactly kBytes long.
    out.resize(kBytes);
    return out;
  }();
  return data;
}

// Level is an index into kZlibLevels, not a zlib level. Both decompression benchmarks take their
// input from here, so our stream is timed on data that zlib itself wrote.
std::vector<unsigned char> Packed(int Level) {
  // Holds the capacity going in and the compressed length coming out, which is why the vector is
  // trimmed afterwards.
  uLongf size = compressBound(uLong(kBytes));
  std::vector<unsigned char> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(Data().data()), uLong(kBytes), kZlibLevels[Level]);
  out.resize(size);
  return out;
}

void BM_OurCompression(benchmark::State& state) {
  const int level = int(state.range(0));
  const auto& data = Data();
  rtl::TMemoryStream dest;
  // Room for the worst case is set before timing, so that growth of the destination stays out of
  // the loop.
  dest.SetSize(int64_t(compressBound(uLong(kBytes))));
  for (auto _ : state) {
    dest.SetPosition(0);
    // A new stream per iteration matches compress2, which also sets up and ends its state within
    // each call.
    rtl::TCompressionStream strm(kLevels[level], dest, true);
    strm.Write(data.data(), int64_t(data.size()));
    strm.Finish();
    benchmark::DoNotOptimize(dest.Position());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
  state.SetLabel(kLevelNames[level]);
}

void BM_ZlibCompress2(benchmark::State& state) {
  const int level = int(state.range(0));
  const auto& data = Data();
  std::vector<unsigned char> out(compressBound(uLong(kBytes)));
  for (auto _ : state) {
    // Reset on each pass because compress2 overwrites it with the compressed length, which would
    // otherwise become the next pass's capacity.
    uLongf size = uLongf(out.size());
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(kBytes), kZlibLevels[level]);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
  state.SetLabel(kLevelNames[level]);
}

void BM_OurDecompression(benchmark::State& state) {
  const int level = int(state.range(0));
  const std::vector<unsigned char> packed = Packed(level);
  rtl::TMemoryStream source;
  source.WriteBuffer(packed.data(), int64_t(packed.size()));
  std::vector<char> out(kBytes);
  for (auto _ : state) {
    source.SetPosition(0);
    rtl::TDecompressionStream strm(source, true);
    benchmark::DoNotOptimize(strm.Read(out.data(), int64_t(out.size())));
  }
  // Checks the output of the last iteration, outside the timed loop.
  if (out != Data()) state.SkipWithError("round trip differs");
  // Counts uncompressed bytes, so throughput is comparable across levels whatever the packed size.
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
  state.SetLabel(kLevelNames[level]);
}

void BM_ZlibUncompress(benchmark::State& state) {
  const int level = int(state.range(0));
  const std::vector<unsigned char> packed = Packed(level);
  std::vector<unsigned char> out(kBytes);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
  state.SetLabel(kLevelNames[level]);
}

BENCHMARK(BM_OurCompression)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurDecompression)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    std::printf("\n%-26s %-26s %8s %8s\n", "ours", "peer", "ratio", "target");
    for (int level = 0; level < 4; ++level) {
      // Rebuilds the names the library gives to runs with an argument, such as
      // BM_OurCompression/2.
      const std::string n = "/" + std::to_string(level);
      const std::pair<std::string, std::string> pairs[] = {
          {"BM_OurCompression" + n, "BM_ZlibCompress2" + n}, {"BM_OurDecompression" + n, "BM_ZlibUncompress" + n}};
      for (const auto& [ours, peer] : pairs) {
        // A benchmark filter on the command line can leave out either side, and then there is no
        // ratio to print.
        if (!times.Has(ours) || !times.Has(peer)) continue;
        std::printf("%-26s %-26s %8.2f %7.1fx\n", ours.c_str(), peer.c_str(), times.Time(ours) / times.Time(peer), 1.2);
      }
    }
  });
}
