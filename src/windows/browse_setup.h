// The "Properties" dialog of every table window (TdlgBrowseSetup): on top of
// the data window's dialog, the grid's drawing options with a live preview
// table, the "Columns" page that chooses, orders and fixes the shown columns,
// and the "Context Menu" page that chooses the double-click action. The page
// and the style item last shown are remembered for all its dialogs.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <vector>

#include "table/item.h"
#include "windows/display_setup.h"

class QAction;
class QLabel;
class QTreeWidget;

namespace controls {
class TCustomImageList;
class TVyxGrid;
class TVyxGridColumn;
class TZarelGridStyler;
class TZarelNumberEdit;
}  // namespace controls
namespace table {
class TContainedAction;
class TVyxActionItem;
class TVyxTable;
class TVyxView;
}  // namespace table

namespace windows {

class TfrBaseBrowse;

class TdlgBrowseSetup : public TdlgDisplaySetup {
  Q_OBJECT

public:
  // One entry of the column lists: the caption shown, its grid column and,
  // in the selection, the mark: '+' fixed, ' ' movable.
  struct TColumnEntry {
    QChar Mark;
    QString Caption;
    controls::TVyxGridColumn* Column;
  };

  TdlgBrowseSetup();
  ~TdlgBrowseSetup() override;

  TfrBaseBrowse* Browser() const { return fBrowser.data(); }

  QString RememberedPageName() override;
  void SetRememberedPageName(const QString& Value) override;
  int RememberedStyleIndex() override;
  void SetRememberedStyleIndex(int Value) override;
  // The base's, then the table window; the caption names the window's context.
  void SetDisplay(TfrBaseDisplay* Window) override;
  // The title, the table and header options, the styles, the columns, the context menu.
  void LoadPages() override;
  // The options into the window's grid, the columns, the default action.
  void ApplyPages() override;
  // The actions' enabled state.
  void UpdateActions() override;

  // ---- Options ----
  void StyleClick(QObject* Sender);
  void HiliteStepClick();
  // An empty or invalid value, or one below 2, becomes 2.
  void neHiliteStepExit();
  // The option boxes into Grid (the preview on every change, the window's on apply).
  void TakeOptions(controls::TVyxGrid* Grid);

  // ---- Columns ----
  const std::vector<TColumnEntry>& Available() const { return fAvailable; }
  const std::vector<TColumnEntry>& Selection() const { return fSelection; }
  int FixedNo() const { return fFixedNo; }
  // Selects the entries of a list by index (the trees' selection).
  void SelectAvailable(const std::vector<int>& Rows);
  void SelectSelection(const std::vector<int>& Rows);
  void UseSelExecute();
  void UseAllExecute();
  void DelSelExecute();
  void DelAllExecute();
  void MoveUpExecute();
  void MoveDnExecute();
  void MoveTopExecute();
  void MoveBtmExecute();
  void ResetExecute();
  // A click on the fixing picture of selection entry Row.
  void FixClick(int Row);
  // Whether the lists differ from the context's fields.
  bool ColumnsDiffer() const;

  // ---- Context menu ----
  // The listed action items; a separator is an item without action.
  const std::vector<table::TVyxActionItem*>& ContextMenu() const { return fContextMenu; }
  QAction* DefaultAction() const { return fDefaultAction.data(); }
  QAction* DesignDefault() const { return fDesignDefault.data(); }
  void SetAsDefaultExecute();
  void NoDefaultExecute();
  void ResetDefaultExecute();

  // ---- Components ----
  QWidget* FieldsPage() const { return fFields; }
  QWidget* ContextMenuPage() const { return fContextMenuPage; }
  QCheckBox* Indicator() const { return fIndicator; }
  QCheckBox* RowHighlight() const { return fRowHighlight; }
  QCheckBox* Horizontal() const { return fHorizontal; }
  QCheckBox* Vertical() const { return fVertical; }
  QCheckBox* UseRenderers() const { return fUseRenderers; }
  QCheckBox* HiliteStep() const { return fHiliteStep; }
  controls::TZarelNumberEdit* neHiliteStep() const { return fneHiliteStep; }
  QCheckBox* HeaderShow() const { return fHeaderShow; }
  QCheckBox* HeaderWrap() const { return fHeaderWrap; }
  QCheckBox* HeaderTiny() const { return fHeaderTiny; }
  QCheckBox* FitWidth() const { return fFitWidth; }
  controls::TVyxGrid* PreviewGrid() const { return fPreviewGrid; }
  table::TVyxTable* PreviewData() const { return fPreviewData.get(); }
  controls::TZarelGridStyler* GridStyler() const { return fGridStyler.get(); }
  QTreeWidget* vtAvailable() const { return fvtAvailable; }
  QTreeWidget* vtSelection() const { return fvtSelection; }
  QTreeWidget* vtContextMenu() const { return fvtContextMenu; }
  QAction* UseSel() const { return fUseSel; }
  QAction* UseAll() const { return fUseAll; }
  QAction* DelSel() const { return fDelSel; }
  QAction* DelAll() const { return fDelAll; }
  QAction* MoveUp() const { return fMoveUp; }
  QAction* MoveDn() const { return fMoveDn; }
  QAction* MoveTop() const { return fMoveTop; }
  QAction* MoveBtm() const { return fMoveBtm; }
  QAction* ResetAction() const { return fReset; }
  QAction* FixSel() const { return fFixSel; }
  QAction* ResetDefaultAction() const { return fResetDefaultAction; }
  QAction* NoDefaultAction() const { return fNoDefaultAction; }
  QAction* SetAsDefaultAction() const { return fSetAsDefaultAction; }

