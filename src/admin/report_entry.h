// The report entry dialog: the user ticks the unsettled trades (USTRADES, or
// the margin calls) a settlement report covers and sends one REPORT or
// COMPLEX_REPORT, or a packet of them, one per counterparty or one per trade.
// It also shows a withdrawn report for editing and a counterparty's report
// before it is accepted. Where USTRADES carries bank accounts the dialog takes
// its extended layout, hosts the position and holding previews and lets up to
// 2000 trades into one report; otherwise 99, and the report counts its trades.
// The reports module opens it by class name and prepares its parameters; the
// trades it opens on come as USTRADES identities (ustrade_identity.h).
// User-interface thread only: the trades reach the dialog's views through the
// table library's notifications.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "admin/report_previews.h"
#include "admin/reports_module.h"
#include "controls/edit/gray_check_box.h"
#include "rtl/enum_set.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/item.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class TCustomDrunGrid;
class TCustomVyxGrid;
class TDrunCanvas;
class TVyxGrid;
class TVyxGridColumn;
class TZarelGridStyler;
struct TPoint;
struct TRect;
}  // namespace controls
namespace elements {
class TfrmTransElemRmCheck;
}  // namespace elements
namespace marketdata {
class TSecuritiesTable;
}  // namespace marketdata

namespace admin {

// From which table the dialog was started.
enum TCallerTable : uint8_t { ctUsTrades, ctMarginCalls };

// What the dialog asks of the previews panel it hosts in the extended
// layout, made by ReportPreviewPanelFactory (report_entry_previews.h installs
// the position and holding previews); without a factory, or where USTRADES
// has no settlement bank or code, the panel stays empty and the dialog works
// without previews.
class IReportPreviewPanel {
public:
  virtual ~IReportPreviewPanel() = default;
  // The first DisplayParams builds, later ones refresh.
  virtual void Build() = 0;
  virtual void Refresh() = 0;
  virtual bool Built() const = 0;
  virtual void UpdatePreviews() = 0;
  // The dialog's trades were refreshed: the sum views follow.
  virtual void RefreshSumViews() = 0;
  // The dialog became visible.
  virtual void AdjustPanelWidths() = 0;
  // The captions of the two previews: the names of the module's windows.
  virtual void SetCaptions(const QString& Positions, const QString& Holdings) = 0;
  // The text shown instead of the previews past Limit ticked trades.
  virtual void FormatAddonsText(int Limit) = 0;
};
using TReportPreviewPanelFactory =
    std::function<std::unique_ptr<IReportPreviewPanel>(IReportPreviewHost& Host, QWidget* pnAddons)>;
TReportPreviewPanelFactory& ReportPreviewPanelFactory();

class TdlgTransReport : public transactions::TdlgBaseHBRepeat, public IReportTradeList, public IReportPreviewHost {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransReport";
  // Trades one report may carry in the ordinary and in the extended layout.
  static constexpr int kOrdinaryTradeLimit = 99;
  static constexpr int kExtendedTradeLimit = 2000;
  // From this many ticked trades on the previews stop and the totals are summed here.
  static constexpr int kPreviewTradeLimit = TReportPreviews::kMaxPreviewTrades;
  static constexpr uint32_t kCpReportColor = 0xFFD93600;

  enum TSpecialReportMode : uint8_t { srmMultipleCps, srmOrdinaryReports };
  using TSpecialReportModes = rtl::EnumSet<TSpecialReportMode, uint8_t>;

