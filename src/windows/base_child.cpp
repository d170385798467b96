/*
 * Keeps a process-wide registry that maps layout codes to window classes, and implements the base
 * window that sits inside a desktop frame. A factory must be registered before codes can be added
 * under its layout name. SetFrame ties a window to its frame: it moves the caption menu over,
 * sizes the frame and pushes the caption. From then on placement, header and caption work goes
 * through that frame and is mostly skipped while there is none. Layout loading and saving pass
 * through virtual position hooks, and the desktop host supplies the main window's actions, images
 * and snapping.
 */
#include "windows/base_child.h"

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_system.h"
#include "forms/application.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "windows/child_texts.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <cmath>
#include <map>

namespace windows {

namespace {

// Orders both registry maps without regard to letter case, so "Books" and "BOOKS" are one key and
// the second cannot be added beside the first.
struct ChildCaseLess {
  bool operator()(const QString& A, const QString& B) const { return QString::compare(A, B, Qt::CaseInsensitive) < 0; }
};

// One registered factory: the codes of its special window kinds, each with
// the class that shows it.
struct TFactoryInfo {
  explicit TFactoryInfo(TChildFactory aFactory) : Factory(aFactory) {}
  TChildFactory Factory;
  std::map<QString, TBaseChildClass, ChildCaseLess> Mapping;
};

// The factories by layout name, in the order of their names; for the whole run.
std::map<QString, std::unique_ptr<TFactoryInfo>, ChildCaseLess>& FactoryRegistry() {
  static std::map<QString, std::unique_ptr<TFactoryInfo>, ChildCaseLess> registry;
  return registry;
}

// For callers that cannot go on without the factory: a missing name raises here, whereas
// GetChildFactory answers null for it.
TFactoryInfo& NeedFactoryInfo(const QString& LayoutName) {
  auto& registry = FactoryRegistry();
  const auto it = registry.find(LayoutName);
  if (it == registry.end()) throw rtl::Exception(rtl::Format(detail::kFactoryNotFound, LayoutName));
  return *it->second;
}

IDesktopHost& Host() {
  IDesktopHost* host = DesktopHost();
  VYX_ASSERT(host != nullptr, "No desktop host is installed");
  return *host;
}

// Each edge taken to the nearest whole number.
QRect RoundedRect(const QRectF& R) {
  // The size is the difference of the rounded edges, not the rounded size, so rectangles that
  // share an edge still share it afterwards. With left 10.4 and right 110.6 the edges become 10
  // and 111 and the width 101, although the exact width of 100.2 would round to 100.
  const int left = int(std::lround(R.left())), top = int(std::lround(R.top()));
  const int right = int(std::lround(R.right())), bottom = int(std::lround(R.bottom()));
  return QRect(left, top, right - left, bottom - top);
}

// The frame's state and header with the given rectangle.
TWindowPlacement PlacementOf(const controls::TMDIFrame& Frame, const QRectF& Bounds) {
  // InstanceIndex is not filled from the frame, which does not know it; LoadPosition and
  // SavePosition set it themselves after the call.
  TWindowPlacement p;
  p.Bounds = RoundedRect(Bounds);
  switch (Frame.Status()) {
    case controls::TWindowState::wsNormal: p.State = psNormal; break;
    case controls::TWindowState::wsMinimized: p.State = psMinimized; break;
    case controls::TWindowState::wsMaximized: p.State = psMaximized; break;
  }
  const controls::TPanelHeader& header = Frame.Header();
  p.HeaderVisible = header.Visible();
  p.HeaderLeft = header.Position() == controls::THeaderPosition::hpLeft;
  p.HeaderTiny = header.TinySize();
  return p;
}

controls::TWindowState WindowStateOf(TPlacementState State) {
  switch (State) {
    case psMinimized: return controls::TWindowState::wsMinimized;
    case psMaximized: return controls::TWindowState::wsMaximized;
    case psNormal: break;
  }
  return controls::TWindowState::wsNormal;
}

QAction* NewMenuItem(QMenu* Menu, const char* Name, const char* Text) {
  QAction* item = Menu->addAction(QString::fromUtf8(Text));
  item->setObjectName(QString::fromLatin1(Name));
  return item;
}

}  // namespace

// ---- TChildClass ------------------------------------------------------------------

void TChildClass::RegisterChild(const QString& Code, TBaseChildClass Clazz) const {
  // emplace leaves an existing entry alone, so the first class registered for a code wins.
  NeedFactoryInfo(LayoutName()).Mapping.emplace(Code, Clazz);
}

TBaseChildClass TChildClass::GetChildClass(const QString& Code) const {
  const QString name = LayoutName();
  // Tested before the lookup, because a class without a layout name can have no factory and
  // NeedFactoryInfo would raise.
  if (name.isEmpty()) return this;
  const TFactoryInfo& info = NeedFactoryInfo(name);
  const auto it = info.Mapping.find(Code);
  return it == info.Mapping.end() ? info.Factory : it->second;
}

// ---- The registry -----------------------------------------------------------------

void TfrBaseChild::RegisterFactory(TChildFactory Item) {
  // A null item or an empty layout name is passed over silently; a later RegisterChild on a class
  // with such a name raises.
  if (Item == nullptr) return;
  const QString name = Item->LayoutName();
  if (name.isEmpty()) return;
  // When the name is taken, the new TFactoryInfo is discarded and the present one stays, together
  // with the codes already in its mapping.
  FactoryRegistry().try_emplace(name, std::make_unique<TFactoryInfo>(Item));
}

TChildFactory TfrBaseChild::GetChildFactory(const QString& Name) {
  const auto& registry = FactoryRegistry();
  const auto it = registry.find(Name);
  return it == registry.end() ? nullptr : it->second->Factory;
}

// Searches only the codes added by RegisterChild. The layout name of a factory is not itself a
// code here, so a factory is found this way only if it was also registered under one.
TBaseChildClass TfrBaseChild::FindChildClass(const QString& Code) {
  for (const auto& [name, info] : FactoryRegistry()) {
    const auto it = info->Mapping.find(Code);
    if (it != info->Mapping.end()) return it->second;
  }
  VYX_ASSERT(false, rtl::Format(detail::kFactoryCodeNotFound, Code));
  return nullptr;
}

// ---- TfrBaseChild -----------------------------------------------------------------

TfrBaseChild::TfrBaseChild(QWidget* aOwner) : forms::TfrBase(aOwner) {
  // Several windows of one class live side by side: none keeps the class's name.
  setObjectName(QString());

  fCaptionMenu = new QMenu(this);
  fCaptionMenu->setObjectName(QStringLiteral("CaptionMenu"));
  // The marks and enabled states are brought up to date each time the menu opens; nothing keeps
  // them current while it is closed.
  connect(fCaptionMenu, &QMenu::aboutToShow, this, [this] { CaptionMenuPopup(fCaptionMenu); });

  fNewWindow = AddBoundItem(QStringLiteral("NewWindow"), detail::kNewWindowText, QStringLiteral("CopyWindow"));
  fMoveToSheet = new QMenu(QString::fromUtf8(detail::kMoveToSheetText), fCaptionMenu);
  fMoveToSheet->setObjectName(QStringLiteral("MoveToSheet"));
  fCaptionMenu->addMenu(fMoveToSheet);
  // The window manager knows the sheets and owns the command that adds one.
  connect(fMoveToSheet, &QMenu::aboutToShow, this,
          [this] { Host().PopulateMoveToSheet(fMoveToSheet, fFrame.data()); });
  fAlwaysOnTop = AddBoundItem(QStringLiteral("AlwaysOnTop"), detail::kAlwaysOnTopText, QStringLiteral("AlwaysOnTop"));
  fCaptionSeparator = fCaptionMenu->addSeparator();
  fCaptionSeparator->setObjectName(QStringLiteral("CaptionSeparator"));

  fWinHeader = new QMenu(QString::fromUtf8(detail::kWindowHeaderText), fCaptionMenu);
  fWinHeader->setObjectName(QStringLiteral("WinHeader"));
  fCaptionMenu->addMenu(fWinHeader);
  fHeaderGroup = new QActionGroup(this);
  // ExclusiveOptional allows the group to have no checked item, the state CaptionMenuPopup passes
  // through when it clears the marks.
  fHeaderGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const auto headerItem = [this](const char* Name, const char* Text, bool Radio) {
    QAction* item = NewMenuItem(fWinHeader, Name, Text);
    item->setCheckable(true);
    if (Radio) fHeaderGroup->addAction(item);
    // triggered is not emitted by setChecked, so marking the items in CaptionMenuPopup does not
    // change the header.
    connect(item, &QAction::triggered, this, [this, item] { HeaderPositionClick(item); });
    return item;
  };
  fCaptionTop = headerItem("CaptionTop", detail::kCaptionTopText, true);
  fCaptionLeft = headerItem("CaptionLeft", detail::kCaptionLeftText, true);
  fWindowSeparator = fWinHeader->addSeparator();
  fWindowSeparator->setObjectName(QStringLiteral("WindowSeparator"));
  fCaptionHide = headerItem("CaptionHide", detail::kCaptionHideText, true);
  // Left out of the visible menu, but CaptionMenuPopup and HeaderPositionClick handle it like the
  // others; CaptionHide() gives access to it.
  fCaptionHide->setVisible(false);
  // Outside the exclusive group, because a tiny header goes with either side and its mark must not
  // clear theirs.
  fCaptionTiny = headerItem("CaptionTiny", detail::kCaptionTinyText, false);

  fCaptionSeparator2 = fCaptionMenu->addSeparator();
  fCaptionSeparator2->setObjectName(QStringLiteral("CaptionSeparator2"));
  fCloseWindow = AddBoundItem(QStringLiteral("CloseWindow"), detail::kCloseWindowText, QStringLiteral("CloseWindow"));
}

TfrBaseChild::~TfrBaseChild() {
  // fFrame is a QPointer and reads null once the frame is destroyed. A frame that outlives the
  // window gets its default context menu policy back.
  if (controls::TMDIFrame* frame = fFrame.data()) DetachMenu(frame);
  if (parentWidget()) setParent(nullptr);
}

// Makes an item that stands for a main window action known only by name. The name is kept twice:
// in the click handler, which triggers the action, and in the "MainAction" property, from which
// CaptionMenuPopup copies the action's state.
QAction* TfrBaseChild::AddBoundItem(const QString& Name, const char* Text, const QString& MainActionName) {
  QAction* item = fCaptionMenu->addAction(QString::fromUtf8(Text));
  item->setObjectName(Name);
  // The main window's action is looked up when used: the window may be made
  // before the main window has made its actions.
  item->setProperty("MainAction", MainActionName);
  // The name is captured by value, since the parameter is gone by the time of a click. If the host
  // has no such action, the click does nothing.
  connect(item, &QAction::triggered, this, [MainActionName] {
    if (QAction* action = Host().MainAction(MainActionName)) action->trigger();
  });
  return item;
}

void TfrBaseChild::SetupFrame() {
  controls::TMDIFrame* frame = fFrame.data();
  if (frame == nullptr) return;
  frame->SetImages(Host().Images());
  frame->RequestSize(width(), height());
}

void TfrBaseChild::SetCaption(const QString& Value) {
  if (Value == fCaption) return;
  fCaption = Value;
  RefreshCaption();
}

void TfrBaseChild::SetInstanceIndex(int Value) {
  if (Value == fInstanceIndex) return;
  fInstanceIndex = Value;
  RefreshCaption();
}

// Without a frame nothing is shown, but the caption and index are already stored; SetFrame calls
// this again once a frame is there.
void TfrBaseChild::RefreshCaption() {
  controls::TMDIFrame* frame = fFrame.data();
  if (frame == nullptr) return;
  // Index 0 means no number. ChildClass() is virtual, so the options are those of the window's own
  // class, not of this base.
  const bool plain = fInstanceIndex == 0 || ChildClass()->Behaviour().Contains(cbNoInstanceIndex);
  const QString text = plain ? fCaption : rtl::Format(detail::kInstanceCaption, fCaption, fInstanceIndex);
  frame->SetCaption(text);
  frame->setToolTip(text);
}

bool TfrBaseChild::IsOutOfView() const {
  const controls::TMDIFrame* frame = fFrame.data();
  // A window without a frame, or whose frame has no parent, has nothing to be outside of and
  // counts as in view.
  if (frame == nullptr || frame->parentWidget() == nullptr) return false;
  // The frame's coordinates are its parent's, so the container is the
  // parent's own rectangle.
  const QRectF window(frame->GetLocation(), QSizeF(frame->width(), frame->height()));
  const QRectF container(frame->parentWidget()->rect());
  if (!window.intersects(container)) return true;
  if (Host().Desktop().Snapping().KeepInside()) return !container.contains(window);
  const QRectF shown = window.intersected(container);
  // Compares areas: a 400 by 300 window covers 120000, so with 100 by 100 showing, 4 * 10000 =
  // 40000 is less and it is out of view. With 200 by 150 showing, both sides are 120000 and it
  // still counts as in view.
  return window.width() * window.height() > 4 * shown.width() * shown.height();
}

void TfrBaseChild::Activate(table::IVyxContext*) {
  controls::TMDIFrame* frame = fFrame.data();
  if (frame == nullptr) return;
  controls::TSnapping& snapping = Host().Desktop().Snapping();
  // Switch hands back the former setting, which the guard puts back on every way out, exceptions
  // included. Without this the corrections below would be subject to snapping.
  const bool snapped = snapping.Switch(false);
  const rtl::ScopeGuard restore([&snapping, snapped] { snapping.Switch(snapped); });
  // Comes before the bounds are examined, so that the steps below judge the opened window and not
  // the minimized one.
  if (frame->Status() == controls::TWindowState::wsMinimized) frame->Restore();
  if (frame->BoundsRect().isEmpty()) frame->RequestSize(200, 100);
  // Only the top edge is corrected here: a top of -30 becomes 0 with the size unchanged. A window
  // too far off to another side is left to IsOutOfView.
  if (QRectF bounds = frame->BoundsRect(); bounds.top() < 0) {
    bounds.moveTop(0);
    frame->SetBounds(bounds);
  }
  if (IsOutOfView()) {
    frame->ResetLocation();
    frame->Display();
  }
  frame->Flash(true);
  frame->SetFocus();
}

void TfrBaseChild::Display() {
  if (controls::TMDIFrame* frame = fFrame.data()) {
    if (IsOutOfView()) frame->ResetLocation();
    frame->Display();
    if (fDisplayCount == 0 && Host().DesktopRegular()) frame->SetFocus();
  }
  // Raised after the focus test, so the first call sees 0. Calls made without a frame are counted
  // too.
  ++fDisplayCount;
}

table::TVyxMarketType TfrBaseChild::Market() {
  // Stays null both without a frame and for a frame that is not on a layer; the host is asked
  // either way.
  const controls::TMDIBoard* board = nullptr;
  if (const controls::TMDIFrame* frame = fFrame.data(); frame && frame->Layer()) board = frame->Layer()->Owner();
  return Host().BoardMarket(board);
}

void TfrBaseChild::LoadLayout(const rtl::XmlNode& Source, TLayoutMode Mode) {
  // The frame is placed where the node says, not where snapping would put it.
  controls::TSnapping& snapping = Host().Desktop().Snapping();
  const bool snapped = snapping.Switch(false);
  const rtl::ScopeGuard restore([&snapping, snapped] { snapping.Switch(snapped); });
  try {
    LoadPosition(Source, Mode);
  } catch (const std::exception& e) {
    // A damaged node must not stop the rest of the desktop from loading: the
    // user sees the error and the window stays as created.
    forms::HandleException(e);
  }
}

void TfrBaseChild::SaveLayout(const rtl::XmlNode& Target, TLayoutMode Mode) {
  if (Mode == lmTemplate) {
    Target.RemoveChildren();
  } else {
    // Clear has to come before "Code" is written, or it would remove the attribute again.
    Target.Clear();
    if (const QString code = LayoutCodeShort(); !code.isEmpty()) Target.SetAttribute(QStringLiteral("Code"), code);
  }
  SavePosition(Target, Mode);
}

void TfrBaseChild::LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) {
  controls::TMDIFrame* frame = fFrame.data();
  // Without a "Position" child the window is left entirely as it is, its instance index included.
  if (frame == nullptr || !Source.FirstChild(QStringLiteral("Position"))) return;
  TWindowPlacement present = PlacementOf(*frame, frame->BoundsRect());
  present.InstanceIndex = fInstanceIndex;
  QRect container;
  if (const QWidget* parent = frame->parentWidget()) container = parent->rect();
  const TWindowPlacement read =
      ReadWindowPlacement(Source, Mode, present, frame->parentWidget() ? &container : nullptr);
  // A template carries over only the size; header, location and state are applied in the other
  // modes.
  const bool full = Mode != lmTemplate;
  if (full) {
    controls::TPanelHeader& header = frame->Header();
    const rtl::UpdateBracket bracket(header);
    header.SetPosition(read.HeaderLeft ? controls::THeaderPosition::hpLeft : controls::THeaderPosition::hpTop);
    header.SetVisible(read.HeaderVisible);
    header.SetTinySize(read.HeaderTiny);
  }
  frame->RequestSize(read.Bounds.width(), read.Bounds.height());
  if (full) {
    // Kept for the frame's Display, and applied now for a frame already shown.
    frame->SetLocation(read.Bounds.left(), read.Bounds.top());
    // Takes the size the frame has after RequestSize, not the size read, so that placing the
    // window does not override what the frame made of the request.
    frame->SetBounds(QRectF(QPointF(read.Bounds.topLeft()), frame->BoundsRect().size()));
    if (read.State != present.State) frame->SetStatus(WindowStateOf(read.State));
  }
  // The other modes keep the number the window already has.
  if (Mode == lmComplete) SetInstanceIndex(read.InstanceIndex);
}

