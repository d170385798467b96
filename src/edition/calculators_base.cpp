/*
 * Turns keys, menu commands and tree callbacks on a calculator's grid into reads and writes of
 * cell values. BindGrid wires a grid to the dialog; eventFilter then maps a key to a character and
 * hands it to vtKeyPress or vtKeyDown, which open the in-place editor or change the cell directly.
 * The clipboard actions enter through the same two handlers. The editor filters what is typed, and
 * finished text comes back through vtNewText to SetCellText. Editor and dialog share the grid's
 * menu property and two tree editing options, which are put back when an edit ends.
 */
#include "edition/calculators_base.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "controls/utils/form_utils.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "risk/wealth.h"
#include "rtl/format_settings.h"

namespace edition {

namespace {

// Where a calculator keeps its grid's pop-up menu while no editor lives.
constexpr const char* kPopupMenuProperty = "vyxPopupMenu";

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

controls::TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
  controls::TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(controls::ssShift);
  if (Modifiers & Qt::ControlModifier) shift.Include(controls::ssCtrl);
  if (Modifiers & Qt::AltModifier) shift.Include(controls::ssAlt);
  return shift;
}

// The character a key event types as the calculators see it: the clipboard
// keys, backspace and Enter as their control characters, else the text.
QChar TypedChar(const QKeyEvent* Event) {
  // With Ctrl held, a key other than C, X and V gives a null character, which callers take as "not
  // typing" and pass on unfiltered.
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  if (ctrl) {
    switch (Event->key()) {
      case Qt::Key_C: return QChar(kCharCopy);
      case Qt::Key_X: return QChar(kCharCut);
      case Qt::Key_V: return QChar(kCharPaste);
      default: return QChar();
    }
  }
  switch (Event->key()) {
    case Qt::Key_Backspace: return QChar(kCharBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(kCharEnter);
    default: break;
  }
  // Arrows, function keys and Escape carry no printable text and so come out null as well.
  const QString text = Event->text();
  return !text.isEmpty() && text.at(0).isPrint() ? text.at(0) : QChar();
}

// The characters that open the editor on a focused cell. Copy is left out because it only reads
// the cell, and the multiplier letters are left out too: they work only once an editor is open.
bool StartsEdit(QChar Key) {
  static const QString starting = QStringLiteral("+,-.");
  const char16_t c = Key.unicode();
  return c == kCharBackspace || c == kCharEnter || c == kCharPaste || c == kCharCut || IsDigit(Key) ||
         starting.contains(Key) || Key == rtl::FormatSettings().DecimalSeparator;
}

controls::TVirtualStringTreeGrid* GridOfTree(const QList<controls::TVirtualStringTreeGrid*>& Grids,
                                             controls::TBaseVirtualTree* Tree) {
  for (controls::TVirtualStringTreeGrid* grid : Grids)
    if (grid->Tree() == Tree) return grid;
  return nullptr;
}

// Switches on or off, as a pair, the options that decide whether arrows and Enter act inside the
// editor. vtKeyPress adds them for an edit begun by typing and GiveBack removes them.
void ChangeEditOptions(controls::TBaseVirtualTree* Tree, bool Add) {
  controls::TVTMiscOptions options = Tree->TreeOptions()->MiscOptions();
  for (controls::TVTMiscOption option : {controls::toEditHandlesArrows, controls::toEditReturnMovesDown})
    if (Add)
      options.Include(option);
    else
      options.Exclude(option);
  Tree->TreeOptions()->SetMiscOptions(options);
}

}  // namespace

// ---- The multiplier letters and the key filter ----

bool ExpandMultiplier(QChar Key, QString& Text, QChar DecimalSeparator) {
  int zeros = 0;
  // The Cyrillic letters sit on the same physical keys as H, T and M in the Russian layout, so the
  // shortcut works without switching layouts.
  switch (Key.unicode()) {
    case u'H': case u'h': case u'Р': case u'р': zeros = 2; break;
    case u'T': case u't': case u'Е': case u'е': zeros = 3; break;
    case u'M': case u'm': case u'Ь': case u'ь': zeros = 6; break;
    default: return false;
  }
  const qsizetype separator = Text.indexOf(DecimalSeparator);
  // The zeros go in by the separator's position, not the cursor's: "7" and M give "7000000".
  Text.insert(separator < 0 ? Text.size() : separator, QString(zeros, u'0'));
  return true;
}

TNumKeyAction FilterNumKey(QChar& Key, const QSet<QChar>& ValidChars, QChar DecimalSeparator) {
  switch (Key.unicode()) {
    // The decimal characters are rewritten before the checks below, so ValidChars has to hold
    // DecimalSeparator itself for a fraction to be typed; listing "/" there has no effect.
    case u',': case u'.': case u'/': case u'б': case u'ю': Key = DecimalSeparator; break;
    default:
      if (Key == DecimalSeparator) Key = DecimalSeparator;
      break;
  }
  const char16_t c = Key.unicode();
  if (c == kCharCopy || c == kCharBackspace || c == kCharPaste || c == kCharCut || IsDigit(Key))
    return TNumKeyAction::nkaType;
  // The empty probe only tells whether Key is a multiplier letter; the caller expands the real
  // text. This test precedes ValidChars, so a multiplier letter listed there still expands.
  QString probe;
  if (ExpandMultiplier(Key, probe, DecimalSeparator)) return TNumKeyAction::nkaExpand;
  return ValidChars.contains(Key) ? TNumKeyAction::nkaType : TNumKeyAction::nkaDrop;
}

// ---- Calculation helpers ----

TCalcBusyCursor::TCalcBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
// Qt keeps override cursors on a stack, so each one set must be restored exactly once. The
// destructor does it on early returns and exceptions too, and the deleted copy operations prevent
// a second restore.
TCalcBusyCursor::~TCalcBusyCursor() { QApplication::restoreOverrideCursor(); }

// Free makes this object the owner of Wealth, and a null Wealth is harmless to delete. The
// destructor is defined here because delete needs the full type, which the header only
// forward-declares.
TCalcWealth::~TCalcWealth() {
  if (Free) delete Wealth;
}

// ---- The calculators' class ----

QAction* MakeCalculateAction(QWidget* Dialog) {
  auto* action = new QAction(QStringLiteral("Calculate (F9)"), Dialog);  // owned by the dialog
  action->setObjectName(QStringLiteral("Calculate"));
  action->setProperty("Category", QStringLiteral("Buttons"));
  action->setShortcut(QKeySequence(Qt::Key_F9));
  // The key works while the dialog's window is active, wherever the focus is inside it. It needs
  // the addAction below, since a shortcut fires only for an action added to a widget. The
  // triggered signal is left for the caller to connect.
  action->setShortcutContext(Qt::WindowShortcut);
  Dialog->addAction(action);
  return action;
}

TCalculatorDialogClass::TCalculatorDialogClass(QString ClassName, TFactory Factory)
    : THBDialogClass(std::move(ClassName), std::move(Factory)) {
  SetAllowMultipleCopies(false);
}

bool TCalculatorDialogClass::IsSameKind(const QWidget* Form, transactions::TDialogMode Mode,
                                        table::TVyxMarketType) const {
  // A null Form or one of another type casts to null and does not match. Otherwise the class
  // object and the mode must be the same; the market is ignored.
  const auto* dialog = qobject_cast<const transactions::TdlgBaseTransaction*>(Form);
  return dialog && &dialog->DialogClass() == this && dialog->Mode() == Mode;
}

void RegisterCalculatorDialog(const char* ClassName, transactions::TTransactionDialogClass::TFactory Factory) {
  // The registry takes ownership of the class object. The same name goes into both registrations,
  // which ties the non-modal setting to this class.
  transactions::RegisterTransactionDialogClass(
      std::make_unique<TCalculatorDialogClass>(QString::fromLatin1(ClassName), std::move(Factory)));
  transactions::RegisterNonModalDialogs({QString::fromLatin1(ClassName)});
}

// ---- TNumTreeItemCellEditor ----

QMenu* GridPopupMenu(controls::TCustomDrunTreeGrid* Grid) {
  // A property that was never set, or was set to null, reads back as null, so callers need only
  // one check.
  return qobject_cast<QMenu*>(Grid->property(kPopupMenuProperty).value<QObject*>());
}

void SetGridPopupMenu(controls::TCustomDrunTreeGrid* Grid, QMenu* Menu) {
  Grid->setProperty(kPopupMenuProperty, QVariant::fromValue<QObject*>(Menu));
}

// Reads the grid's current cell once, so the current cell must already be the one to edit when
// this is called.
TNumTreeItemCellEditor* TNumTreeItemCellEditor::CreateEditor(controls::TCustomDrunTreeGrid* Grid,
                                                             const QSet<QChar>& ValidChars, int MaxLen) {
  const controls::TPoint cell = Grid->Current();
  auto* editor = new TNumTreeItemCellEditor(Grid, cell.X, cell.Y, ValidChars);  // freed by the grid
  editor->setMaxLength(MaxLen);
  editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return editor;
}

TNumTreeItemCellEditor::TNumTreeItemCellEditor(controls::TCustomDrunTreeGrid* Grid, int Column, int Row,
                                               const QSet<QChar>& ValidChars)
    : TTreeItemCellsEditor(Grid, Column, Row), fOwnerGrid(Grid), fValidChars(ValidChars) {
  // The grid's menu would cut and paste the cell under the editor.
  fPopupMenu = GridPopupMenu(Grid);
  // With the property empty, the handler from BindGrid finds no menu to open while this editor
  // lives.
  SetGridPopupMenu(Grid, nullptr);
}

TNumTreeItemCellEditor::~TNumTreeItemCellEditor() {
  // An editor the grid showed gave everything back as it was hidden: it may
  // be freed only after its grid is gone.
  if (!fGaveBack) GiveBack();
}

void TNumTreeItemCellEditor::GiveBack() {
  // Set first so that this runs once: after the grid has gone, the destructor must not reach
  // fOwnerGrid again.
  fGaveBack = true;
  // A menu that was set on the grid meanwhile is kept. If the saved menu was destroyed, the
  // QPointer gives null and the grid stays without one.
  if (!GridPopupMenu(fOwnerGrid)) SetGridPopupMenu(fOwnerGrid, fPopupMenu);
  ChangeEditOptions(fOwnerGrid->Tree(), false);
}

// The normal end of an edit: the grid still exists here, so the menu and options can be restored.
void TNumTreeItemCellEditor::hideEvent(QHideEvent* Event) {
  TTreeItemCellsEditor::hideEvent(Event);
  if (!fGaveBack) GiveBack();
}

void TNumTreeItemCellEditor::showEvent(QShowEvent* Event) {
  // The tree edits the cell by now: its text is the unformatted one.
  setText(fOwnerGrid->GetValue(Column(), Row()));
  TTreeItemCellsEditor::showEvent(Event);
}

// Arrow keys and Enter are settled first because they may end the edit; what is left goes through
// FilterNumKey. Keys that type nothing go to the base editor unchanged.
void TNumTreeItemCellEditor::keyPressEvent(QKeyEvent* Event) {
  const controls::TVTMiscOptions options = fOwnerGrid->Tree()->TreeOptions()->MiscOptions();
  const int key = Event->key();
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && !options.Contains(controls::toEditHandlesArrows) &&
      !(Event->modifiers() & Qt::ShiftModifier)) {
    // Without the option the arrows belong to the grid: the edit ends.
    controls::TCustomDrunTreeGrid* grid = fOwnerGrid;
    // Finish ends the edit and the grid then frees this editor, so the grid was copied to a local
    // and no member is used afterwards.
    Finish();
    QApplication::sendEvent(grid, Event);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    controls::TCustomDrunTreeGrid* grid = fOwnerGrid;
    // Read from the copy of the options taken on entry: once the edit ends, GiveBack has switched
    // this option off in the tree.
    const bool movesDown = options.Contains(controls::toEditReturnMovesDown);
    TTreeItemCellsEditor::keyPressEvent(Event);
    if (movesDown) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      // A Down key has no printable text, so the dialog's event filter lets it through and the
      // grid itself moves to the next row.
      QApplication::sendEvent(grid, &down);
    }
    return;
  }
  QChar typed = TypedChar(Event);
  if (typed.isNull() || typed.unicode() == kCharEnter) {
    TTreeItemCellsEditor::keyPressEvent(Event);
    return;
  }
  const QChar separator = rtl::FormatSettings().DecimalSeparator;
  switch (FilterNumKey(typed, fValidChars, separator)) {
    case TNumKeyAction::nkaDrop:
      // Accepted although nothing happens, because an ignored key would travel on to the parent
      // widget.
      Event->accept();
      return;
    case TNumKeyAction::nkaExpand: {
      QString text = this->text();
      ExpandMultiplier(typed, text, separator);
      // Cut to the editor's length the zeros would give another number.
      if (text.size() > maxLength()) {
        // With a maximum length of 8, "12345" and T fit as "12345000", while "123456" and T would
        // need nine characters, so the text stays as it was.
        Event->accept();
        return;
      }
      setText(text);
      // setText is not a user edit to the line editor, so Typing needs this flag to report the
      // change.
      fTyped = true;
      // The grid writes an edit back only when it was typed into.
      Q_EMIT textEdited(text);
      setCursorPosition(int(text.size()));
      Event->accept();
      return;
    }
    case TNumKeyAction::nkaType:
      break;
  }
  // True only when the filter changed the character, for example "." where the separator is ",".
  // Control characters are not printable and keep their original event.
  if (Event->text().size() == 1 && Event->text().at(0).isPrint() && typed != Event->text().at(0)) {
    // A decimal character typed as the local separator.
    QKeyEvent replaced(QEvent::KeyPress, Event->key(), Event->modifiers(), QString(typed));
    TTreeItemCellsEditor::keyPressEvent(&replaced);
    // Qt looks at the original event to decide whether to pass the key to the parent, so the
    // copy's result is carried over.
    Event->setAccepted(replaced.isAccepted());
    return;
  }
  TTreeItemCellsEditor::keyPressEvent(Event);
}

