/*
 * Draws and runs a window-like panel inside a form: a header band with icon, caption and buttons,
 * and a switch between normal, minimized and maximized bounds. A change in the header settings
 * calls back into the panel, which shows or hides the buttons, recomputes its minimum size and
 * lays the band out again. Button clicks and double clicks end in SetStatus or Close, and bounds
 * proposed by a state change or a drag go through DoAdjust first. Panel and buttons take their
 * colours from Highlighted, which combines activity with the flash count, so flashing needs only a
 * countdown and repaints.
 */
#include "controls/desktop/caption_panel.h"

#include "controls/desktop/desktop_texts.h"
#include "rtl/scope_guard.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QtMath>
#include <algorithm>

namespace controls {

namespace {

// Also the width of the band by which the panel is resized, since TWinControl resizes by its
// padding.
constexpr int kPanelPadding = 8;
constexpr int kIconMargin = 8;
// Milliseconds between two flash steps.
constexpr int kFlashInterval = 200;
constexpr TAlphaColor kLightSkyBlue = 0xFF87CEFA;
constexpr TAlphaColor kLightBlue = 0xFFADD8E6;
constexpr TAlphaColor kRed = 0xFFFF0000;

// Turns the flag values 1, 2 and 4 into the slots 0, 1 and 2 of fButtons.
int ButtonIndex(THeaderButton Kind) {
  switch (Kind) {
    case THeaderButton::hbClose: return 0;
    case THeaderButton::hbMaximize: return 1;
    case THeaderButton::hbMinimize: return 2;
  }
  return 0;
}

// The order from the far end of the header inwards: PlaceButtons gives the first shown entry the
// outermost place.
constexpr THeaderButton kButtonOrder[3] = {THeaderButton::hbClose, THeaderButton::hbMaximize,
                                           THeaderButton::hbMinimize};

// fromRgba keeps the alpha byte, which QColor's plain constructor from a QRgb would ignore.
QColor Argb(TAlphaColor Value) { return QColor::fromRgba(Value); }

}  // namespace

// --- TPanelHeader --------------------------------------------------------------

void TPanelHeader::Change() {
  // Under a lock the change is only counted; EndUpdate reads the count to decide whether there is
  // anything to report.
  if (fIsLocked > 0) {
    ++fChangeNo;
    return;
  }
  if (fOnChange) fOnChange(this);
}

void TPanelHeader::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the lock count can't go negative.
  if (fIsLocked == 0) return;
  if (--fIsLocked == 0 && fChangeNo > 0) {
    // Cleared before reporting: a handler that opens and closes an update of its own would
    // otherwise find the old count and report again.
    fChangeNo = 0;
    Change();
  }
}

void TPanelHeader::SetButtons(THeaderButtons Value) {
  if (Value == fButtons) return;
  fButtons = Value;
  // While the header is hidden the new value is stored without a report. The panel reads every
  // setting afresh once SetVisible reports, so nothing is lost.
  VisibleChange();
}

void TPanelHeader::SetColor(TAlphaColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  VisibleChange();
}

void TPanelHeader::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  VisibleChange();
}

void TPanelHeader::SetPosition(THeaderPosition Value) {
  if (Value == fPosition) return;
  fPosition = Value;
  VisibleChange();
}

void TPanelHeader::SetTinySize(bool Value) {
  if (Value == fTinySize) return;
  fTinySize = Value;
  VisibleChange();
}

// Reports through Change, not VisibleChange, because hiding must be reported too and fVisible is
// already false by then. Setting the same value again also reports.
void TPanelHeader::SetVisible(bool Value) {
  fVisible = Value;
  Change();
}

void TPanelHeader::Assign(const TPanelHeader& Source) {
  if (&Source == this) return;
  // The lock folds the setters into one report. SetVisible counts a change even for an equal
  // value, so Assign reports once even when nothing differs, unless an outer update holds it back.
  // The handler is not copied.
  BeginUpdate();
  SetButtons(Source.fButtons);
  SetEnabled(Source.fEnabled);
  SetPosition(Source.fPosition);
  SetTinySize(Source.fTinySize);
  SetVisible(Source.fVisible);
  EndUpdate();
}

// --- the header area -----------------------------------------------------------

