/*
 * Provides a widget that the mouse can move by its inside or resize by the band of its margins,
 * and a bordered panel built on it. A press decides between the two and stores the pointer
 * position and bounds in global coordinates. Each move computes new bounds from that stored start,
 * passes them to AdjustBounds and applies them through SetBounds, until the left button is
 * released. Outside a gesture, mouse moves only choose the resize zone and its cursor.
 */
#include "controls/desktop/bordered_control.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace controls {

THitTestPressed HitTestBand(const QRectF& Local, const QMargins& Padding, const QPointF& P) {
  const qreal l = Local.left(), t = Local.top(), r = Local.right(), b = Local.bottom();
  const qreal pl = Padding.left(), pt = Padding.top(), pr = Padding.right(), pb = Padding.bottom();
  // Left and top edges belong to a zone, right and bottom edges do not, so neighbouring zones
  // never share a point. In a 100 by 50 area with padding 4, (3, 3) is the left top corner, (4, 3)
  // the top side and (100, 10) no zone. Zero padding leaves every zone empty.
  const auto in = [&P](qreal x0, qreal y0, qreal x1, qreal y1) {
    return P.x() >= x0 && P.x() < x1 && P.y() >= y0 && P.y() < y1;
  };
  if (in(l, t, l + pl, t + pt)) return THitTestPressed::htpLeftTopCorner;
  if (in(l, b - pb, l + pl, b)) return THitTestPressed::htpLeftBottomCorner;
  if (in(r - pr, t, r, t + pt)) return THitTestPressed::htpRightTopCorner;
  if (in(r - pr, b - pb, r, b)) return THitTestPressed::htpRightBottomCorner;
  if (in(l, t + pt, l + pl, b - pb)) return THitTestPressed::htpLeftSide;
  if (in(r - pr, t + pt, r, b - pb)) return THitTestPressed::htpRightSide;
  if (in(l + pl, t, r - pr, t + pt)) return THitTestPressed::htpTopSide;
  if (in(l + pl, b - pb, r - pr, b)) return THitTestPressed::htpBottomSide;
  return THitTestPressed::htpNone;
}

QRectF ResizeByZone(const QRectF& Pressed, THitTestPressed Zone, const QPointF& Offset) {
  // Only the edges named by the zone move; the opposite ones stay put. Dragging the left side of a
  // rectangle from 10 to 110 by 20 gives 30 to 110. There is no lower limit here: dragging it by
  // 120 gives a width of -20.
  QRectF r = Pressed;
  const qreal dx = Offset.x(), dy = Offset.y();
  switch (Zone) {
    case THitTestPressed::htpLeftTopCorner: r.setLeft(r.left() + dx); r.setTop(r.top() + dy); break;
    case THitTestPressed::htpLeftBottomCorner: r.setLeft(r.left() + dx); r.setBottom(r.bottom() + dy); break;
    case THitTestPressed::htpRightTopCorner: r.setRight(r.right() + dx); r.setTop(r.top() + dy); break;
    case THitTestPressed::htpRightBottomCorner: r.setRight(r.right() + dx); r.setBottom(r.bottom() + dy); break;
    case THitTestPressed::htpLeftSide: r.setLeft(r.left() + dx); break;
    case THitTestPressed::htpRightSide: r.setRight(r.right() + dx); break;
    case THitTestPressed::htpTopSide: r.setTop(r.top() + dy); break;
    case THitTestPressed::htpBottomSide: r.setBottom(r.bottom() + dy); break;
    case THitTestPressed::htpNone: break;
  }
  return r;
}

// Without tracking, Qt reports moves only while a button is held, and the hover cursor would not
// follow the pointer.
TWinControl::TWinControl(QWidget* Parent) : QWidget(Parent) { setMouseTracking(true); }

TWinControl::~TWinControl() = default;

QRectF TWinControl::ClientRectF() const {
  return QRectF(rect()).marginsRemoved(QMarginsF(contentsMargins()));
}

namespace {
// Bounds may come from a saved desktop: they are kept where Qt's integer
// geometry cannot overflow (a widget is at most QWIDGETSIZE_MAX wide).
int SafeCoordinate(qreal Value, qreal Low) {
  // Tested first because clamp passes NaN through, and rounding it to an integer is undefined.
  if (std::isnan(Value)) return 0;
  return qRound(std::clamp(Value, Low, qreal(QWIDGETSIZE_MAX)));
}
}  // namespace

void TWinControl::SetBounds(const QRectF& Bounds) {
  qreal w = Bounds.width(), h = Bounds.height();
  QSize size = this->size();
  // When SizeConstraint returns false the current size stays, but the new position is still
  // applied. Sizes are clamped from zero, positions from a negative limit, since a widget may lie
  // left of or above its parent.
  if (SizeConstraint(w, h)) size = QSize(SafeCoordinate(w, 0), SafeCoordinate(h, 0));
  const qreal low = -qreal(QWIDGETSIZE_MAX);
  setGeometry(QRect(QPoint(SafeCoordinate(Bounds.left(), low), SafeCoordinate(Bounds.top(), low)), size));
}