// ---- TdlgBaseVT ----

TdlgBaseVT::TdlgBaseVT(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  // OK is hidden and loses both default roles, so Enter is not tied to it and stays free for the
  // grid cells.
  Ok()->hide();
  Ok()->setDefault(false);
  Ok()->setAutoDefault(false);
  InvalidNumber = new QLabel(QStringLiteral("Invalid number entered"), this);  // owned by the dialog
  InvalidNumber->setObjectName(QStringLiteral("InvalidNumber"));
  InvalidNumber->setToolTip(QStringLiteral(
      "You should enter no longer than 13-digits non-negative floating point numbers with 2 decimal digits."));
  InvalidNumber->hide();
  OverflowPrompt = new QLabel(QStringLiteral("overflow"), this);  // owned by the dialog
  OverflowPrompt->setObjectName(QStringLiteral("OverflowPrompt"));
  OverflowPrompt->hide();
  frmFirmBankAcc = new elements::TfrmTransElemFirmBankAcc(this);  // owned by the dialog
  frmFirmBankAcc->setObjectName(QStringLiteral("frmFirmBankAcc"));
  // Keeps a later layout from squeezing the picker below its initial size.
  frmFirmBankAcc->setMinimumSize(frmFirmBankAcc->size());

  // These actions get no shortcut of their own: the keyboard commands arrive through eventFilter,
  // and the actions serve the menu.
  const auto makeAction = [this](const char* Name, const char* Caption, const char* Category) {
    auto* action = new QAction(QString::fromUtf8(Caption), this);  // owned by the dialog
    action->setObjectName(QLatin1String(Name));
    action->setProperty("Category", QLatin1String(Category));
    addAction(action);
    return action;
  };
  Calculate = MakeCalculateAction(this);
  Clear = makeAction("Clear", "Clear", "Buttons");
  CellCut = makeAction("CellCut", "Cut", "Edit");
  CellCopy = makeAction("CellCopy", "Copy", "Edit");
  CellPaste = makeAction("CellPaste", "Paste", "Edit");
  CellDelete = makeAction("CellDelete", "Delete", "Edit");
  connect(CellCut, &QAction::triggered, this, [this] { forms::Reported([this] { CellCutExecute(); }); });
  connect(CellCopy, &QAction::triggered, this, [this] { forms::Reported([this] { CellCopyExecute(); }); });
  connect(CellPaste, &QAction::triggered, this, [this] { forms::Reported([this] { CellPasteExecute(); }); });
  connect(CellDelete, &QAction::triggered, this, [this] { forms::Reported([this] { CellDeleteExecute(); }); });

  PopupMenu = new QMenu(this);  // owned by the dialog
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  // The menu entries are the same QAction objects as the Cell actions, so enabling or disabling
  // one in ActionsUpdate shows in the menu at once.
  miCut = CellCut;
  miCopy = CellCopy;
  miPaste = CellPaste;
  miDelete = CellDelete;
  for (QAction* item : {miCut, miCopy, miPaste, miDelete}) PopupMenu->addAction(item);
  // Chosen from the grid's menu, the focus is still on the grid.
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { ActionsUpdate(); });
}