namespace detail {

// The header band: it lays out and paints the icon and the caption and holds
// the buttons. A left header is the top one turned by 270 degrees about its
// top-left corner: its logical length runs up the panel's left side. Mouse
// presses it does not use go on to the panel (drag, double click, icon).
class THeaderArea : public QWidget {
public:
  // The panel is both Qt parent and the source of all settings; the area keeps no copy of them, so
  // an update or a new layout is enough after a change.
  explicit THeaderArea(TCustomCaptionPanel* Panel) : QWidget(Panel), fPanel(Panel) {}

  bool IsLeft() const { return fPanel->Header().Position() == THeaderPosition::hpLeft; }
  int Length() const { return IsLeft() ? height() : width(); }
  // The band's usable height: 21 - 3 = 18 for a normal header, which leaves a strip of 3 towards
  // the client area, and the full 5 for a tiny one.
  int ContentHeight() const {
    const TPanelHeader& h = fPanel->Header();
    return h.HeaderSize() - (h.TinySize() ? 0 : 3);
  }
  // A rectangle of the unturned band in this widget's coordinates.
  QRect ToWidget(const QRect& Logical) const {
    // For a left header x is measured from the bottom up. With a length of 200, a close button at
    // logical (182, 0, 18, 18) gets y = 200 - 182 - 18 = 0, the upper end of the band.
    if (!IsLeft()) return Logical;
    return QRect(Logical.y(), Length() - Logical.x() - Logical.width(), Logical.height(), Logical.width());
  }
  // Centred across the band: a 16 pixel icon in a content height of 18 starts at 1. Without an
  // image list the rectangle is empty.
  QRect LogicalIcon() const {
    const QSize s = fPanel->Images() ? fPanel->Images()->Size() : QSize(0, 0);
    return QRect(0, (ContentHeight() - s.height()) / 2, s.width(), s.height());
  }
  // What the icon and the shown buttons leave. With a length of 200, a 16 pixel icon and three
  // buttons it runs from 16 + 8 = 24 to 200 - 54 = 146. The width is held at 0 when the buttons
  // need more than there is.
  QRect LogicalText() const {
    const int left = fPanel->IconVisible() ? LogicalIcon().width() + kIconMargin : 0;
    const int right = Length() - fPanel->BtnCount() * fPanel->Header().BtnSize();
    return QRect(left, 0, std::max(0, right - left), ContentHeight());
  }

  // Fills from the far end inwards. At a length of 200 three buttons start at 182, 164 and 146; a
  // hidden one is skipped without leaving a gap.
  void PlaceButtons() {
    const int size = fPanel->Header().BtnSize();
    int x = Length();
    for (THeaderButton kind : kButtonOrder) {
      TCaptionButton* button = fPanel->Button(kind);
      // isHidden tells whether the button itself was hidden. isVisible would also be false while
      // the panel is not on screen, and the layout made in the constructor would then place
      // nothing.
      if (button->isHidden()) continue;
      x -= size;
      button->setGeometry(ToWidget(QRect(x, 0, size, ContentHeight())));
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The same turn as ToWidget, made for the painter: logical x = 0 lies at the bottom and grows
    // upwards. The two must stay in step, or the painted icon would part from the area IconHit
    // tests.
    if (IsLeft()) {
      painter.translate(0, Length());
      painter.rotate(-90);
    }
    // IconVisible also guards the pointer, as it is false when there is no image list.
    if (fPanel->IconVisible()) fPanel->Images()->Icon(fPanel->ImageIndex()).paint(&painter, LogicalIcon());
    if (fPanel->Header().TinySize()) return;
    const QRect text = LogicalText();
    Qt::Alignment align = Qt::AlignVCenter;
    switch (fPanel->Alignment()) {
      case TAlignment::taLeftJustify: align |= Qt::AlignLeading; break;
      case TAlignment::taRightJustify: align |= Qt::AlignTrailing; break;
      case TAlignment::taCenter: align |= Qt::AlignHCenter; break;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, int(align), painter.fontMetrics().elidedText(fPanel->CaptionText(), Qt::ElideRight, text.width()));
  }

private:
  TCustomCaptionPanel* fPanel;
};

// The red frame laid over a panel's contents.
class TRedFrame : public QWidget {
public:
  explicit TRedFrame(QWidget* Parent) : QWidget(Parent) {
    // Lets the mouse through to the panel and its contents, which the frame covers completely.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(Parent->rect());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(Argb(kRed), 4));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle, so a width of 4 at an inset of 4 paints from 2 to 6
    // pixels inside the edge.
    painter.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
  }
};

}  // namespace detail

// --- TCaptionButton ------------------------------------------------------------

TCaptionButton::TCaptionButton(TCustomCaptionPanel* Panel, THeaderButton Style, QWidget* Parent)
    : QAbstractButton(Parent), fPanel(Panel), fStyle(Style) {
  // A click toggles the checked state, which FillColor treats like a held button.
  setCheckable(true);
  // Clicking must not move the focus to the button; ButtonClicked gives it to the panel instead.
  setFocusPolicy(Qt::NoFocus);
  switch (Style) {
    case THeaderButton::hbClose: setText(QString::fromUtf8(detail::kCloseGlyph)); break;
    case THeaderButton::hbMaximize: setText(QString::fromUtf16(detail::kMaximizeGlyph)); break;
    case THeaderButton::hbMinimize: setText(QString::fromUtf8(detail::kMinimizeGlyph)); break;
  }
  // Makes Qt repaint the button when the mouse enters or leaves, which FillColor needs for its
  // hover colours.
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] { fPanel->ButtonClicked(fStyle); });
}

