// The two-grid chooser (TdlgDualList): rows offered on the left, rows chosen
// on the right, moved across with buttons or a double click, each side with
// its own search. A descendant decides which rows belong where and what a
// move changes; TdlgFirmFilter is the one that edits the firms of the user's
// firm filter. Also TdlgOneOrder, which asks for one order number.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "table/view.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class TVyxGrid;
class TZarelNumberEdit;
}  // namespace controls
namespace foundation {
class TSortedStringList;
}  // namespace foundation
namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace elements {

class TdlgDualList : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  // How MoveRows changes the choice.
  enum TMoveDirection : int { mdChoose = 0, mdDrop = 1 };

  explicit TdlgDualList(const transactions::TTransactionDialogArgs& Args);
  // Both grids let go of their views before the views go.
  ~TdlgDualList() override;

  controls::TVyxGrid* grAvailable;
  controls::TVyxGrid* grSelection;
  QLabel* Available;
  QLabel* Selection;
  QPushButton* Append;
  QPushButton* AppendAll;
  QPushButton* Remove;
  QPushButton* RemoveAll;
  QLineEdit* edAvailable;
  QLineEdit* edSelection;

  table::TVyxView* AvailableView() const { return fAvailableView.get(); }
  table::TVyxView* SelectionView() const { return fSelectionView.get(); }
  const QString& AvailableText() const { return fAvailableText; }
  const QString& SelectionText() const { return fSelectionText; }

  // ---- What a descendant decides
  virtual bool IsAvailableRow(table::TVyxRecord* Row) = 0;
  virtual bool IsSelectedRow(table::TVyxRecord* Row) = 0;
  // The acceptance events of the two views: the side's rule and its search.
  virtual void AvailableAccept(table::TVyxRecord* Row, bool& Accept);
  virtual void SelectionAccept(table::TVyxRecord* Row, bool& Accept);
  // Changes the choice by the rows of Grid: every row with All, else the selected ones.
  virtual void MoveRows(controls::TVyxGrid* Grid, TMoveDirection Direction, bool All) = 0;

  void AppendClick(bool All);
  void RemoveClick(bool All);
  void edAvailableChange();
  void edSelectionChange();
  // Both views filtered and sorted again.
  void RefreshViews();

  // The buttons follow the grids' rows and selections.
  void UpdateActions() override;
  // The chooser sends nothing; OK and Cancel only close it.
  bool InputAccepted() override { return true; }

protected:
  // Binds each grid to its view (the dialog owns both).
  void SetViews(table::VyxPtr<table::TVyxView> AvailableView, table::VyxPtr<table::TVyxView> SelectionView);
  // The OK button: the base closes with OK.
  virtual void OkClick();
  // The row of OK and Cancel at the bottom; a descendant may put controls
  // on its left.
  QHBoxLayout* ClosingRow() const { return fClosingRow; }
  // The rows a move takes: every row the grid lists, or the ones selected in it.
  static std::vector<table::TVyxRecord*> RowsOf(controls::TVyxGrid* Grid, bool All);

private:
  // Whether Row passes a search text (upper case; empty passes everything)
  // on the mapped columns of Grid.
  static bool PassesSearch(controls::TVyxGrid* Grid, table::TVyxRecord* Row, const QString& Text);

  table::VyxPtr<table::TVyxView> fAvailableView;
  table::VyxPtr<table::TVyxView> fSelectionView;
  QString fAvailableText;
  QString fSelectionText;
  QHBoxLayout* fClosingRow;
};

// The firms of the user's firm filter: the left side lists the firms the
// main window lets filter by that are not chosen, the right side the chosen
// ones. OK writes the profile's FirmFilterList and its switch; Cancel leaves
// the profile as it was.
class TdlgFirmFilter : public TdlgDualList {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgFirmFilter";

  explicit TdlgFirmFilter(const transactions::TTransactionDialogArgs& Args);
  ~TdlgFirmFilter() override;

  QCheckBox* FilterEnabled;

  table::TVyxTable* Table() const { return fTable; }
  // The chosen FIRMID values, sorted.
  const foundation::TSortedStringList& Firms() const { return *fFirms; }

  bool IsAvailableRow(table::TVyxRecord* Row) override;
  bool IsSelectedRow(table::TVyxRecord* Row) override;
  void MoveRows(controls::TVyxGrid* Grid, TMoveDirection Direction, bool All) override;

protected:
  void FormCreate() override;
  void OkClick() override;

private:
  QString FirmOf(table::TVyxRecord* Row) const;
  bool Chosen(const QString& Firm) const;

  table::TVyxTable* fTable = nullptr;
  table::TVyxColumn* FirmID = nullptr;
  std::unique_ptr<foundation::TSortedStringList> fFirms;
};

// Registers the firm filter's dialog class (once).
void RegisterFirmFilterDialog();
// Opens the firm filter over the firms of Store (the main window's store
// when null) and shows it modally; the modal result (1 after OK).
int ShowFirmFilter(QObject* Owner, table::TVyxStore* Store = nullptr);

// "Get Order Information": one order number. OK is enabled only while the
// edit holds a positive number.
class TdlgOneOrder : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  explicit TdlgOneOrder(QWidget* aOwner = nullptr);

  QLabel* OrderNo;
  controls::TZarelNumberEdit* edOrderNo;

  void UpdateActions() override;
};

// Asks for an order number starting from Context's ORDERNO; after OK the
// context's ORDERNO holds the number entered (added when absent) and the
// answer is true. Cancel leaves the context as it was.
bool AskOrderNumber(QWidget* Owner, table::TVyxParams* Context);

}  // namespace elements