// The tree callbacks capture this dialog and must not outlive it. The bound grids must still exist
// here. Virtual calls from this point reach only the versions of this class and its bases, so a
// derived dialog may unbind earlier; a second call finds empty lists.
TdlgBaseVT::~TdlgBaseVT() { UnbindGrids(); }

void TdlgBaseVT::UnbindGrids() {
  for (controls::TVirtualStringTreeGrid* grid : fKeyGrids) grid->removeEventFilter(this);
  fKeyGrids.clear();
  for (controls::TVirtualStringTreeGrid* grid : fGrids) {
    controls::TVirtualStringTreeModel* tree = grid->Tree();
    // The callbacks are cleared before the editor finishes, so the unfinished text has no
    // OnNewText to reach and SetCellText is not called.
    tree->OnGetText = nullptr;
    tree->OnEditing = nullptr;
    tree->OnNewText = nullptr;
    tree->OnDblClick = nullptr;
    // Finishing while the grid is alive also lets the editor restore the menu and the options.
    if (controls::TTreeItemCellsEditor* editor = grid->Editor()) editor->Finish();
  }
  fGrids.clear();
}

void TdlgBaseVT::FormCreate() {
  TdlgBaseHB::FormCreate();
  // UpdateColors is virtual, and a call from the constructor would reach only the empty version in
  // this class.
  UpdateColors();
}