// A tiny header is tested first, so its buttons keep their fixed colours when disabled, hovered or
// pressed.
QColor TCaptionButton::FillColor() const {
  if (fPanel->Header().TinySize()) {
    switch (fStyle) {
      case THeaderButton::hbClose: return Argb(0xFFFF0000);
      case THeaderButton::hbMaximize: return Argb(0xFF008000);
      case THeaderButton::hbMinimize: return Argb(0xFF0000FF);
    }
  }
  if (!isEnabled()) return Argb(0xFF808080);
  const bool pressed = isDown() || isChecked();
  const bool mouse = underMouse();
  if (fStyle == THeaderButton::hbClose) return Argb(pressed ? 0xFFDC143C : mouse ? 0xFFFF0000 : 0xFFDC143C);
  // The normal fill equals the colour the panel paints its frame with in the same state, so the
  // button blends in; hovering shows the other of the two blues.
  const bool lit = fPanel->Highlighted();
  const TAlphaColor normal = lit ? kLightSkyBlue : kLightBlue;
  const TAlphaColor hot = lit ? kLightBlue : kLightSkyBlue;
  return Argb(pressed ? normal : mouse ? hot : normal);
}

QColor TCaptionButton::GlyphColor() const {
  if (fPanel->Header().TinySize()) return Argb(0xFFFFFFFF);
  if (fStyle == THeaderButton::hbClose) return Argb(isEnabled() ? 0xFFD3D3D3 : 0xFF696969);
  return Argb(0xFF696969);
}

void TCaptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF r = QRectF(rect());
  painter.fillRect(r, FillColor());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(GlyphColor(), 1.5));
  painter.setBrush(Qt::NoBrush);
  // Half the height normally, 9 for a button of 18. In a tiny header of 5 the glyph takes 5 - 2 =
  // 3, as half the height would be hard to see.
  const qreal side = fPanel->Header().TinySize() ? std::min(r.width(), r.height()) - 2 : r.height() / 2;
  if (side <= 0) return;
  const QRectF g(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  switch (fStyle) {
    case THeaderButton::hbClose:
      painter.drawLine(g.topLeft(), g.bottomRight());
      painter.drawLine(g.bottomLeft(), g.topRight());
      break;
    case THeaderButton::hbMaximize:
      if (fPanel->Status() == TWindowState::wsMaximized) {
        // Two overlapping squares, each three quarters of the side and shifted by a quarter, tell
        // that the button now restores.
        const qreal d = side / 4;
        painter.drawRect(g.adjusted(d, 0, 0, -d));
        painter.drawRect(g.adjusted(0, d, -d, 0));
      } else {
        painter.drawRect(g);
      }
      break;
    case THeaderButton::hbMinimize:
      // A minimized panel shows a square of half the side, since this button then restores.
      if (fPanel->Status() == TWindowState::wsMinimized)
        painter.drawRect(g.adjusted(side / 4, side / 4, -side / 4, -side / 4));
      else
        painter.drawLine(QPointF(g.left(), g.bottom()), g.bottomRight());
      break;
  }
}

// --- TCustomCaptionPanel -------------------------------------------------------

