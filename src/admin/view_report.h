// The report viewer: the unsettled trades one settlement report covers, with
// Edit, Withdraw and Accept as its results (Retry, No, Yes), which the reports
// module carries out once the viewer is closed. The trades are the USTRADES
// rows whose own or counterparty report number (for early-settlement and
// open-REPO reports, their own pair of numbers) equals the report's; the
// viewer asks for the table when it is made and marks its view with the load
// reference, so the table is kept refreshed while the viewer is open.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "forms/base_dialog.h"
#include "table/item.h"
#include "table/table_fwd.h"

class QPushButton;

namespace connection {
class TIvraManager;
}  // namespace connection
namespace controls {
class TCustomVyxGrid;
class TVyxGrid;
class TVyxGridColumn;
class TZarelGridStyler;
}  // namespace controls

namespace admin {

class TdlgViewReport : public forms::TdlgBase {
  Q_OBJECT

public:
  // FromSentReports: a report of the user's firm (sent or all reports),
  // false for a received one; Active: the report's STATUS is 'O'. Owner is
  // the reports module, whose actions ReportEdit, ReportWd and ReportAccept
  // decide, by the user's rights, whether Edit, Withdraw and Accept may be
  // offered. Raises the table engine's NameNotFound error when the store has
  // no USTRADES, or USTRADES has no BUYSELL or INSTRTYPE. Params are the
  // report's context parameters; TRDACCID and CPTRDACCID leave them when the
  // trades carry bank accounts.
  TdlgViewReport(QObject* Owner, bool AFromSentReports, bool AActive, QChar AReportType, table::TVyxStore* AStore,
                 connection::TIvraManager* AManager, table::TVyxParams* AParams);
  ~TdlgViewReport() override;

  controls::TVyxGrid* gridTrades;
  QPushButton* Close;
  QPushButton* Edit;
  QPushButton* Withdraw;
  QPushButton* Accept;

  // The trades of the report as the grid shows them.
  table::TVyxView* View() const { return fView.get(); }
  bool EnhancedMode() const { return fEnhancedMode; }

  // The grid's text of a cell: balances and amounts get their sign.
  void gridTradesGetText(controls::TCustomVyxGrid* Sender, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                         QString& Text);

protected:
  // Fits the height to the grid, then centres.
  void PrepareShow() override;

private:
  std::unique_ptr<table::TParamsFilter> FFilter;
  std::unique_ptr<controls::TZarelGridStyler> FStyler;
  table::VyxPtr<table::TVyxView> fView;
  table::TVyxColumn* FColBuySell = nullptr;
  table::TVyxColumn* FColBalance = nullptr;
  table::TVyxColumn* fColBalanceQty = nullptr;
  table::TVyxColumn* FColAmount = nullptr;
  table::TVyxColumn* fColInstrType = nullptr;
  bool fEnhancedMode = false;
  intptr_t fLoadReference = 0;
};

// Makes this dialog the program's report viewer (the reports module's
// ReportViewer hook): shown modal over the module's store and facade; Cancel
// while there is no module or store.
void RegisterReportViewer();

}  // namespace admin
