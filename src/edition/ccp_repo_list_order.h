// The CCP REPO list order (TdlgTransCcpRepoListOrder): a REPO order with the
// central counterparty on a list security (SECTYPE "L"), whose counterparty
// may deliver any security of the list, sent as CCP_REPO_LISTORDER (or
// OPR_CCP_REPO_LISTORDER by an administrator). The first part carries the
// REPO value and the settlement code and date, the second part the rate,
// the term and the return date; the settlement data come from the security's
// settlement-code rows through the settle-code service.
//
// The restrictions frame (TfrmTransElemListOrder) keeps the trader's
// restrictions, one allowed security each with an optional value and lots,
// in a table of its own dialog: seeded from the stored restrictions
// (LISTORDER_REFS) of the order being edited, never written back there, so
// a restriction added during an edit stays and two open dialogs never see
// each other's. They go out as one value-list block in record order. The
// restriction dialog (TdlgListOrderParams) offers only the securities of the
// list (LISTORDER_SECS) and submits nothing.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "marketdata/reference/settle_codes.h"
#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "transactions/engine_dialog.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QToolButton;
class QWidget;

namespace controls {
class TVyxGrid;
}  // namespace controls

namespace elements {
class TfrmTransElemMember;
class TfrmTransElemSecSettlA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace table {
class TParamsFilter;
class TVyxParams;
class TVyxTable;
class TVyxView;
}  // namespace table

namespace transactions {
class TfrmTransElemSec;
}  // namespace transactions

namespace edition {

class TfrmTransElemCcpRepoInfo;
class TfrmTransElemOrderValueC;
class TfrmTransElemPriceC;
class TfrmTransElemQtyC;

class TfrmTransElemListOrder : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemListOrder(QWidget* Parent = nullptr);
  ~TfrmTransElemListOrder() override;

  controls::TVyxGrid* Restrictions;
  QWidget* pnlCommands;
  QToolButton* btnAdd;
  QToolButton* btnEdit;
  QToolButton* btnDelete;

  // The dialog's restrictions, in record order; nullptr outside
  // InitializeControls..FinalizeControls.
  table::TVyxView* View() const { return fView.get(); }
  table::TVyxTable* RestrictionTable() const { return fTable; }
  int64_t OrderNo() const { return fOrderNo; }
  int MaxRecNum() const { return fMaxRecNum; }

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void InitiateAction() override;

  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void RestrictionsDblClick();

private:
  // Opens the restriction dialog for Row (nullptr: a new restriction).
  void EditRestriction(table::TVyxRecord* Row);
  // The stored restrictions of the order being edited, copied in.
  void SeedFromStore();
  table::TVyxRecord* AddRestriction(const rtl::Variant& Board, const rtl::Variant& Code, const rtl::Variant& Value,
                                    const rtl::Variant& Lots, int RecNum);
  void DropTable();
  // The board's and the security's names the grid shows.
  void SetNames(table::TVyxRecord* Row);

  table::VyxPtr<table::TVyxTable> fOwnTable;
  table::TVyxTable* fTable = nullptr;
  table::VyxPtr<table::TVyxView> fView;
  int64_t fOrderNo = 0;
  std::unique_ptr<table::TVyxParams> fParams;
  int fMaxRecNum = 0;
};

class TdlgTransCcpRepoListOrder : public transactions::TdlgBaseHBBuySell,
                                  public risk::IRMOrderCalculator,
                                  public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpRepoListOrder";

  explicit TdlgTransCcpRepoListOrder(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpRepoListOrder() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  QWidget* Repo1;
  TfrmTransElemOrderValueC* frmRepoValue;
  QLabel* SettleCode;
  QLabel* lbSettleCode;
  QLabel* lbSettleDate1;
  QLabel* lbAccrued;
  QWidget* Repo2;
  TfrmTransElemPriceC* frmRate;
  QLabel* RepoTerm;
  QLabel* lbRepoTerm;
  QLabel* lbSettleDate2;
  QWidget* RestrictionsGroup;
  TfrmTransElemListOrder* frmListOrder;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void SettingsChanged() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params, transactions::TDialogMode Mode) override;
  QString ConfirmPrompt() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // ---- The settlement data
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  rtl::TDateTime Date1() const { return fDate1; }
  rtl::TDateTime Date2() const { return fDate2; }
  const QString& CurrentSettleCode() const { return fSettleCode; }

protected:
  void FormCreate() override;

private:
  marketdata::ISecSettleCodes* Codes() const;
  void UpdateRepoParams();
  void ClearRepoParams();
  void ApplyColors();
  void PlaceButtons();

  rtl::TDateTime fDate1 = 0;
  rtl::TDateTime fDate2 = 0;
  QString fSettleCode;
  QString fSettleDatePrompt;
};

// One restriction: a security of the list, at most a REPO value and lots of it.
class TdlgListOrderParams : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgListOrderParams";

  explicit TdlgListOrderParams(const transactions::TTransactionDialogArgs& Args);
  ~TdlgListOrderParams() override;

  transactions::TfrmTransElemSec* frmSec;
  QWidget* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  TfrmTransElemOrderValueC* frmValue;
  TfrmTransElemQtyC* frmQty;

  // What the dialog closed with: taken from the frames as it closes with OK,
  // before they are finalised.
  struct TRestriction {
    rtl::Variant Board, Code, Value, Lots;
  };
  const TRestriction& Chosen() const { return fChosen; }

  // The securities of the list security that Params names (SECBOARD, SECCODE).
  void SetupList(const table::TVyxParams* Params);
  table::TVyxView* ListView() const { return fView.get(); }

  // Nothing is confirmed: the caller takes the restriction.
  bool Confirm(table::TVyxParams* Params) override { return true; }

protected:
  void FormCreate() override;
  void done(int Result) override;

private:
  void AcceptSecurity(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

  TRestriction fChosen;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::VyxPtr<table::TVyxView> fView;
};

// Registers the list-order dialog and the restriction dialog under their
// start-up names (once).
void RegisterCcpRepoListOrderDialogs();

}  // namespace edition