TCustomCaptionPanel::TCustomCaptionPanel(QWidget* Parent)
    : TCustomActiveControl(Parent), fHeader(std::make_unique<TPanelHeader>()) {
  // Held off until the end so that the steps of the set-up cause no repaints in between.
  setUpdatesEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  SetBorderStyle(TBorderStyle::bsNone);
  SetPadding(kPanelPadding);
  fHeader->SetOnChange([this](TPanelHeader*) { HeaderChanged(); });
  // Must exist before the buttons, which are its children, and before RefreshCaption and
  // HeaderChanged, which use it without a test.
  fHeaderArea = new detail::THeaderArea(this);
  for (THeaderButton kind : kButtonOrder) fButtons[ButtonIndex(kind)] = new TCaptionButton(this, kind, fHeaderArea);
  fText = QString::fromUtf8(detail::kEmptyCaption);
  RefreshCaption();
  // Creating the header reports nothing, so the first layout is asked for here.
  HeaderChanged();
  // A panel made on its parent gets no parent-change event.
  UpdateClientColor();
  setUpdatesEnabled(true);
}

// Defined here, where QTimer is a complete type; the class declaration only names it, and the
// unique_ptr has to delete it.
TCustomCaptionPanel::~TCustomCaptionPanel() = default;

TCaptionButton* TCustomCaptionPanel::Button(THeaderButton Kind) const { return fButtons[ButtonIndex(Kind)]; }

bool TCustomCaptionPanel::IconVisible() const {
  // fImages is a QPointer, so it turns null when the list is destroyed and the icon just
  // disappears. The room reserved for it stays in the minimum size until ComputeMinSize runs
  // again.
  return fImages != nullptr && fImageIndex >= 0 && !fHeader->TinySize();
}

int TCustomCaptionPanel::HeaderThickness() const { return fHeader->Visible() ? fHeader->HeaderSize() : 0; }

QRect TCustomCaptionPanel::HeaderRect() const { return fHeaderArea->geometry(); }

QRect TCustomCaptionPanel::IconRect() const {
  if (!IconVisible()) return QRect();
  // The icon is laid out in the band's coordinates; adding the band's position gives the panel's,
  // in which mouse events arrive.
  return fHeaderArea->ToWidget(fHeaderArea->LogicalIcon()).translated(fHeaderArea->pos());
}

bool TCustomCaptionPanel::IconHit(const QPointF& Point) const {
  return IconVisible() && fHeaderArea->isVisible() && IconRect().contains(Point.toPoint());
}

bool TCustomCaptionPanel::Highlighted() const {
  // An exclusive or: an odd flash count inverts the look the activity gives, and a count of 0
  // leaves it alone.
  return (Activity() == TActivity::acComplete) != (fFlashCount % 2 == 1);
}

// The order matters: ComputeMinSize and the caption's rectangle need the button count, and
// PlaceButtons needs the buttons shown or hidden already.
void TCustomCaptionPanel::HeaderChanged() {
  fBtnCount = 0;
  for (THeaderButton kind : kButtonOrder) {
    const bool shown = fHeader->Buttons().testFlag(kind);
    Button(kind)->setVisible(shown);
    if (shown) ++fBtnCount;
  }
  fHeaderArea->setVisible(fHeader->Visible());
  // Disabling the band disables the buttons too, as they are its children.
  fHeaderArea->setEnabled(fHeader->Enabled());
  // Comes before the layout because a larger minimum size can make Qt enlarge the panel at once.
  ComputeMinSize();
  LayoutHeader();
}

// Along the header the buttons and the icon must fit, across it the band itself. With a top
// header, padding 8, three buttons and a 16 pixel icon that is 16 + 54 + 24 = 94 wide and 16 + 21
// = 37 high. A hidden header leaves just the padding.
void TCustomCaptionPanel::ComputeMinSize() {
  const QMargins p = Padding();
  qreal along = 0, across = 0;
  if (fHeader->Visible()) {
    along = fHeader->BtnSize() * fBtnCount;
    if (IconVisible()) along += fImages->Size().width() + kIconMargin;
    across = fHeader->HeaderSize();
  }
  const bool top = fHeader->Position() == THeaderPosition::hpTop;
  fMinWinSize = QSizeF(p.left() + p.right() + (top ? along : across), p.top() + p.bottom() + (top ? across : along));
  setMinimumSize(QSize(qCeil(fMinWinSize.width()), qCeil(fMinWinSize.height())));
}

