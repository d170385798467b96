// The security frame of the trading-engine dialogs: the board and security
// lookups every order starts with. It filters BOARDS by the dialog's market,
// the order methods the dialog needs, the user's value sets and the dialog's
// own criteria, lists each security once however many boards trade it, and
// tells the dialog which board and security rows are chosen (BoardChanged,
// SecurityChanged). User-interface thread only.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/tables/bit_masks.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"

class QLabel;

namespace rtl {
class TCollection;
class TCollectionItem;
}  // namespace rtl

namespace controls {
class TVyxLookupCombo;
class TCustomVyxLookupCombo;
}  // namespace controls

namespace marketdata {
class TZarelMessage;
class TMessageObserver;
}  // namespace marketdata

namespace transactions {

enum TSecBoardSelectionMode : uint8_t { smAny, smBoardThenSec, smSecThenBoard };

using TUpdateSelectionModeEvent = std::function<void(QObject* Sender, TSecBoardSelectionMode& Mode)>;

// The board criterion SYS_MARKETID of a market type; false: no criterion.
bool MarketIdOf(table::TVyxMarketType Market, QString& Id);

class TfrmTransElemSec : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemSec(QWidget* Parent = nullptr);
  ~TfrmTransElemSec() override;

  QLabel* Board;
  controls::TVyxLookupCombo* lcBoard;
  QLabel* Sec;
  controls::TVyxLookupCombo* lcSec;

  // ---- Properties the dialog sets before the controls are initialised
  foundation::TMasks& OrderMethods() { return *fOrderMethods; }
  table::TVyxParams* BoardsFilter() const { return fBoardsParams.get(); }
  table::TVyxParams* SecurityFilter() const { return fSecurityParams.get(); }
  table::TVyxAcceptRecordEvent BoardsAccept;
  table::TVyxAcceptRecordEvent SecurityAccept;
  bool EnableEmptyLookups() const { return fEnableEmptyLookups; }
  void SetEnableEmptyLookups(bool Value) { fEnableEmptyLookups = Value; }
  const QString& SecBoardParamName() const { return fSecBoardParamName; }
  void SetSecBoardParamName(const QString& Value) { fSecBoardParamName = Value; }
  marketdata::TZarelMessage* ObservableSecs() const { return fObservableSecs; }
  void SetObservableSecs(marketdata::TZarelMessage* Value) { fObservableSecs = Value; }
  const QString& DefaultBoard() const { return fDefaultBoard; }
  void SetDefaultBoard(const QString& Value) { fDefaultBoard = Value; }
  bool ShowExternalSecurities() const { return fShowExternalSecurities; }
  void SetShowExternalSecurities(bool Value) { fShowExternalSecurities = Value; }
  TUpdateSelectionModeEvent OnUpdateSelectionMode;

  TSecBoardSelectionMode SelectionMode() const { return fSelectionMode; }
  bool UseValueSets() const { return fUseValueSets; }

  // ---- Read by other frames and dialogs
  QString CurrentSettleCode();
  rtl::TDateTime CurrentSettleDate1();
  rtl::TDateTime CurrentSettleDate2();
  static void NoSuitableBoardsError();

  // ---- Protocol steps
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SetupFocus() override;
  bool InputAccepted() override;
  bool CanShow() override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

  // ---- New virtual operations
  virtual void FilterBoard(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  virtual bool RefreshLookup(controls::TCustomVyxLookupCombo* Combo, bool Refresh);
  virtual TSecBoardSelectionMode UpdateSelectionMode();

  void BoardAcceptable(table::TVyxRecord* Row, bool& Accept);
  void UpdateSecurityFilter();
  void NotifySecurityChanged();
  void SelectDefaultSecurity(bool ClearWhenNone);
  void CompleteBoardChoice();

  // Control events.
  void lcBoardChange();
  void lcSecChange();
  void lcSecExit();
  void lcSecCloseUp(bool Accept);
  void lcBoardDblClick();
  void lcSecDblClick();

private:
  void SecurityAccepted(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  rtl::TDateTime CurrentDate(table::TVyxColumn* Column);
  void BoardsParamsChanged(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void SecurityUpdated(table::TVyxRecord* Row, int Moment);
  table::TVyxStore* FrameStore() const;
  table::TVyxTable* StoreTable(const char* Name) const;
  uint32_t BoardOrderMethods(table::TVyxRecord* Row) const;
  uint32_t BoardOrderMethods(const QString& Board) const;
  bool ValueSetStorageReadOnly() const;
  int ListedCount(controls::TCustomVyxLookupCombo* Combo) const;
  bool ChooseKey(controls::TCustomVyxLookupCombo* Combo, const rtl::Variant& Key);
  // Empties the de-duplication for a new filtering pass.
  void ClearUniqueSecs();
  void FillBoardList(table::TVyxParam* Param);
  bool KeyChosen(controls::TCustomVyxLookupCombo* Combo) const;

  table::TVyxColumn* cBoardsID = nullptr;
  table::TVyxColumn* cSecsSettleCode = nullptr;
  table::TVyxColumn* cSecsSettleDate1 = nullptr;
  table::TVyxColumn* cSecsSettleDate2 = nullptr;
  table::TVyxColumn* cSecsInValueSet = nullptr;
  table::TVyxColumn* cSecsSecCode = nullptr;
  bool fBoardChanging = false;
  std::unique_ptr<table::TParamsFilter> fBoardsFilter;
  std::unique_ptr<table::TVyxParams> fBoardsParams;
  controls::TCustomVyxLookupCombo* fListUnderUpdate = nullptr;
  std::unique_ptr<foundation::TMasks> fOrderMethods;
  marketdata::TZarelMessage* fObservableSecs = nullptr;
  std::unique_ptr<table::TParamsFilter> fSecBoardFilter;
  bool fSecurityChangedCalled = false;
  std::unique_ptr<table::TVyxParams> fSecurityParams;
  TSecBoardSelectionMode fSelectionMode = smAny;
  // SECCODE to the first row accepted since the last filter update.
  std::unique_ptr<QHash<QString, table::TVyxRecord*>> fUniqueSecs;
  bool fUseValueSets = false;
  bool fEnableEmptyLookups = false;
  QString fSecBoardParamName;
  QString fDefaultBoard;
  bool fShowExternalSecurities = false;
  bool fSelfEnabled = false;
  bool fFinalizing = false;
  rtl::Ref<marketdata::TMessageObserver> fObserver;
};

}  // namespace transactions
