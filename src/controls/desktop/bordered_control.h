// Window-like behaviour on plain widgets: TWinControl is dragged by its body
// and resized by the band its padding (the contents margins) makes; the
// bordered control adds a border style and a client colour. The caption
// panels and the desktop's windows derive from these.
// User-interface thread only.
#pragma once

#include "foundation/style/color_text.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace controls {

using foundation::TAlphaColor;

enum class THitTestPressed {
  htpNone,
  htpLeftTopCorner,
  htpLeftBottomCorner,
  htpRightTopCorner,
  htpRightBottomCorner,
  htpLeftSide,
  htpTopSide,
  htpRightSide,
  htpBottomSide,
};

// The border zone of the padding band under a point of the control: corners
// first (left-top, left-bottom, right-top, right-bottom), then the sides
// (left, right, top, bottom); none inside the band's inner rectangle.
THitTestPressed HitTestBand(const QRectF& Local, const QMargins& Padding, const QPointF& Point);
// PressedBounds with the edges of Zone moved by Offset, as a resize does.
QRectF ResizeByZone(const QRectF& PressedBounds, THitTestPressed Zone, const QPointF& Offset);

class TWinControl : public QWidget {
  Q_OBJECT

public:
  explicit TWinControl(QWidget* Parent = nullptr);
  ~TWinControl() override;

  bool IsDragging = false;
  bool IsResizing = false;
  // The press in the control's coordinates and in absolute ones, and the
  // control's rectangle in absolute coordinates at the press.
  QPointF DragOffset;
  QPointF PressedPos;
  QRectF PressedBoundsRect;

  THitTestPressed HitTestPressed() const { return fHitTestPressed; }

  virtual bool CanMove() const { return false; }
  virtual bool CanResize() const { return false; }
  // Gets the proposed size; false refuses it (the size stays as it is).
  virtual bool SizeConstraint(qreal& Width, qreal& Height) { return true; }
  // The local rectangle less the padding.
  virtual QRectF ClientRectF() const;

  QMargins Padding() const { return contentsMargins(); }
  void SetPadding(int Value) { setContentsMargins(Value, Value, Value, Value); }

  // The control's rectangle in its parent's coordinates.
  QRectF BoundsRect() const { return QRectF(geometry()); }
  // Applies bounds in the parent's coordinates, the size passed through SizeConstraint.
  void SetBounds(const QRectF& Bounds);

signals:
  // Sent with any button pressed on the control, before it acts on the press.
  void MouseActivate();

protected:
  // Bounds proposed by a drag or a resize, in the parent's coordinates,
  // before they are applied; nothing here.
  virtual void AdjustBounds(QRectF& Bounds) {}

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  void SetHoverZone(THitTestPressed Zone);

  THitTestPressed fHitTestPressed = THitTestPressed::htpNone;
};

enum class TBorderStyle { bsNone, bsSingle };

class TCustomBorderedControl : public TWinControl {
  Q_OBJECT

public:
  explicit TCustomBorderedControl(QWidget* Parent = nullptr);

  // 0 is no colour: the client area is left unfilled.
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // "PanelStyle" for a single border, "backgroundstyle" without one.
  const QString& StyleLookup() const { return fStyleLookup; }
  // The fill of the client area; invalid when it is left unfilled.
  QColor ClientFill() const { return fClientFill; }

  bool Focused() const { return hasFocus(); }
  // Repaints the four strips between the local and the client rectangle.
  void InvalidateFrame();

protected:
  virtual void UpdateBorder();
  virtual void UpdateClientColor();
  void SetClientFill(const QColor& Value);

  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  TAlphaColor fColor = 0;
  TBorderStyle fBorderStyle = TBorderStyle::bsSingle;
  QString fStyleLookup;
  QColor fClientFill;
};

// The published bordered panel.
class TBorderPanel : public TCustomBorderedControl {
  Q_OBJECT

public:
  using TCustomBorderedControl::TCustomBorderedControl;
};

}  // namespace controls
