// Whether a settlement code is cleared centrally and whether it is deferred,
// asked once per what-if order: the positions module's compiled patterns
// against a matcher of the same patterns written out by hand, over the same
// million codes. The module has no store here, so every code goes to the
// patterns, the path that costs.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <random>
#include <vector>

#include "edition/positions_module.h"
#include "ratio_reporter.h"

namespace {

constexpr int kCodes = 1000000;

// Codes the way the trading system writes them, and some it never would.
const std::vector<QString>& Codes() {
  static const std::vector<QString> codes = [] {
    const char* const known[] = {"T0", "Y0", "Y1", "Y2", "B30", "Z0", "K1", "N5", "S7", "C2", "A0", "R1",
                                 "TRAN", "Rb1", "Y0/Y1", "T1", "Z01", "G0", "PT0", "W30"};
    const char alphabet[] = "ABCKNRSTYZbx0123456789";
    std::mt19937 random(20261219);
    std::vector<QString> result;
    result.reserve(kCodes);
    for (int i = 0; i < kCodes; ++i) {
      if (random() % 2) {
        result.push_back(QString::fromLatin1(known[random() % std::size(known)]));
        continue;
      }
      QString code;
      for (int n = 2 + int(random() % 4); n > 0; --n) code += QChar(alphabet[random() % (sizeof(alphabet) - 1)]);
      result.push_back(code);
    }
    return result;
  }();
  return codes;
}

// Letter then one or more digits, anywhere.
bool HasLetterDigits(const QString& Code, char16_t Letter) {
  const qsizetype n = Code.size();
  const char16_t* s = reinterpret_cast<const char16_t*>(Code.utf16());
  for (qsizetype i = 0; i + 1 < n; ++i)
    if (s[i] == Letter && s[i + 1] >= u'0' && s[i + 1] <= u'9') return true;
  return false;
}

bool HandNotCentral(const QString& Code) {
  for (char16_t letter : {u'A', u'B', u'C', u'K', u'T', u'S'})
    if (HasLetterDigits(Code, letter)) return true;
  return Code.contains(u"TRAN") || Code.contains(u"Rb") || HasLetterDigits(Code, u'Z');
}

bool HandDeferred(const QString& Code) {
  for (char16_t letter : {u'B', u'C', u'N', u'S'})
    if (HasLetterDigits(Code, letter)) return true;
  return false;
}

edition::TmdlPositions* gModule = nullptr;

template <class F>
void Run(benchmark::State& State, F&& Test) {
  const std::vector<QString>& codes = Codes();
  for (auto _ : State) {
    int hits = 0;
    for (const QString& code : codes) hits += Test(code) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kCodes);
}

void BM_NotCentral(benchmark::State& State) { Run(State, [](const QString& C) { return gModule->NotCentral(C); }); }
void BM_NotCentralHand(benchmark::State& State) { Run(State, HandNotCentral); }
void BM_IsDeferred(benchmark::State& State) { Run(State, [](const QString& C) { return gModule->IsDeferred(C); }); }
void BM_IsDeferredHand(benchmark::State& State) { Run(State, HandDeferred); }

}  // namespace

BENCHMARK(BM_NotCentral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotCentralHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsDeferred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsDeferredHand)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  edition::TmdlPositions module;
  gModule = &module;
  // Both sides must give the same answers, or the times compare nothing.
  for (const QString& code : Codes())
    if (module.NotCentral(code) != HandNotCentral(code) || module.IsDeferred(code) != HandDeferred(code)) {
      std::fprintf(stderr, "answers differ for %s\n", qPrintable(code));
      return 1;
    }
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const auto ratio = [&R](const char* Ours, const char* Peer) {
      if (R.Has(Ours) && R.Has(Peer))
        std::printf("%-40s %6.2f  (target <= 3)\n", (std::string(Ours) + " / " + Peer).c_str(),
                    R.Time(Ours) / R.Time(Peer));
    };
    ratio("BM_NotCentral", "BM_NotCentralHand");
    ratio("BM_IsDeferred", "BM_IsDeferredHand");
  });
}