void TWinControl::SetHoverZone(THitTestPressed Zone) {
  // Kept for the next press, which resizes by the zone last hovered.
  fHitTestPressed = Zone;
  switch (Zone) {
    case THitTestPressed::htpLeftTopCorner:
    case THitTestPressed::htpRightBottomCorner: setCursor(Qt::SizeFDiagCursor); break;
    case THitTestPressed::htpLeftBottomCorner:
    case THitTestPressed::htpRightTopCorner: setCursor(Qt::SizeBDiagCursor); break;
    case THitTestPressed::htpLeftSide:
    case THitTestPressed::htpRightSide: setCursor(Qt::SizeHorCursor); break;
    case THitTestPressed::htpTopSide:
    case THitTestPressed::htpBottomSide: setCursor(Qt::SizeVerCursor); break;
    case THitTestPressed::htpNone: unsetCursor(); break;
  }
}

void TWinControl::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  // Sent for every button and before the checks below, so a control that can neither move nor
  // resize still reports the press.
  emit MouseActivate();
  if (Event->button() != Qt::LeftButton || !(CanMove() || CanResize())) return;
  const QPointF p = Event->position();
  const QRectF local(rect());
  const bool inBand = local.contains(p) && !local.marginsRemoved(QMarginsF(contentsMargins())).contains(p);
  DragOffset = p;
  // The two flags exclude each other. A press in the band of a control that cannot resize starts
  // nothing, even if it can move.
  IsResizing = inBand && CanResize();
  IsDragging = !inBand && CanMove();
  // A press that no hover preceded (a touch, a synthetic event) finds its zone here.
  if (IsResizing && fHitTestPressed == THitTestPressed::htpNone)
    fHitTestPressed = HitTestBand(local, contentsMargins(), p);
  // Global coordinates are needed because the widget moves under the pointer, which would shift
  // local positions during the drag.
  PressedPos = Event->globalPosition();
  PressedBoundsRect = QRectF(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size()));
}

void TWinControl::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  if (!IsDragging && !IsResizing) {
    SetHoverZone(CanResize() ? HitTestBand(QRectF(rect()), contentsMargins(), Event->position())
                             : THitTestPressed::htpNone);
    return;
  }
  // Measured from the press, not from the previous move, so rounding and adjustments do not add
  // up. Pressed at (500, 300) with the corner at (200, 100), a pointer at (530, 310) puts the
  // corner at (230, 110).
  const QPointF offset = Event->globalPosition() - PressedPos;
  QRectF r = IsResizing ? ResizeByZone(PressedBoundsRect, fHitTestPressed, offset)
                        : PressedBoundsRect.translated(offset);
  // A child's geometry is relative to its parent, while a top-level widget's is already global.
  // Only the corner is converted; the size is unchanged.
  if (QWidget* parent = parentWidget()) r.moveTopLeft(QPointF(parent->mapFromGlobal(r.topLeft())));
  AdjustBounds(r);
  SetBounds(r);
}

void TWinControl::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  IsDragging = false;
  IsResizing = false;
  // Cleared without SetHoverZone, so the cursor keeps its shape until the next move or leave sets
  // it.
  fHitTestPressed = THitTestPressed::htpNone;
}

void TWinControl::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  // During a resize the zone must survive the pointer leaving; with htpNone, ResizeByZone would
  // return the bounds unchanged.
  if (!IsDragging && !IsResizing) SetHoverZone(THitTestPressed::htpNone);
}

TCustomBorderedControl::TCustomBorderedControl(QWidget* Parent) : TWinControl(Parent) {
  SetPadding(1);
  // Needed for the initial style name, because SetBorderStyle returns early when given the style
  // already set.
  UpdateBorder();
}

void TCustomBorderedControl::SetColor(TAlphaColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  UpdateClientColor();
}

void TCustomBorderedControl::SetBorderStyle(TBorderStyle Value) {
  if (Value == fBorderStyle) return;
  fBorderStyle = Value;
  UpdateBorder();
}

void TCustomBorderedControl::UpdateBorder() {
  fStyleLookup = fBorderStyle == TBorderStyle::bsSingle ? QStringLiteral("PanelStyle") : QStringLiteral("backgroundstyle");
  update();
}

void TCustomBorderedControl::UpdateClientColor() {
  // Zero means no fill: the invalid colour makes paintEvent skip the client area. Other values
  // keep their alpha.
  SetClientFill(fColor == 0 ? QColor() : QColor::fromRgba(fColor));
}

void TCustomBorderedControl::SetClientFill(const QColor& Value) {
  fClientFill = Value;
  update();
}

void TCustomBorderedControl::InvalidateFrame() {
  const QRect all = rect();
  // Repaints four strips around the client area and leaves its inside alone. QRect's right and
  // bottom are the last pixels inside, hence the added ones. For a 100 by 50 control with margins
  // of 1, the client spans 1 to 98 and 1 to 48, so the bottom strip is row 49 and the right strip
  // column 99.
  const QRect client = ClientRectF().toAlignedRect();
  update(QRect(all.left(), all.top(), all.width(), client.top() - all.top()));
  update(QRect(all.left(), client.bottom() + 1, all.width(), all.bottom() - client.bottom()));
  update(QRect(all.left(), client.top(), client.left() - all.left(), client.height()));
  update(QRect(client.right() + 1, client.top(), all.right() - client.right(), client.height()));
}

bool TCustomBorderedControl::event(QEvent* Event) {
  const bool result = TWinControl::event(Event);
  if (Event->type() == QEvent::ParentChange) UpdateClientColor();
  return result;
}

void TCustomBorderedControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fClientFill.isValid()) painter.fillRect(ClientRectF(), fClientFill);
  if (fBorderStyle == TBorderStyle::bsSingle) {
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    // The half-pixel inset keeps the one-pixel line inside the widget: at 100 by 50 it runs from
    // 0.5 to 99.5 across and 0.5 to 49.5 down.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

}  // namespace controls
