// Every keyed list of the model and the wealth, driven by a long random script
// of additions and searches and compared after each step with a std::map that
// keeps the same keys: what is found, what each key holds, the order of the
// items and which additions keep the first definition.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "risk/wealth.h"
#include "vyx_test.h"

namespace risk {
namespace {

// Replays random scripts against the real lists and against ordered std::map objects that serve as
// the reference. A step draws a key, a value and one operation; additions go to both sides, the
// other draws read both and compare. The maps encode what a repeated key must do: try_emplace, or
// a find before storing, where the first definition stays; plain assignment where the last one
// wins; += where amounts add up. After the script the counts are compared and the order is walked.
// The seeds are fixed, so a failure can be replayed.
constexpr int kSteps = 20000;

// Short codes over a few letters, so that keys collide often and differ only
// in case or by a prefix ("a", "A", "ab", "aB").
QString RandomCode(std::mt19937& Rng) {
  // Five letters in one to three places give 5 + 25 + 125 = 155 codes, and a third of the draws
  // are single letters, so 20,000 steps meet the same keys again and again.
  static const char letters[] = "aAbB_";
  const int length = 1 + static_cast<int>(Rng() % 3);
  QString code;
  for (int i = 0; i < length; ++i) code += QChar(letters[Rng() % 5]);
  return code;
}

// Both bounds can be drawn. The generator is passed by reference and advances with every draw, so
// adding or moving a draw changes all steps after it.
int RandomInt(std::mt19937& Rng, int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }

// The items of a list are in strictly ascending key order.
template <class TList, class TKeyOf>
void ExpectSorted(const TList& List, TKeyOf KeyOf) {
  // Starting at 1 lets empty and one-item lists pass. The comparison is strict, so a repeated key
  // fails like a misplaced one. ASSERT_LT returns from this helper only; the calling test goes on.
  for (int i = 1; i < List.Count(); ++i)
    ASSERT_LT(KeyOf(*List.GetItem(i - 1)), KeyOf(*List.GetItem(i))) << "at " << i;
}

// Failure messages go to a standard stream, which takes std::string but not QString.
std::string Std(const QString& S) { return S.toStdString(); }

TEST(RiskModel, DomainListsAgreeWithMaps) {
  std::mt19937 rng(20240611);
  TRMDomain domain;
  std::map<QString, std::pair<TRMAsset*, double>> assets;  // first definition: item, face value
  // Unlike an asset, a repeated group takes the new value; benchmarks and pools do the same.
  std::map<QString, double> groups;
  // The pair is ordered, so ("a", "B") and ("B", "a") are two spreads. Item and value stay those
  // of the first addition.
  std::map<std::pair<QString, QString>, std::pair<TRMProductSpread*, double>> spreads;
  std::map<QString, std::pair<QString, double>> benchmarks;
  std::map<QString, std::pair<bool, bool>> pools;

  for (int step = 0; step < kSteps; ++step) {
    const QString code = RandomCode(rng);
    const int value = RandomInt(rng, -2, 50);
    switch (rng() % 10) {
      case 0: {
        // Values -2 to 0 are kept as bad face values; 1 to 50 become 10 to 500.
        const double face = value <= 0 ? value : value * 10;
        // Only an absent code makes a bad face value throw. The map is left alone here, so the
        // final count also shows that the failed addition stored nothing.
        if (face <= 0 && !assets.count(code)) {
          // A present code keeps its first definition before the face value is looked at.
          EXPECT_THROW(domain.Assets()->Add(code, u'B', 2, face, 100, false, 100, 100, 0, u'N', u'N', false),
                       ELackOfData);
          break;
        }
        TRMAsset* item = domain.Assets()->Add(code, u'B', 2, face, 100, false, 100, 100, 0, u'N', u'N', false);
        // A repeated code must give back the item made first, whatever face value came with it
        // this time. The search branch then confirms that the old face value is still there.
        auto found = assets.find(code);
        if (found == assets.end())
          assets[code] = {item, face};
        else
          EXPECT_EQ(item, found->second.first) << Std(code);
        break;
      }
      case 1:
        domain.SpreadGroups()->Add(code, value);
        groups[code] = value;
        break;
      case 2: {
        const QString second = RandomCode(rng);
        TRMProductSpread* item = domain.ProductSpreads()->Add(code, second, value);
        // try_emplace leaves an existing entry as it is, so the map keeps the first item and value
        // just as the list has to.
        auto [it, inserted] = spreads.try_emplace({code, second}, item, value);
        if (!inserted) EXPECT_EQ(item, it->second.first);
        break;
      }
      case 3: {
        const QString asset = RandomCode(rng);
        domain.Benchmarks()->Add(code, asset, value);
        benchmarks[code] = {asset, value};
        break;
      }
      case 4:
        // The two remainders reach all four flag pairs: 6 sets both, 2 only the first, 3 only the
        // second, 1 neither.
        domain.Pools()->Add(code, value % 2 == 0, value % 3 == 0);
        pools[code] = {value % 2 == 0, value % 3 == 0};
        break;
      default: {  // searches
        const TRMAsset* asset = domain.Assets()->Find(code);
        const auto a = assets.find(code);
        // This has to stop the test on a mismatch, because the lines below dereference the map
        // iterator whenever the list found something.
        ASSERT_EQ(asset != nullptr, a != assets.end()) << Std(code);
        if (asset) {
          EXPECT_EQ(asset, a->second.first);
          EXPECT_EQ(asset->FaceValue, a->second.second);
          // The division is defined because only positive face values get into the map: a face
          // value of 20 must give exactly 1 / 20.
          EXPECT_EQ(domain.Assets()->GetFaceValueReciprocal(code), 1 / a->second.second);
        } else {
          // An unknown code gives the neutral factor 1 instead of an error.
          EXPECT_EQ(domain.Assets()->GetFaceValueReciprocal(code), 1);
        }
        const TRMGroup* group = domain.SpreadGroups()->Find(code);
        ASSERT_EQ(group != nullptr, groups.count(code) == 1) << Std(code);
        // The discount is given in percent and held as a fraction, 25 becoming 0.25. The
        // comparison is exact, so the expected side multiplies by 0.01; dividing by 100 could
        // differ in the last bit.
        if (group) EXPECT_EQ(group->Discount, groups[code] * 0.01);
        const QString second = RandomCode(rng);
        const TRMProductSpread* spread = domain.ProductSpreads()->Find(code, second);
        const auto s = spreads.find({code, second});
        ASSERT_EQ(spread != nullptr, s != spreads.end());
        if (spread) EXPECT_EQ(spread->Discount, s->second.second);
        // Starting from null lets the value check below be skipped when the search finds nothing
        // and leaves the pointer alone.
        TRMBenchmark* benchmark = nullptr;
        ASSERT_EQ(domain.Benchmarks()->Find(code, benchmark), benchmarks.count(code) == 1);
        if (benchmark) EXPECT_EQ(std::make_pair(benchmark->Asset, benchmark->Value), benchmarks[code]);
        TRMPool* pool = nullptr;
        ASSERT_EQ(domain.Pools()->Find(code, pool), pools.count(code) == 1);
        if (pool) EXPECT_EQ(std::make_pair(pool->CollateralForce, pool->ClearingCertificateIssuer), pools[code]);
      }
    }
  }
  // Equal counts show that repeated keys added no second item. They are asserted before the walk
  // below, which takes list items by the positions of the map.
  ASSERT_EQ(domain.Assets()->Count(), static_cast<int>(assets.size()));
  ASSERT_EQ(domain.SpreadGroups()->Count(), static_cast<int>(groups.size()));
  ASSERT_EQ(domain.ProductSpreads()->Count(), static_cast<int>(spreads.size()));
  ASSERT_EQ(domain.Benchmarks()->Count(), static_cast<int>(benchmarks.size()));
  ASSERT_EQ(domain.Pools()->Count(), static_cast<int>(pools.size()));
  // std::map orders QString code unit by code unit, as the lists do.
  int i = 0;
  for (const auto& [code, item] : assets) EXPECT_EQ(domain.Assets()->GetItem(i++)->Asset(), code);
  // The first asset decides and the second breaks ties, the order in which std::pair compares.
  ExpectSorted(*domain.ProductSpreads(), [](const TRMProductSpread& s) { return std::make_pair(s.Asset1, s.Asset2); });
  ExpectSorted(*domain.SpreadGroups(), [](const TRMGroup& g) { return g.Group; });
  ExpectSorted(*domain.Benchmarks(), [](const TRMBenchmark& b) { return b.ID(); });
  ExpectSorted(*domain.Pools(), [](const TRMPool& p) { return p.PoolID(); });
}

TEST(RiskModel, AssetListsAgreeWithMaps) {
  std::mt19937 rng(7);
  TRMDomain domain;
  TRMAsset* asset = domain.Assets()->Add("A", u'B', 2, 1, 100, false, 100, 100, 0, u'N', u'N', false);
  // Both maps hold the last value added for a key, since a repeated level or day replaces the
  // earlier one.
  std::map<int, double> levels, ints;
  std::map<int, TRmIndicative*> indicatives;
  for (int step = 0; step < kSteps; ++step) {
    const int key = RandomInt(rng, -20, 200);
    const int value = RandomInt(rng, 0, 1000);
    switch (rng() % 6) {
      case 0:
        asset->PriceRanges()->Add(key, value, 1, 2, 3);
        levels[key] = value;
        break;
      case 1:
        asset->SecAccInts()->Add(key, value, 1000);
        ints[key] = value;
        break;
      case 2: {
        TRmIndicative* item = asset->Indicatives()->Add(key);
        // A repeated day must return the item published first, which the pointer comparison
        // checks.
        auto [it, inserted] = indicatives.try_emplace(key, item);
        EXPECT_EQ(item, it->second);
        EXPECT_EQ(item->Days, key);
        break;
      }
      case 3:
        if (levels.count(key)) {
          // The map is not touched, so later searches also check that an update leaves the level's
          // Limit as it was. The remainder keeps the argument within 0 to 100.
          asset->PriceRanges()->Update(key, value % 101, true);
        } else {
          // Update never creates a level: a missing key raises, and the final count would reveal
          // one added by mistake.
          EXPECT_THROW(asset->PriceRanges()->Update(key, value % 101, true), ELackOfData);
        }
        break;
      default: {
        const TRMPriceRange* level = asset->PriceRanges()->Find(key);
        ASSERT_EQ(level != nullptr, levels.count(key) == 1) << key;
        if (level) EXPECT_EQ(level->Limit, levels[key]);
        const TRMSecAccInt* accrued = asset->SecAccInts()->Find(key);
        ASSERT_EQ(accrued != nullptr, ints.count(key) == 1) << key;
        if (accrued) EXPECT_EQ(accrued->AccruedInt, ints[key]);
      }
    }
  }
  ASSERT_EQ(asset->PriceRanges()->Count(), static_cast<int>(levels.size()));
  ASSERT_EQ(asset->SecAccInts()->Count(), static_cast<int>(ints.size()));
  ASSERT_EQ(asset->Indicatives()->Count(), static_cast<int>(indicatives.size()));
  ExpectSorted(*asset->PriceRanges(), [](const TRMPriceRange& r) { return r.Level; });
  ExpectSorted(*asset->SecAccInts(), [](const TRMSecAccInt& r) { return r.Days; });
  ExpectSorted(*asset->Indicatives(), [](const TRmIndicative& r) { return r.Days; });

  // Every day offset of the range finds the published indicative, or a made-up
  // one of that day (kept apart from the published ones).
  for (int days = -25; days <= 205; ++days) {
    // The days reach five past each end of the keys -20 to 200, so days before the first and after
    // the last published one are asked for too.
    TRmIndicative* found = asset->Indicatives()->Find(days);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Days, days);
    const auto published = indicatives.find(days);
    if (published != indicatives.end()) EXPECT_EQ(found, published->second);
  }
  // The script itself only adds indicatives, so the made-up ones come from the loop above. It asks
  // once for each of 205 + 25 + 1 = 231 days, and each must be counted on exactly one side.
  EXPECT_EQ(asset->Indicatives()->Count() + asset->Indicatives()->InterpolatedCount(), 231);
}

TEST(RiskModel, ClientListsAgreeWithMaps) {
  std::mt19937 rng(99);
  TRMDomain domain;
  // These pointers are used through the whole script, so the domain's items must stay where they
  // are while more assets are added.
  std::vector<TRMAsset*> assets;
  for (const char* code : {"a", "A", "aa", "ab", "B"})
    assets.push_back(domain.Assets()->Add(code, u'B', 2, 1, 100, false, 100, 100, 0, u'N', u'N', false));
  // The calculator keeps working with the domain it is given; declared later, it is destroyed
  // first.
  TRMCalculatorBase calc(&domain);
  std::map<std::pair<QString, QString>, TRMIndividual*> individuals;
  std::map<std::pair<QString, int>, double> custom;
  for (int step = 0; step < kSteps; ++step) {
    // Declarators are initialised from left to right, so the account is drawn before the code on
    // every compiler. As two arguments of one call the order would be open and the script could
    // differ.
    const QString account = RandomCode(rng), code = RandomCode(rng);
    const TRMAsset& asset = *assets[rng() % assets.size()];
    // Levels -1 and 0 lie below level 1, where Get starts, so the script also covers ranges that
    // Get must leave out.
    const int level = RandomInt(rng, -1, 6);
    const int value = RandomInt(rng, 1, 1000);
    switch (rng() % 4) {
      case 0: {
        TRMIndividual* item = calc.Individuals()->Add(account, code, 1, 1, false, false, false, 0, false, -1);
        auto [it, inserted] = individuals.try_emplace({account, code}, item);
        EXPECT_EQ(item, it->second);
        break;
      }
      case 1:
        calc.CustomRanges()->Add(asset, level, value, 1, 2);
        custom[{asset.Asset(), level}] = value;
        break;
      default: {
        const auto i = individuals.find({account, code});
        EXPECT_EQ(calc.Individuals()->Find(account, code), i == individuals.end() ? nullptr : i->second);
        const TRMCustomPriceRange* range = calc.CustomRanges()->Find(asset.Asset(), level);
        ASSERT_EQ(range != nullptr, custom.count({asset.Asset(), level}) == 1);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        if (range) EXPECT_EQ(range->Limit, (custom[{asset.Asset(), level}]));
        // Level 1 and every level after it, or none without level 1.
        const std::optional<TRMCustomLevels> got = calc.CustomRanges()->Get(asset.Asset());
        ASSERT_EQ(got.has_value(), custom.count({asset.Asset(), 1}) == 1) << Std(asset.Asset());
        if (got) {
          std::vector<int> want, have;
          // The map sorts by asset and then level, so the walk ends at the next asset. With levels
          // -1, 1, 3 and 6 it collects 1, 3, 6; with 0, 2 and 3 nothing is expected, as level 1 is
          // missing.
          for (auto it = custom.find({asset.Asset(), 1}); it != custom.end() && it->first.first == asset.Asset(); ++it)
            want.push_back(it->first.second);
          for (const TRMCustomPriceRange* r : *got) have.push_back(r->Level);
          EXPECT_EQ(have, want);
        }
      }
    }
  }
  ASSERT_EQ(calc.Individuals()->Count(), static_cast<int>(individuals.size()));
  ASSERT_EQ(calc.CustomRanges()->Count(), static_cast<int>(custom.size()));
  ExpectSorted(*calc.Individuals(), [](const TRMIndividual& r) { return std::make_pair(r.Account, r.Asset); });
  ExpectSorted(*calc.CustomRanges(), [](const TRMCustomPriceRange& r) { return std::make_pair(r.Asset, r.Level); });
}

TEST(RiskModel, WealthAgreesWithMaps) {
  std::mt19937 rng(4242);
  TRMWealth wealth(nullptr, "F", "N");
  struct Balance {
    std::array<double, 4> deposit{}, planned{};
    std::map<std::pair<int, QChar>, double> entries;
  };
  // Account, then asset code. Reading with operator[] would create entries, so the checks use
  // find, count and at.
  std::map<QString, std::map<QString, Balance>> model;
  const QChar types[] = {u'D', u'G', u'P', u'C'};
  for (int step = 0; step < kSteps; ++step) {
    const QString account = RandomCode(rng), code = RandomCode(rng);
    // Small whole numbers add up exactly in a double, which is why the sums below can be compared
    // for equality.
    const double units = RandomInt(rng, -3, 3), planned = RandomInt(rng, -1, 1);
    const int shift = RandomInt(rng, 0, 40);
    const QChar type = types[rng() % 4];
    const auto kind = static_cast<TRMWealth::TCollateralType>(rng() % 4);
    switch (rng() % 3) {
      case 0:
        wealth.AddDeposit(account, code, units, planned, kind);
        // A deposit with both amounts zero must create neither account nor asset. One zero amount
        // is not enough to skip it: units 0 with planned 1 still creates both.
        if (units != 0 || planned != 0) {
          Balance& b = model[account][code];
          b.deposit[kind] += units;
          b.planned[kind] += planned;
        }
        break;
      case 1:
        wealth.AlterCurrent(account, code, shift, units, type);
        // An entry stays once made: 3 followed by -3 leaves one with 0, and the entry count below
        // includes it.
        if (units != 0) model[account][code].entries[{shift, type}] += units;
        break;
      default: {
        // Holds the account's position first and is then reused for the asset's position within
        // that account.
        int index;
        const bool has = wealth.Accounts().Find(account, index);
        const auto a = model.find(account);
        ASSERT_EQ(has, a != model.end()) << Std(account);
        if (!has) break;
        const TRMWealth::TAccount* acc = wealth.AccountAt(index);
        const bool hasAsset = acc->Assets().Find(code, index);
        ASSERT_EQ(hasAsset, a->second.count(code) == 1) << Std(code);
        if (!hasAsset) break;
        const TRMWealth::TAsset* asset = acc->AssetAt(index);
        const Balance& b = a->second.at(code);
        for (int t = 0; t < 4; ++t) {
          EXPECT_EQ(asset->Deposit(TRMWealth::TCollateralType(t)), b.deposit[t]);
          EXPECT_EQ(asset->Planned(TRMWealth::TCollateralType(t)), b.planned[t]);
        }
        ASSERT_EQ(asset->Entries().Count(), static_cast<int>(b.entries.size()));
        int i = 0;
        double since = 0, forUtl = 0;
        for (const auto& [key, current] : b.entries) {
          const TRMWealth::TEntry* e = asset->EntryAt(i++);
          EXPECT_EQ(std::make_pair(e->Shift(), e->PosType()), key);
          EXPECT_EQ(e->Current(), current);
          // The drawn shift serves as a lower bound here. With D 3 at shift 2, G 2 at shift 5 and
          // P -1 at shift 7, a bound of 5 gives since 2 - 1 = 1 and forUtl -1, because G is left
          // out.
          if (key.first >= shift) {
            since += current;
            if (key.second != u'G') forUtl += current;
          }
        }
        EXPECT_EQ(asset->TotalCurrent(shift, false), since);
        EXPECT_EQ(asset->TotalCurrent(shift, true), forUtl);
      }
    }
  }
  std::map<QString, double> netto;
  int accounts = 0;
  for (const auto& [account, balances] : model) {
    EXPECT_EQ(wealth.Accounts()[accounts++], account);
    for (const auto& [code, b] : balances) {
      // Planned amounts stay out of the net total; deposits of all four kinds and every dated
      // entry count.
      double total = b.deposit[0] + b.deposit[1] + b.deposit[2] + b.deposit[3];
      for (const auto& [key, current] : b.entries) total += current;
      // The key is created even when the total is 0, so holdings of 3 and -3 in two accounts must
      // still be reported, with 0.
      netto[code] += total;
    }
  }
  EXPECT_EQ(wealth.Accounts().Count(), accounts);
  EXPECT_EQ(wealth.CollectNetto(), netto);
}

}  // namespace
}  // namespace risk
