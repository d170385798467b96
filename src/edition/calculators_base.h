// The base of the edition's calculators that show their figures in a tree
// grid (TdlgBaseVT): the firm and bank-account picker they start from, the
// calculation and cell clipboard actions, number-only in-place editing of
// grid cells started by typing, and four virtual operations through which a
// derived dialog gives a cell's text, says which cells may be edited and
// takes an edited value. TNumTreeItemCellEditor is the in-place editor the
// derived dialogs make for their editable cells, with the program's
// multiplier letters. Nothing here submits a transaction.
// User-interface thread only.
#pragma once

#include <QChar>
#include <QPointer>
#include <QSet>
#include <QString>

#include "controls/tree/tree_node.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_types.h"
#include "controls/treegrid/tree_cells_editor.h"
#include "transactions/engine_dialog.h"

class QAction;
class QLabel;
class QMenu;

namespace controls {
class TBaseVirtualTree;
class TCustomDrunTreeGrid;
class TVirtualStringTreeGrid;
}  // namespace controls
namespace elements {
class TfrmTransElemFirmBankAcc;
}
namespace risk {
class TRMWealth;
}

namespace edition {

// The key codes and characters the calculators' grids react to.
inline constexpr uint16_t kVkDelete = 46;
inline constexpr char16_t kCharCopy = 3;
inline constexpr char16_t kCharBackspace = 8;
inline constexpr char16_t kCharEnter = 13;
inline constexpr char16_t kCharPaste = 22;
inline constexpr char16_t kCharCut = 24;

// A multiplier letter ("H"/"Р" hundreds, "T"/"Е" thousands, "M"/"Ь"
// millions, either case) puts its zeros before the first DecimalSeparator of
// Text, or after it all when there is none; false, Text untouched, for any
// other key. The fraction is not scaled: "12,5" and T give "12000,5".
bool ExpandMultiplier(QChar Key, QString& Text, QChar DecimalSeparator);

// What the number editor does with a typed character.
enum class TNumKeyAction : uint8_t { nkaType, nkaExpand, nkaDrop };
// The key filter of the number editor: the decimal characters (",", ".",
// "/", "б", "ю" and the separator) become DecimalSeparator in Key; digits,
// the clipboard keys, backspace and the multiplier letters pass, and any
// other character only when ValidChars has it.
TNumKeyAction FilterNumKey(QChar& Key, const QSet<QChar>& ValidChars, QChar DecimalSeparator);

// The in-place number editor of a calculator's grid: right-aligned, its
// text limited to MaxLen, typed characters filtered as above. While it is up
// the grid has no pop-up menu; once the edit ends the grid gets the menu back
// and loses the arrow and Enter editing options that typing gave it.
class TNumTreeItemCellEditor : public controls::TTreeItemCellsEditor {
public:
  // Over the grid's current cell; the grid frees it once the edit ends.
  static TNumTreeItemCellEditor* CreateEditor(controls::TCustomDrunTreeGrid* Grid, const QSet<QChar>& ValidChars,
                                              int MaxLen);
  ~TNumTreeItemCellEditor() override;

