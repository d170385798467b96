// Two calculators over today's traded value that submit nothing and work
// without a connection: the board totals (every listed board and the marked
// ones) and the security totals (one board, and the securities marked on it,
// converted by their cross rates when the board's securities are valued in
// several currencies). Both keep their figures current from their views'
// events and hand the marks to the next copy opened in the same run.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "table/view.h"
#include "transactions/engine_dialog.h"

class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class TCustomDrunGrid;
class TVyxGrid;
class TVyxLookupCombo;
class TZarelGridStyler;
}  // namespace controls
namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxTable;
class TVyxViewHandler;
}  // namespace table

namespace elements {

// Grows Form so that Grid shows every row, to no more than the work area of
// the display showing the form less 128 (64 above and 64 below).
void GrowToShowAllRows(QWidget* Form, controls::TCustomDrunGrid* Grid);

// Today's value as the totals show it: thousand separators, no decimals.
QString TotalText(double Value);

class TdlgBoardTotals : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgBoardTotals";

  explicit TdlgBoardTotals(const transactions::TTransactionDialogArgs& Args);
  ~TdlgBoardTotals() override;

  QLabel* Boards;
  controls::TVyxGrid* mgBoards;
  QLabel* SelectedSum;
  QLabel* lbSelectedSum;
  QLabel* TotalSum;
  QLabel* lbTotalSum;

  bool CanWorkOffline() const override { return true; }
  void UpdateTotals();

protected:
  void FormCreate() override;
  void FormShowingChanged(bool Showing) override;
  void FormHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ViewLinkChanged(table::TVyxView* Sender, table::PVyxEvent Event);

  table::TVyxTable* fBoards = nullptr;
  table::TVyxColumn* fBrdID = nullptr;
  table::VyxPtr<table::TVyxView> fView;
  std::unique_ptr<table::TVyxViewHandler> fLink;
  std::unique_ptr<controls::TZarelGridStyler> fStyler;
};

class TdlgSecTotals : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgSecTotals";

  explicit TdlgSecTotals(const transactions::TTransactionDialogArgs& Args);
  ~TdlgSecTotals() override;

  QWidget* paBoards;
  QLabel* Board;
  controls::TVyxLookupCombo* lcBoard;
  QLabel* BoardSum;
  QLabel* lbBoardSum;
  QLabel* Secs;
  controls::TVyxGrid* mgAllSecs;
  QLabel* SelSecs;
  controls::TVyxGrid* mgSelSecs;
  QLabel* TotalSum;
  QLabel* lbTotalSum;
  QPushButton* Close;

  bool CanWorkOffline() const override { return true; }
  bool MultipleValueCurrencies() const { return fMultipleValueCurrencies; }
  const QString& SecBoard() const { return fSecBoard; }

  void DisplayParams(table::TVyxParams* Params) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;
  void lcBoardChange();
  void ShowBoardTotal();
  void ShowSelectedTotal();

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormShowingChanged(bool Showing) override;
  void FormHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The market offers one board only: the board row is hidden.
  virtual bool SingleBoardMarket() const;

private:
  void ViewLinkChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void AllSecsAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void SelSecsAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void DetectValueCurrencies();
  void RefreshSecurities();

  table::TVyxTable* fSecs = nullptr;
  table::VyxPtr<table::TVyxView> fBoardList;
  table::VyxPtr<table::TVyxView> fAllView;
  table::VyxPtr<table::TVyxView> fSelView;
  std::unique_ptr<table::TVyxViewHandler> fBoardLink;
  std::unique_ptr<table::TVyxViewHandler> fSecLink;
  bool fUseSets = false;
  QString fSecBoard;
  table::TVyxColumn* fSecCode = nullptr;
  table::TVyxColumn* fSecBoardColumn = nullptr;
  table::TVyxColumn* fInValueSet = nullptr;
  table::TVyxColumn* fSecValToday = nullptr;
  table::TVyxColumn* fSecCurrency = nullptr;
  table::TVyxColumn* fSecCrossRate = nullptr;
  std::unique_ptr<controls::TZarelGridStyler> fAllStyler;
  std::unique_ptr<controls::TZarelGridStyler> fSelStyler;
  bool fMultipleValueCurrencies = false;
};

void RegisterTotalsDialogs();
// The entry points of the main window's "Board Totals" and "Security by
// Board Totals": each shows its dialog modally over Store (the main
// window's when null); the security totals open on BOARDID or SECBOARD of
// Params when given.
int ShowBoardTotals(QObject* Owner, table::TVyxStore* Store);
int ShowSecTotals(QObject* Owner, table::TVyxStore* Store, table::TVyxParams* Params);

}  // namespace elements
