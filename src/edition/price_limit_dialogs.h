// Small look-up windows of the edition opened for the row in front of the
// user: the price-move limits of a security for a settlement code, discount,
// open-date REPO and floating-rate indicator (TdlgPriceLimit); the external
// sell limit of a firm in one security (TdlgTransSetFirmLimitExternalSec,
// transaction OPR_HOLD_HLIMITS); the issuer-concentration limit of a bank
// account and the positions of a trading account (ShowIssuerConcLimits,
// ShowTrdAccInfo). User-interface thread only; the settlement codes and the
// limits arrive there as completions of the session's loads, and a
// price-limit dialog closed before they arrive is never called.
#pragma once

#include <QString>
#include <memory>

#include "forms/base_dialog.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace risk {
class TBenchmarksTable;
}  // namespace risk

namespace windows {
class TPriceMoveLimit;
}  // namespace windows

namespace edition {

class TdlgPriceLimit : public forms::TdlgBase, public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  // The session of the installed facade, or Facade and Store when given.
  explicit TdlgPriceLimit(marketdata::IIvraFacade* Facade = nullptr, table::TVyxStore* Store = nullptr);
  ~TdlgPriceLimit() override;

  // Fills a new dialog for the security, shows it modal and frees it.
  static int Display(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, const rtl::Variant& SettleCode);
  // What Display does before the modal show: the lists, the starting choice
  // and the first query (at once, or once the settlement codes are there).
  void Fill(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, const rtl::Variant& SettleCode);

  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  void lcSettleCodeChange();
  void lcSettleCodeDropDown();
  void ChangeTimerTimer();
  void OpenDateRepoClick();
  void UpdateSettleCodeFilter();
  void QueryLimits();
  void LimitsLoaded(marketdata::TZarelParamedJob* Job);

  QGroupBox* Limits;
  QLabel* SecBoard;
  QLineEdit* edSecBoard;
  QLabel* SecCode;
  QLineEdit* edSecCode;
  QLabel* SettleCode;
  controls::TVyxLookupCombo* lcSettleCode;
  QCheckBox* OpenDateRepo;
  QLabel* Discount;
  controls::TZarelNumberEdit* edDiscount;
  QLabel* Benchmark;
  controls::TVyxLookupCombo* lcBenchmark;
  QLabel* LimitLo;
  QLineEdit* edLimitLo;
  QLabel* LimitHi;
  QLineEdit* edLimitHi;
  QPushButton* Close;
  QTimer* ChangeTimer;

private:
  void FilterSettleCode(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void FilterBenchmark(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  QString LimitText(const rtl::Variant& Value, marketdata::TZarelParamedJob* Job) const;

  marketdata::IIvraFacade* fFacade;
  table::TVyxStore* fStore;
  std::unique_ptr<windows::TPriceMoveLimit> fLimits;
  QString fNotDefined;
  rtl::Variant fSecBoard;
  rtl::Variant fSecCode;
  rtl::Variant fSettleCode;
  std::unique_ptr<table::TParamsFilter> fSettleCodeFilter;
  bool fIsRepo = false;
  uint32_t fOrderMethods = 0;
  uint32_t fOrderMethods2 = 0;
  risk::TBenchmarksTable* fBenchmarks = nullptr;
  QString fBoardBenchmark;
  QString fSecCurrID;
  table::TVyxView* fSettleCodesView = nullptr;
  table::TVyxView* fBenchmarksView = nullptr;
};

class TdlgTransSetFirmLimitExternalSec : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetFirmLimitExternalSec";

  explicit TdlgTransSetFirmLimitExternalSec(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSetFirmLimitExternalSec() override;

  void FormCreate() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  QLineEdit* edDepAccID;
  QLabel* edSec;
  QLabel* edFirm;
  QLabel* edFirmUse;
  controls::TZarelNumberEdit* neSellLimit;
  QCheckBox* AllowBreach;

private:
  rtl::Variant fFirmId;
  rtl::Variant fSecCode;
  rtl::Variant fFirmUse;
};

// Registers the firm-limit dialog under its class name (once).
void RegisterPriceLimitDialogs();

class TdlgIssuerConsLimits : public forms::TdlgBase {
  Q_OBJECT

public:
  explicit TdlgIssuerConsLimits(QWidget* Owner);

  QLabel* BankAcc;
  QLabel* lbBankAccVal;
  QLabel* FreeLimit;
  QLabel* lbFreelimitVal;
  QPushButton* Close;
};

class TdlgTrdAccInfo : public forms::TdlgBase {
  Q_OBJECT

public:
  explicit TdlgTrdAccInfo(QWidget* Owner);

  QGroupBox* Account;
  QLabel* lbAccountVal;
  QLabel* lbDepaccVal;
  QLabel* lbSecVal;
  QGroupBox* Positions;
  QLabel* lbOpenBalVal;
  QLabel* lbCurrentVal;
  QLabel* lbPlannedBuyVal;
  QLabel* lbPlannedSellVal;
  QLabel* lbPlanned;
  QLabel* lbPlannedBalance;
  QPushButton* Close;
};

// The bank account's row of ISSUERCONCLIMITS (by the parameter BANKACCID) in
// its window, or the catalogue's warning when the table or row is missing.
void ShowIssuerConcLimits(QWidget* Owner, table::TVyxStore* Store, table::TVyxParams* Params);
// The positions module's holding of (FIRMID, SECCODE, ACCOUNT) in its window,
// or the catalogue's warning when there is none.
void ShowTrdAccInfo(QWidget* Owner, table::TVyxStore* Store, table::TVyxParams* Params);

}  // namespace edition
