// The calculator over random domains (ordinary and currency-pair compounds,
// spread groups with parents, pools, individual parameters, special delivery,
// every covered-sales mode) driven by random sequences of collateral, orders
// and trades. After every step the running totals agree with sums taken from
// scratch; every so often a random what-if question is asked: registering and
// then withdrawing, each in its own transaction, leaves every state, limit,
// discount, ComputedUL and the total as it was (within 1e-9), and Calculate
// changes nothing at all. Fixed seeds, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "engine_fixture.h"
#include "vyx_test.h"

namespace risk {
namespace {

using namespace engine_test;

constexpr double kTolerance = 1e-9;

// Figures in the millions carry a floating error of a few units of their
// last place through any change and its reversal.
double PropTolerance(double Value) { return kTolerance + std::ldexp(std::fabs(Value), -50); }

class PropWorld {
public:
  explicit PropWorld(uint32_t Seed) : rng(Seed) {
    BuildDomain();
    calc = std::make_unique<TRMCalculator>(&domain, "F1", "B1");
    const char* pools[] = {"", "P1", "NOPE"};
    calc->SetPoolID(pools[Int(0, 2)]);
    calc->SetDisablePercentRisk(Int(0, 7) == 0);
    AddIndividuals();
  }

  std::mt19937 rng;
  TRMDomain domain;
  std::unique_ptr<TRMCalculator> calc;
  std::vector<QString> assets;  // every asset but the base currency
  std::vector<QString> accounts{"A1", "A2"};

  int Int(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(rng); }
  double Real(double Lo, double Hi) { return std::uniform_real_distribution<double>(Lo, Hi)(rng); }
  template <class T>
  const T& Pick(const std::vector<T>& Items) {
    return Items[static_cast<size_t>(Int(0, static_cast<int>(Items.size()) - 1))];
  }
  // Amounts in quarters, so that most sums are exact and the rest round little.
  double Amount(double Max) { return std::round(Real(-Max, Max) * 4) / 4; }

  TRMOperation RandomOperation(bool Trade) {
    TRMOperation op;
    const QString subject = Pick(assets);
    QString payment = BASE_CURR;
    if (Int(0, 3) == 0) payment = Int(0, 1) ? QStringLiteral("EUR") : QStringLiteral("USD");
    if (payment == subject) payment = BASE_CURR;
    const char16_t types[] = {u'D', u'D', u'D', u'G', u'P', u'T'};
    const TRMOptions options = Int(0, 2) ? TRMOptions{opCentralClearing} : TRMOptions{};
    double units = Amount(30);
    if (units == 0) units = 1;
    const double money = -units * Real(20, 120) * (Int(0, 5) ? 1 : 0);
    op.RegisterOrder(Pick(accounts), options, subject, payment, Int(0, 3) ? Int(0, 8) : 0, types[Int(0, 5)], units,
                     std::round(money * 4) / 4);
    if (Trade) op.Command = cmRegisterTrade;
    return op;
  }

  // Orders, or trades: a transaction that mixes them on one position values
  // its orders against units its trades have moved, which its withdrawal
  // cannot see in the same order.
  TRMTransaction RandomTransaction(bool Trades) {
    TRMTransaction t;
    const int n = Int(1, 3);
    for (int i = 0; i < n; ++i) t.Add(RandomOperation(Trades));
    return t;
  }

