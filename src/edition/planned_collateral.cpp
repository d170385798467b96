/*
 * Shows a firm's securities on its trading and collateral accounts and lets the user plan
 * transfers between them. TCollateralList owns the lines, and a TCollateralView holds plain
 * pointers to them in the order shown; a grid node's index is a position in that view, so the node
 * count must follow each change of it. Lines come from the holdings, edits and buttons set their
 * transfer quantity, and each such change asks the host for a new calculation, for which
 * AddSecurityTransfers passes the quantities on. TransferExecute turns the selected ones into
 * packet rows. TPlannedCollateral joins the panel to the calculator dialog and answers its
 * questions.
 */
#include "edition/planned_collateral.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/calculators_base.h"
#include "edition/edition_main.h"
#include "edition/planned_ops.h"
#include "edition/positions_module.h"
#include "edition/utl_provider.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/collation.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_dialog.h"
#include "transactions/packet_kinds.h"

namespace edition {

namespace {

// The last day the full-covered parameters look to.
constexpr rtl::TDateTime kUncoveredLastDate = 2147483647;

// The list, the view and the searches all order names through this one comparison. A binary search
// using another would miss lines that are there.
int CompareCollateralNames(const QString& A, const QString& B) { return rtl::CollateText(A, B, false); }

// The number is used twice: first to choose the plural form of the text, then to fill it in.
QString CollateralCountText(const char* Key, int Count) {
  return rtl::Format(foundation::Pluralize(foundation::ConstText(QLatin1String(Key)), Count), Count);
}

bool IsBlankValue(const rtl::Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

QString HoldingText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? table::AsString(Row, Column).trimmed() : QString();
}

}  // namespace

// ---- TCollateral ----

int64_t TCollateral::MaxCollateralQty() const {
  // The most that can be taken back from collateral. With 100 in collateral and uncovered sells of
  // 30.4 it is 30; with uncovered sells of 250 it is still 100. A negative uncovered figure sets
  // no limit, and neither does one whose two flags are both off.
  if ((fUncoveredSet || fUncoveredBadSec) && fUncoveredSell >= 0)
    return std::min(fCollateralQty, int64_t(std::llround(fUncoveredSell)));
  return fCollateralQty;
}

// The sign gives the direction: positive moves to collateral, up to the trading quantity, and
// negative takes back, up to MaxCollateralQty. With 50 on the trading account and at most 30 to
// take back, 80 becomes 50 and -80 becomes -30. A value out of range is cut to the limit without a
// message.
void TCollateral::SetTransferQty(int64_t Value) {
  if (Value < 0)
    fTransferQty = std::max(Value, -MaxCollateralQty());
  else
    fTransferQty = std::min(Value, fTradingQty);
}

// ---- TCollateralList ----

TCollateralList::TCollateralList() = default;

TCollateralList::~TCollateralList() {
  // Views that outlive the list are left empty and unattached.
  for (TCollateralView* view : fViews) {
    view->Empty();
    // The null pointer tells the view's destructor that there is no list left to sign off from.
    view->fList = nullptr;
  }
}

// Takes the line over and inserts it by security name, then collateral account, the order
// FindCollateral relies on. The returned pointer stays good while the list grows, because the
// lines are held by pointer, and ends with Clear or the list itself.
TCollateral* TCollateralList::Add(std::unique_ptr<TCollateral> Line) {
  TCollateral* line = Line.get();
  const auto place = std::lower_bound(fList.begin(), fList.end(), line, [](const auto& Item, const TCollateral* L) {
    const int byName = CompareCollateralNames(Item->SecName(), L->SecName());
    if (byName != 0) return byName < 0;
    return CompareCollateralNames(Item->CollateralAccount(), L->CollateralAccount()) < 0;
  });
  // Moving empties Line, which is why the plain pointer was taken before.
  fList.insert(place, std::move(Line));
  for (TCollateralView* view : fViews) view->Add(line);
  return line;
}

void TCollateralList::Clear() {
  // The views go first, as their pointers would otherwise refer to destroyed lines.
  for (TCollateralView* view : fViews) view->Empty();
  fList.clear();
}

// The caller owns the view and the list only remembers its address. The view signs itself off when
// it is destroyed, so the two may go in either order.
std::unique_ptr<TCollateralView> TCollateralList::CreateView() {
  std::unique_ptr<TCollateralView> view(new TCollateralView(this));
  fViews.push_back(view.get());
  return view;
}

// Looks for the line that a holding belongs to. Only one side of the holding is known, so a
// clearing firm use compares the collateral account and another one the trading account. Index is
// -1 when nothing fits.
bool TCollateralList::FindCollateral(const TCollateral& Line, QChar FirmUse, int& Index) const {
  const auto byName = [](const std::unique_ptr<TCollateral>& Item, const QString& Name) {
    return CompareCollateralNames(Item->SecName(), Name) < 0;
  };
  // The binary search finds the first line with this name. The loop then walks the run of equal
  // names, since one security may have several account pairs and different codes may share a name.
  auto it = std::lower_bound(fList.begin(), fList.end(), Line.SecName(), byName);
  const bool clearing = risk::IsClearingFirmUse(FirmUse);
  for (; it != fList.end() && CompareCollateralNames((*it)->SecName(), Line.SecName()) == 0; ++it) {
    const TCollateral& item = **it;
    if (item.SecCode() != Line.SecCode()) continue;
    const bool sameAccount = clearing ? item.CollateralAccount() == Line.CollateralAccount()
                                      : item.TradingAccount() == Line.TradingAccount();
    if (!sameAccount) continue;
    Index = int(it - fList.begin());
    return true;
  }
  Index = -1;
  return false;
}

// ---- TCollateralView ----

TCollateralView::~TCollateralView() {
  // A null list has already been destroyed and has detached this view.
  if (!fList) return;
  auto& views = fList->fViews;
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

// Orders lines by the current sorting mode. Ties by name are settled by collateral account and
// ties by account are settled by name, so zero means that both keys agree.
int TCollateralView::Compare(const TCollateral* A, const TCollateral* B) const {
  int result = 0;
  switch (fSortingMode) {
    case smSecName:
      result = CompareCollateralNames(A->SecName(), B->SecName());
      return result != 0 ? result : CompareCollateralNames(A->CollateralAccount(), B->CollateralAccount());
    case smCollateral: result = CompareCollateralNames(A->CollateralAccount(), B->CollateralAccount()); break;
    case smTrdAcc: result = CompareCollateralNames(A->TradingAccount(), B->TradingAccount()); break;
  }
  return result != 0 ? result : CompareCollateralNames(A->SecName(), B->SecName());
}

void TCollateralView::Add(TCollateral* Line) {
  const auto place = std::lower_bound(fView.begin(), fView.end(), Line,
                                      [this](const TCollateral* Item, const TCollateral* L) {
                                        return Compare(Item, L) < 0;
                                      });
  // A line whose keys equal those of one already shown is left out. The view can thus be shorter
  // than the list, which is why the grid's node count is taken from the view.
  if (place != fView.end() && Compare(*place, Line) == 0) return;
  fView.insert(place, Line);
}

// Rebuilds the view by inserting each line of the list again. Grid nodes keep their index
// meanwhile, so the same node may stand for a different line afterwards and the grid must be
// repainted.
void TCollateralView::SetSortingMode(TSortingMode Value) {
  if (Value == fSortingMode) return;
  fSortingMode = Value;
  fView.clear();
  if (!fList) return;
  for (int i = 0; i < fList->Count(); ++i) Add(fList->GetItem(i));
}

// ---- Quantities ----

QString FormatQty(int64_t Value, bool Formatted, bool ZeroEmpty) {
  // With Formatted, 1234567 comes out with thousand separators; without it as plain digits, which
  // suit editing and copying.
  if (Value == 0 && ZeroEmpty) return QString();
  return rtl::FloatToStrF(static_cast<long double>(Value), Formatted ? rtl::ffNumber : rtl::ffFixed, kQtyDigits, 0);
}

// Accepts an optional minus and one to kQtyDigits plain digits, after dropping outer blanks and
// thousand separators. With a comma as separator "-1,234" gives -1234, while "-", "+5" and "1.5"
// fail. Value is left untouched on failure.
bool TryParseQty(const QString& Text, int64_t& Value) {
  QString text = Text.trimmed();
  text.remove(rtl::FormatSettings().ThousandSeparator);
  // The minus is set aside here so that it does not count towards the digit limit; the conversion
  // below reads the text with it.
  const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
  if (digits.isEmpty() || digits.size() > kQtyDigits) return false;
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return false;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (!ok) return false;
  Value = value;
  return true;
}

// On bad input the user gets a warning built from the label's text and tool tip, and the previous
// value comes back, so the caller can store the result either way.
int64_t ParseQty(QWidget* PopupParent, const QLabel* InvalidQty, const QString& Text, int64_t Previous) {
  int64_t value = 0;
  if (TryParseQty(Text, value)) return value;
  forms::TaskMessageDlgFor(PopupParent, InvalidQty->text(), forms::mtWarning, {forms::mrClose}, 0, 0, nullptr,
                           InvalidQty->toolTip());
  return Previous;
}

// ---- TCollateralGroup ----

TCollateralGroup::TCollateralGroup(QGroupBox* Group, ICollateralHost* Host, QAction* ClearAction,
                                   TmdlPositions* Positions)
    : QWidget(Group), Clear(ClearAction), fHost(Host), fPositions(Positions) {
  setObjectName(QStringLiteral("pnCollateral"));
  vtCollateral = new controls::TVirtualStringTreeGrid(this);  // owned by the panel
  vtCollateral->setObjectName(QStringLiteral("vtCollateral"));

  controls::TVirtualStringTreeModel* tree = vtCollateral->Tree();
  controls::TVTHeader* header = tree->Header();
  // The options are read as a copy, so a change has no effect until they are set back. The
  // selection and misc options below work the same way.
  controls::TVTHeaderOptions headerOptions = header->Options();
  headerOptions.Include(controls::hoVisible);
  headerOptions.Include(controls::hoShowSortGlyphs);
  headerOptions.Exclude(controls::hoDrag);
  header->SetOptions(headerOptions);
  header->SetHeight(22);
  struct TColumnDef {
    const char* Caption;
    int Width;
    bool Right;
  };
  // The order must match the kCol constants, since GetCellText, CanEditCell and SortCollateral
  // tell columns apart by their index alone.
  static constexpr TColumnDef kColumns[] = {{"Security", 95, false},        {"Collateral account", 95, false},
                                            {"Collateral qty", 115, true},  {"Trading account", 95, false},
                                            {"Quantity", 115, true},        {"Uncovered sells", 115, true},
                                            {"Transfer qty", 122, true}};
  for (const TColumnDef& def : kColumns) {
    controls::TVirtualTreeColumn* column = header->Columns()->Add();
    column->SetText(QString::fromLatin1(def.Caption));
    column->SetWidth(def.Width);
    if (def.Right) column->SetAlignment(controls::taRightJustify);
  }
  header->SetMainColumn(0);
  controls::TVTSelectionOptions selection = tree->TreeOptions()->SelectionOptions();
  selection.Include(controls::toFullRowSelect);
  selection.Include(controls::toMultiSelect);
  selection.Include(controls::toExtendedFocus);
  tree->TreeOptions()->SetSelectionOptions(selection);
  controls::TVTMiscOptions misc = tree->TreeOptions()->MiscOptions();
  misc.Include(controls::toEditable);
  misc.Include(controls::toEditOnDblClick);
  misc.Include(controls::toGridExtensions);
  tree->TreeOptions()->SetMiscOptions(misc);
  // A click selects; only a double click or typing edits.
  tree->SetEditDelay(1000000000);
  tree->SetIncrementalSearch(controls::isAll);
  // The same pause ends a search word in IncrementalSearchKey.
  tree->SetIncrementalSearchTimeout(kSearchTimeout);
  tree->OnHeaderClick = [this](controls::TVTHeader*, controls::TColumnIndex Column, controls::TMouseButton,
                               controls::TShiftState, int, int) { SortCollateral(Column); };
  vtCollateral->OnCreateCustomEditor = [](controls::TCustomDrunTreeGrid* Sender, int,
                                          controls::TTreeItemCellsEditor*& Control) {
    // The minus is allowed besides the digits because a transfer back to the trading account is
    // entered as a negative quantity.
    Control = TNumTreeItemCellEditor::CreateEditor(Sender, {u'-'}, kQtyDigits);
  };
  vtCollateral->Loaded();

  // Never shown itself: it only holds the two texts that ParseQty puts into its warning.
  InvalidQty = new QLabel(QStringLiteral("Invalid number entered"), this);  // owned by the panel
  InvalidQty->setObjectName(QStringLiteral("InvalidQty"));
  InvalidQty->setToolTip(QStringLiteral("You should enter no longer than 16-digits integer numbers"));
  InvalidQty->hide();

  const auto makeAction = [this](const char* Name, const char* Caption, const char* Hint) {
    auto* action = new QAction(QString::fromLatin1(Caption), this);  // owned by the panel
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(QString::fromUtf8(Hint));
    return action;
  };
  // This action comes from the caller, so only its hint is set here; the other three are created
  // by the panel.
  Clear->setToolTip(QStringLiteral("Clear values in \"Transfer qty\" column"));
  Feed = makeAction("Feed", "To Collateral", "Fill \"Transfer qty\" column with the value of \"Quantity\" column");
  Revert = makeAction("Revert", "To Trading Account",
                      "Fill \"Transfer qty\" column with the value of \"Collateral\" column");
  Transfer = makeAction("Transfer", "To Transfer Packet...", "");
  // A click goes through the action, so both ways of starting a step share one handler. The button
  // follows the action's enabled state, but its text and hint are copied once and do not follow
  // later changes.
  const auto makeButton = [this](const char* Name, QAction* Action) {
    auto* button = new QPushButton(Action->text(), this);  // owned by the panel
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(Action->toolTip());
    connect(button, &QPushButton::clicked, Action, &QAction::trigger);
    connect(Action, &QAction::changed, button, [button, Action] { button->setEnabled(Action->isEnabled()); });
    button->setEnabled(Action->isEnabled());
    return button;
  };
  btnClear = makeButton("btnClear", Clear);
  btnFill = makeButton("btnFill", Feed);
  btnRevert = makeButton("btnRevert", Revert);
  btnTransfer = makeButton("btnTransfer", Transfer);
  connect(Clear, &QAction::triggered, this, [this] { forms::Reported([this] { ClearExecute(); }); });
  connect(Feed, &QAction::triggered, this, [this] { forms::Reported([this] { FillExecute(); }); });
  connect(Revert, &QAction::triggered, this, [this] { forms::Reported([this] { RevertExecute(); }); });
  connect(Transfer, &QAction::triggered, this, [this] { forms::Reported([this] { TransferExecute(); }); });
  // Nothing is selected yet. This comes after the buttons are connected, so they are switched off
  // along with their actions, until UpdateActions finds a line that can be transferred.
  for (QAction* action : {Clear, Feed, Revert, Transfer}) action->setEnabled(false);

  auto* buttons = new QHBoxLayout;  // owned by the panel's layout
  buttons->addWidget(btnClear);
  buttons->addWidget(btnFill);
  buttons->addWidget(btnRevert);
  buttons->addStretch(1);
  buttons->addWidget(btnTransfer);
  auto* panel = new QVBoxLayout(this);  // owned by the panel
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(vtCollateral, 1);
  panel->addLayout(buttons);
  // A widget can have only one layout, so one already set on the group box is used and a new one
  // is made only without it.
  QLayout* groupLayout = Group->layout();
  if (!groupLayout) groupLayout = new QVBoxLayout(Group);  // owned by the group box
  groupLayout->addWidget(this);
  QWidget::setTabOrder(vtCollateral, btnClear);
  QWidget::setTabOrder(btnClear, btnFill);
  QWidget::setTabOrder(btnFill, btnRevert);
  QWidget::setTabOrder(btnRevert, btnTransfer);

  // The list must exist first, because the view is created by it and registers with it.
  fCollateral = std::make_unique<TCollateralList>();
  fCollateralView = fCollateral->CreateView();
  // The calculator's key filter on the grid drops letters that start no
  // edit, and the calculator may put its filter first again at any time: the
  // search sees the grid's keys from the application, before either.
  qApp->installEventFilter(this);
}

TCollateralGroup::~TCollateralGroup() {
  // The filter sees events of the whole application, so it is taken off before the members it uses
  // go. The view then goes before its list, while it can still sign off there.
  qApp->removeEventFilter(this);
  fCollateralView.reset();
  fCollateral.reset();
}

// The one place that turns a grid node into a line. It gives null for no node, for a missing view
// and for an index beyond the view, so callers need only test the result.
TCollateral* TCollateralGroup::LineOf(controls::PVirtualNode Node) const {
  if (!Node || !fCollateralView || int(Node->Index) >= fCollateralView->Count()) return nullptr;
  return fCollateralView->GetItem(int(Node->Index));
}

bool TCollateralGroup::IsCollateralTree(const controls::TBaseVirtualTree* Tree) const {
  return Tree == vtCollateral->Tree();
}

void TCollateralGroup::Repaint() {
  vtCollateral->Tree()->Invalidate();
  vtCollateral->viewport()->update();
}

// Serves both the display, with Formatted set, and copying or editing, without it. A node without
// a line gives empty text.
QString TCollateralGroup::GetCellText(controls::PVirtualNode Node, int Column, bool Formatted) {
  const TCollateral* line = LineOf(Node);
  if (!line) return QString();
  switch (Column) {
    case kColSecurity: return line->SecName();
    case kColCollateralAccount: return line->CollateralAccount();
    case kColCollateralQty:
      // Copied or edited, the collateral quantity is the transfer that takes
      // it all back.
      if (!Formatted && line->CollateralQty() != 0) return u'-' + FormatQty(line->CollateralQty(), false);
      // For a collateral quantity of 500 the grid shows 500, while copying gives "-500", which can
      // be pasted into the transfer column as it is.
      return FormatQty(line->CollateralQty(), Formatted);
    case kColTradingAccount: return line->TradingAccount();
    case kColQuantity: return FormatQty(line->TradingAccountQty(), Formatted);
    case kColUncovered:
      // Zero is written out here, so that no uncovered sells, "0", can be told from a figure that
      // is not known, an empty cell.
      return line->UncoveredSet() ? FormatQty(std::llround(line->UncoveredSell()), Formatted, false) : QString();
    case kColTransfer: return FormatQty(line->TransferQty(), Formatted);
    default: return QString();
  }
}

bool TCollateralGroup::CanEditCell(controls::PVirtualNode Node, int Column) {
  return Column == kColTransfer && IsTransferable(LineOf(Node));
}

// Clearing the cell means a transfer of zero, while unreadable text keeps the present quantity
// after the warning. The line may cut the number to its limits, so the cell can show something
// other than what was typed.
void TCollateralGroup::SetCellText(controls::PVirtualNode Node, int Column, const QString& Text) {
  TCollateral* line = LineOf(Node);
  if (!line || Column != kColTransfer) return;
  line->SetTransferQty(Text.trimmed().isEmpty() ? 0 : ParseQty(window(), InvalidQty, Text, line->TransferQty()));
  fHost->ScheduleCalculation(true);
}

// A line can be transferred only if a transfer board is known, its two accounts differ and its
// security is found on that board. Without a connection or market the answer is no, which also
// blocks editing and the buttons.
bool TCollateralGroup::IsTransferable(const TCollateral* Line) {
  if (!Line) return false;
  const QString board = fHost->TransferBoard();
  if (board.isEmpty() || Line->TradingAccount() == Line->CollateralAccount()) return false;
  connection::TIvraManager* manager = fPositions ? fPositions->IvraManager() : nullptr;
  marketdata::TZarelIface* market = manager ? manager->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  return math && math->FindSecurity(board, Line->SecCode());
}

void TCollateralGroup::SortCollateral(int Column) {
  TSortingMode mode;
  switch (Column) {
    case kColSecurity: mode = smSecName; break;
    case kColCollateralAccount: mode = smCollateral; break;
    case kColTradingAccount: mode = smTrdAcc; break;
    // A click on a quantity column leaves the order and the sort mark as they were.
    default: return;
  }
  fCollateralView->SetSortingMode(mode);
  controls::TVTHeader* header = vtCollateral->Tree()->Header();
  header->SetSortColumn(Column);
  // The order is ascending each time; a second click on the same column does not turn it round.
  header->SetSortDirection(controls::sdAscending);
  Repaint();
}

bool TCollateralGroup::SearchMatches(controls::PVirtualNode Node, const QString& Text) {
  // The search looks at the text shown in the focused column, or in the first one while no column
  // has the focus. Upper and lower case are treated alike.
  const int column = std::max(0, int(vtCollateral->FocusedColumn()));
  return GetCellText(Node, column, true).toUpper().startsWith(Text.toUpper());
}

// Returns whether the key was used up. A key that cannot be printed, or an empty view, is left to
// the grid.
bool TCollateralGroup::IncrementalSearchKey(QChar Key) {
  if (!Key.isPrint() || fCollateralView->Count() == 0) return false;
  // Letters typed within the timeout form one word: "S" and a quick "B" search for "SB", while
  // after a longer pause the "B" starts a new search.
  if (!fSearchClock.isValid() || fSearchClock.elapsed() > kSearchTimeout) fSearchText.clear();
  fSearchClock.restart();
  fSearchText += Key;
  controls::TVirtualStringTreeModel* tree = vtCollateral->Tree();
  // The search runs from the focused line over all lines, round to it again.
  controls::PVirtualNode start = tree->FocusedNode() ? tree->FocusedNode() : tree->GetFirst();
  controls::PVirtualNode node = start;
  // The focused line is tested before moving on, so typing further letters stays on it as long as
  // it still matches.
  do {
    if (SearchMatches(node, fSearchText)) {
      // The grid's current cell leads the tree's focus: moving it selects
      // the found line alone and shows it.
      const int column = std::max(0, int(tree->FocusedColumn()));
      vtCollateral->MoveFocusTo(controls::TPoint{column, int(node->Index)}, true, {});
      Repaint();
      return true;
    }
    node = tree->GetNext(node);
    if (!node) node = tree->GetFirst();
  } while (node && node != start);
  // The key is used up even without a match. The text keeps the letter, so later letters find
  // nothing either until the timeout clears it.
  return true;
}

bool TCollateralGroup::eventFilter(QObject* Watched, QEvent* Event) {
  // All events of the application pass here, so others must be let through quickly. While a cell
  // is being edited its letters are not searched for.
  if (Watched == vtCollateral && Event->type() == QEvent::KeyPress && !vtCollateral->Editor()) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const QString text = key->text();
    // Shift and the keypad flag are ignored so that capitals search as well; with Ctrl or Alt the
    // key is left to the shortcuts.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Digits and the signs start an edit of "Transfer qty": they stay the grid's.
    if (mods == Qt::NoModifier && text.size() == 1 && text[0].isLetter())
      return IncrementalSearchKey(text[0]);
  }
  return QWidget::eventFilter(Watched, Event);
}

// Applies one step to the selected lines and skips those that cannot be transferred. The
// calculation is asked for once, after the loop, instead of for each line.
void TCollateralGroup::ForSelectedTransferable(void (TCollateral::*Step)()) {
  for (controls::PVirtualNode node = vtCollateral->GetFirstSelected(); node;
       node = vtCollateral->GetNextSelected(node))
    if (TCollateral* line = LineOf(node); IsTransferable(line)) (line->*Step)();
  Repaint();
  fHost->ScheduleCalculation(true);
}

void TCollateralGroup::FillExecute() { ForSelectedTransferable(&TCollateral::Fill); }
void TCollateralGroup::ClearExecute() { ForSelectedTransferable(&TCollateral::Kill); }
void TCollateralGroup::RevertExecute() { ForSelectedTransferable(&TCollateral::Revert); }

// One selected line that can be transferred is enough to enable all four actions, so the loop
// stops at the first.
void TCollateralGroup::UpdateActions() {
  bool any = false;
  for (controls::PVirtualNode node = vtCollateral->GetFirstSelected(); node && !any;
       node = vtCollateral->GetNextSelected(node))
    any = IsTransferable(LineOf(node));
  for (QAction* action : {Clear, Feed, Revert, Transfer}) action->setEnabled(any);
}

// Gets the display name through the lookup of the packet table's SECCODE column; administrators
// use a different packet table. The code itself stands in when the table, the column or the name
// is missing, so a line has a name to sort by whenever it has a code.
QString TCollateralGroup::SecurityName(const QString& SecCode) {
  connection::TIvraManager* manager = fPositions ? fPositions->IvraManager() : nullptr;
  TfmMain* main = TfmMain::MainFormInstance();
  const QString name = main && main->IsAdministrator() ? QStringLiteral("SYS_PKT_OPR_ORDER")
                                                       : QStringLiteral("SYS_PKT_ORDER");
  table::TVyxTable* packet = manager ? manager->FindVyxTable(name) : nullptr;
  table::TVyxColumn* code = packet ? packet->Columns()->Find(QStringLiteral("SECCODE")) : nullptr;
  if (!code) return SecCode;
  const rtl::Variant value = code->LookupValue(rtl::Variant(SecCode));
  return IsBlankValue(value) ? SecCode : value.ToString().trimmed();
}

// Loads the lines anew for the firm and bank account now selected. Transfer quantities entered
// before are lost, because the old lines are destroyed.
void TCollateralGroup::InitializeCollateral() {
  fNeedToInitializeCollateral = false;
  // An open editor belongs to a line about to go, so it is cancelled, not saved, before anything
  // else.
  if (vtCollateral->Editor()) vtCollateral->Tree()->CancelEditNode();
  // The grid is emptied before the lines are dropped, so no node is left that stands for one of
  // them.
  vtCollateral->SetRootNodeCount(0);
  fCollateralView.reset();
  fCollateral = std::make_unique<TCollateralList>();
  fCollateralView = fCollateral->CreateView();
  TCollateralHoldingsList holdings;
  const QString firm = fHost->CollateralFirm();
  const QString bankAcc = fHost->CollateralBankAcc();
  // Without both a firm and a bank account there is nothing to ask for, and the grid stays empty.
  if (fPositions && !firm.isEmpty() && !bankAcc.isEmpty())
    fPositions->GetCollateralHoldings(holdings, rtl::Variant(firm), rtl::Variant(bankAcc));
  for (const TCollateralHoldings& entry : holdings)
    fCollateral->Add(std::make_unique<TCollateral>(entry.SecCode, SecurityName(entry.SecCode), entry.TradingAccount,
                                                   entry.TradingQty, entry.CollateralAccount, entry.CollateralQty));
  vtCollateral->SetRootNodeCount(uint32_t(fCollateralView->Count()));
  vtCollateral->InvalidateRows();
  // Brings the order and the header's sort mark back to the security name together, whatever
  // column was sorted before.
  SortCollateral(kColSecurity);
}

// Empties the grid but keeps the list and the view, which can be filled again. The nodes go before
// the lines, as in InitializeCollateral.
void TCollateralGroup::ClearCollateral() {
  if (vtCollateral->Editor()) vtCollateral->Tree()->CancelEditNode();
  vtCollateral->SetRootNodeCount(0);
  fCollateral->Clear();
  vtCollateral->InvalidateRows();
  Repaint();
}

// Remembers the columns that HoldingChanged reads. A null table sets them all to null, which makes
// HoldingChanged do nothing. The pointers belong to the table, so this must be called again if
// another one takes its place.
void TCollateralGroup::SetHoldingsTable(table::TVyxTable* Holdings) {
  const auto column = [Holdings](const char* Name) {
    return Holdings ? Holdings->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
  };
  cHoldSecCode = column("SECCODE");
  cHoldAccount = column("ACCOUNT");
  cHoldFirmUse = column("FIRMUSE");
  cHoldPlanned = column("PLANNED");
}

void TCollateralGroup::HoldingsStatusChanged() {
  Repaint();
  // False marks a calculation caused by data and not by the user.
  fHost->ScheduleCalculation(false);
}

// Carries one changed holding into the lines. A record tells only one side, the collateral or the
// trading quantity, so just that side of a matching line is changed. While the list is empty
// nothing happens: the first lines come from InitializeCollateral.
void TCollateralGroup::HoldingChanged(table::TVyxRecord* Row) {
  if (!Row || fCollateral->Count() == 0 || !cHoldAccount) return;
  const QString code = HoldingText(Row, cHoldSecCode);
  const QString account = HoldingText(Row, cHoldAccount);
  const QString use = HoldingText(Row, cHoldFirmUse);
  const QChar firmUse = use.isEmpty() ? QChar() : use.at(0);
  const int64_t quantity = cHoldPlanned ? table::AsInt64(Row, cHoldPlanned, 0) : 0;
  const bool clearing = risk::IsClearingFirmUse(firmUse);
  // Serves only for the search and the name. The account goes to the side given by the firm use
  // and the other side stays blank, which FindCollateral does not look at.
  TCollateral candidate(code, SecurityName(code), clearing ? QString() : account, clearing ? 0 : quantity,
                        clearing ? account : QString(), clearing ? quantity : 0);
  int index = -1;
  if (fCollateral->FindCollateral(candidate, firmUse, index)) {
    TCollateral* line = fCollateral->GetItem(index);
    if (clearing)
      line->SetCollateralQty(quantity);
    else
      line->SetTradingAccountQty(quantity);
  } else if (quantity != 0 && fPositions) {
    // A new line needs both accounts, and the record names just one, so the positions are asked
    // for its partner. Without a partner the holding is not shown.
    const rtl::Variant firm(fHost->CollateralFirm());
    const rtl::Variant partner = clearing ? fPositions->GetCpTradingAccount(firm, rtl::Variant(account))
                                          : fPositions->GetCpCollateralAccount(firm, rtl::Variant(account));
    if (IsBlankValue(partner)) return;
    const QString other = partner.ToString().trimmed();
    if (other.isEmpty() || account.isEmpty()) return;
    // The other side starts at zero. If collateral account C1 comes first with 40 and its partner
    // is T1, the line has 40 in collateral and 0 for trading; a later record for T1 finds this
    // line by its trading account and fills in the rest.
    fCollateral->Add(std::make_unique<TCollateral>(code, candidate.SecName(), clearing ? other : account,
                                                   clearing ? 0 : quantity, clearing ? account : other,
                                                   clearing ? quantity : 0));
    // Adding has already put the line into the view, so the grid must get its new number of nodes.
    vtCollateral->SetRootNodeCount(uint32_t(fCollateralView->Count()));
    vtCollateral->InvalidateRows();
  }
  Repaint();
}

// Works out for each line the uncovered sells that MaxCollateralQty uses as its limit.
void TCollateralGroup::CalculateUncoveredSells() {
  if (!fPositions) return;
  const rtl::Variant firm(fHost->CollateralFirm());
  const rtl::Variant bankAcc(fHost->CollateralBankAcc());
  connection::TIvraManager* manager = fPositions->IvraManager();
  const rtl::TDateTime today = manager ? manager->TradeSessionDate() : 0;
  for (int i = 0; i < fCollateral->Count(); ++i) {
    TCollateral* line = fCollateral->GetItem(i);
    TmdlPositions::TFullCoveredLimits limits;
    const rtl::Variant account(line->CollateralAccount());
    // The limits must be gathered first, because the next call takes them as input for the days
    // from the session date on.
    fPositions->GetFullCoveredLimits(firm, bankAcc, account, line->SecCode(), marketdata::BASE_CURR, limits);
    TmdlPositions::TFullCoveredParams params;
    fPositions->GatherFullCoveredParams(firm, bankAcc, account, line->SecCode(), marketdata::BASE_CURR, today,
                                        kUncoveredLastDate, limits, params);
    // The figure is taken over only when both the limit and the parameter are set.
    if (limits.Limit2Set && params.Param2Set1) {
      line->SetUncoveredSet(true);
      line->SetUncoveredSell(params.Param2Date1);
    }
    // This flag alone also lets the uncovered figure limit what can be taken back, see
    // MaxCollateralQty.
    line->SetUncoveredBadSec(limits.Limit1Set);
  }
  Repaint();
}

// Passes on the planned transfers of the whole list, selected or not, unlike TransferExecute. The
// sign is kept: 50 adds to the collateral and -50 reduces it.
void TCollateralGroup::AddSecurityTransfers(risk::TRMOrderHandler* Handler, risk::TRMCalculator* Calculator) {
  for (int i = 0; i < fCollateral->Count(); ++i) {
    const TCollateral* line = fCollateral->GetItem(i);
    if (line->TransferQty() != 0)
      Handler->AlterCollateral(Calculator, risk::uamAppend, line->CollateralAccount(), line->SecCode(),
                               double(line->TransferQty()));
  }
}

// Returns whether to go on. Yes empties the packet first, No keeps its rows and lets the new ones
// be added to them, and any other answer stops the transfer. An empty packet raises no question.
bool TCollateralGroup::ConfirmClearPacket(table::TVyxTable* Packet) {
  const int rows = Packet->Records()->Count();
  if (rows == 0) return true;
  const int answer = forms::TaskMessageDlgFor(window(), foundation::ConstText(QStringLiteral("SaveToPacketClearQ")),
                                              forms::mtConfirmation, {forms::mrYes, forms::mrNo, forms::mrCancel}, 0,
                                              forms::mrYes, nullptr, CollateralCountText("AcceptPacketClearT", rows));
  if (answer == forms::mrYes) {
    Packet->Records()->Clear();
    return true;
  }
  return answer == forms::mrNo;
}

// Writes the selected transfers into the transfer packet and starts the main window's packet
// action. Until the user has answered about rows already there, nothing is changed, so a cancel
// leaves both the packet and the lines as they were.
void TCollateralGroup::TransferExecute() {
  TfmMain* main = TfmMain::MainFormInstance();
  connection::TIvraManager* manager = fPositions ? fPositions->IvraManager() : nullptr;
  if (!main || !manager) return;
  const bool admin = main->IsAdministrator();
  transactions::TOrderPacketManager kinds(main->MainStore(), manager);
  main->GetOrderPackets(&kinds);
  transactions::TOrderPacket* kind =
      kinds.Find(admin ? QStringLiteral("OPR_COMPLEX_TRANSFER") : QStringLiteral("COMPLEX_TRANSFER"));
  if (!kind) {
    forms::TaskMessageDlgFor(window(), foundation::ConstText(QStringLiteral("SaveToPacketError")),
                             forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                             foundation::ConstText(QStringLiteral("AcceptPacketBadType")));
    return;
  }
  table::TVyxTable* packet = manager->NeedVyxTable(kind->TableName());
  // The stored rows must be loaded before the question, which depends on how many there are.
  manager->LoadTableFromCache(packet);
  if (!ConfirmClearPacket(packet)) return;

  const QString firm = fHost->CollateralFirm();
  // One set of parameters serves all rows. The values put here are common to them, and the loop
  // replaces the security, the accounts and the quantity for each line.
  table::TVyxParams params;
  if (admin) params.Put(QStringLiteral("USERFIRMID"), rtl::Variant(firm));
  params.Put(QStringLiteral("CPFIRMID"), rtl::Variant(firm));
  // The side is the same in both directions; which way the securities go is told by the order of
  // the two accounts.
  params.Put(QStringLiteral("BUYSELL"), rtl::Variant(QStringLiteral("S")));
  params.Put(QStringLiteral("SECBOARD"), rtl::Variant(fHost->TransferBoard()));
  int count = 0;
  for (controls::PVirtualNode node = vtCollateral->GetFirstSelected(); node;
       node = vtCollateral->GetNextSelected(node)) {
    TCollateral* line = LineOf(node);
    // Selected lines with no quantity entered, or that can no longer be transferred, are passed
    // over and keep what they have.
    if (!line || line->TransferQty() == 0 || !IsTransferable(line)) continue;
    const bool toCollateral = line->TransferQty() > 0;
    params.Put(QStringLiteral("SECCODE"), rtl::Variant(line->SecCode()));
    // A transfer of -30 becomes a row from the collateral account to the trading account with the
    // quantity 30.
    params.Put(QStringLiteral("ACCOUNT"),
               rtl::Variant(toCollateral ? line->TradingAccount() : line->CollateralAccount()));
    params.Put(QStringLiteral("CPACCOUNT"),
               rtl::Variant(toCollateral ? line->CollateralAccount() : line->TradingAccount()));
    // The trading system takes a row's quantity as a 32-bit number: a larger
    // transfer goes as several rows.
    int64_t rest = toCollateral ? line->TransferQty() : -line->TransferQty();
    while (rest > 0) {
      // While the rest reaches the limit a full chunk is split off, and the last row takes what
      // remains. The chunk must be above zero and not above the limit: otherwise the loop would
      // not end or the last step would go below zero.
      const int64_t quantity = rest >= kTransferRowLimit ? kTransferRowChunk : rest;
      rest -= quantity;
      params.Put(QStringLiteral("QUANTITY"), rtl::Variant(quantity));
      table::VyxPtr<table::TVyxRecord> row(packet->NewRow(true));
      foundation::StoreParamsInRecord(&params, row.get(), false);
      packet->Records()->Add(std::move(row));
      ++count;
    }
    // The quantity is now in the packet. Clearing it on the line keeps a second press from adding
    // it again and the calculation from still counting it as planned.
    line->Kill();
  }
  // Shown even when no line qualified; the count is then zero. It counts rows, so one large
  // transfer may stand for several.
  forms::TaskMessageDlgFor(window(), CollateralCountText("AcceptOrderDonePkt", count), forms::mtInformation, {forms::mrClose},
                           0, forms::mrClose, nullptr, QString());
  // Set before the action is triggered, so that the page is already chosen when the action runs.
  transactions::LastPacketPage = kind->Index();
  if (QAction* action = main->MainAction(QStringLiteral("OrderPacket"))) action->trigger();
  Repaint();
  fHost->ScheduleCalculation(true);
}

// ---- In the planned operations calculator ----

namespace {

// The panel in the calculator's group box, and the calculator as its host.
// The dialog owns the panel's widgets; the panel may go first with them, so
// every step asks whether it is still there.
class TPlannedCollateral : public TPlannedCollateralGroup, private ICollateralHost {
public:
  // The panel gets this object as its host before construction is complete. That works because its
  // constructor only stores the pointer and calls nothing on it.
  TPlannedCollateral(TdlgPlannedOpsEx& Dialog, QGroupBox* Group)
      : fDialog(Dialog), fPanel(new TCollateralGroup(Group, this, Dialog.Clear, Dialog.Positions())) {
    fPanel->SetHoldingsTable(Dialog.HoldingsTable());
  }
  // If the dialog's widgets went first, the guarded pointer is null and the deletion does nothing.
  ~TPlannedCollateral() override {
    // The panel outlives this host while the dialog's widgets go: it must
    // not ask for anything meanwhile.
    delete fPanel.data();
  }