  // Published text.
  const QString& EmptyFieldsList() const { return fEmptyFieldsList; }
  void SetEmptyFieldsList(const QString& Value) { fEmptyFieldsList = Value; }

protected:
  void FormShow() override;
  // Leaving the columns page needs a column; the window may ask for its page
  // to be applied before it is left.
  bool CanLeavePage(QWidget* Leaving) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildStylesPage();
  void BuildFieldsPage();
  void BuildContextMenuPage();
  void BuildPreviewData();
  void LoadGridOptions();
  void LoadStyles();
  void LoadColumns();
  void LoadContextMenu();
  // The trees show the lists again, with these entries selected.
  void ShowAvailable(const std::vector<controls::TVyxGridColumn*>& Selected);
  void ShowSelection(const std::vector<controls::TVyxGridColumn*>& Selected, controls::TVyxGridColumn* Focused);
  void ShowContextMenu();
  std::vector<int> SelectedRows(QTreeWidget* Tree) const;
  // Moves the selected entries of the selection so the first lands at Index
  // of the list without them.
  void MoveSelected(int Index);
  void InsertIntoSelection(std::vector<TColumnEntry> Entries, int Index);
  void SortAvailable();
  // Leading '+' entries stay fixed while the window can fix columns; every
  // mark after the first other entry becomes ' '.
  void RecountFixed();
  void ColumnsChanged();
  // The default selection: the grid columns of the context's fields.
  std::vector<controls::TVyxGridColumn*> DefaultSelection() const;
  bool FieldsShown() const;
  bool FieldsValid() const;
  QAction* FocusedMenuAction() const;

  QPointer<TfrBaseBrowse> fBrowser;
  int fFixedNo = 0;
  std::unique_ptr<controls::TZarelGridStyler> fGridStyler;
  std::vector<TColumnEntry> fAvailable;
  std::vector<TColumnEntry> fSelection;
  QString fEmptyFieldsList;
  std::vector<table::TVyxActionItem*> fContextMenu;
  QPointer<QAction> fDesignDefault;
  QPointer<QAction> fDefaultAction;
  bool fContextMenuLoaded = false;
  table::VyxPtr<table::TVyxTable> fPreviewData;
  table::TVyxView* fPreviewView = nullptr;
  int fPreviewRows = 0;
  std::unique_ptr<controls::TCustomImageList> filSelection;

  QGroupBox* fTable = nullptr;
  QCheckBox* fIndicator = nullptr;
  QCheckBox* fRowHighlight = nullptr;
  QCheckBox* fHorizontal = nullptr;
  QCheckBox* fVertical = nullptr;
  QCheckBox* fUseRenderers = nullptr;
  QCheckBox* fHiliteStep = nullptr;
  controls::TZarelNumberEdit* fneHiliteStep = nullptr;
  QLabel* fHiliteLine = nullptr;
  QGroupBox* fHeaders = nullptr;
  QCheckBox* fHeaderShow = nullptr;
  QCheckBox* fHeaderWrap = nullptr;
  QCheckBox* fHeaderTiny = nullptr;
  QCheckBox* fFitWidth = nullptr;
  controls::TVyxGrid* fPreviewGrid = nullptr;

  QWidget* fFields = nullptr;
  QTreeWidget* fvtAvailable = nullptr;
  QTreeWidget* fvtSelection = nullptr;
  QAction* fUseSel = nullptr;
  QAction* fUseAll = nullptr;
  QAction* fDelSel = nullptr;
  QAction* fDelAll = nullptr;
  QAction* fMoveUp = nullptr;
  QAction* fMoveDn = nullptr;
  QAction* fMoveTop = nullptr;
  QAction* fMoveBtm = nullptr;
  QAction* fReset = nullptr;
  QAction* fFixSel = nullptr;

  QWidget* fContextMenuPage = nullptr;
  QTreeWidget* fvtContextMenu = nullptr;
  QAction* fResetDefaultAction = nullptr;
  QAction* fNoDefaultAction = nullptr;
  QAction* fSetAsDefaultAction = nullptr;
};

}  // namespace windows
