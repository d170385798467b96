/*
 * Ties one content to one window through reference counting, Qt's destroyed signals and a
 * placeholder that stands in for the content on board copies. SetChild takes a reference and
 * watches the component and the interior; ReleaseChild ends both, telling the content only while
 * it is still whole. Display picks the position and opens the window, while the sheet keeps
 * membership and anchors and has the first word on bounds through DoAdjust. A panel passes size
 * changes on by flag and signal.
 */
#include "controls/desktop/mdi_frame.h"

#include "controls/desktop/desktop_texts.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_layer.h"
#include "rtl/exceptions.h"

#include <QEvent>
#include <QResizeEvent>
#include <cmath>

namespace controls {

IMDIChild* RealChild(IMDIChild* Child) {
  if (auto* dummy = dynamic_cast<IMDIDummy*>(Child)) return dummy->GetChild();
  return Child;
}

TMDIDummy::TMDIDummy(IMDIChild* aChild) : fChild(aChild) {
  if (aChild == nullptr) return;
  aChild->AddRef();
  // The component is watched, or the interior if there is none; for content with neither, GetChild
  // returns the pointer as stored.
  QObject* guard = aChild->Component();
  if (guard == nullptr) guard = aChild->Interior();
  fGuard = guard;
  fGuarded = guard != nullptr;
}

TMDIDummy::~TMDIDummy() {
  // GetChild gives null once the watched object is gone, so the reference is returned only to live
  // content.
  if (IMDIChild* child = GetChild()) child->Release();
}

IMDIChild* TMDIDummy::GetChild() { return fGuarded && fGuard.isNull() ? nullptr : fChild; }

// --- TMDIPanel -----------------------------------------------------------------

TMDIPanel::TMDIPanel(QWidget* Parent) : QWidget(Parent) {}

void TMDIPanel::AlignToClient() {
  if (!fAlignClient && parentWidget()) parentWidget()->installEventFilter(this);
  fAlignClient = true;
  if (QWidget* parent = parentWidget()) setGeometry(parent->contentsRect());
}

bool TMDIPanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (fAlignClient && Watched == parentWidget() && Event->type() == QEvent::Resize)
    setGeometry(parentWidget()->contentsRect());
  return false;
}

void TMDIPanel::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Set before the signal, because the board's PanelResize does nothing unless the flag is up.
  fWasResized = true;
  emit Resized();
}

// --- TMDIFrame -----------------------------------------------------------------

TMDIFrame::TMDIFrame(QWidget* Owner) : TCustomCaptionPanel(Owner) {
  SetColor(0xFFFFFFFF);
  resize(200, 100);
  SetBorderStyle(TBorderStyle::bsSingle);
}

TMDIFrame::~TMDIFrame() {
  fDestroying = true;
  if (!isHidden()) {
    hide();
    if (fLayer) fLayer->DoEvent(TMDIEventType::mdiFrameClosed, fLayer->IndexOf(this));
  }
  // Fetched before ReleaseChild clears fChild, and held weakly because releasing the content may
  // already destroy its component; the delete then does nothing.
  QPointer<QObject> component = fChild ? fChild->Component() : nullptr;
  if (fLayer) fLayer->RemoveFrame(this);
  ReleaseChild(true);
  delete component.data();
}

void TMDIFrame::ReleaseChild(bool Notify) {
  // Disconnected first, so that content destroyed by the Release below does not come back through
  // ContentDestroyed.
  QObject::disconnect(fInteriorDestroyed);
  QObject::disconnect(fComponentDestroyed);
  IMDIChild* old = std::exchange(fChild, nullptr);
  fInterior = nullptr;
  if (old == nullptr || !Notify) return;
  old->SetFrame(nullptr);
  old->Release();
}

void TMDIFrame::SetChild(IMDIChild* Value) {
  // Counted before the old content is let go: setting the same child again could otherwise drop
  // its last reference in between.
  if (Value) Value->AddRef();
  ReleaseChild(true);
  fChild = Value;
  if (Value == nullptr) return;
  if (QObject* component = Value->Component())
    fComponentDestroyed = connect(component, &QObject::destroyed, this, [this] { ContentDestroyed(); });
  QWidget* interior = Value->Interior();
  if (interior) fInteriorDestroyed = connect(interior, &QObject::destroyed, this, [this] { ContentDestroyed(); });
  Value->SetFrame(this);
  if (interior) {
    fInterior = interior;
    interior->setParent(this);
    AlignInterior();
    interior->show();
  }
}

void TMDIFrame::ContentDestroyed() {
  if (fDestroying) return;
  // The content is half destroyed: it is dropped without being called.
  ReleaseChild(false);
  deleteLater();
}

void TMDIFrame::AlignInterior() {
  if (fInterior) fInterior->setGeometry(ClientRectF().toAlignedRect());
}

void TMDIFrame::SetLayer(TMDILayer* Value) {
  if (Value == fLayer) return;
  if (fLayer) fLayer->RemoveFrame(this);
  if (Value) Value->InsertFrame(Value->Count(), this);
}

void TMDIFrame::SetLocation(int X, int Y) {
  if (!fLocation) fLocation = std::make_unique<TLocation>();
  fLocation->SetAsPoint(QPoint(X, Y));
}

QPointF TMDIFrame::GetLocation() const {
  return fLocation ? QPointF(fLocation->AsPoint()) : QPointF(pos());
}

void TMDIFrame::RequestSize(int W, int H) { SetBounds(QRectF(QPointF(pos()), QSizeF(W, H))); }

QWidget* TMDIFrame::ParentForm() const { return ParentFormOf(this); }

void TMDIFrame::Display() {
  VYX_ASSERT(fChild != nullptr && fChild->Interior() != nullptr, detail::kEmptyFrame);
  QPointF position;
  if (fLocation) {
    position = QPointF(fLocation->AsPoint());
    fLocation.reset();
  } else if (fLayer) {
    // Steps of 16 for 8 places: AutoCount 0 to 7 gives 0 to 112 on both axes, then starts at 0
    // again.
    position = QPointF(16 * fLayer->AutoCount, 16 * fLayer->AutoCount);
    if (++fLayer->AutoCount > 7) fLayer->AutoCount = 0;
  }
  SetBounds(QRectF(position, QSizeF(std::round(width()), std::round(height()))));
  if (fLayer) fLayer->UpdateAnchors(this);
  if (isHidden()) {
    show();
    if (fLayer) fLayer->DoEvent(TMDIEventType::mdiFrameOpened, fLayer->IndexOf(this));
  }
}

void TMDIFrame::DoAdjust(QRectF& Bounds) {
  if (fLayer) fLayer->AdjustFrame(this, Bounds);
  TCustomCaptionPanel::DoAdjust(Bounds);
}

}  // namespace controls