  void InitializeCollateral() override {
    if (fPanel) fPanel->InitializeCollateral();
  }
  void ClearCollateral() override {
    if (fPanel) fPanel->ClearCollateral();
  }
  // A null row stands for a change of the table's status and not of one holding.
  void HoldingsChanged(table::TVyxRecord* Row) override {
    if (!fPanel) return;
    // The calculator schedules its own calculation after a status change.
    if (Row)
      fPanel->HoldingChanged(Row);
    else
      fPanel->Repaint();
  }
  void CalculateUncoveredSells() override {
    if (fPanel) fPanel->CalculateUncoveredSells();
  }
  // The handler belongs to the dialog's provider, which may be missing; the transfers are then
  // left out of the calculation.
  void AddSecurityTransfers(risk::TRMCalculator* Calculator) override {
    if (fPanel && fDialog.Provider()) fPanel->AddSecurityTransfers(fDialog.Provider()->Handler(), Calculator);
  }
  void ActionsUpdate() override {
    if (fPanel) fPanel->UpdateActions();
  }
  void RepaintHeader() override {
    if (fPanel) fPanel->vtCollateral->update();
  }
  controls::TVirtualStringTreeGrid* Grid() const override { return fPanel ? fPanel->vtCollateral : nullptr; }
  QString GetCellText(controls::PVirtualNode Node, int Column, bool Formatted) override {
    return fPanel ? fPanel->GetCellText(Node, Column, Formatted) : QString();
  }
  bool CanEditCell(controls::PVirtualNode Node, int Column) override {
    return fPanel && fPanel->CanEditCell(Node, Column);
  }
  void SetCellText(controls::PVirtualNode Node, int Column, const QString& Text) override {
    if (fPanel) fPanel->SetCellText(Node, Column, Text);
  }

private:
  // The panel's questions go to the dialog each time they are asked, so a new selection counts at
  // once and nothing has to be kept in step here.
  QString CollateralFirm() override { return fDialog.SelectedFirm(); }
  QString CollateralBankAcc() override { return fDialog.SelectedBankAcc(); }
  QString TransferBoard() override { return fDialog.TransferBoard(); }
  void ScheduleCalculation(bool FromUser) override { fDialog.ScheduleCalculation(FromUser); }

  // Held by reference, so the dialog must outlive this object.
  TdlgPlannedOpsEx& fDialog;
  QPointer<TCollateralGroup> fPanel;
};

}  // namespace

// The calculator knows the panel only through this factory, so this must run before a dialog asks
// for one. Each dialog gets its own object and owns it.
void RegisterPlannedCollateral() {
  SetPlannedCollateralFactory([](TdlgPlannedOpsEx& Dialog, QGroupBox* Group) -> std::unique_ptr<TPlannedCollateralGroup> {
    return std::make_unique<TPlannedCollateral>(Dialog, Group);
  });
}

}  // namespace edition
