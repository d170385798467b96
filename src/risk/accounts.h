// The accounts of a unified-limit calculator: each trading account groups its
// assets into compounds (one per asset, the currency pair's two assets in one
// compound of eight scenarios) and keeps per spread group a discount that
// credits spread risks offsetting between compounds. A compound's limit is the
// worst scenario's value less risk; the account's ComputedUL is the sum of its
// limits, discounts and valuation changes, which the calculator adds up.
// Created on first use and owned by the calculator (calculator.h); every change
// goes through TRMAccount::Handle. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "risk/positions.h"

namespace foundation {
class StringList;
class TSortedStringList;
}  // namespace foundation

namespace risk {

class TRMAccount;
class TRMDiscount;

// The trading account whose compounds hold the currencies and every payment.
inline const QString kDefaultAccount = QStringLiteral("DEFAULT");

// A keyed list of the engine that adds where a search left off.
template <class TOwner, class TItem, class TKeyPolicy>
class TRMKeyedList : public TRMObjectList<TOwner, TItem, TKeyPolicy> {
public:
  using TRMObjectList<TOwner, TItem, TKeyPolicy>::TRMObjectList;
  using TRMObjectList<TOwner, TItem, TKeyPolicy>::InsertAt;
};

struct TRMPositionKey {
  using Key = QString;
  static int Compare(const TRMPosition& Item, const QString& aAsset);
};

class TRMCompound : public TRMObject {
public:
  struct TState {
    double AssetValue = 0;
    double PercentRisk = 0;
    double MarketRisk = 0;
    double RingSpread = 0;
    double EffectRisk = 0;
    double SpreadRisk = 0;
    TTuple SpreadSide;  // the positions' spread risks, negative and positive
  };

  // More than two scenarios take the default spread ratio of the currency pair.
  TRMCompound(TRMAccount* aOwner, const QString& aTitle, int aCount);
  ~TRMCompound();

  TRMAccount* Owner() const { return fOwner; }
  const QString& Title() const { return fTitle; }
  int Count() const { return static_cast<int>(fItems.size()); }
  const std::vector<TState>& Items() const { return fItems; }
  TState GetState(int Index) const { return fItems.at(static_cast<size_t>(Index)); }
  TRMDiscount* Group() const { return fGroup; }
  double Ratio() const { return fRatio; }
  double Limit() const { return fLimit; }
  bool IsDirectGroupMapping() const { return fIsDirectGroupMapping; }
  const TExtremum<TState>& MinimalRiskEffect() const { return fMinimalRiskEffect; }
  const TExtremum<TState>& MaximalFutureRisk() const { return fMaximalFutureRisk; }
  const TExtremum<TState>& MinimalSpreadRisk() const { return fMinimalSpreadRisk; }
  const TExtremum<TState>& MaximalSpreadRisk() const { return fMaximalSpreadRisk; }

  const TRMObjectList<TRMCompound, TRMPosition, TRMPositionKey>& Positions() const { return fPositions; }
  TRMPosition* FindPosition(const QString& aAsset) const { return fPositions.FindKey(aAsset); }
  // The position of an asset, created when missing; the first position of a
  // compound brings its asset's spread group.
  TRMPosition* GetPosition(const QString& aAsset);
  double GetRatio() const;

  // The compound's limit leaves (aRevert) or joins the account's ComputedUL,
  // with the discount of its group.
  void UpdatePosition(bool aRevert);
  // A position state leaves (aRevert) or joins scenario i.
  void UpdatePosition(int i, const TRMPosition::TState& aState, bool aRevert);
  void UpdatePercentRisk(int i, const TRMPosition::TState& aState, bool aRevert);

private:
  TRMAccount* fOwner;
  std::vector<TState> fItems;
  TRMDiscount* fGroup = nullptr;
  double fRatio = 0;
  QString fTitle;
  double fLimit = 0;
  bool fIsDirectGroupMapping = false;
  TRMKeyedList<TRMCompound, TRMPosition, TRMPositionKey> fPositions;
  TExtremum<TState> fMinimalRiskEffect;
  TExtremum<TState> fMaximalFutureRisk;
  TExtremum<TState> fMinimalSpreadRisk;
  TExtremum<TState> fMaximalSpreadRisk;
};

class TRMDiscount : public TRMObject {
public:
  struct TState {
    TTuple Risks;
    double Basis() const;
    double Total() const;
  };

