// Building a unified-limit domain the size of a full session: 5,000 assets,
// each with 3 market-risk levels and indicatives for 30 day offsets of 3 tiers
// each, added in random order as the builder meets the table rows, then one
// search per asset and day. Ours (sorted vectors, binary search, tier writers
// that round their corrections) against std::map trees holding the same data
// with the same arithmetic in the same run. Target: within 2x of the trees.
#include "risk/domain.h"

#include "table/fixed/decimal_round.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int kAssets = 5000;
constexpr int kDays = 30;
constexpr int kTiers = 3;

struct Row {
  int asset;
  int days;
};

struct Data {
  std::vector<QString> codes;
  std::vector<int> assetOrder;
  std::vector<Row> rows;  // (asset, day) pairs in random order
  Data() {
    std::mt19937 rng(5000);
    for (int i = 0; i < kAssets; ++i) codes.push_back(QStringLiteral("SU%1RMFS").arg(26000 + i * 7 % 99991));
    for (int i = 0; i < kAssets; ++i) assetOrder.push_back(i);
    std::shuffle(assetOrder.begin(), assetOrder.end(), rng);
    for (int a = 0; a < kAssets; ++a)
      for (int d = 0; d < kDays; ++d) rows.push_back({a, 1 + d * 3});
    std::shuffle(rows.begin(), rows.end(), rng);
  }
};

const Data& D() {
  static const Data d;
  return d;
}

void BuildDomain_Ours(benchmark::State& s) {
  const Data& d = D();
  for (auto _ : s) {
    risk::TRMDomain domain;
    for (int a : d.assetOrder) {
      risk::TRMAsset* asset =
          domain.Assets()->Add(d.codes[a], u'B', 2, 1000, 990 + a % 20, true, 100, 100, 0, u'N', u'N', false);
      for (int level = kTiers; level >= 1; --level)
        asset->PriceRanges()->Add(level, level * 1000, 900 - level * 10, 990, 1080 + level * 10);
    }
    for (const Row& row : d.rows) {
      risk::TRmIndicative* indicative = domain.Assets()->Find(d.codes[row.asset])->Indicatives()->Add(row.days);
      for (int level = 1; level <= kTiers; ++level) {
        risk::TRMIndicativeRange* tier = indicative->AddRange(level);
        tier->SetLimit(level * 1000);
        tier->SetCRate(8.5 + level * 0.25);
        tier->SetDiscountL(1.5);
        tier->SetDiscountH(2);
      }
    }
    double sum = 0;
    for (const Row& row : d.rows)
      sum += domain.Assets()->Find(d.codes[row.asset])->Indicatives()->Find(row.days)->GetRange(0)->CRateRub();
    benchmark::DoNotOptimize(sum);
  }
  s.counters["assets"] = kAssets;
}
BENCHMARK(BuildDomain_Ours)->Unit(benchmark::kMillisecond);

// The peer: the same data in std::map trees, each tier's corrections computed
// and rounded by the same formula.
struct PeerTier {
  double limit, lRate, cRate, hRate, lRub, cRub, hRub;
};
struct PeerAsset {
  double reciprocal, central;
  int decimals;
  std::map<int, std::vector<PeerTier>> indicatives;
  std::map<int, std::array<double, 4>> levels;
};

double PeerRateToRub(const PeerAsset& Asset, double Rate, int Days) {
  return static_cast<double>(
      table::DecimalRoundDouble(Asset.central * Rate / 36500 * Days, Asset.decimals, table::drHalfPos));
}

void BuildDomain_StdMap(benchmark::State& s) {
  const Data& d = D();
  for (auto _ : s) {
    std::map<QString, PeerAsset> domain;
    for (int a : d.assetOrder) {
      PeerAsset& asset = domain[d.codes[a]];
      asset.reciprocal = 1 / 1000.0;
      asset.central = (990 + a % 20) * asset.reciprocal;
      asset.decimals = 5;
      for (int level = kTiers; level >= 1; --level)
        asset.levels[level] = {level * 1000.0, (900 - level * 10) * asset.reciprocal, 990 * asset.reciprocal,
                               (1080 + level * 10) * asset.reciprocal};
    }
    for (const Row& row : d.rows) {
      PeerAsset& asset = domain.find(d.codes[row.asset])->second;
      std::vector<PeerTier>& tiers = asset.indicatives[row.days];
      for (int level = 1; level <= kTiers; ++level) {
        PeerTier t{};
        t.limit = level * 1000;
        t.cRate = 8.5 + level * 0.25;
        t.cRub = PeerRateToRub(asset, t.cRate, row.days);
        t.lRate = t.cRate - 1.5;
        t.lRub = PeerRateToRub(asset, t.lRate, row.days);
        t.hRate = t.cRate + 2;
        t.hRub = PeerRateToRub(asset, t.hRate, row.days);
        tiers.push_back(t);
      }
    }
    double sum = 0;
    for (const Row& row : d.rows) sum += domain.find(d.codes[row.asset])->second.indicatives.find(row.days)->second[0].cRub;
    benchmark::DoNotOptimize(sum);
  }
  s.counters["assets"] = kAssets;
}
BENCHMARK(BuildDomain_StdMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    if (!times.Has("BuildDomain_Ours") || !times.Has("BuildDomain_StdMap")) return;
    std::printf("\n%-24s %12s %10s\n", "domain of 5000 assets", "ours / map", "target");
    std::printf("%-24s %12.3f %10.2f\n", "build and search", times.Time("BuildDomain_Ours") / times.Time("BuildDomain_StdMap"),
                2.0);
  });
}