void TdlgBaseVT::SettingsChanged() {
  TdlgBaseHB::SettingsChanged();
  UpdateColors();
}

void TdlgBaseVT::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  forms::Reported([this] { ActionsUpdate(); });
}

// Call this once for a grid: a second call would connect the menu request twice and list the grid
// twice. The callbacks stay in place until UnbindGrids clears them.
void TdlgBaseVT::BindGrid(controls::TVirtualStringTreeGrid* Grid, bool WithKeys) {
  fGrids << Grid;
  controls::TVirtualStringTreeModel* tree = Grid->Tree();
  tree->OnGetText = [this](controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node,
                           controls::TColumnIndex Column, controls::TVSTTextType TextType, QString& Text) {
    vtGetText(Sender, Node, Column, TextType, Text);
  };
  tree->OnEditing = [this](controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node,
                           controls::TColumnIndex Column, bool& Allowed) { vtEditing(Sender, Node, Column, Allowed); };
  tree->OnNewText = [this](controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node,
                           controls::TColumnIndex Column, const QString& Text) {
    forms::Reported([&] { vtNewText(Sender, Node, Column, Text); });
  };
  tree->OnDblClick = [this](controls::TBaseVirtualTree*) { vtDblClick(); };
  SetGridPopupMenu(Grid, PopupMenu);
  // Qt emits customContextMenuRequested only under this policy.
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid, &QWidget::customContextMenuRequested, this, [this, Grid](const QPoint& Pos) {
    // The menu is looked up at each request instead of being captured, because an open editor
    // takes it away for a while.
    if (QMenu* menu = GridPopupMenu(Grid)) menu->popup(Grid->mapToGlobal(Pos));
  });
  if (WithKeys) {
    fKeyGrids << Grid;
    Grid->installEventFilter(this);
  }
}

