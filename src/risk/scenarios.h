// The small pieces the scenario engine (accounts.h, positions.h) is built of:
// which scenarios an order belongs to (TRMUsage), a sum split by sign
// (TTuple) and the extreme of a handful of scenario states (TExtremum).
// Plain values, no allocation; user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "rtl/exceptions.h"

namespace risk {

// The two scenarios of an ordinary compound: orders whose net effect on a
// position is a purchase, and those whose net effect is a sale.
enum TScenarioBuySell : int { sbsBuy = 0, sbsSell = 1 };

// The most scenarios a compound has (the currency pair's compound).
inline constexpr int kMaxScenarios = 8;

// One flag per scenario of a compound: an order that moves a position's open
// netto to the side s (true for a negative netto) is applied to the scenarios
// whose flag equals s.
class TRMUsage {
public:
  TRMUsage() = default;
  TRMUsage(std::initializer_list<bool> Flags) {
    for (bool f : Flags) fItems[static_cast<size_t>(fCount++)] = f;
  }
  int Count() const { return fCount; }
  bool operator[](int Index) const {
    VYX_ASSERT(Index >= 0 && Index < fCount, "Scenario index out of range");
    return fItems[static_cast<size_t>(Index)];
  }

private:
  std::array<bool, kMaxScenarios> fItems{};
  int fCount = 0;
};

// A sum kept as its negative and positive parts. The part is chosen by the
// sign of the delta also when reverting, so that a reverted delta leaves the
// part it was added to.
struct TTuple {
  double Negative = 0;
  double Positive = 0;

  void Update(double aDelta, bool aRevert) {
    const double d = aRevert ? -aDelta : aDelta;
    if (aDelta > 0)
      Positive += d;
    else
      Negative += d;
  }
  double Total() const { return Negative + Positive; }
};

// The index and value of the smallest (or largest) evaluation over a few
// states. Comparisons are strict, so a tie keeps the first state.
template <class TState>
struct TExtremum {
  int Index = 0;
  double Value = 0;

  template <class TItems, class TEvaluator>
  void UpdateMinimum(const TItems& Items, TEvaluator Evaluator) {
    Index = 0;
    Value = Evaluator(Items[0]);
    for (size_t i = 1; i < Items.size(); ++i) {
      const double v = Evaluator(Items[i]);
      if (Value > v) {
        Value = v;
        Index = static_cast<int>(i);
      }
    }
  }
  template <class TItems, class TEvaluator>
  void UpdateMaximum(const TItems& Items, TEvaluator Evaluator) {
    Index = 0;
    Value = Evaluator(Items[0]);
    for (size_t i = 1; i < Items.size(); ++i) {
      const double v = Evaluator(Items[i]);
      if (Value < v) {
        Value = v;
        Index = static_cast<int>(i);
      }
    }
  }
};

}  // namespace risk
