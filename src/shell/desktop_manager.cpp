/*
 * Runs the main window's desktop as one board per market type, each holding sheets of framed child
 * windows. AppendChild opens a window: it looks for an open match, asks CanOpenChild for a sheet
 * with room, puts the window in a frame and picks a layout for it. The base class reports changes
 * to HandleEvent, which keeps the toolbar's sheet buttons, the list of open frames and the sorted
 * list of deleted sheet identifiers in step. Sheet 0 of a board is the always-on-top one and has
 * no button, so sheet loops that concern the user's choice start at 1. fStatus steers much of
 * this: outside mdiRegular, limit messages, instance numbering and the remembering of closed
 * windows are skipped.
 */
#include "shell/desktop_manager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QCursor>
#include <QMetaObject>
#include <QWidget>

#include "controls/actions/context_action.h"
#include "controls/desktop/caption_panel.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/sheet_dialogs.h"
#include "shell/window_list_dialog.h"
#include "table/params.h"
#include "table_actions/context.h"
#include "windows/window_node.h"

namespace shell {

QString SheetText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("SheetConsts"), QString::fromLatin1(Key),
                                            QString::fromLatin1(Default));
}

namespace {

using controls::TMDIEventType;
using controls::TMDIFrame;
using controls::TMDILayer;
using windows::TfrBaseChild;


QString DefaultSheetName() {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("DefaultSheetName"),
                                            QStringLiteral("Default"));
}

QString SheetLimitText() {
  return rtl::Format(foundation::ConstText(QStringLiteral("WindowPerSheetLimit")), kMaxFramesPerLayer);
}

// The GUID text a sheet's identifier is listed under.
QString GuidText(const QUuid& ID) { return ID.toString(QUuid::WithBraces).toUpper(); }

// Empty for a window that does not display a context, so callers have to test the result before
// comparing contexts.
rtl::Ref<table::IVyxContext> ContextOf(TfrBaseChild* Child) {
  if (auto* display = dynamic_cast<table::IVyxDisplay*>(Child)) return display->GetContext();
  return {};
}

// Whether the window is of the class or derives from it. Derivation is seen
// through the meta-object chain, so a window class that others derive from
// declares Q_OBJECT; without it only the exact class matches.
bool IsOfClass(TfrBaseChild* Child, windows::TBaseChildClass Clazz) {
  if (Child->ChildClass() == Clazz) return true;
  // A class without its own Q_OBJECT reports the name of its nearest base that has one. A mismatch
  // here therefore means the chain does not start at the window's real class, and walking it could
  // not be relied on. Past this point the window's own class has already been compared, which is
  // why the loop begins at its superclass.
  if (Child->ChildClass()->ClassName() != QString::fromLatin1(Child->metaObject()->className())) return false;
  const QString name = Clazz->ClassName();
  for (const QMetaObject* meta = Child->metaObject()->superClass(); meta; meta = meta->superClass())
    if (QLatin1String(meta->className()) == name) return true;
  return false;
}

// Null for a missing board and also for a board whose owner is some other object; CanAdd and
// SetFocus both handle that case.
TMDIManager* ManagerOf(const controls::TMDIBoard* Board) {
  return Board ? dynamic_cast<TMDIManager*>(Board->Owner()) : nullptr;
}

}  // namespace

// ---- Boards, sheets, frames ---------------------------------------------------------

TRKBoard::TRKBoard(controls::TMDIPanel* Panel) : controls::TMDIBoard(Panel), fLayout(QStringLiteral("Board")) {
  // The board already holds sheet 0 once the base is constructed, and this caption is given to
  // that sheet.
  GetItem(0)->SetCaption(SheetText("AlwaysOnTopSheet", "[ On top of all sheets ]"));
}

// Count() includes the always-on-top sheet, so it uses up one place of the limit. With a manager
// the message appears in the regular status alone, so loading a desktop with too many sheets does
// not stop at a dialog; a board without a manager shows the dialog directly.
bool TRKBoard::CanAdd(bool Warn) {
  if (Count() < kMaxLayersPerBoard) return true;
  if (Warn) {
    const QString text = SheetText("SheetLimit", "No more sheets allowed");
    if (TMDIManager* manager = ManagerOf(this)) {
      if (manager->Status() == mdiRegular) manager->ShowLimitMessage(text, QString());
    } else {
      forms::TaskMessageDlg(text, forms::mtInformation, {forms::mrClose}, 0, 0, nullptr, QString());
    }
  }
  return false;
}

// The layout document goes along with the sheets, so nothing of the former desktop is left in
// fLayout when the board is filled again.
void TRKBoard::Clear() {
  controls::TMDIBoard::Clear();
  fLayout.DocumentElement().Clear();
}

// Adds a default sheet and makes it active; it removes nothing. Callers use it on a board that has
// no sheet besides sheet 0, as DeleteLayer does when Count() has dropped to 1.
void TRKBoard::Empty() {
  TMDILayer* layer = Append(DefaultSheetName(), 0, QString());
  SetActive(IndexOf(layer));
}

// A board counts as visible unless the handler says otherwise: the flag goes in as true and the
// handler changes it by reference.
bool TRKBoard::Visible() const {
  bool visible = true;
  if (OnGetVisible) OnGetVisible(fMarket, visible);
  return visible;
}

TRKLayer::TRKLayer(controls::TMDIPanel* Panel, const QString& Caption, const QUuid& LayerID, bool AutoID, int Icon)
    : controls::TMDILayer(Panel, Caption, LayerID, AutoID, Icon), fStorage(QStringLiteral("Storage")) {}

// The storage holds the layouts remembered for windows closed on this sheet, so clearing the sheet
// forgets them too.
void TRKLayer::Clear() {
  controls::TMDILayer::Clear();
  fStorage.DocumentElement().Clear();
}