void TCustomCaptionPanel::LayoutHeader() {
  const int thickness = fHeader->HeaderSize();
  if (fHeader->Position() == THeaderPosition::hpTop) {
    const QMargins p = Padding();
    fHeaderArea->setGeometry(p.left(), p.top(), std::max(0, width() - p.left() - p.right()), thickness);
  } else {
    fHeaderArea->setGeometry(kPanelPadding, kPanelPadding, thickness, std::max(0, height() - 2 * kPanelPadding));
  }
  fHeaderArea->PlaceButtons();
  fHeaderArea->update();
  // The red frame is a plain child outside any layout, so it has to follow the panel's size here.
  if (fRedFrameRect) fRedFrameRect->setGeometry(rect());
  update();
  // Called last, so an override finds the band and the buttons in their final places.
  HeaderRealigned();
}

void TCustomCaptionPanel::resizeEvent(QResizeEvent* Event) {
  TCustomActiveControl::resizeEvent(Event);
  LayoutHeader();
}

// Raises a size that is too small and never refuses one.
bool TCustomCaptionPanel::SizeConstraint(qreal& Width, qreal& Height) {
  Width = std::max(Width, fMinWinSize.width());
  Height = std::max(Height, fMinWinSize.height());
  return true;
}

// A panel of 300 by 200 with a top header and padding 8 gets a client area from y = 8 + 21 = 29
// down to 192. A hidden header takes nothing away.
QRectF TCustomCaptionPanel::ClientRectF() const {
  QRectF r = TCustomActiveControl::ClientRectF();
  if (fHeader->Position() == THeaderPosition::hpTop)
    r.setTop(r.top() + HeaderThickness());
  else
    r.setLeft(r.left() + HeaderThickness());
  return r;
}

// A minimized panel can still be dragged, but only a normal one can be resized.
bool TCustomCaptionPanel::CanMove() const {
  return fStatus != TWindowState::wsMaximized && fOptions.testFlag(TPanelOption::poMoveable);
}

bool TCustomCaptionPanel::CanResize() const {
  return fStatus == TWindowState::wsNormal && fOptions.testFlag(TPanelOption::poSizeable);
}

void TCustomCaptionPanel::RefreshCaption() {
  fText = fCaption;
  // Neither the minimum size nor the buttons depend on the caption, so a repaint will do.
  fHeaderArea->update();
}

void TCustomCaptionPanel::SetCaption(const QString& Value) {
  fCaption = Value;
  RefreshCaption();
}

void TCustomCaptionPanel::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  RefreshCaption();
}

void TCustomCaptionPanel::SetImages(TCustomImageList* Value) {
  // The panel does not own the list. Null is allowed and takes the icon away, which is why size
  // and layout are redone.
  fImages = Value;
  ComputeMinSize();
  LayoutHeader();
}

void TCustomCaptionPanel::SetImageIndex(int Value) {
  fImageIndex = Value;
  ComputeMinSize();
  LayoutHeader();
}

void TCustomCaptionPanel::SetRedFrame(bool Value) {
  if (Value == RedFrame()) return;
  if (Value) {
    fRedFrameRect = new detail::TRedFrame(this);
    // A child added to a parent already on screen stays hidden until it is shown.
    fRedFrameRect->show();
    fRedFrameRect->raise();
  } else {
    delete fRedFrameRect;
    // RedFrame and LayoutHeader test this pointer, so it must not outlive the widget.
    fRedFrameRect = nullptr;
  }
  InvalidateFrame();
}

void TCustomCaptionPanel::UpdateClientColor() {
  if (Color() != 0) {
    SetClientFill(Argb(Color()));
    return;
  }
  // Without a colour of its own the panel takes one from the nearest ancestor that is a coloured
  // TBorderPanel or a window. The window test comes first, so a window always gives its palette
  // colour and ends the search.
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    if (p->isWindow()) {
      SetClientFill(p->palette().color(QPalette::Window));
      return;
    }
    if (auto* panel = qobject_cast<TBorderPanel*>(p); panel && panel->Color() != 0) {
      SetClientFill(Argb(panel->Color()));
      return;
    }
  }
  SetClientFill(QColor());
}

void TCustomCaptionPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF all(rect());
  // The highlight colour fills everything and the client area is painted over it, so it remains
  // visible in the padding band and behind the header.
  painter.fillRect(all, Argb(Highlighted() ? kLightSkyBlue : kLightBlue));
  if (BorderStyle() == TBorderStyle::bsSingle) {
    painter.setPen(QColor(0x69, 0x69, 0x69));
    painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (ClientFill().isValid()) painter.fillRect(ClientRectF(), ClientFill());
}

QRectF TCustomCaptionPanel::NormalRect() const {
  const QRectF c = BoundsRect();
  switch (fStatus) {
    case TWindowState::wsNormal: return c;
    case TWindowState::wsMaximized: return fNormalRect;
    // fClientSize includes the header. A panel 200 high with 16 of padding and a header of 21
    // remembers 163 + 21 = 184; minimized to 37 its border is still 37 - 0 - 21 = 16, which gives
    // 200 again. The position is the current one, so a move made while minimized counts.
    case TWindowState::wsMinimized: {
      // The extent Restore gives back: the border with the remembered client size.
      QRectF r = c;
      const QRectF client = ClientRectF();
      if (fHeader->Position() == THeaderPosition::hpTop)
        r.setHeight(height() - client.height() - HeaderThickness() + fClientSize);
      else
        r.setWidth(width() - client.width() - HeaderThickness() + fClientSize);
      return r;
    }
  }
  return c;
}

void TCustomCaptionPanel::SetStatus(TWindowState Value) {
  if (Value == fStatus) return;
  fResizing = true;
  // Clears the flag on every way out, including an exception from a handler.
  const rtl::ScopeGuard resetResizing([this] { fResizing = false; });
  const QRectF c = BoundsRect();
  // Used when there is no visible parent: maximizing then proposes the present size at the origin.
  QRectF m(0, 0, width(), height());
  if (QWidget* parent = parentWidget(); parent && parent->isVisible())
    m = QRectF(parent->rect()).marginsRemoved(QMarginsF(parent->contentsMargins()));
  const bool top = fHeader->Position() == THeaderPosition::hpTop;
  const qreal thickness = HeaderThickness();
  const QRectF client = ClientRectF();
  const qreal border = top ? height() - client.height() - thickness : width() - client.width() - thickness;
  // Saved only on leaving the normal state, so going from maximized to minimized keeps the
  // original bounds for a later Restore.
  if (fStatus == TWindowState::wsNormal) {
    fNormalRect = c;
    fClientSize = (top ? client.height() : client.width()) + thickness;
  }
  const auto resize = [&](QRectF r, qreal s) {
    const qreal extent = std::max(border + s, top ? fMinWinSize.height() : fMinWinSize.width());
    if (top) {
      // A panel resting on the lower edge of the work area stays there. With its bottom at 600,
      // collapsing from 200 to 37 moves the top from 400 to 563, and restoring brings it back to
      // 400.
      if (r.bottom() == m.bottom()) r.setTop(r.bottom() - extent);
      else r.setHeight(extent);
    } else {
      if (r.right() == m.right()) r.setLeft(r.right() - extent);
      else r.setWidth(extent);
    }
    return r;
  };
  QRectF r = c;
  const qreal collapsed = fHeader->HeaderSize();
  switch (Value) {
    case TWindowState::wsMinimized:
      // From the maximized state the saved normal bounds are collapsed, so the strip does not keep
      // the maximized width.
      r = resize(fStatus == TWindowState::wsNormal ? c : fNormalRect, collapsed);
      break;
    case TWindowState::wsMaximized: r = m; break;
    case TWindowState::wsNormal:
      // A minimized panel opens where it now stands, as it may have been dragged; a maximized one
      // returns to its saved bounds.
      r = fStatus == TWindowState::wsMinimized ? resize(c, fClientSize) : fNormalRect;
      break;
  }
  fStatus = Value;
  // The window's own correction sees the new state (a sheet fills its work
  // area for a maximized window); it does not snap while Resizing is set.
  DoAdjust(r);
  SetBounds(r);
  InvalidateFrame();
  // The maximize and minimize glyphs depend on the state.
  for (TCaptionButton* button : fButtons) button->update();
}