  explicit TdlgTransReport(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransReport() override;

  // ---- Components
  QWidget* pnFilters;
  controls::TZarelCheckBox* OnlyUrgent;
  controls::TZarelCheckBox* CallerFilter;
  controls::TZarelCheckBox* AllCpFirms;
  QWidget* pnHeader;
  QLabel *Firm, *TrdAcc, *CpFirm, *CpTrdAcc;
  QLabel *lblFirmIdValue, *lblTrdAccValue, *lblCpFirmValue, *lblCpTrdAccValue, *lblAnonymous;
  QWidget* pnBody;
  QLabel* UsTradesLabel;
  controls::TVyxGrid* gridUsTrades;
  QLabel *Total, *lblTotalValue, *Selected, *lblSelectedValue, *NetQty, *lblNetQtyValue, *NetAmount, *lblNetSumValue;
  QPushButton *CheckAll, *ClearAll, *CheckSelected, *ClearSelected;
  QLabel* NoUrgentHint;
  QWidget* pnAddons;
  QWidget* bvFooter;
  controls::TZarelCheckBox* UrgentFlag;
  controls::TZarelCheckBox* OrdinaryReportFlag;
  QPushButton* CreateOwnReport;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  // ---- IReportTradeList: the trades of the report being edited or answered.
  void SetOriginalTradeList(const QStringList& Trades) override;

  // ---- Overrides of the transaction dialog
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void Validate(table::TVyxParams* Params, bool& Accept) override;
  QString ConfirmPrompt() override;
  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;
  void FormShowingChanged(bool Showing) override;

  // ---- Handlers
  void OkClick();
  void AgainClick();
  void CheckAllClick();
  void ClearAllClick();
  void CheckSelectedClick();
  void ClearSelectedClick();
  void OnlyUrgentClick();
  void CallerFilterClick();
  void AllCpFirmsClick();
  void UrgentFlagClick();
  void OrdinaryReportFlagClick();
  void gridUsTradesRowNoChange();
  void gridUsTradesRowChecking(int Index, bool& Allow);
  void gridUsTradesChecksChanged();
  void gridUsTradesFormatCell(controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell);
  void gridUsTradesGetText(controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text);

  // The report parameters of the ticked trades (no Row) or of one trade.
  // Raises "UsTradeLimitExceed" past the layout's limit.
  void GatherReport(table::TVyxParams* Params, table::TVyxRecord* Row);
  // The parameter sets of the packet the special modes ask for, in sending
  // order, each named by "$TRANSID$"; empty without a special mode.
  std::vector<std::unique_ptr<table::TVyxParams>> BuildReportPacket();
  // The ticked rows of the view, in view order.
  std::vector<table::TVyxRecord*> TickedRows() const;
  int TickedCount() const;
  // The row test of the unsettled trades.
  bool AcceptUsTrade(table::TVyxRecord* Row) override;

  // ---- IReportPreviewHost
  table::TVyxStore* Store() override { return TdlgBaseHBRepeat::Store(); }
  connection::TIvraManager* Manager() override { return TdlgBaseHBRepeat::Manager(); }
  table::TVyxTable* UsTrades() override { return fUsTrades; }
  const TReportTradeColumns& TradeColumns() override { return fTradeColumns; }
  table::TVyxGridBookmarks* TickList() override;
  table::TFixed SignedQuantity(table::TVyxRecord* Trade) override;
  double SignedAmount(table::TVyxRecord* Trade) override;
  rtl::Variant FirmID() override { return fFirmID; }
  bool ReportEntered() override { return fReportEntered; }
  bool PacketRunning() override { return fPacketRunning; }
  bool UrgentTicked() override;
  void BeginBusy() override;
  void EndBusy() override;
  QString PositionsTableName() override;
  QString HoldingsTableName() override;

  // ---- State the tests and the module read
  bool EnhancedMode() const { return fEnhancedMode; }
  TCallerTable Caller() const { return fCaller; }
  bool ComplexReport() const { return fComplexReport; }
  const rtl::Variant& ReportNo() const { return fReportNo; }
  const rtl::Variant& CpFirmID() const { return fCpFirmID; }
  TSpecialReportModes SpecialModes() const { return fSpecialModes; }
  const QStringList& MultipleCpList() const { return fMultipleCpList; }
  table::TVyxView* TradesView() const { return fView.get(); }
  IReportPreviewPanel* Previews() const { return fPreviews.get(); }
  int BusyCursorCount() const { return fBusyCursorCount; }
  // The last run of decimal digits in Text as a number; empty without one.
  static rtl::Variant ReportNumberOf(const QString& Text);

protected:
  void FormCreate() override;
  void FormShow() override;

private:
  void TakeColumns();
  void BuildGridColumns();
  void ApplyLayout();
  void ApplyColumnTitles();
  void SetupCallerFilter();
  void BuildTradesView();
  // True when the caller's row (or a row of its REPO trade) took the focus.
  bool FocusCallerRow();
  void TickOriginalTrades(bool FocusFirstTicked);
  void UpdateTotals();
  void UpdateOkCaption();
  void UpdateUrgentHint();
  void RebuildCaption();
  void RefreshTrades();
  void RepaintTrades();
  // Ticks or unticks every row of the view, or its selected rows only.
  void SetTicks(bool Tick, bool SelectedOnly);
  // A three-state filter box was clicked; Previous is its last seen state.
  void FilterBoxClicked(controls::TZarelCheckBox* Box, controls::TCheckBoxState& Previous);
  bool Filtering(const controls::TZarelCheckBox* Box) const;
  bool IsAdministrator() const;
  bool InOriginalTradeList(table::TVyxRecord* Row) const;
  // The quantity sign of a trade is negative (a sale of securities, a buy of currency).
  bool QuantityNegative(table::TVyxRecord* Row) const;
  QString CounterpartyText(const rtl::Variant& CpFirmID) const;
  TmdlReports* Module() const;
  QString ClearingFirmLookup(const rtl::Variant& Firm) const;

  std::unique_ptr<table::TParamsFilter> fFilter;
  std::unique_ptr<table::TParamsFilter> fCallerFilter;
  QStringList fOriginalTradeList;
  TCallerTable fCaller = ctUsTrades;
  table::TVyxColumn *fColReportNo = nullptr, *fColCpReportNo = nullptr, *fColTradeNo = nullptr, *fColBuySell = nullptr,
                    *fColStatus = nullptr, *fColBalance = nullptr, *fColBalanceQty = nullptr, *fColAmount = nullptr,
                    *fColUrgent = nullptr, *fColTrdAcc = nullptr, *fColClearingTrdAcc = nullptr, *fColBankID = nullptr,
                    *fColSecBoard = nullptr, *fColSecCode = nullptr, *fColBankAcc = nullptr,
                    *fColClearingBankAcc = nullptr, *fColRepoTradeNo = nullptr, *fColFirmID = nullptr,
                    *fColClearingFirmID = nullptr, *fColCpFirmID = nullptr, *fColInstrType = nullptr,
                    *fColCurrID = nullptr, *fColSettleCode = nullptr;
  rtl::Variant fReportNo;
  std::unique_ptr<controls::TZarelGridStyler> fStyler;
  controls::TCheckBoxState fPrevUrgentState;
  controls::TCheckBoxState fPrevFilterState;
  bool fInternalClick = false;
  bool fUrgentReport = false;
  QString fCallerRow;
  QString fOriginalOkCaption, fOriginalCaption, fOriginalCallerFilter, fAllCounterparties;
  table::TVyxTable* fUsTrades = nullptr;
  bool fEnhancedMode = false;
  bool fReportEntered = false;
  bool fComplexReport = false;
  rtl::Variant fFirmID, fCpFirmID;
  TSpecialReportModes fSpecialModes;
  QStringList fMultipleCpList;
  bool fPacketRunning = false;
  int fBusyCursorCount = 0;
  TReportTradeColumns fTradeColumns;
  table::VyxPtr<table::TVyxView> fView;
  std::unique_ptr<marketdata::TSecuritiesTable> fSecurities;
  std::unique_ptr<IReportPreviewPanel> fPreviews;
  bool fButtonsPlaced = false;
};

// Registers the dialog by class name in the transaction dialog registry.
void RegisterReportEntryDialog();

}  // namespace admin