// Brings the frame's board and sheet to the front before giving focus. The switch is left out
// while the desktop is loading or closing, where it would disturb the sheet being worked on.
void TRKFrame::SetFocus() {
  if (TMDILayer* layer = Layer()) {
    controls::TMDIBoard* board = layer->Owner();
    TMDIManager* manager = ManagerOf(board);
    if (manager && manager->Status() == mdiRegular) {
      manager->SetActive(manager->IndexOf(board));
      // Index 0 is passed over because the always-on-top sheet is not one to switch to; the user's
      // current sheet stays active beneath it.
      if (const int index = board->IndexOf(layer); index > 0) board->SetActive(index);
    }
  }
  // Tested after the switch above, since a frame on a sheet in the background may become visible
  // only through it.
  if (isVisible() && isEnabled()) {
    QWidget* interior = Child() ? Child()->Interior() : nullptr;
    if (interior) interior->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
  }
}

std::unique_ptr<controls::TMDIBoard> TRKFactory::CreateBoard(controls::TMDIPanel* Panel) {
  return std::make_unique<TRKBoard>(Panel);
}

std::unique_ptr<controls::TMDILayer> TRKFactory::CreateLayer(controls::TMDIPanel* Panel, const QString& Caption,
                                                             const QUuid& ID, bool AutoID, int Icon) {
  return std::make_unique<TRKLayer>(Panel, Caption, ID, AutoID, Icon);
}

controls::TMDIFrame* TRKFactory::CreateFrame(QWidget* Owner) { return new TRKFrame(Owner); }

// Takes an instance number such as "12 - " out of a caption and keeps the marks before it. For
// "*[12 - Quotes" the first loop stops at i = 2, the second at j = 4, and the three characters
// there are " - ", so the result is "*[Quotes". The no-break space counts as part of the number
// because it can separate groups of digits. "12-Quotes" or a caption without a leading number
// comes back unchanged.
QString CaptionWithoutInstance(const QString& Caption) {
  const qsizetype n = Caption.size();
  qsizetype i = 0;
  while (i < n && (Caption[i] == u' ' || Caption[i] == u'*' || Caption[i] == u'[' || Caption[i] == u'{')) ++i;
  qsizetype j = i;
  while (j < n && ((Caption[j] >= u'0' && Caption[j] <= u'9') || Caption[j] == QChar(0x00A0))) ++j;
  if (j > i && QStringView(Caption).mid(j, 3) == u" - ") return Caption.left(i) + Caption.mid(j + 3);
  return Caption;
}

// Accepts null, which lets callers pass an expired frame pointer straight in. The result is null
// as well when the frame holds something that is not a TfrBaseChild.
TfrBaseChild* ChildOfFrame(const controls::TMDIFrame* Frame) {
  if (Frame == nullptr) return nullptr;
  return dynamic_cast<TfrBaseChild*>(controls::RealChild(Frame->Child()));
}

// ---- The manager ----------------------------------------------------------------------

namespace {

// Called from the constructor's initializer list, so a null host ends construction with an
// exception before any board is appended.
IMDIManagerHost* CheckedHost(IMDIManagerHost* Host) {
  if (Host == nullptr) throw EInvalidCast(QStringLiteral("Owner MUST implement IMDIManagerHost"));
  // The manager's classes must exist before the base makes anything.
  controls::TMDIFactory::Register([] { return std::make_unique<TRKFactory>(); });
  return Host;
}

}  // namespace

// Makes a board for each market type in Markets, in the order of the enumeration, so a board's
// index is not its market's number: with the second and fourth types alone they become boards 0
// and 1. SwitchToMarket searches for that reason.
TMDIManager::TMDIManager(QObject* aOwner, IMDIManagerHost* Host, QWidget* Desktop, table::TVyxMarketTypes Markets,
                         QToolBar* Toolbar)
    : controls::TMDISystem(aOwner), fHost(CheckedHost(Host)), fDesktop(Desktop), fToolbar(Toolbar) {
  for (int i = 0; i < table::kMarketTypeCount; ++i) {
    const auto market = table::TVyxMarketType(i);
    if (!Markets.Contains(market)) continue;
    // The cast holds because CheckedHost has registered TRKFactory, whose CreateBoard makes a
    // TRKBoard. The same registration backs the other static casts to TRKBoard and TRKLayer in the
    // manager.
    auto* board = static_cast<TRKBoard*>(Append(Desktop));
    // The board asks through the manager at each call instead of copying the handler, so
    // OnGetBoardVisible may be assigned after construction.
    board->OnGetVisible = [this](table::TVyxMarketType Market, bool& Visible) {
      if (OnGetBoardVisible) OnGetBoardVisible(Market, Visible);
    };
    board->SetMarket(market);
    // Panels start hidden; SwitchButtons shows the one of the board switched to and hides the one
    // left.
    if (board->Panel()) board->Panel()->hide();
  }
  fCurrentBoard = Active();
}

TMDIManager::~TMDIManager() = default;

void TMDIManager::ShowLimitMessage(const QString& Text, const QString& Details) {
  forms::TaskMessageDlg(Text, forms::mtInformation, {forms::mrClose}, 0, 0, nullptr, Details);
}

// The curtain is a flag and not a counter. A second call while it is up changes nothing, not even
// the status, and the first EndCurtain lowers it. The early return also keeps the override cursor
// balanced, since Qt stacks override cursors and each one set needs its own restore.
void TMDIManager::BeginCurtain(TMDIStatus Status) {
  if (fCurtainUp) return;
  fCurtainUp = true;
  QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  fStatus = Status;
}

void TMDIManager::EndCurtain() {
  if (!fCurtainUp) return;
  fCurtainUp = false;
  QApplication::restoreOverrideCursor();
  fStatus = mdiRegular;
  // Sheets removed or added behind the curtain left the hot keys of the
  // other buttons' hints as they were.
  RenewHints();
}

// While loading, the board being filled is meant and not the one on display. Otherwise a current
// board of -1, as UpdateLayers sets for a moment, is read as board 0, so the result is valid as
// long as there is at least one board.
TRKBoard* TMDIManager::ActiveBoard() const {
  VYX_ASSERT(Count() > 0, "No boards in MDI");
  const int index = fStatus == mdiLoading ? fLoadingBoard : std::max(fCurrentBoard, 0);
  return static_cast<TRKBoard*>(GetItem(index));
}

// Follows the same rule as ActiveBoard, with the sheet being loaded or else the board's active
// one; when none is active, sheet 0 stands in.
TRKLayer* TMDIManager::ActiveLayer() const {
  TRKBoard* board = ActiveBoard();
  const int index = fStatus == mdiLoading ? fLoadingLayer : std::max(board->Active(), 0);
  return static_cast<TRKLayer*>(board->GetItem(index));
}

