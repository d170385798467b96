// The negotiated-deal books of one security, plain (NEGDEALBOOK) and REPO
// (REPO_NEGDEALBOOK): quotes windows whose trading-system table is queried
// by settle code and firm (and REPO term), set on the window's page under
// "Use Extra Params"; lines of equal price are ordered by settle date (or
// REPO term) and then by order number. The query lives in the opened
// table's input parameters and is mirrored into the window's whenever the
// source changes; the values chosen last stay with the window, so unticking
// and ticking "Use Extra Params" again keeps them. User-interface thread only.
#pragma once

#include "marketdata/reference/settle_codes.h"
#include "rtl/variant.h"
#include "windows/orderbook_window.h"

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls
namespace marketdata {
class IIvraFacade;
}  // namespace marketdata

namespace windows {

// The "Quotes" page with the query of a negotiated-deal book.
class TfrSetupNegdealbook : public TfrSetupQuotes, public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  explicit TfrSetupNegdealbook(QWidget* Parent = nullptr) : TfrSetupNegdealbook(Parent, false) {}
  // Frees the views behind both lookups.
  ~TfrSetupNegdealbook() override;

  QGroupBox* Filter;
  QLabel* SettleCode;
  QLabel* Firm;
  controls::TVyxLookupCombo* lcFirm;
  controls::TVyxLookupCombo* lcSettleCode;
  QLabel* RepoTerm = nullptr;                      // REPO page only
  controls::TZarelNumberEdit* neRepoTerm = nullptr;  // REPO page only
  QCheckBox* ExtraParams;
  table::TVyxColumn* cFirmType = nullptr;

  bool Repo() const { return fRepo; }
  // Fills the lookups once: settle codes of the security in Params
  // (SECBOARD, SECCODE) and the firms, through Manager and Store. A store
  // without FIRMS (or, on the REPO page, SETTLECODES) raises "NameNotFound".
  void Prepare(marketdata::IIvraFacade* Manager, table::TVyxStore* Store, table::TVyxParams* Params);
  // A code to select once the security's codes have arrived.
  void SetSettleCode(const rtl::Variant& aSettleCode) { fSettleCode = aSettleCode; }
  const rtl::Variant& PendingSettleCode() const { return fSettleCode; }
  // The query controls are enabled exactly while "Use Extra Params" is ticked.
  void UpdateSheet();
  void ExtraParamsClick();
  void lcFirmChange();

  // marketdata::ISettleCodesObserver
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

protected:
  TfrSetupNegdealbook(QWidget* Parent, bool aRepo);

private:
  void Modified();
  void SelectPendingSettleCode();
  // At least 8 rows drop down, more for a longer list.
  static void FitDropDown(controls::TVyxLookupCombo* Lookup);

  bool fRepo;
  rtl::Variant fSettleCode;
};

class TfrSetupRepoNegdealbook : public TfrSetupNegdealbook {
  Q_OBJECT

public:
  explicit TfrSetupRepoNegdealbook(QWidget* Parent = nullptr) : TfrSetupNegdealbook(Parent, true) {}
};

class TfrBrowseNegdealbook : public TfrBrowseQuotes {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseNegdealbook)

public:
  explicit TfrBrowseNegdealbook(QWidget* aOwner = nullptr) : TfrBrowseNegdealbook(aOwner, false) {}

  // Binding a new source takes the opened table's query into the window parameters.
  void SetViewID(int64_t Value) override;
  void IsLocalParam(table::TVyxParam* Param, bool& Keep) override;
  // Any query parameter among the window parameters: the caption shows them in braces.
  bool HasQueryParams();
  bool HasOwnFilter() override { return HasQueryParams(); }
  TSetupQuotesFrameClass GetPropertySheetClass() override;
  // 0: the settle date as a day number (REPO: the REPO term); 1: the order number.
  void GetSortEncoder(int Index, TQuoteSortEncoder& Encoder) override;
  void InitPropertySheets() override;
  void SavePropertySheets() override;

  bool Repo() const { return fRepo; }
  const rtl::Variant& SavedSettleCode() const { return fSavedSCode; }
  const rtl::Variant& SavedFirm() const { return fSavedFirm; }
  const rtl::Variant& SavedTerm() const { return fSavedTerm; }
  TfrSetupNegdealbook* NegdealFrame() const;

protected:
  TfrBrowseNegdealbook(QWidget* aOwner, bool aRepo);
  // Resolves the sort columns (a source without them raises "NameNotFound")
  // before the base asks for the encoders; the REPO book always shows "H-Mode".
  void ContextBound() override;
  // The connection state of the principal client, as the page shows it.
  virtual bool Connected();
  // Where the page's lookups are loaded from.
  virtual marketdata::IIvraFacade* QueryFacade();

private:
  bool IsQueryParam(const QString& Name) const;
  int64_t FirstKey(table::TVyxRecord* Row);
  int64_t OrderNoKey(table::TVyxRecord* Row);

  bool fRepo;
  table::TVyxColumn* fSortKey = nullptr;  // SETTLEDATE, or REPOTERM
  table::TVyxColumn* fOrderNo = nullptr;
  bool fExtraParams = false;
  rtl::Variant fSavedSCode;
  rtl::Variant fSavedFirm;
  rtl::Variant fSavedTerm;
};

class TfrBrowseRepoNegdealbook : public TfrBrowseNegdealbook {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseRepoNegdealbook)

public:
  explicit TfrBrowseRepoNegdealbook(QWidget* aOwner = nullptr) : TfrBrowseNegdealbook(aOwner, true) {}
};

}  // namespace windows