void TfrBaseChild::SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode) {
  const controls::TMDIFrame* frame = fFrame.data();
  if (frame == nullptr) return;
  // The rectangle comes from NormalRect rather than the present BoundsRect, and the state is
  // stored beside it.
  TWindowPlacement placement = PlacementOf(*frame, frame->NormalRect());
  // Moves only the saved copy; the size and the frame itself stay as they are.
  placement.Bounds.translate(LayoutShiftX, LayoutShiftY);
  placement.InstanceIndex = fInstanceIndex;
  WriteWindowPlacement(Target, Mode, placement);
}

// ---- The caption menu -------------------------------------------------------------

void TfrBaseChild::CaptionMenuPopup(QObject*) {
  if (const controls::TMDIFrame* frame = fFrame.data()) {
    const controls::TPanelHeader& header = frame->Header();
    const bool left = header.Position() == controls::THeaderPosition::hpLeft;
    // Cleared first so that no old mark survives. For a hidden header on the left, top and left
    // then stay unchecked and only the hide item is marked, with tiny set on its own.
    for (QAction* item : {fCaptionTop, fCaptionLeft, fCaptionHide, fCaptionTiny}) item->setChecked(false);
    fCaptionTop->setChecked(header.Visible() && !left);
    fCaptionLeft->setChecked(header.Visible() && left);
    fCaptionHide->setChecked(!header.Visible());
    fCaptionTiny->setChecked(header.TinySize());
  }
  // The bound items show what the main window's actions allow now.
  for (QAction* item : {fNewWindow, fAlwaysOnTop, fCloseWindow}) {
    const QAction* action = Host().MainAction(item->property("MainAction").toString());
    // An item whose action the host does not have keeps its previous state.
    if (action == nullptr) continue;
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
    item->setCheckable(action->isCheckable());
    item->setChecked(action->isChecked());
  }
}