  const QSet<QChar>& ValidChars() const { return fValidChars; }
  // Whether the user changed the text (typing or a multiplier).
  bool Typing() const { return Modified() || fTyped; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  // The grid's menu back, the typing options off; once.
  void GiveBack();

  TNumTreeItemCellEditor(controls::TCustomDrunTreeGrid* Grid, int Column, int Row, const QSet<QChar>& ValidChars);

  controls::TCustomDrunTreeGrid* fOwnerGrid;
  QSet<QChar> fValidChars;
  QPointer<QMenu> fPopupMenu;
  bool fTyped = false;
  bool fGaveBack = false;
};

// The busy cursor while a calculation runs.
struct TCalcBusyCursor {
  TCalcBusyCursor();
  ~TCalcBusyCursor();
  TCalcBusyCursor(const TCalcBusyCursor&) = delete;
  TCalcBusyCursor& operator=(const TCalcBusyCursor&) = delete;
};

// The wealth a provider keeps for a bank account, freed at the end of the
// scope when Free is set: the next calculation then reads the positions anew.
struct TCalcWealth {
  risk::TRMWealth* Wealth;
  bool Free;
  ~TCalcWealth();
};

// The calculators' action "Calculate (F9)" on Dialog, with its key.
QAction* MakeCalculateAction(QWidget* Dialog);

// The class of a calculator: one open copy whatever the market it was asked
// for, shown non-modally.
class TCalculatorDialogClass : public transactions::THBDialogClass {
public:
  TCalculatorDialogClass(QString ClassName, TFactory Factory);
  // A calculator answers for every market of its session.
  bool IsSameKind(const QWidget* Form, transactions::TDialogMode Mode,
                  table::TVyxMarketType MarketType) const override;
};

// Registers a calculator's class under ClassName, shown non-modally.
void RegisterCalculatorDialog(const char* ClassName, transactions::TTransactionDialogClass::TFactory Factory);

// The grid's pop-up menu as the calculators keep it (none for none).
QMenu* GridPopupMenu(controls::TCustomDrunTreeGrid* Grid);
void SetGridPopupMenu(controls::TCustomDrunTreeGrid* Grid, QMenu* Menu);

class TdlgBaseVT : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgBaseVT(const transactions::TTransactionDialogArgs& Args);
  ~TdlgBaseVT() override;

  QLabel* InvalidNumber;
  QLabel* OverflowPrompt;
  elements::TfrmTransElemFirmBankAcc* frmFirmBankAcc;
  QMenu* PopupMenu;
  QAction* miCut;
  QAction* miCopy;
  QAction* miPaste;
  QAction* miDelete;
  QAction* Calculate;
  QAction* Clear;
  QAction* CellCut;
  QAction* CellCopy;
  QAction* CellPaste;
  QAction* CellDelete;

  // ---- Virtual operations of the calculators
  virtual void UpdateColors() {}
  virtual QString GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                              bool Formatted) {
    return QString();
  }
  virtual bool CanEditCell(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column) {
    return false;
  }
  virtual void SetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                           const QString& Text) {}

  // ---- Overrides
  // One open calculator of a kind: opening it again brings the open one back.
  bool AllowMultipleCopies() const override { return false; }
  QString DefaultTransName() override { return QString(); }
  bool CanWorkOffline() const override { return true; }
  void SettingsChanged() override;
  void UpdateActions() override;

  // ---- Handlers the grids' events go to
  void vtGetText(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column,
                 controls::TVSTTextType TextType, QString& CellText);
  void vtEditing(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column, bool& Allowed);
  void vtNewText(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column, const QString& NewText);
  void vtKeyDown(controls::TCustomDrunTreeGrid* Sender, uint16_t& Key, controls::TShiftState Shift);
  void vtKeyPress(controls::TCustomDrunTreeGrid* Sender, QChar& Key);
  void vtDblClick() {}

  virtual void ActionsUpdate();
  void CellCutExecute();
  void CellCopyExecute();
  void CellPasteExecute();
  void CellDeleteExecute();

protected:
  void FormCreate() override;
  // Routes the grid's cell events and typed keys to the handlers above and
  // gives it the pop-up menu; WithKeys false leaves its keys to the grid.
  void BindGrid(controls::TVirtualStringTreeGrid* Grid, bool WithKeys = true);
  // The grids' events reach the dialog no more and an edit in progress ends
  // unwritten; for a dialog on its way out.
  void UnbindGrids();
  // The grid that has the focus, else none.
  controls::TVirtualStringTreeGrid* FocusedGrid() const;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QList<controls::TVirtualStringTreeGrid*> fGrids;
  QList<controls::TVirtualStringTreeGrid*> fKeyGrids;
};

}  // namespace edition
