// The trading-account frame: the account a transaction books to (ACCOUNT, a
// TRDACCID of TRDACC) among the accounts of one firm, with the account's
// settlement bank account beside it; and the bank-account identity frame:
// the position, currency and settlement account of a bank-account position.
// User-interface thread only; account loads for another firm complete there.
#pragma once

#include <QString>

#include "elements/account_rules.h"
#include "rtl/variant.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace controls {
class TVyxLookupCombo;
}
namespace marketdata {
class IIvraFacade;
}

namespace elements {

// Off until the edition's main window turns it on at start-up: the frames
// then show the clearing bank account where TRDACC has one.
extern bool ShowClearingBankAccID;

class TfrmTransElemTrdAcc : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  using TGetDefaultAccountEvent =
      std::function<void(const QString& BoardID, const QString& FirmID, rtl::Variant& Account)>;
  using TGetDefaultSecAccountEvent =
      std::function<void(const QString& FirmID, table::TVyxRecord* SecRow, rtl::Variant& Account)>;
  // Hooks that may supply a default account; unassigned unless a component
  // of the system assigns them.
  static TGetDefaultAccountEvent OnGetDefaultAccount;
  static TGetDefaultSecAccountEvent OnGetDefaultSecAccount;

  explicit TfrmTransElemTrdAcc(QWidget* Parent = nullptr);
  ~TfrmTransElemTrdAcc() override;

  QGroupBox* TrdAccBox;
  QLabel* TrdAcc;
  controls::TVyxLookupCombo* lcTrdAcc;
  QLabel* PosCode;
  QLineEdit* edPosCode;
  QLabel* lbPosCode;

  const QString& FirmID() const { return fFirmID; }
  void SetFirmID(const QString& Value);
  const QString& PosCodeName() const { return fPosCodeName; }
  const QString& TrdAccName() const { return FTrdAccName; }
  void SetTrdAccName(const QString& Value) { FTrdAccName = Value; }
  const QString& TrdAccFilter() const { return fTrdAccFilter; }
  void SetTrdAccFilter(const QString& Value);
  TTrdAccLevel TrdAccLevel() const { return fTrdAccLevel; }
  void SetTrdAccLevel(TTrdAccLevel Value);
  bool NoDefaults() const { return FNoDefaults; }
  void SetNoDefaults(bool Value) { FNoDefaults = Value; }
  const QString& ClearPosCodePrompt() const { return fClearPosCodePrompt; }
  void SetClearPosCodePrompt(const QString& Value) { fClearPosCodePrompt = Value; }
  table::TVyxAcceptRecordEvent TrdAccOnAccept;
  int LoadLevel() const { return fLoadLevel; }

  void UpdateTrdAccFilter();
  // The accounts the lookup lists now.
  int ListedCount() const;

  // ---- Overrides
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  bool InputAccepted() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

  // ---- New virtual operations
  // Called after FirmID changed.
  virtual void FirmChanged() {}

protected:
  // The steps once the frame's controls exist and its dialog is known: the
  // user's firm, the table and the clearing layout.
  virtual void Loaded();
  virtual void lcTrdAccChange();
  void lcTrdAccDblClick();
  // The facade the frame loads through: the dialog's, else the program's.
  marketdata::IIvraFacade* Facade() const;
  // The firm of the logged-on user.
  virtual QString UserFirmID() const;
  void FilterAccount(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void ShowAccount(const rtl::Variant& Value);
  void SelectDefaultAccount(bool ClearWhenNone);
  void SelectAccount(const rtl::Variant& Account, bool ClearWhenNone);
  void SelectSecurityAccount();
  void AccountsLoaded(bool Done);
  bool IsListed(const rtl::Variant& Account) const;
  // The board's account list of the value set, or null.
  marketdata::TValueList* BoardList() const;

  table::TVyxTable* fTrdAccTable = nullptr;
  table::TVyxColumn* cTrdAccID = nullptr;
  table::TVyxColumn* cFirstLevel = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::VyxPtr<table::TVyxView> fAccounts;

private:
  void UpdateFirmFilter();
  void ApplyClearingLayout();

  QString fFirmID;
  QString fPosCodeName;
  QString FTrdAccName;
  QString fTrdAccFilter;
  int fLoadLevel = 0;
  rtl::Variant fLoadValue;
  bool FNoDefaults = false;
  QString fClearPosCodePrompt;
  TTrdAccLevel fTrdAccLevel = taclAll;
  bool fFirmIDSet = false;
  bool fLoadedDone = false;
};

class TfrmTransElemBankAccId : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemBankAccId(QWidget* Parent = nullptr);
  ~TfrmTransElemBankAccId() override;

  QLabel* Tagg;
  QLineEdit* edTag;
  QLabel* CurrCode;
  QLineEdit* edCurrCode;
  QLabel* BankAccId;
  QLineEdit* edBankAccId;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
};

}  // namespace elements