// Starts from the form's own focus widget, which Qt remembers even while another top-level window
// is active, and climbs to the enclosing frame. The active child can therefore still be found when
// a dialog or a menu has taken the focus. Null when the remembered widget lies outside the frames.
TfrBaseChild* TMDIManager::ActiveChild() const {
  QWidget* form = fDesktop ? fDesktop->window() : nullptr;
  if (form == nullptr) return nullptr;
  for (QWidget* widget = form->focusWidget(); widget; widget = widget->parentWidget())
    if (auto* frame = qobject_cast<TRKFrame*>(widget)) return ChildOfFrame(frame);
  return nullptr;
}

controls::TAlphaColor TMDIManager::Color() const { return ActiveBoard()->Color(); }

void TMDIManager::SetColor(controls::TAlphaColor Value) {
  for (int i = 0; i < Count(); ++i) GetItem(i)->SetColor(Value);
}

// A binary search, so fDeletedLayers has to stay sorted. ID must be written the way GuidText
// writes it, in braces and upper case; another spelling of the same identifier is not found.
bool TMDIManager::IsDeletedLayer(const QString& ID) const {
  const auto it = std::lower_bound(fDeletedLayers.cbegin(), fDeletedLayers.cend(), ID);
  return it != fDeletedLayers.cend() && *it == ID;
}

// ---- Events -----------------------------------------------------------------------------

void TMDIManager::HandleEvent(const controls::TMDIEvent& Event) {
  switch (Event.Event) {
    case TMDIEventType::mdiBoardSwitch:
      SwitchButtons(Event.Board);
      break;
    case TMDIEventType::mdiLayerSwitch:
      // Sheet 0 has no button, so SheetButton returns null for it and the buttons keep their
      // state.
      if (Event.Board == fCurrentBoard)
        if (QToolButton* button = SheetButton(Event.Layer)) button->setChecked(true);
      break;
    case TMDIEventType::mdiLayerUpdate:
      if (Event.Board == fCurrentBoard && Event.Layer > 0) RenewButton(Event.Layer);
      break;
    case TMDIEventType::mdiBoardRemove: {
      const controls::TMDIBoard* board = GetItem(Event.Board);
      // The frames go with their board, so their pointers must leave fFrames now; FailViews,
      // UpdateChildren and RenumberInstances would otherwise follow them after they are freed.
      fFrames.removeIf([board](TMDIFrame* Frame) { return Frame->Layer() && Frame->Layer()->Owner() == board; });
      break;
    }
    case TMDIEventType::mdiLayerInsert: {
      const TMDILayer* layer = GetItem(Event.Board)->GetItem(Event.Layer);
      if (Event.Board == fCurrentBoard && Event.Layer > 0) AddButton(Event.Layer);
      // A sheet with a fixed identifier that comes back is no longer a deleted one. Taking entries
      // out leaves the rest in order, so the list stays sorted.
      if (!layer->AutoID()) fDeletedLayers.removeAll(GuidText(layer->LayerID()));
      break;
    }
    case TMDIEventType::mdiLayerRemove: {
      // The sheet is read by its index, so this event has to arrive while the sheet is still on
      // its board.
      const TMDILayer* layer = GetItem(Event.Board)->GetItem(Event.Layer);
      if (Event.Board == fCurrentBoard && Event.Layer > 0) RemoveButton(Event.Layer);
      if (!layer->AutoID()) {
        const QString id = GuidText(layer->LayerID());
        // Inserting at the lower bound keeps the list sorted for IsDeletedLayer, and the
        // comparison keeps an identifier from being listed twice. Sheets with an automatic
        // identifier are left out.
        const auto it = std::lower_bound(fDeletedLayers.begin(), fDeletedLayers.end(), id);
        if (it == fDeletedLayers.end() || *it != id) fDeletedLayers.insert(it, id);
      }
      // A sheet freed with its windows reports no window as closed.
      fFrames.removeIf([layer](TMDIFrame* Frame) { return Frame->Layer() == layer; });
      break;
    }
    case TMDIEventType::mdiFrameOpened:
    case TMDIEventType::mdiFrameClosed:
      FrameOpenedOrClosed(Event, Event.Event == TMDIEventType::mdiFrameOpened);
      break;
    default:
      break;
  }
  controls::TMDISystem::HandleEvent(Event);
}

// ---- Sheet buttons -----------------------------------------------------------------

namespace {

// Sheets 1 to 9 carry their Alt short cut in the hint.
QString SheetHint(const QString& Caption, int Layer) {
  return Layer >= 1 && Layer <= 9 ? rtl::Format("%s (Alt+%d)", Caption, Layer) : Caption;
}

}  // namespace

// Swaps the toolbar's buttons and the visible panel from the current board to another; -1 leaves
// no board current. Switching to the board already current does nothing.
void TMDIManager::SwitchButtons(int Board) {
  if (Board == fCurrentBoard) return;
  if (fCurrentBoard >= 0 && fCurrentBoard < Count()) {
    controls::TMDIBoard* old = GetItem(fCurrentBoard);
    // Runs from the last button to the first, because RemoveButton closes the gap and would shift
    // the indices still to come.
    for (int i = int(fButtons.size()) - 1; i >= 1; --i) RemoveButton(i);
    if (QWidget* panel = old->Panel()) panel->hide();
  }
  fButtons.clear();
  // Must be set before the buttons are added, since AddButton and RenewButton take their board
  // from fCurrentBoard.
  fCurrentBoard = Board;
  if (Board < 0 || Board >= Count()) return;
  controls::TMDIBoard* board = GetItem(Board);
  for (int i = 1; i < board->Count(); ++i) AddButton(i);
  if (QWidget* panel = board->Panel()) panel->show();
  if (TMDILayer* layer = board->ActiveLayer())
    if (TMDIFrame* frame = layer->ActiveFrame()) frame->SetFocus();
}

// Goes by way of -1 because SwitchButtons returns at once for the board already current, and the
// buttons would not be rebuilt.
void TMDIManager::UpdateLayers() {
  const int board = fCurrentBoard;
  SwitchButtons(-1);
  SwitchButtons(board);
}

