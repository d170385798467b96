// Fixed-point arithmetic, parsing and formatting per operation, against plain
// int64 arithmetic, long double arithmetic and a __int128 reference written
// here, on the same data in the same run. Targets: nothing allocates except
// the result string of formatting; compare and add of equal scales within 2x
// of plain int64 arithmetic.
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_text.h"

#include "rtl/format_settings.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace table;

namespace {

// One benchmark iteration works through all kCount elements, so the reported time per iteration is
// divided by kCount in main to get the time per operation.
constexpr int kCount = 4096;
using int128 = __int128;

// The same random numbers in each form the contenders need: TFixed, bare int64_t, long double and
// text. Element i stands for the same number in each form, so the vectors must be filled together.
struct Data {
  std::vector<TFixed> prices, amounts, quantities;  // scales 4, 4 and 6
  std::vector<int64_t> p64, a64, q64;
  std::vector<long double> pld, ald, qld;
  std::vector<QString> texts;
  std::vector<std::string> texts8;
  Data() {
    std::mt19937_64 rng(42);
    // Prices at scale 4 reach 99,999,999.9999 either side of zero. Quantities start at 1 because
    // they serve as divisors in the Divide benchmarks.
    std::uniform_int_distribution<int64_t> price(-999999999999, 999999999999), qty(1, 99999999999);
    for (int i = 0; i < kCount; ++i) {
      const int64_t p = price(rng), a = price(rng), q = qty(rng);
      prices.push_back({p, 4});
      amounts.push_back({a, 4});
      quantities.push_back({q, 6});
      p64.push_back(p);
      a64.push_back(a);
      q64.push_back(q);
      pld.push_back(p / 1e4L);
      ald.push_back(a / 1e4L);
      qld.push_back(q / 1e6L);
      texts.push_back(FixedToStr(prices.back()));
      // The 8-bit copy is made here so that strtold can read it without a conversion being timed.
      texts8.push_back(texts.back().toStdString());
    }
  }
};

// Built on the first call. Each benchmark fetches it before its loop, which keeps the set-up out
// of the measured time.
const Data& D() {
  static const Data d;
  return d;
}

// Divides a by b, which must not be zero, rounding to nearest and ties to the even quotient. 250 /
// 100 is a tie with q = 2 and stays 2; 350 / 100 has the odd q = 3 and becomes 4; -350 / 100
// becomes -4.
template <class T>
T RoundHalfEven(T a, T b) {
  T q = a / b, r = a % b;
  if (r == 0) return q;
  // Comparing the remainder with what is left of the divisor decides "more than half" without
  // doubling the remainder, which could overflow.
  T ar = r < 0 ? -r : r, rest = (b < 0 ? -b : b) - ar;
  // The direction comes from the operands' signs, not from q, because q may have been cut to 0 and
  // then has no sign.
  T away = ((a < 0) == (b < 0)) ? 1 : -1;
  if (ar > rest || (ar == rest && (q & 1))) q += away;
  return q;
}

// ---- add ----
void Add_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) {
      // Both fields in registers, as the int64 peer's result is.
      const TFixed sum = d.prices[i] + d.amounts[i];
      benchmark::DoNotOptimize(sum.Value);
      benchmark::DoNotOptimize(sum.Scale);
    }
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Add_Int64(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.p64[i] + d.a64[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Add_LongDouble(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.pld[i] + d.ald[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Add_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(static_cast<int128>(d.p64[i]) + d.a64[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}

// A running total, the way grids and position keeping add up a column.
void Total_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s) {
    // Starting at scale 4, the scale of the prices, keeps each addition one of equal scales.
    // Unlike in Add, each step needs the sum before it, so this measures a chain of dependent
    // additions.
    TFixed total{0, 4};
    for (int i = 0; i < kCount; ++i) {
      total = total + d.prices[i];
      benchmark::DoNotOptimize(total.Value);
    }
  }
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Total_Int64(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s) {
    int64_t total = 0;
    for (int i = 0; i < kCount; ++i) {
      total += d.p64[i];
      // Handing over the total at each step forces each partial sum to be produced; otherwise the
      // compiler could add several elements at once and the loops would not compare.
      benchmark::DoNotOptimize(total);
    }
  }
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Total_LongDouble(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s) {
    long double total = 0;
    for (int i = 0; i < kCount; ++i) {
      total += d.pld[i];
      benchmark::DoNotOptimize(total);
    }
  }
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Total_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s) {
    int128 total = 0;
    for (int i = 0; i < kCount; ++i) {
      total += d.p64[i];
      benchmark::DoNotOptimize(total);
    }
  }
  s.SetItemsProcessed(s.iterations() * kCount);
}

// ---- compare ----
void Compare_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.prices[i] < d.amounts[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Compare_Int64(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.p64[i] < d.a64[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Compare_LongDouble(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.pld[i] < d.ald[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Compare_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(static_cast<int128>(d.p64[i]) < d.a64[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}
// Different scales take the out-of-line path; shown for reference.
void CompareScaled_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(d.prices[i] < d.quantities[i]);
  s.SetItemsProcessed(s.iterations() * kCount);
}

// ---- price x quantity to 4 places, half even ----
void Multiply_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i)
      benchmark::DoNotOptimize(FixedMultiply(d.prices[i], d.quantities[i], 4, rmHalfEven, true));
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Multiply_LongDouble(benchmark::State& s) {
  const auto& d = D();
  // nearbyint follows the current rounding mode, which by default is to nearest with ties to even,
  // so it matches the half-even rule of the other two. The value is scaled up to make the fourth
  // place the units digit, then scaled back.
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(std::nearbyint(d.pld[i] * d.qld[i] * 1e4L) / 1e4L);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Multiply_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i)
      benchmark::DoNotOptimize(
          static_cast<int64_t>(RoundHalfEven<int128>(static_cast<int128>(d.p64[i]) * d.q64[i], 1000000)));
  s.SetItemsProcessed(s.iterations() * kCount);
}

// ---- price / quantity to 6 places, half even ----
void Divide_Fixed(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(FixedDivide(d.prices[i], d.quantities[i], 6, rmHalfEven));
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Divide_LongDouble(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(std::nearbyint(d.pld[i] / d.qld[i] * 1e6L) / 1e6L);
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Divide_Int128(benchmark::State& s) {
  const auto& d = D();
  // price x 10^(6 + 6 - 4) / quantity
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i)
      benchmark::DoNotOptimize(
          static_cast<int64_t>(RoundHalfEven<int128>(static_cast<int128>(d.p64[i]) * 100000000, d.q64[i])));
  s.SetItemsProcessed(s.iterations() * kCount);
}

// ---- parse ----
void Parse_Fixed(benchmark::State& s) {
  const auto& d = D();
  // Made once outside the loop so that only the parsing is timed.
  const rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
  TFixed v;
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(TryStrToFixed(d.texts[i], v, fs));
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Parse_LongDouble(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(std::strtold(d.texts8[i].c_str(), nullptr));
  s.SetItemsProcessed(s.iterations() * kCount);
}
// A bare digit loop without checks: whatever is not "-" or "." is taken for a digit, so it suits
// only plain decimal texts. "-12.3400" gives v = 123400 and scale 4, then -123400.
void Parse_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) {
      const QString& t = d.texts[i];
      int128 v = 0;
      int scale = 0;
      bool point = false, negative = false;
      for (QChar c : t) {
        if (c == u'-') negative = true;
        else if (c == u'.') point = true;
        else {
          v = v * 10 + (c.unicode() - u'0');
          // point converts to 0 or 1, so the scale grows only with digits after the point.
          scale += point;
        }
      }
      benchmark::DoNotOptimize(negative ? -v : v);
      benchmark::DoNotOptimize(scale);
    }
  s.SetItemsProcessed(s.iterations() * kCount);
}

// ---- format ----
void Format_Fixed(benchmark::State& s) {
  const auto& d = D();
  const rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(FixedToStrF(d.prices[i], fs, true, 2));
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Format_LongDouble(benchmark::State& s) {
  const auto& d = D();
  char buffer[64];
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) {
      const int n = std::snprintf(buffer, sizeof buffer, "%.2Lf", d.pld[i]);
      // Building the QString is part of the work, since the other two formatters also end in one.
      benchmark::DoNotOptimize(QString::fromLatin1(buffer, n));
    }
  s.SetItemsProcessed(s.iterations() * kCount);
}
void Format_Int128(benchmark::State& s) {
  const auto& d = D();
  for (auto _ : s)
    for (int i = 0; i < kCount; ++i) {
      char buffer[48];
      int w = sizeof buffer;
      // Goes from 4 places to 2 before any digit is written: 12345, which is 1.2345, becomes 123.
      int128 v = RoundHalfEven<int128>(d.p64[i], 100);
      const bool negative = v < 0;
      if (negative) v = -v;
      // Digits are written from the end of the buffer backwards, with the point put in before the
      // third digit, so 123 becomes "1.23". At least three places are written, which gives 0 as
      // "0.00". The sign comes last, and a value rounded to 0 gets none.
      for (int place = 0; place < 3 || v != 0; ++place) {
        if (place == 2) buffer[--w] = '.';
        buffer[--w] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
      }
      if (negative) buffer[--w] = '-';
      benchmark::DoNotOptimize(QString::fromLatin1(buffer + w, sizeof buffer - w));
    }
  s.SetItemsProcessed(s.iterations() * kCount);
}

}  // namespace

// main looks up the times by these names, built as operation, underscore and contender, so a
// renamed function has to be renamed there too. No unit is set, which leaves the library's default
// of nanoseconds, as the table headings say.
BENCHMARK(Add_Fixed);
BENCHMARK(Add_Int64);
BENCHMARK(Add_LongDouble);
BENCHMARK(Add_Int128);
BENCHMARK(Total_Fixed);
BENCHMARK(Total_Int64);
BENCHMARK(Total_LongDouble);
BENCHMARK(Total_Int128);
BENCHMARK(Compare_Fixed);
BENCHMARK(Compare_Int64);
BENCHMARK(Compare_LongDouble);
BENCHMARK(Compare_Int128);
BENCHMARK(CompareScaled_Fixed);
BENCHMARK(Multiply_Fixed);
BENCHMARK(Multiply_LongDouble);
BENCHMARK(Multiply_Int128);
BENCHMARK(Divide_Fixed);
BENCHMARK(Divide_LongDouble);
BENCHMARK(Divide_Int128);
BENCHMARK(Parse_Fixed);
BENCHMARK(Parse_LongDouble);
BENCHMARK(Parse_Int128);
BENCHMARK(Format_Fixed);
BENCHMARK(Format_LongDouble);
BENCHMARK(Format_Int128);

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    std::printf("\n%-10s %10s %10s %10s %10s %9s %9s %9s\n", "op", "fixed ns", "int64 ns", "ldouble ns", "int128 ns",
                "/int64", "/ldouble", "/int128");
    for (const char* op : {"Add", "Total", "Compare", "Multiply", "Divide", "Parse", "Format"}) {
      // Only Add, Total and Compare have an Int64 benchmark, so the int64 columns carry meaning in
      // those three rows alone.
      const auto get = [&](const char* peer) { return times.Time(std::string(op) + "_" + peer) / kCount; };
      const double f = get("Fixed"), i = get("Int64"), l = get("LongDouble"), q = get("Int128");
      std::printf("%-10s %10.2f %10.2f %10.2f %10.2f %9.2f %9.2f %9.2f\n", op, f, i, l, q, f / i, f / l, f / q);
    }
    std::printf("targets: Add, Total and Compare within 2.00x of int64 (equal scales)\n");
  });
}