  void RandomCollateral() { calc->AddCollateral(Pick(accounts), Pick(assets), Amount(80)); }

private:
  void BuildDomain() {
    AddTestAsset(domain, {.code = "RUB", .type = u'C', .central = 1, .collateral = true, .lower = 0, .upper = 0});
    if (Int(0, 1)) domain.ProductSpreads()->Add(Int(0, 1) ? "EUR" : "USD", Int(0, 1) ? "USD" : "EUR", Real(0, 0.4));

    // Groups with parents: G1 and G2 may hang under G0, G3 under G1.
    std::vector<TRMGroup*> groups;
    for (int g = 0; g < 4; ++g) groups.push_back(domain.SpreadGroups()->Add(QStringLiteral("G%1").arg(g), Int(5, 40)));
    if (Int(0, 1)) groups[1]->Parent = groups[0];
    if (Int(0, 1)) groups[2]->Parent = groups[0];
    if (Int(0, 1)) groups[3]->Parent = groups[1];

    TRMPool* pool = domain.Pools()->Add("P1", Int(0, 1) != 0, Int(0, 1) != 0);
    const int securities = Int(3, 7);
    for (int i = -2; i < securities; ++i) {
      const bool currency = i < 0;
      const QString code = currency ? (i == -2 ? QStringLiteral("EUR") : QStringLiteral("USD"))
                                    : QStringLiteral("S%1").arg(i);
      const double faces[] = {1, 10, 1000};
      const double face = currency ? 1 : faces[Int(0, 2)];
      const double price = Real(20, 150);
      const double percents[] = {0, 40, 75, 100, 100};
      const char16_t covered[] = {u'N', u'Y', u'P'};
      const char16_t special[] = {u'N', u'N', u'N', u'Y', u'P'};
      TRMAsset* asset = domain.Assets()->Add(
          code, currency ? u'C' : (Int(0, 5) ? u'B' : u'P'), 2, face, std::round(price * face * 100) / 100,
          Int(0, 2) != 0, percents[Int(0, 4)], Int(0, 1) ? 60 : 120, Int(0, 1) ? 0 : 50, currency ? u'N' : special[Int(0, 4)],
          covered[Int(0, 2)], false);
      assets.push_back(code);
      if (Int(0, 2)) pool->Assets().Add(code);
      if (Int(0, 2)) asset->SpreadGroup = groups[static_cast<size_t>(Int(0, 3))];

      // Levels in price per unit of face value (scaled by the face value here).
      const int levels = Int(1, 3);
      double limit = 0;
      for (int level = 1; level <= levels; ++level) {
        limit += Int(20, 200);
        const double down = Real(0.02, 0.3) * level, up = Real(0.02, 0.3) * level;
        asset->PriceRanges()->Add(level, limit, price * (1 - down) * face, price * face, price * (1 + up) * face);
      }
      // Rate tiers for a few days, given as rates.
      const int days = Int(0, 3);
      for (int d = 0; d < days; ++d) {
        TRmIndicative* indicative = asset->Indicatives()->Add(Int(1, 9));
        double tierLimit = 0;
        for (int level = 1; level <= Int(1, 2); ++level) {
          TRMIndicativeRange* tier = indicative->AddRange(level);
          tierLimit += Int(30, 300);
          tier->SetLimit(tierLimit);
          tier->SetCRate(Real(4, 12));
          tier->SetDiscountL(Real(0.5, 3));
          tier->SetDiscountH(Real(0.5, 3));
        }
      }
      // Accrued interest for every day used, or none.
      if (!currency && Int(0, 2) == 0)
        for (int d = 0; d <= 9; ++d) asset->SecAccInts()->Add(d, 0.01 * d * face, face);
    }
  }