// Null for sheet 0, for an index past the buttons, for an action that has been freed and when
// there is no toolbar, so callers need just the one test.
QToolButton* TMDIManager::SheetButton(int Layer) const {
  if (Layer < 1 || Layer >= fButtons.size()) return nullptr;
  auto* action = qobject_cast<QWidgetAction*>(fButtons[Layer].data());
  return action && fToolbar ? qobject_cast<QToolButton*>(fToolbar->widgetForAction(action)) : nullptr;
}

void TMDIManager::AddButton(int Layer) {
  if (fToolbar == nullptr) return;
  // fButtons is indexed by sheet number. The loop below pads it with nulls, so slot 0 stays an
  // empty place for the always-on-top sheet and the first button lands in slot 1.
  controls::TMDIBoard* board = GetItem(fCurrentBoard);
  while (fButtons.size() < Layer) fButtons.append(nullptr);
  auto* button = new QToolButton(fToolbar);
  button->setCheckable(true);
  button->setAutoExclusive(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const QList<QAction*> actions = fToolbar->actions();
  // The new button goes before the action now at this place. With a first index of 4, sheet 2 is
  // inserted before the action at index 6; on a toolbar of six actions or fewer there is none, and
  // the button is added at the end.
  const int position = fHost->FirstSheetButtonIndex() + Layer;
  QAction* before = position >= 0 && position < actions.size() ? actions[position] : nullptr;
  QAction* action = before ? fToolbar->insertWidget(before, button) : fToolbar->addWidget(button);
  fButtons.insert(Layer, action);
  const QUuid id = board->GetItem(Layer)->LayerID();
  // Keeps the sheet's identifier and not its number, because inserting or removing other sheets
  // changes the numbers while the button lives on.
  connect(button, &QToolButton::clicked, this, [board, id] {
    if (const int index = board->IndexOfLayerId(id); index > 0) board->SetActive(index);
  });
  RenewButton(Layer);
  button->setChecked(board->Active() == Layer);
  // Behind the curtain this is left to EndCurtain, which renews the hints once for all the buttons
  // added meanwhile.
  if (fStatus == mdiRegular) RenewHints();
}

void TMDIManager::RemoveButton(int Layer) {
  if (Layer < 1 || Layer >= fButtons.size()) return;
  // Freeing the toolbar's action frees the button it made for the widget.
  const QPointer<QAction> action = fButtons.takeAt(Layer);
  delete action.data();
  if (fStatus == mdiRegular) RenewHints();
}

void TMDIManager::RenewButton(int Layer) {
  QToolButton* button = SheetButton(Layer);
  if (button == nullptr) return;
  const TMDILayer* layer = GetItem(fCurrentBoard)->GetItem(Layer);
  // A sheet without an icon shows its caption even when the host wants captions hidden; its button
  // would be blank otherwise.
  const bool text = fHost->ShowLayerCaptions() || layer->Icon() < 0;
  button->setText(text ? layer->DisplayName() : QString());
  controls::TCustomImageList* images = fHost->PageImages();
  const QIcon icon = images && layer->Icon() >= 0 ? images->Icon(layer->Icon()) : QIcon();
  button->setIcon(icon);
  button->setToolButtonStyle(text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  // Room for the text, a margin of 8 and 16 more for an icon: a text 50 pixels wide takes 74 with
  // an icon and 58 without. The text is set earlier because the width is measured from it.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 8 + (icon.isNull() ? 0 : 16));
  button->setToolTip(SheetHint(layer->Caption(), Layer));
}

// A sheet's Alt number is its position, so one sheet added or removed changes the hints of those
// after it. The loop stops at the shorter of the two lists, as buttons and sheets may differ in
// number for a while.
void TMDIManager::RenewHints() {
  if (fCurrentBoard < 0 || fCurrentBoard >= Count()) return;
  const controls::TMDIBoard* board = GetItem(fCurrentBoard);
  for (int i = 1; i < fButtons.size() && i < board->Count(); ++i) {
    QToolButton* button = SheetButton(i);
    if (button == nullptr) continue;
    button->setToolTip(SheetHint(board->GetItem(i)->Caption(), i));
  }
}

void TMDIManager::FrameOpenedOrClosed(const controls::TMDIEvent& Event, bool Opened) {
  TMDILayer* layer = GetItem(Event.Board)->GetItem(Event.Layer);
  TMDIFrame* frame = layer->GetItem(Event.Frame);
  // Removing first keeps a frame from being listed twice. Opened frames go to the end, so fFrames
  // runs from the earliest opened to the latest, the order LowResources depends on.
  fFrames.removeAll(frame);
  if (Opened) fFrames.append(frame);
  // The list above is kept in every status, but numbering and remembered layouts follow the user's
  // own opening and closing alone, not the loading or clearing of a desktop.
  if (fStatus != mdiRegular) return;
  TfrBaseChild* child = ChildOfFrame(frame);
  if (child == nullptr) return;
  RenumberInstances(child, Opened);

  auto* sheet = dynamic_cast<TRKLayer*>(layer);
  const QString name = child->ChildClass()->LayoutName();
  const QString code = child->LayoutCodeShort();
  if (sheet == nullptr || name.isEmpty() || code.isEmpty()) return;
  rtl::XmlNode kept = FindKept(sheet, name, code);
  if (Opened) {
    // The layout remembered for this kind of window is dropped once such a window is open on the
    // sheet again; closing it saves a new one.
    if (kept) sheet->Storage().RemoveChild(kept);
    return;
  }
  // The last window of a kind closed on the sheet is the one remembered.
  if (!kept) kept = sheet->Storage().AppendElement(name);
  child->SaveLayout(kept, windows::lmLastUsed);
  kept.SetAttribute(QStringLiteral("Closed"), QStringLiteral("1"));
  if (StoreOnFrameClose) StoreOnFrameClose(kept, child);
}

// Numbers the windows of one class, market and context across all sheets. A lone window has index
// 0; when a second opens, the first becomes 1 and the new one 2, and a third gets 3. Closing
// number 2 of three leaves two siblings, so 3 moves down to 2; closing one of two sets the one
// left back to 0. Windows without a context are not numbered.
void TMDIManager::RenumberInstances(TfrBaseChild* Child, bool Opened) {
  const rtl::Ref<table::IVyxContext> context = ContextOf(Child);
  if (!context) return;
  const table::TVyxMarketType market = Child->Market();
  QList<TfrBaseChild*> siblings;
  for (TMDIFrame* frame : fFrames) {
    TfrBaseChild* other = ChildOfFrame(frame);
    if (other == nullptr || other == Child || !IsOfClass(other, Child->ChildClass()) || other->Market() != market)
      continue;
    const rtl::Ref<table::IVyxContext> otherContext = ContextOf(other);
    if (otherContext && table::SameContext(otherContext, context)) siblings.append(other);
  }
  const int n = int(siblings.size());
  if (Opened) {
    if (n == 1) siblings.first()->SetInstanceIndex(1);
    Child->SetInstanceIndex(n == 0 ? 0 : n + 1);
  } else if (n == 1) {
    siblings.first()->SetInstanceIndex(0);
  } else {
    for (TfrBaseChild* sibling : siblings)
      if (sibling->InstanceIndex() > Child->InstanceIndex()) sibling->SetInstanceIndex(sibling->InstanceIndex() - 1);
  }
}

// Name is the element's name and Code its "Code" attribute; together they identify a remembered
// layout. An empty node means there is none.
rtl::XmlNode TMDIManager::FindKept(const TRKLayer* Layer, const QString& Name, const QString& Code) const {
  for (const rtl::XmlNode& element : Layer->Storage().Elements(Name))
    if (element.Attribute(QStringLiteral("Code")) == Code) return element;
  return {};
}

// ---- Room for windows --------------------------------------------------------------

bool TMDIManager::LayerHasRoom(const TMDILayer* Layer) const {
  return Layer != nullptr && Layer->Count() < kMaxFramesPerLayer;
}

// Chooses the sheet for a new window and sets Layer only when the result is true. A class that
// stays on top goes to sheet 0 if it has room and otherwise falls back to the active sheet, whose
// limit is then tested. The limit for the whole application comes last. Outside the regular status
// a refusal is silent.
bool TMDIManager::CanOpenChild(windows::TBaseChildClass Clazz, bool OnActiveLayer, TMDILayer*& Layer) {
  Layer = nullptr;
  if (Clazz == nullptr) return false;
  const bool regular = fStatus == mdiRegular;
  const QString hint = foundation::ConstText(QStringLiteral("WindowsLimitHint"));
  TMDILayer* found = nullptr;
  if (!OnActiveLayer && Clazz->Behaviour().Contains(windows::cbAlwaysOnTop)) {
    TMDILayer* top = ActiveBoard()->GetItem(0);
    if (LayerHasRoom(top)) found = top;
  }
  if (found == nullptr) {
    TMDILayer* active = ActiveLayer();
    if (!LayerHasRoom(active)) {
      if (regular) ShowLimitMessage(SheetLimitText(), hint);
      return false;
    }
    found = active;
  }
  if (fFrames.size() >= kMaxFramesPerApp) {
    if (regular)
      ShowLimitMessage(
          rtl::Format(foundation::ConstText(QStringLiteral("WindowPerAppLimit")), kMaxFramesPerApp), hint);
    return false;
  }
  Layer = found;
  return true;
}

bool TMDIManager::CanMoveChild(TMDILayer* Layer) {
  if (LayerHasRoom(Layer)) return true;
  if (fStatus == mdiRegular)
    ShowLimitMessage(foundation::ConstText(QStringLiteral("WindowMoveError")), SheetLimitText() + u'.');
  return false;
}

// The dialog makes the sheet itself. The result can be null, which MoveToLayer takes as the move
// being given up.
TMDILayer* TMDIManager::AppendLayer(controls::TMDIBoard* Board, int Position) {
  const std::unique_ptr<TdlgLayerEdit> editor = forms::CreateForm<TdlgLayerEdit>(fHost->MainForm(), fHost);
  return editor->MakeNew(Board, Position);
}

void TMDIManager::SelectFrameClick() {
  TRKBoard* board = ActiveBoard();
  TMDILayer* layer = board ? board->ActiveLayer() : nullptr;
  if (layer == nullptr) return;
  const std::unique_ptr<TdlgWindowList> dialog = forms::CreateForm<TdlgWindowList>(fHost);
  if (dialog->Display(layer) != forms::mrOk) return;
  if (TMDIFrame* frame = dialog->Selected()) SelectFrame(frame);
}

// The result tells whether the window ended up on a sheet in view, either sheet 0 or the active
// one, and received the focus. A move to a sheet in the background is carried out but returns
// false.
bool TMDIManager::MoveToLayer(TMDIFrame* Frame, TMDILayer* Layer) {
  if (Frame == nullptr || Frame->Layer() == nullptr) return false;
  // No sheet given means a new one at the end of the active board, which is how the last entry of
  // the move menu calls this.
  if (Layer == nullptr) Layer = AppendLayer(ActiveBoard(), ActiveBoard()->Count());
  if (Layer == nullptr) return false;
  controls::TMDIBoard* board = Layer->Owner();
  TMDILayer* target = Layer;
  // "Always on top" chosen again for a window already there takes it off.
  if (board && board->IndexOf(target) == 0 && Frame->Layer() == target) target = board->ActiveLayer();
  if (target == nullptr || target == Frame->Layer() || !CanMoveChild(target)) return false;
  Frame->SetLayer(target);
  const int index = board ? board->IndexOf(target) : -1;
  if (index != 0 && target != ActiveLayer()) return false;
  Frame->SetFocus();
  return true;
}

// ---- Menus -------------------------------------------------------------------------

void TMDIManager::PopulateMoveToLayerMenu(QMenu* Menu, TMDIFrame* Frame) {
  Menu->clear();
  if (Frame == nullptr) return;
  TRKBoard* board = ActiveBoard();
  auto* group = new QActionGroup(Menu);
  // The menu can outlive the frame. The guarded pointer becomes null when the frame is freed, and
  // the handlers test it before moving anything.
  const QPointer<TMDIFrame> frame(Frame);
  for (int i = 1; i < board->Count(); ++i) {
    TMDILayer* layer = board->GetItem(i);
    controls::TCustomImageList* images = fHost->PageImages();
    QAction* item = Menu->addAction(images ? images->Icon(layer->Icon()) : QIcon(), layer->DisplayName());
    item->setCheckable(true);
    item->setChecked(Frame->Layer() == layer);
    group->addAction(item);
    const QUuid id = layer->LayerID();
    // Found again by identifier: the sheet may be gone when the entry is chosen.
    connect(item, &QAction::triggered, this, [this, frame, board, id] {
      const int index = board->IndexOfLayerId(id);
      if (frame && index > 0) MoveToLayer(frame, board->GetItem(index));
    });
  }
  Menu->addSeparator();
  QAction* fresh = Menu->addAction(SheetText("AddNewSheet", "New Window..."));
  connect(fresh, &QAction::triggered, this, [this, frame] {
    if (frame) MoveToLayer(frame, nullptr);
  });
}

// Lists up to ten windows, those of the always-on-top sheet first and then those of the active
// sheet. An eleventh is replaced by a single entry that opens the full window list.
void TMDIManager::PopulateLayerFramesMenu(QMenu* Menu) {
  Menu->clear();
  TRKBoard* board = ActiveBoard();
  const TfrBaseChild* activeChild = ActiveChild();
  const TMDIFrame* active = activeChild ? activeChild->Frame() : nullptr;
  QAction* goTo = fHost->GoToWindowAction();
  const auto openList = [goTo = QPointer<QAction>(goTo)] {
    if (goTo) goTo->trigger();
  };
  int listed = 0;
  bool overflow = false;
  bool checked = false;
  const auto list = [&](const TMDILayer* Layer) {
    for (int i = 0; i < Layer->Count() && !overflow; ++i) {
      TMDIFrame* frame = Layer->GetItem(i);
      // The entry for the other windows is ticked when none of the ten listed is the active one,
      // so the menu shows that the active window must be looked for further on.
      if (listed == 10) {
        overflow = true;
        QAction* other = Menu->addAction(foundation::ConstText(QStringLiteral("OtherWindows")));
        other->setCheckable(true);
        other->setChecked(!checked);
        connect(other, &QAction::triggered, this, openList);
        return;
      }
      ++listed;
      controls::TCustomImageList* images = fHost->Images();
      // The child window's own caption: the frame's carries the instance
      // number after it ("%s: %d"), which the prefix rule would not take off.
      const TfrBaseChild* child = ChildOfFrame(frame);
      // The number is taken out of the caption because the entry puts its own in front. listed %
      // 10 gives the keys 1 to 9 and then 0 for the tenth entry.
      const QString caption = CaptionWithoutInstance(child ? child->Caption() : frame->Caption());
      QAction* item = Menu->addAction(images ? images->Icon(frame->ImageIndex()) : QIcon(),
                                      rtl::Format("&%d. %s", listed % 10, caption));
      item->setCheckable(true);
      item->setChecked(frame == active);
      checked = checked || frame == active;
      connect(item, &QAction::triggered, this, [this, target = QPointer<TMDIFrame>(frame)] {
        if (target) SelectFrame(target);
      });
    }
  };
  TMDILayer* top = board->GetItem(0);
  list(top);
  // When sheet 0 stands in as the active sheet its windows are already listed, and a second pass
  // would repeat them.
  if (!overflow && ActiveLayer() != top) list(ActiveLayer());
  // After an overflow the entry for the other windows already triggers the same action, so this
  // one is left out.
  if (!overflow && goTo) {
    QAction* item = Menu->addAction(goTo->icon(), goTo->text());
    item->setShortcut(goTo->shortcut());
    connect(item, &QAction::triggered, this, openList);
  }
}

// A child window brings itself forward through Activate; the null context asks for no change of
// what it shows. A frame with some other content is shown, flashed and focused here.
void TMDIManager::SelectFrame(TMDIFrame* Frame) {
  if (Frame == nullptr) return;
  if (TfrBaseChild* child = ChildOfFrame(Frame)) {
    child->Activate(nullptr);
    return;
  }
  Frame->show();
  Frame->Flash(true);
  Frame->SetFocus();
}

// ---- Opening windows ---------------------------------------------------------------

TfrBaseChild* TMDIManager::FindOpenChild(windows::TBaseChildClass Clazz, table::IVyxContext* Context) const {
  // A window asked for without a context matches nothing, so AppendChild goes on to make a new
  // one.
  if (Context == nullptr) return nullptr;
  const auto matches = [Clazz, Context](TMDIFrame* Frame) {
    TfrBaseChild* child = ChildOfFrame(Frame);
    if (child == nullptr || !IsOfClass(child, Clazz)) return false;
    const rtl::Ref<table::IVyxContext> context = ContextOf(child);
    return context && table::SameContext(context.get(), Context);
  };
  TRKBoard* board = ActiveBoard();
  TRKLayer* active = ActiveLayer();
  // The active sheet is searched first and in order of recent use, so among several matches the
  // one the user last worked with wins. The other sheets follow in board order.
  for (int i = 0; i < active->Count(); ++i)
    if (matches(active->GetMRU(i))) return ChildOfFrame(active->GetMRU(i));
  for (int s = 0; s < board->Count(); ++s) {
    TMDILayer* layer = board->GetItem(s);
    if (layer == active) continue;
    for (int i = 0; i < layer->Count(); ++i)
      if (matches(layer->GetItem(i))) return ChildOfFrame(layer->GetItem(i));
  }
  return nullptr;
}

bool TMDIManager::BorrowTwinLayout(const TMDILayer* Layer, const TfrBaseChild* Except, const QString& Name,
                                   const QString& Code, const rtl::XmlNode& Target) {
  // GetMRU makes the twin used most recently the one whose layout is borrowed. Except leaves out
  // the new window, which is already on the sheet and would match itself.
  for (int i = 0; i < Layer->Count(); ++i) {
    TfrBaseChild* twin = ChildOfFrame(Layer->GetMRU(i));
    if (twin == nullptr || twin == Except || twin->ChildClass()->LayoutName() != Name || twin->LayoutCodeShort() != Code)
      continue;
    // The new window opens beside its twin rather than over it.
    windows::LayoutShiftX = windows::kDuplicateLayoutShift;
    windows::LayoutShiftY = windows::kDuplicateLayoutShift;
    // The shifts are globals that would affect later layouts as well, so the guard resets them
    // even when SaveLayout throws.
    const rtl::ScopeGuard reset([] { windows::LayoutShiftX = windows::LayoutShiftY = 0; });
    twin->SaveLayout(Target, windows::lmLastUsed);
    return true;
  }
  return false;
}

// Looks for a layout from the nearest source to the farthest: an open twin on the same sheet, a
// layout remembered on that sheet, an open twin on another sheet, a layout remembered on another
// sheet. Twins are written into Scratch and the node returned may belong to it, so the caller has
// to keep Scratch until the layout is loaded. An empty node sends AppendChild on to the template
// or the default.
rtl::XmlNode TMDIManager::SeekLayout(TRKLayer* Layer, TfrBaseChild* Child, rtl::XmlDocument& Scratch) {
  if (fStatus != mdiRegular) return {};
  const QString name = Child->ChildClass()->LayoutName();
  if (name.isEmpty()) return {};
  const QString code = Child->LayoutCodeShort();
  Scratch = rtl::XmlDocument(name);
  const rtl::XmlNode target = Scratch.DocumentElement();
  if (BorrowTwinLayout(Layer, Child, name, code, target)) return target;
  if (rtl::XmlNode kept = FindKept(Layer, name, code)) return kept;
  TRKBoard* board = ActiveBoard();
  for (int s = 0; s < board->Count(); ++s)
    if (board->GetItem(s) != Layer && BorrowTwinLayout(board->GetItem(s), Child, name, code, target)) return target;
  for (int s = 0; s < board->Count(); ++s) {
    auto* other = static_cast<TRKLayer*>(board->GetItem(s));
    if (other == Layer) continue;
    if (rtl::XmlNode kept = FindKept(other, name, code)) return kept;
  }
  return {};
}

// Null does not have to mean failure: it is also the result when a matching window or the class's
// single instance was activated instead. A layout passed in is used as it is; without one the
// order is SeekLayout, the host's template, then the default layout.
TfrBaseChild* TMDIManager::AppendChild(windows::TBaseChildClass Clazz, table::IVyxContext* Context,
                                       const rtl::XmlNode& Layout, bool ForceNew) {
  if (Clazz == nullptr) return nullptr;
  if (fStatus == mdiRegular && !ForceNew) {
    if (TfrBaseChild* open = FindOpenChild(Clazz, Context)) {
      open->Activate(Context);
      return nullptr;
    }
  }
  if (TfrBaseChild* single = Clazz->Singleton()) {
    single->Activate(Context);
    return nullptr;
  }
  TMDILayer* layer = nullptr;
  if (!CanOpenChild(Clazz, false, layer)) return nullptr;

  std::unique_ptr<TfrBaseChild> created = Clazz->Create(fHost->MainForm());
  if (!created) return nullptr;
  // Set before the window joins the sheet, because RenumberInstances and FindOpenChild recognise
  // windows by their context.
  if (Context)
    if (auto* display = dynamic_cast<table::IVyxDisplay*>(created.get()))
      display->SetContext(rtl::Ref<table::IVyxContext>(Context));
  TfrBaseChild* child = created.get();
  TMDIFrame* frame = layer->Append(child);
  // Until Append returns, the unique_ptr frees the window on an exception. From here on the guard
  // deletes the frame, so a layout that fails to load leaves no half-made window on the sheet.
  created.release();  // the frame owns the window now
  rtl::ScopeGuard freeOnError([frame] { delete frame; });

  if (Layout) {
    child->LoadLayout(Layout, fIsChildCopying ? windows::lmLastUsed : windows::lmComplete);
  } else {
    rtl::XmlDocument scratch;
    if (const rtl::XmlNode found = SeekLayout(static_cast<TRKLayer*>(layer), child, scratch)) {
      child->LoadLayout(found, windows::lmLastUsed);
    } else if (const rtl::XmlNode preset = fHost->FindTemplate(Clazz->LayoutName(), child->LayoutCode())) {
      child->LoadLayout(preset, windows::lmTemplate);
    } else {
      child->SetDefaultLayout();
    }
  }
  freeOnError.Cancel();
  return child;
}

// Copies by saving the source's layout into a temporary document and opening a new window from it.
// fIsChildCopying makes AppendChild load that layout as a last used one and not as a complete one;
// the guard resets the flag on each way out.
TfrBaseChild* TMDIManager::CopyChild() {
  TfrBaseChild* source = ActiveChild();
  if (source == nullptr) return nullptr;
  fIsChildCopying = true;
  const rtl::ScopeGuard copying([this] { fIsChildCopying = false; });
  rtl::XmlDocument temp(QStringLiteral("Temp"));
  source->SaveLayout(temp.DocumentElement(), windows::lmLastUsed);
  rtl::Ref<table::IVyxContext> context;
  if (const rtl::Ref<table::IVyxContext> old = ContextOf(source)) {
    if (controls::TVyxContextAction* action = fHost->FindContextAction(fHost->MainForm(), old->GetCode())) {
      context = action->CreateContext();
      // The copy gets a context of its own with the parameters assigned over, so that later
      // changes in one window need not reach the other.
      if (context && context->GetParams() && old->GetParams()) context->GetParams()->Assign(old->GetParams());
    }
  }
  // ForceNew is needed because the source matches its own class and context; FindOpenChild would
  // find it and activate it instead of making a copy.
  TfrBaseChild* child = AppendChild(source->ChildClass(), context.get(), temp.DocumentElement(), true);
  if (child == nullptr) return nullptr;
  TMDIFrame* frame = child->Frame();
  // AppendChild's own guard has ended by now. This one covers the steps left, so an exception in
  // Display or in the handler removes the copy.
  rtl::ScopeGuard freeOnError([frame] { delete frame; });
  if (frame) frame->ResetLocation();
  child->Display();
  if (OnAfterChildCopy) OnAfterChildCopy(child);
  freeOnError.Cancel();
  return child;
}

// ---- Whole-desktop operations ------------------------------------------------------

void TMDIManager::FailViews(int64_t ViewID) {
  // Works on a copy of guarded pointers, because deleting a frame changes fFrames and may free
  // further frames. Those become null in the copy and ChildOfFrame passes over them.
  const QList<QPointer<TMDIFrame>> frames(fFrames.cbegin(), fFrames.cend());
  for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
    TMDIFrame* frame = it->data();
    TfrBaseChild* child = ChildOfFrame(frame);
    if (child && child->ViewID() == ViewID) delete frame;
  }
}

void TMDIManager::UpdateChildren() {
  // Copied for the same reason as in FailViews: a window may close itself or others while it
  // handles the request.
  const QList<QPointer<TMDIFrame>> frames(fFrames.cbegin(), fFrames.cend());
  for (auto it = frames.crbegin(); it != frames.crend(); ++it)
    if (TfrBaseChild* child = ChildOfFrame(it->data())) child->RequestUpdate();
}

void TMDIManager::LowResources() {
  // The last entry is the window opened most recently, so the older ones are kept.
  if (!fFrames.isEmpty()) delete fFrames.last();
}

void TMDIManager::Clear() {
  // With the status at mdiClosing, the windows freed here are neither renumbered nor remembered on
  // their sheets. The inner block lowers the curtain before SetActive, also when an exception is
  // thrown.
  BeginCurtain(mdiClosing);
  {
    const rtl::ScopeGuard curtain([this] { EndCurtain(); });
    while (!fFrames.isEmpty()) delete fFrames.takeLast();
    for (int i = Count() - 1; i >= 0; --i) {
      controls::TMDIBoard* board = GetItem(i);
      board->Clear();
      if (QWidget* panel = board->Panel()) panel->hide();
    }
  }
  SetActive(-1);
  // Comes last because removing sheets adds their identifiers to this list, and a cleared desktop
  // must not treat them as deleted by the user.
  fDeletedLayers.clear();
}

// Gives each board its default sheet, then lets ActivateBoard choose the first visible board if
// board 0 is hidden.
void TMDIManager::Empty() {
  for (int i = 0; i < Count(); ++i) static_cast<TRKBoard*>(GetItem(i))->Empty();
  ActivateBoard(0);
}

// In the regular status a hidden board or an index out of range, -1 included, gives way to the
// first visible board; with none visible the active board stays. In the other statuses the index
// is used as given, without asking for visibility.
void TMDIManager::ActivateBoard(int Index) {
  if (fStatus != mdiRegular) {
    SetActive(Index);
    return;
  }
  const auto visible = [this](int I) { return static_cast<TRKBoard*>(GetItem(I))->Visible(); };
  if (Index >= 0 && Index < Count() && visible(Index)) {
    SetActive(Index);
    return;
  }
  for (int i = 0; i < Count(); ++i)
    if (visible(i)) {
      SetActive(i);
      return;
    }
}

void TMDIManager::DeleteLayer(TMDILayer* Layer) {
  if (Layer == nullptr || Layer->Owner() == nullptr) return;
  auto* board = static_cast<TRKBoard*>(Layer->Owner());
  const int index = board->IndexOf(Layer);
  // Refuses both sheet 0, which each board keeps, and the -1 of a sheet that is not on the board.
  if (index <= 0) return;
  BeginCurtain(mdiClosing);
  const rtl::ScopeGuard curtain([this] { EndCurtain(); });
  // The windows are closed behind the curtain, so their layouts are not saved to a sheet that is
  // about to go.
  Layer->Clear();
  board->Delete(index);
  // A count of 1 means that just the always-on-top sheet is left, so a default sheet is added to
  // keep one the user can switch to.
  if (board->Count() == 1) board->Empty();
}

void TMDIManager::SwitchToMarket(table::TVyxMarketType Market) {
  if (Market == table::mktAnything) return;
  for (int i = 0; i < Count(); ++i) {
    auto* board = static_cast<TRKBoard*>(GetItem(i));
    if (board->Market() == Market) {
      // A hidden board ends the search without a switch; the active board stays as it is.
      if (board->Visible()) SetActive(i);
      return;
    }
  }
}

namespace {

// Gives the target without checking it; both callers test the range 1 to Count() - 1. With sheets
// 1 to 3, Count() is 4: the next after 3 is 4 and the one before 1 is 0, and both are turned down,
// so stepping does not wrap round. Direction 4, going back, is handled by the callers beforehand.
int ChosenLayer(const controls::TMDIBoard& Board, int Direction) {
  switch (Direction) {
    case 0: return Board.Active() + 1;
    case 1: return Board.Active() - 1;
    case 2: return 1;
    case 3: return Board.Count() - 1;
    default: return -1;
  }
}

}  // namespace

void TMDIManager::ChooseLayer(int Direction) {
  TRKBoard* board = ActiveBoard();
  if (Direction == 4) {
    board->GoBack();
    return;
  }
  const int target = ChosenLayer(*board, Direction);
  if (target >= 1 && target <= board->Count() - 1) board->SetActive(target);
}

// Applies the same tests as ChooseLayer, so that a command is enabled exactly when it would have a
// target; a change to one has to be made in the other.
bool TMDIManager::CanChooseLayer(int Direction) {
  TRKBoard* board = ActiveBoard();
  if (Direction == 4) return board->CanGoBack();
  const int target = ChosenLayer(*board, Direction);
  return target >= 1 && target <= board->Count() - 1;
}

bool TMDIManager::DialogKey(int Key, Qt::KeyboardModifiers Shift) {
  // Alt must be the one modifier held, so Ctrl+Alt+1 or Shift+Alt+1 passes through to other
  // handlers.
  if (Shift != Qt::AltModifier || Key < Qt::Key_1 || Key > Qt::Key_9) return false;
  TRKBoard* board = ActiveBoard();
  // Qt's digit keys have consecutive codes, so Alt+3 gives index 3, the number shown in that
  // sheet's hint. A number with no sheet switches nothing but still returns true, so the key
  // counts as handled.
  const int index = Key - Qt::Key_0;
  if (index < board->Count()) board->SetActive(index);
  return true;
}

}  // namespace shell
