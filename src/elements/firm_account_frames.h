// The frames that pair a firm with one of its accounts: a firm with one of its
// trading accounts (TfrmTransElemFirmTrdAcc), and a firm with one of its
// settlement bank accounts whose positions are in, ready for a unified-limit
// calculation (TfrmTransElemFirmBankAcc); and TDefaultAccount, the firm's
// default trading account on a currency market, which the second frame keeps.
// User-interface thread only; the account and position loads they start
// complete there, and the bank-account list is built in the dialog's idle step.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "elements/firm_frames.h"
#include "rtl/ref.h"
#include "table/table.h"

class QLabel;

namespace controls {
class TVyxLookupCombo;
}
namespace risk {
class IPositionFutures;
class IPositionsModule;
class TPositionLoader;
}  // namespace risk
namespace table {
class TParamsFilter;
}

namespace elements {

// The prompt colours of the bank-account lookup: while the positions load,
// and once the list is built.
inline constexpr uint32_t kLoadingPromptColor = 0xFFA9A9A9u;
inline constexpr uint32_t kReadyPromptColor = 0xFF000000u;

class TfrmTransElemFirmTrdAcc : public TfrmTransElemFirm {
  Q_OBJECT

public:
  explicit TfrmTransElemFirmTrdAcc(QWidget* Parent = nullptr);
  ~TfrmTransElemFirmTrdAcc() override;

  QLabel* TrdAcc;
  controls::TVyxLookupCombo* lcTrdAcc;

  const QString& TrdAccName() const { return fTrdAccName; }
  void SetTrdAccName(const QString& Value) { fTrdAccName = Value; }
  const table::TVyxAcceptRecordProc& AccountsCondition() const { return fAccountsCondition; }
  // Stores the condition and lists the accounts again.
  void SetAccountsCondition(const table::TVyxAcceptRecordProc& Value);
  // The accounts the lookup lists now.
  int ListedCount() const;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FinalizeControls() override;
  bool InputAccepted() override;
  void NotifyFirmChanged() override;

private:
  void RefreshAccounts();

  QString fTrdAccName;
  table::TVyxAcceptRecordProc fAccountsCondition;
  table::TVyxTable* fTrdAccTable = nullptr;
  QString fFilteredFirm;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::VyxPtr<table::TVyxView> fAccounts;
};

// The default trading account of a firm: the firm's account of type "D" in
// the main store's TRDACC. Only currency-market dialogs need one; on other
// markets it is ready at once with no account.
class TDefaultAccount : public QObject {
  Q_OBJECT

public:
  // Owned by Dialog; starts the search for the user's firm.
  explicit TDefaultAccount(transactions::TdlgBaseHB* Dialog);
  ~TDefaultAccount() override;

  transactions::TdlgBaseHB* Dialog() const { return fDialog; }
  const QString& FirmID() const { return fFirmID; }
  // Another firm (the user's for an empty one) starts the search over.
  void SetFirmID(const QString& Value);
  bool IsReady() const { return fIsReady; }
  table::TVyxRecord* Row() const { return fRow; }
  // The TRDACCID of Row; empty without one.
  QString Account() const;

private:
  void Lookup();
  void Search();

  transactions::TdlgBaseHB* fDialog;
  QString fFirmID;
  table::TVyxTable* fTable = nullptr;
  bool fIsReady = false;
  table::TVyxRecord* fRow = nullptr;
};

// Starts loading Firm's positions through Loader (none without one); a test
// installs its own loads with SetFramePositionsLoad.
using TFramePositionsLoad =
    std::function<rtl::Ref<risk::IPositionFutures>(risk::TPositionLoader* Loader, const QString& Firm)>;
rtl::Ref<risk::IPositionFutures> LoadFramePositions(risk::TPositionLoader* Loader, const QString& Firm);
// Installs Load (empty: the loader's own again).
void SetFramePositionsLoad(TFramePositionsLoad Load);

// The application's positions module: the first direct child of the
// application object that offers it, or none.
risk::IPositionsModule* FindPositionsModule();

class TfrmTransElemFirmBankAcc : public TfrmTransElemFirm {
  Q_OBJECT

public:
  explicit TfrmTransElemFirmBankAcc(QWidget* Parent = nullptr);
  ~TfrmTransElemFirmBankAcc() override;

  QLabel* BankAcc;
  controls::TVyxLookupCombo* lcBankAcc;

  const QString& LoadingPrompt() const { return fLoadingPrompt; }
  void SetLoadingPrompt(const QString& Value) { fLoadingPrompt = Value; }
  TDefaultAccount* Account() const { return fAccount; }
  // Whether the firm's positions, its default account and (with
  // CheckFirmAndBankAcc) both choices are there, of the same firm.
  bool IsReady(bool CheckFirmAndBankAcc);
  // The bank accounts the lookup lists now.
  int ListedCount() const;

  void DisplayParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FinalizeControls() override;
  void InitiateAction() override;
  void NotifyFirmChanged() override;

private:
  void BuildBankAccList();
  table::TVyxTable* BankAccTable() const;

  QString fLoadingPrompt;
  QString fRememberedBankAcc;
  TDefaultAccount* fAccount = nullptr;
  rtl::Ref<risk::IPositionFutures> fFutures;
  bool fListPending = false;
  risk::IPositionsModule* fPositionsModule = nullptr;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::VyxPtr<table::TVyxView> fBankAccs;
};

}  // namespace elements