  void AddIndividuals() {
    std::vector<QString> subjects = assets;
    subjects.push_back(kComplexTitle);
    for (int g = 0; g < 4; ++g) subjects.push_back(QStringLiteral("G%1").arg(g));
    for (const QString& account : {QStringLiteral("A1"), QStringLiteral("A2"), kDefaultAccount}) {
      for (const QString& subject : subjects) {
        if (Int(0, 3)) continue;
        calc->Individuals()->Add(account, subject, Int(0, 1) ? 1 : 1.5, Int(0, 1) ? 1 : 2, Int(0, 1) != 0,
                                 Int(0, 1) != 0, Int(0, 5) == 0, Int(0, 30), Int(0, 1) != 0, Int(0, 1) ? -1 : 60);
      }
    }
    // Own levels of one asset.
    const QString code = Pick(assets);
    const TRMAsset* asset = domain.Assets()->Find(code);
    if (Int(0, 1)) calc->CustomRanges()->Add(*asset, 1, 100, asset->CentralRate * 0.8 * asset->FaceValue,
                                             asset->CentralRate * 1.25 * asset->FaceValue);
  }
};

// Every figure of the model, by the object it belongs to.
using PropSnapshot = std::map<const void*, std::vector<double>>;

void PropAddState(std::vector<double>& v, const TTuple& t) {
  v.push_back(t.Negative);
  v.push_back(t.Positive);
}

PropSnapshot PropTake(const TRMCalculator& Calc) {
  PropSnapshot s;
  const auto& e = Calc.Estimation();
  s[&Calc] = {Calc.ComputedUTSL(), e.RunningAmount, e.RunningEffect, e.OverallEffect, Calc.Encumbrance()};
  for (const auto& account : Calc.Accounts()) {
    s[account.get()] = {account->ComputedUL, account->Estimation};
    for (const auto& discount : account->Discounts()) {
      auto& v = s[discount.get()];
      v.push_back(discount->GetDiscount());
      for (int j = 0; j < 2; ++j) PropAddState(v, discount->GetState(j).Risks);
    }
    for (const auto& compound : account->UniqueRef()) {
      auto& v = s[compound.get()];
      v = {compound->Limit(), compound->MinimalRiskEffect().Value, compound->MaximalFutureRisk().Value};
      for (const TRMCompound::TState& st : compound->Items()) {
        v.insert(v.end(), {st.AssetValue, st.PercentRisk, st.MarketRisk, st.RingSpread, st.EffectRisk, st.SpreadRisk});
        PropAddState(v, st.SpreadSide);
      }
      for (const auto& position : compound->Positions()) {
        auto& p = s[position.get()];
        p = {position->GetCollateral(), position->GetUnitsValue(), position->EstimNetto(), position->EstimNetT0(),
             position->RunningNetto(), position->RunningNetT0(), position->Estimation(), position->EstimateT0()};
        for (int i = 0; i < position->Count(); ++i) {
          const TRMPosition::TState& st = position->State(i);
          double dated = 0;
          for (const auto& [shift, units] : st.DatedUnits) dated += std::fabs(units) * (shift + 1);
          p.insert(p.end(), {st.FixedAsset, st.FixedNetto, st.AssetValue, st.MarketRisk, st.SpreadRisk, st.PercentRisk,
                             dated});
          PropAddState(p, st.TotalUnits);
        }
        for (const auto& forecast : position->Forecasts()) {
          auto& f = s[forecast.get()];
          f = {forecast->Netto()};
          for (int i = 0; i < forecast->Count(); ++i) {
            const TRMForecast::TState& st = forecast->GetState(i);
            double units = 0, weighted = 0;
            for (const auto& unit : st.Units) {
              units += std::fabs(unit.Units);
              weighted += unit.Units * unit.PosType.unicode();
            }
            f.insert(f.end(), {st.PercentRisk, units, weighted});
          }
        }
      }
    }
  }
  return s;
}

// What was there is as it was; what is new holds nothing.
void PropExpectSame(const PropSnapshot& Before, const PropSnapshot& After, double Tolerance, const std::string& Where) {
  for (const auto& [object, values] : Before) {
    const auto it = After.find(object);
    ASSERT_NE(it, After.end()) << Where;
    ASSERT_EQ(it->second.size(), values.size()) << Where;
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_NEAR(it->second[i], values[i], Tolerance == 0 ? 0 : PropTolerance(values[i])) << Where << " figure " << i;
  }
  for (const auto& [object, values] : After) {
    if (Before.count(object)) continue;
    for (size_t i = 0; i < values.size(); ++i) ASSERT_NEAR(values[i], 0, Tolerance) << Where << " new figure " << i;
  }
}

// Running sums differ from sums taken afresh in the last bits of the largest
// terms they ever held, which Scale keeps.
double gPropScale = 0;
double PropSumTolerance(double A, double B) {
  gPropScale = std::max({gPropScale, std::fabs(A), std::fabs(B)});
  return kTolerance + 1e-13 * gPropScale;
}

// The running totals against sums taken from scratch.
void PropExpectConsistent(const TRMCalculator& Calc, const std::string& Where) {
  double total = Calc.Estimation().OverallEffect;
  for (const TRMExtraEffect& effect : Calc.ExtraEffects()) total += effect.Value;
  for (const auto& account : Calc.Accounts()) {
    double ul = 0;
    for (const auto& discount : account->Discounts()) ul += discount->GetDiscount();
    for (const auto& compound : account->UniqueRef()) {
      ul += compound->Limit();
      double minEffect = INFINITY, maxRate = -INFINITY;
      for (int i = 0; i < compound->Count(); ++i) {
        double value = 0, market = 0, spread = 0, rate = 0;
        for (const auto& position : compound->Positions()) {
          const TRMPosition::TState& st = position->State(i);
          value += st.AssetValue;
          market += std::fabs(st.MarketRisk);
          spread += st.SpreadRisk;
          rate += std::fabs(st.PercentRisk);
          if (i == 0) ul += position->GetUnitsValue();
        }
        const TRMCompound::TState st = compound->GetState(i);
        ASSERT_NEAR(st.AssetValue, value, PropSumTolerance(st.AssetValue, value)) << Where;
        ASSERT_NEAR(st.MarketRisk, market, PropSumTolerance(st.MarketRisk, market)) << Where;
        ASSERT_NEAR(st.SpreadRisk, spread, PropSumTolerance(st.SpreadRisk, spread)) << Where;
        ASSERT_NEAR(st.PercentRisk, rate, PropSumTolerance(st.PercentRisk, rate)) << Where;
        minEffect = std::min(minEffect, st.AssetValue - st.EffectRisk);
        maxRate = std::max(maxRate, st.PercentRisk);
      }
      ASSERT_NEAR(compound->Limit(), minEffect - maxRate, PropSumTolerance(compound->Limit(), minEffect - maxRate)) << Where << " " << compound->Title().toStdString();
    }
    ASSERT_NEAR(account->ComputedUL, ul, PropSumTolerance(account->ComputedUL, ul)) << Where << " " << account->Account().toStdString();
    total += account->ComputedUL;
  }
  ASSERT_NEAR(Calc.ComputedUTSL(), total, PropSumTolerance(Calc.ComputedUTSL(), total)) << Where;
  ASSERT_EQ(Calc.InvolvedCount(), 0) << Where;
  ASSERT_EQ(Calc.Estimation().RunningAmount, 0) << Where;
}

TEST(RiskCalculatorProperty, WhatIfQuestionsLeaveEverythingAsItWas) {
  constexpr int kWorlds = 32;
  constexpr int kSteps = 300;
  int probes = 0;
  for (int w = 0; w < kWorlds; ++w) {
    PropWorld world(20260000 + static_cast<uint32_t>(w));
    gPropScale = 0;
    TRMCalculator& calc = *world.calc;
    std::vector<TRMTransaction> active;
    for (int step = 0; step < kSteps; ++step) {
      const std::string where = "world " + std::to_string(w) + " step " + std::to_string(step);
      const int kind = world.Int(0, 9);
      if (kind <= 1 || (kind <= 3 && active.empty())) {
        active.push_back(world.RandomTransaction(false));
        calc.HandleTransaction(active.back());
      } else if (kind <= 3) {
        const size_t at = static_cast<size_t>(world.Int(0, static_cast<int>(active.size()) - 1));
        calc.HandleTransaction(Withdrawal(active[at]));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (kind == 4) {
        world.RandomCollateral();
      } else if (kind == 5) {
        calc.HandleTransaction(world.RandomTransaction(true));
      } else if (kind == 6 && world.Int(0, 3) == 0) {
        calc.AddExtraEffect(world.Int(0, 1) ? "X" : "Y", world.Amount(100));
      } else {
        // A what-if question: orders, trades or collateral in and out again.
        ++probes;
        const PropSnapshot before = PropTake(calc);
        if (kind == 9) {
          const QString account = world.Pick(world.accounts), asset = world.Pick(world.assets);
          const double units = world.Amount(50);
          calc.AddCollateral(account, asset, units);
          calc.AddCollateral(account, asset, -units);
        } else {
          const TRMTransaction probe = world.RandomTransaction(kind == 8);
          calc.HandleTransaction(probe);
          PropExpectConsistent(calc, where + " registered");
          const PropSnapshot registered = PropTake(calc);
          calc.Calculate();
          PropExpectSame(registered, PropTake(calc), 0, where + " calculate");
          calc.HandleTransaction(Withdrawal(probe));
        }
        PropExpectSame(before, PropTake(calc), kTolerance, where + " withdrawn");
      }
      PropExpectConsistent(calc, where);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(probes, kWorlds * kSteps / 5);
}

}  // namespace
}  // namespace risk