  TRMDiscount(TRMAccount* aOwner, const QString& aTitle, double aRatio, TRMDiscount* aGroup);

  TRMAccount* Owner() const { return fOwner; }
  TRMDiscount* Group() const { return fGroup; }
  double Ratio() const { return fRatio; }
  const QString& Title() const { return fTitle; }
  const TState& GetState(int Index) const { return fItems.at(static_cast<size_t>(Index)); }
  double GetDiscount() const { return fDiscount; }
  double GetRatio() const;

  // A compound's state j leaves (aRevert) or joins state j, and the parent learns of it.
  void UpdateCompound(int j, const TRMCompound::TState& aState, bool aRevert);
  // A child discount's state j leaves or joins state j, up the parent chain.
  void UpdateChild(int j, const TState& aChild, bool aRevert);
  // The discount leaves (the parent's first) or joins (the parent's after) the account's ComputedUL.
  void UpdateDiscount(bool aRevert);

private:
  void ComputeDiscount();

  TRMAccount* fOwner;
  TRMDiscount* fGroup;
  double fRatio;
  QString fTitle;
  std::array<TState, 2> fItems{};
  double fDiscount = 0;
};

struct TRMDiscountKey {
  using Key = QString;
  static int Compare(const TRMDiscount& Item, const QString& aTitle) { return CompareCode(Item.Title(), aTitle); }
};

class TRMAccount : public TRMObject {
public:
  TRMAccount(TRMCalculator* aOwner, const QString& aAccount);
  ~TRMAccount();

  TRMCalculator* Owner() const { return fOwner; }
  const QString& Account() const { return fAccount; }

  // The compound of an asset, created when missing: the currency pair's
  // assets share one compound of eight scenarios, any other asset gets one of two.
  TRMCompound* GetCompound(const QString& aAsset);
  TRMCompound* FindCompound(const QString& aAsset) const;
  // Each compound once, in the order of creation.
  const std::vector<std::unique_ptr<TRMCompound>>& UniqueRef() const { return fUniqueRef; }
  // None for an empty name; created, with its parent chain, when missing.
  TRMDiscount* GetDiscount(const QString& aGroup);
  const TRMObjectList<TRMAccount, TRMDiscount, TRMDiscountKey>& Discounts() const { return fDiscounts; }
  // The account's own spread (twice it) for a compound title or group name
  // when it has one, else aDefault.
  double GetSpreadRatio(const QString& aAsset, double aDefault) const;

  // Applies one operation. An asset the domain does not know raises
  // ELackOfData "Asset %s is not defined" before anything changes.
  void Handle(const TRMOperation& aOperation);
  void ListDiscounts(foundation::StringList& Strings) const;

  double Estimation = 0;  // valuation changes of dated trades
  double ComputedUL = 0;  // the account's contribution to the unified limit

private:
  TRMCalculator* fOwner;
  QString fAccount;
  TRMKeyedList<TRMAccount, TRMDiscount, TRMDiscountKey> fDiscounts;
  std::unique_ptr<foundation::TSortedStringList> fCompounds;  // by asset code, not owning
  std::vector<std::unique_ptr<TRMCompound>> fUniqueRef;
};

// Which scenarios of a compound an order of subject against payment moves.
TRMUsage ScenarioUsage(const TRMCompound& aCompound, const QString& aSubject, const QString& aPayment);

}  // namespace risk