controls::TVirtualStringTreeGrid* TdlgBaseVT::FocusedGrid() const {
  // While the grid's menu is up the application's focus may be elsewhere:
  // the dialog's own focus child still names the grid.
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != this) focus = focusWidget();
  // The focus must be on the grid itself. With the focus in an in-place editor this gives none,
  // which also turns the clipboard actions off.
  for (controls::TVirtualStringTreeGrid* grid : fGrids)
    if (grid == focus) return grid;
  return nullptr;
}

bool TdlgBaseVT::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress)
    for (controls::TVirtualStringTreeGrid* grid : fKeyGrids) {
      // While an editor is open its grid's keys are not handled here and go on to the base class.
      if (grid != Watched || grid->Editor()) continue;
      auto* keyEvent = static_cast<QKeyEvent*>(Event);
      // Zero doubles as "no virtual key" and, after vtKeyDown, as "key used up". A Delete that was
      // not used goes on to the grid, since it types no printable character.
      uint16_t key = keyEvent->key() == Qt::Key_Delete ? kVkDelete : 0;
      if (key) {
        forms::Reported([&] { vtKeyDown(grid, key, ShiftOf(keyEvent->modifiers())); });
        if (key == 0) return true;
      }
      QChar typed = TypedChar(keyEvent);
      if (typed.isNull()) return false;
      // vtKeyPress clears typed when it handles the key, so the original is kept to decide what
      // happens next.
      const QChar before = typed;
      forms::Reported([&] { vtKeyPress(grid, typed); });
      if (typed.isNull()) {
        // An edit started: the key is the editor's now, except Enter, which
        // only opens it, and the clipboard keys, done already.
        const char16_t c = before.unicode();
        if (c != kCharEnter && c != kCharPaste && c != kCharCut)
          if (controls::TTreeItemCellsEditor* editor = grid->Editor()) QApplication::sendEvent(editor, keyEvent);
        return true;
      }
      // Typing that starts no edit changes nothing; F2 and the navigation
      // keys stay the grid's.
      return before.isPrint() || before.unicode() < 32;
    }
  return TdlgBaseHB::eventFilter(Watched, Event);
}