// Acts on the header's own state and ignores the mark of the clicked item, which Qt has already
// toggled by then. Any other sender changes nothing.
void TfrBaseChild::HeaderPositionClick(QObject* Sender) {
  controls::TMDIFrame* frame = fFrame.data();
  if (frame == nullptr) return;
  controls::TPanelHeader& header = frame->Header();
  if (Sender == fCaptionHide) {
    header.SetVisible(false);
  } else if (Sender == fCaptionTiny) {
    const rtl::UpdateBracket bracket(header);
    header.SetTinySize(!header.TinySize());
    // Choosing tiny also brings back a hidden header, whichever way the size was switched.
    header.SetVisible(true);
  } else if (Sender == fCaptionTop || Sender == fCaptionLeft) {
    const auto side = Sender == fCaptionLeft ? controls::THeaderPosition::hpLeft : controls::THeaderPosition::hpTop;
    // A collapsed window collapses along its header: it is opened before the header turns.
    if (side != header.Position() && frame->Status() == controls::TWindowState::wsMinimized) frame->Restore();
    const rtl::UpdateBracket bracket(header);
    header.SetPosition(side);
    header.SetVisible(true);
  }
}

// ---- Hosting ----------------------------------------------------------------------

void TfrBaseChild::SetFrame(controls::TMDIFrame* Frame) {
  if (Frame == fFrame.data()) return;
  // The old frame is released first, because fMenuRequest holds a single connection and AttachMenu
  // overwrites it.
  if (controls::TMDIFrame* old = fFrame.data()) DetachMenu(old);
  // Set before SetupFrame and RefreshCaption, which both read fFrame. A null Frame stops after
  // this, leaving the window unhosted.
  fFrame = Frame;
  if (Frame == nullptr) return;
  AttachMenu(Frame);
  SetupFrame();
  RefreshCaption();
}

void TfrBaseChild::AttachMenu(controls::TMDIFrame* Frame) {
  // With this policy Qt emits customContextMenuRequested instead of handling the request itself.
  // The point arrives in the frame's coordinates, while popup expects global ones.
  Frame->setContextMenuPolicy(Qt::CustomContextMenu);
  fMenuRequest = connect(Frame, &QWidget::customContextMenuRequested, this,
                         [this, Frame](const QPoint& Point) { fCaptionMenu->popup(Frame->mapToGlobal(Point)); });
}

void TfrBaseChild::DetachMenu(controls::TMDIFrame* Frame) {
  // Drops only this window's connection, leaving other listeners of the frame's signal in place.
  disconnect(fMenuRequest);
  Frame->setContextMenuPolicy(Qt::DefaultContextMenu);
}

}  // namespace windows
