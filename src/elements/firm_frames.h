// The frames that pick whom a transaction concerns: a firm of FIRMS, as a
// rule the counterparty, narrowed to a clearing firm and the second-level
// firms it clears (TfrmTransElemFirm); the counterparty of a deal or
// transfer with the firm-type masks of the board (TfrmTransElemCpFirm); the
// trader whose orders are withdrawn (TfrmTransElemTrader); a firm or a user
// of administrative transactions, alone (TfrmTransElemId) or with a market,
// board, instrument group or security (TfrmTransElemIdMBISec); and the
// addressee alias of a deal (TfrmTransElemCpUserAlias).
// User-interface thread only; the table loads they ask for complete there.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <set>

#include "elements/instrument_frames.h"
#include "rtl/variant.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"

class QLabel;
class QLineEdit;

namespace controls {
class TVyxLookupCombo;
}
namespace marketdata {
class IIvraFacade;
}

namespace elements {

// The firm types a counterparty frame offers when it is loaded: every type
// until the edition narrows it at start-up.
extern uint32_t CpFirmTypeMask;

// The list fields and the sort of firm lists by the profile's choice of names
// instead of identifiers and of short firm identifiers; the defaults without
// settings.
struct TFirmListLayout {
  QString Fields;
  QString Order;
};
TFirmListLayout ProfileFirmListLayout(table::TVyxTable* Firms);

// The facade a frame of Dialog loads through: the dialog's, else the program's.
marketdata::IIvraFacade* FrameFacade(transactions::TdlgBaseHB* Dialog);
// Whether the session of Dialog trades on a derivatives or commodity market.
bool FrameSessionIsFO(transactions::TdlgBaseHB* Dialog, bool CommodityToo);

class TfrmTransElemFirm : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemFirm(QWidget* Parent = nullptr);
  ~TfrmTransElemFirm() override;

  QLabel* Firm;
  controls::TVyxLookupCombo* lcFirm;

  const QString& FirmIDName() const { return fFirmIDName; }
  void SetFirmIDName(const QString& Value) { fFirmIDName = Value; }
  const QString& ClearingFirmID() const { return fClearingFirmID; }
  void SetClearingFirmID(const QString& Value);
  bool ExcludeClearingFirm() const { return fExcludeClearingFirm; }
  void SetExcludeClearingFirm(bool Value);
  QString FirmID() const;
  void SetFirmID(const QString& Value);
  // The firms the list offers now.
  int ListedCount() const;

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SettingsChanged() override;
  bool InputAccepted() override;
  bool CanShow() override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;

  // Called once the chosen firm changed; tells the dialog. The frames bound
  // to the chosen firm override it to follow the firm.
  virtual void NotifyFirmChanged();

  static void NoSuitableCpFirmsError();

protected:
  void lcFirmChange();

private:
  bool AcceptableFirm(const QString& FirmID) const;
  void BuildBankAccView();
  bool RebuildSecondLevelFirms();
  void BuildFirmList();
  void RefreshFirmList();
  void BankAccLoaded(bool Success);

  QString fFirmIDName;
  table::TVyxTable* fFirmsTable = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cFirmType = nullptr;
  table::TVyxTable* fBankAccTable = nullptr;
  table::TVyxColumn* cBankAccFirmID = nullptr;
  table::TVyxColumn* cBankAccFirstLevel = nullptr;
  table::TVyxColumn* cBankAccClearingFirmID = nullptr;
  rtl::Variant fSelectedFirm;
  // Unset while none was built; a set otherwise, sorted and unique.
  std::optional<std::set<QString>> fSecondLevelFirms;
  QString fClearingFirmID;
  bool fExcludeClearingFirm = false;
  // Set from FinalizeControls: the firm's delayed change may still arrive,
  // and the closed dialog's frames are released by then.
  bool fFinalizing = false;
  table::VyxPtr<table::TVyxView> fView;
  table::VyxPtr<table::TVyxView> fFirms;
};

// The counterparty types a board refuses: none without a board or on a
// derivatives or commodity market; else 0x4000 unless its order methods have
// bit 18 (counted from 0), and 0x2000 unless they have bit 19.
uint32_t CpExcludedTypeMask(bool HasBoard, bool FOMarket, uint32_t OrderMethods);