void TdlgBaseVT::vtGetText(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column,
                           controls::TVSTTextType TextType, QString& CellText) {
  if (TextType != controls::ttNormal) return;
  // The cell being edited gives its unformatted value, which is the text the editor loads when it
  // is shown; the other cells stay formatted.
  const bool edited = Sender->IsEditing() && Node == Sender->FocusedNode() && Column == Sender->EditColumn();
  CellText = GetCellText(Sender, Node, Column, !edited);
}

void TdlgBaseVT::vtEditing(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column,
                           bool& Allowed) {
  Allowed = CanEditCell(Sender, Node, Column);
}

void TdlgBaseVT::vtNewText(controls::TBaseVirtualTree* Sender, controls::PVirtualNode Node, int Column,
                           const QString& NewText) {
  SetCellText(Sender, Node, Column, NewText);
  // Repaints the whole view, not one cell, so figures that depend on the new value are redrawn
  // too.
  if (controls::TVirtualStringTreeGrid* grid = GridOfTree(fGrids, Sender)) grid->viewport()->update();
}

void TdlgBaseVT::vtKeyDown(controls::TCustomDrunTreeGrid* Sender, uint16_t& Key, controls::TShiftState Shift) {
  // Only a plain Delete clears a cell; with a modifier the key stays untouched.
  if (Key != kVkDelete || !Shift.IsEmpty()) return;
  controls::TVirtualStringTreeModel* tree = Sender->Tree();
  controls::PVirtualNode node = tree->FocusedNode();
  if (!node || !CanEditCell(tree, node, tree->FocusedColumn())) return;
  // Clears the cell without opening an editor, so SetCellText of a derived dialog must accept an
  // empty text.
  SetCellText(tree, node, tree->FocusedColumn(), QString());
  Sender->viewport()->update();
  // Tells eventFilter that the key is used up. For a cell that may not be edited the key is left
  // as it was.
  Key = 0;
}