void TCustomCaptionPanel::Close() {
  TCloseAction action = TCloseAction::caFree;
  DoClose(action);
  switch (action) {
    case TCloseAction::caHide: setVisible(false); break;
    case TCloseAction::caFree:
      // A panel waiting for deletion must not go on holding the mouse grab.
      if (QWidget::mouseGrabber() == this) releaseMouse();
      // Close can be running inside the click of one of the panel's own buttons, so deleting at
      // once would destroy the sender of that signal.
      deleteLater();
      break;
    case TCloseAction::caMinimize: Minimize(); break;
    case TCloseAction::caNone: break;
  }
}

void TCustomCaptionPanel::DoClose(TCloseAction& Action) {
  if (fOnClose) fOnClose(this, Action);
}

// Serves both state changes and drags, which arrive through AdjustBounds. The handler edits the
// bounds in place.
void TCustomCaptionPanel::DoAdjust(QRectF& Bounds) {
  if (fOnAdjust) fOnAdjust(this, Bounds);
}

void TCustomCaptionPanel::Flash(bool Start) {
  // Drops a running timer, so a second Flash(true) starts the count afresh.
  fFlashTimer.reset();
  if (!Start) {
    if (fFlashCount > 0) {
      fFlashCount = 0;
      InvalidateFrame();
      update();
    }
    return;
  }
  fFlashTimer = std::make_unique<QTimer>();
  fFlashTimer->setInterval(kFlashInterval);
  connect(fFlashTimer.get(), &QTimer::timeout, this, [this] { FlashStep(); });
  // The first step follows at once. An active panel goes from 6 to 5, which is odd, and dims
  // immediately; an inactive one goes from 5 to 4 and first lights up at 3, one interval later.
  // Both end at 0 with their usual look.
  fFlashCount = Activity() == TActivity::acComplete ? 6 : 5;
  FlashStep();
  // The step above leaves 5 or 4, never 0, so the timer is still owned here.
  fFlashTimer->start();
}

void TCustomCaptionPanel::FlashStep() {
  if (fFlashCount <= 0) return;
  if (--fFlashCount == 0 && fFlashTimer) {
    // Freed after its own signal has returned.
    QTimer* timer = fFlashTimer.release();
    timer->stop();
    timer->deleteLater();
  }
  update();
  for (TCaptionButton* button : fButtons) button->update();
}

void TCustomCaptionPanel::ButtonClicked(THeaderButton Kind) {
  // Done before the test below, so a click that has no other effect can still give the panel the
  // focus.
  if (!hasFocus() && CanFocus(this)) setFocus(Qt::MouseFocusReason);
  // Needed although a disabled band disables its buttons, because this method can also be called
  // directly.
  if (!fHeader->Enabled()) return;
  switch (Kind) {
    case THeaderButton::hbClose: Close(); break;
    case THeaderButton::hbMaximize: fStatus == TWindowState::wsMaximized ? Restore() : Maximize(); break;
    case THeaderButton::hbMinimize: fStatus == TWindowState::wsMinimized ? Restore() : Minimize(); break;
  }
}

void TCustomCaptionPanel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && IconHit(Event->position())) {
    // A press on the icon never starts a drag.
    fIconPressed = true;
    QWidget::mousePressEvent(Event);
    // TWinControl sends this signal in its own press handler, which is passed over here to avoid
    // the drag.
    emit MouseActivate();
    return;
  }
  fIconPressed = false;
  TCustomActiveControl::mousePressEvent(Event);
}

void TCustomCaptionPanel::mouseReleaseEvent(QMouseEvent* Event) {
  TCustomActiveControl::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  // A click counts only when both press and release fall on the icon.
  const bool iconClick = fIconPressed && IconHit(Event->position());
  // Cleared before the handler runs, so no old press is left whatever the handler does.
  fIconPressed = false;
  if (iconClick && fHeader->Visible() && fHeader->Enabled() && fOnIconClick) fOnIconClick(this);
}

void TCustomCaptionPanel::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  // A double click on the icon closes the panel only if the close button is offered and no icon
  // handler is set. It never goes on to maximize or restore.
  if (IconHit(Event->position())) {
    if (fHeader->Visible() && fHeader->Enabled() && fHeader->Buttons().testFlag(THeaderButton::hbClose) &&
        !fOnIconClick)
      Close();
    return;
  }
  if (fStatus != TWindowState::wsNormal)
    Restore();
  else if (fHeader->Buttons().testFlag(THeaderButton::hbMaximize))
    Maximize();
}

}  // namespace controls