class TfrmTransElemCpFirm : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCpFirm(QWidget* Parent = nullptr);
  ~TfrmTransElemCpFirm() override;

  QLabel* CpFirm;
  controls::TVyxLookupCombo* lcCpFirm;

  const QString& CpFirmIdName() const { return fCpFirmIdName; }
  void SetCpFirmIdName(const QString& Value) { fCpFirmIdName = Value; }
  uint32_t FirmTypeMask() const { return fFirmTypeMask; }
  void SetFirmTypeMask(uint32_t Value);
  bool CanBeEdited() const { return fCanBeEdited; }
  void SetCanBeEdited(bool Value) { fCanBeEdited = Value; }
  const table::TVyxAcceptRecordProc& OnAccept() const { return fOnAccept; }
  void SetOnAccept(const table::TVyxAcceptRecordProc& Value);
  uint32_t ExcludedTypeMask() const { return fExcludedMask; }
  // How often the list was refreshed since the frame was made.
  int RefreshCount() const { return fRefreshCount; }

  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();
  void RefreshFirmList();

  void UpdateEnabledState(bool Enabled) override;
  void BeforeDisplayParams() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void InitializeControls() override;
  void SettingsChanged() override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;
  void FinalizeControls() override;

  virtual void LoadFirms();
  virtual bool SelectDefaultFirm(bool ClearIfNone);

protected:
  // A double click on the lookup opens the value-set editor of the frame's set.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool Listed(const QString& Firm) const;
  void ShowSavedFirm();

  QString fCpFirmIdName;
  uint32_t fFirmTypeMask = 0xFFFFFFFFu;
  bool fCanBeEdited = false;
  table::TVyxAcceptRecordProc fOnAccept;
  table::TVyxTable* fFirmsTable = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cType = nullptr;
  uint32_t fExcludedMask = 0;
  int fUpdateCount = 0;
  bool fRefreshPending = false;
  bool fRestoring = false;
  rtl::Variant fSavedValue;
  int fRefreshCount = 0;
  table::VyxPtr<table::TVyxView> fFirms;
};

class TfrmTransElemTrader : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemTrader(QWidget* Parent = nullptr);
  ~TfrmTransElemTrader() override;

  QLabel* Trader;
  controls::TVyxLookupCombo* lcTrader;

  const QString& TraderIdName() const { return fTraderIdName; }
  void SetTraderIdName(const QString& Value) { fTraderIdName = Value; }

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FinalizeControls() override;

private:
  QString fTraderIdName;
  table::VyxPtr<table::TVyxView> fUsers;
};

// Scoped: the account frames' linking modes spell lmNone too.
enum class TListMode : uint8_t { lmNone, lmFirm, lmUser };

// The key field, the table, the shown fields and the sort of a firm or user
// list by the profile's choice of names instead of identifiers.
struct TIdListLayout {
  QString KeyField;
  QString Table;
  QString Fields;
  QString Order;
};
TIdListLayout IdListLayout(bool UserMode, bool NamesInsteadOfIds);

class TfrmTransElemId : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemId(QWidget* Parent = nullptr);
  ~TfrmTransElemId() override;

  QLabel* Id;
  controls::TVyxLookupCombo* lcId;

  TListMode ListMode() const { return fListMode; }
  void SetListMode(TListMode Value);
  bool UserIdMode() const { return fListMode == TListMode::lmUser; }
  table::TVyxAcceptRecordProc OnAccept;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FinalizeControls() override;
  bool InputAccepted() override;

private:
  void RebuildList();

  TListMode fListMode = TListMode::lmNone;
  QString fCaption;
  bool fInitialized = false;
  table::VyxPtr<table::TVyxView> fList;
};

class TfrmTransElemIdMBISec : public TfrmTransElemMBISec {
  Q_OBJECT

public:
  explicit TfrmTransElemIdMBISec(QWidget* Parent = nullptr);
  ~TfrmTransElemIdMBISec() override;

  QLabel* Id;
  controls::TVyxLookupCombo* lcId;

  bool UserIdMode() const { return fUserIdMode; }
  void SetUserIdMode(bool Value) { fUserIdMode = Value; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  bool InputAccepted() override;

private:
  // A choice in one of the four lookups clears those it excludes, then the
  // lookup's own handler runs.
  void Exclusive(controls::TVyxLookupCombo* Changed);

  bool fUserIdMode = false;
  QString fCaption;
  QString fKeyParam;
  table::VyxPtr<table::TVyxView> fList;
};

// The permission and suspension transactions name a board's security by
// SECUNIQ: with BOARDID and SECCODE but neither MARKETID nor INSTRID, the two
// become SECUNIQ "0" + the board right-aligned in 4 + the code.
void ParamsToSecUniq(table::TVyxParams* Params);

class TfrmTransElemCpUserAlias : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCpUserAlias(QWidget* Parent = nullptr);
  ~TfrmTransElemCpUserAlias() override;

  QLabel* CpUserAlias;
  QLineEdit* edCpUserAlias;

  // Whether the dialog's transaction has an addressee alias to fill.
  bool Supported() const;

  void UpdateEnabledState(bool Enabled) override;
  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
};

// The alias without the control characters and blanks around it.
QString TrimAlias(const QString& Alias);

}  // namespace elements