void TdlgBaseVT::vtKeyPress(controls::TCustomDrunTreeGrid* Sender, QChar& Key) {
  controls::TVirtualStringTreeModel* tree = Sender->Tree();
  // EditFocusedCell opens the editor as a side effect, so it comes last, after the checks that the
  // key and a focused node call for an edit.
  if (StartsEdit(Key) && tree->FocusedNode() && Sender->EditFocusedCell()) {
    if (Key.unicode() == kCharPaste) {
      // The clipboard's text is the cell's new text at once.
      if (controls::TTreeItemCellsEditor* editor = Sender->Editor()) {
        // Pasting this way does not pass through keyPressEvent, so SetCellText gets text that
        // FilterNumKey has not seen.
        editor->paste();
        // Must come before Finish: the grid writes back only an edit it has seen as typed into.
        Q_EMIT editor->textEdited(editor->text());
        editor->Finish();
      }
      Sender->setFocus();
    } else if (Key.unicode() != kCharEnter) {
      // An edit begun by typing keeps the arrows inside the text and moves down on Enter. One
      // opened with Enter does not get these options, so Left and Right leave the cell.
      ChangeEditOptions(tree, true);
      if (Key.unicode() == kCharCut)
        if (controls::TTreeItemCellsEditor* editor = Sender->Editor()) {
          // Cut takes only the selection, so the whole text is selected first. The editor stays
          // open and empty, and the cell changes when the edit ends.
          editor->selectAll();
          editor->cut();
          Q_EMIT editor->textEdited(editor->text());
        }
    }
    // The null character tells eventFilter that an edit was started or completed.
    Key = QChar();
    return;
  }
  // Copying needs a focused node but no right to edit, so read-only cells can be copied too. The
  // unformatted text is taken, as the editor would show it.
  if (Key.unicode() == kCharCopy && tree->FocusedNode())
    controls::CopyToClipboard(GetCellText(tree, tree->FocusedNode(), tree->FocusedColumn(), false));
}

// Runs both on the dialog's regular action updates and just before the menu opens, so the menu
// reflects the cell focused at that moment.
void TdlgBaseVT::ActionsUpdate() {
  controls::TVirtualStringTreeGrid* grid = FocusedGrid();
  controls::TVirtualStringTreeModel* tree = grid ? grid->Tree() : nullptr;
  const bool copy = tree && tree->FocusedNode();
  // The copy test comes first and guards the calls on tree, which is null when no grid has the
  // focus.
  const bool edit = copy && CanEditCell(tree, tree->FocusedNode(), tree->FocusedColumn());
  CellCopy->setEnabled(copy);
  CellCut->setEnabled(edit);
  CellPaste->setEnabled(edit);
  CellDelete->setEnabled(edit);
}

void TdlgBaseVT::CellCutExecute() {
  if (controls::TVirtualStringTreeGrid* grid = FocusedGrid()) {
    // Sends the control character the keyboard path would produce, so menu and key behave alike.
    // The cleared key is ignored, as there is no event to forward.
    QChar key(kCharCut);
    vtKeyPress(grid, key);
  }
}

void TdlgBaseVT::CellCopyExecute() {
  if (controls::TVirtualStringTreeGrid* grid = FocusedGrid()) {
    // Copy starts no edit, so this reaches the last branch of vtKeyPress and leaves the cell
    // unchanged.
    QChar key(kCharCopy);
    vtKeyPress(grid, key);
  }
}

void TdlgBaseVT::CellPasteExecute() {
  if (controls::TVirtualStringTreeGrid* grid = FocusedGrid()) {
    QChar key(kCharPaste);
    vtKeyPress(grid, key);
  }
}

void TdlgBaseVT::CellDeleteExecute() {
  if (controls::TVirtualStringTreeGrid* grid = FocusedGrid()) {
    uint16_t key = kVkDelete;
    // The empty shift state is needed: vtKeyDown ignores a Delete with modifiers.
    vtKeyDown(grid, key, {});
  }
}

}  // namespace edition
