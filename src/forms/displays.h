// The displays a form may lie on, with their work areas (the part not taken
// by panels and task bars), and the placement rules over them: which display
// holds a point, a rectangle or a form, and fitting a pop-up onto its display.
// The list comes from Qt's screens unless a test or the desktop shell installs
// its own. User-interface thread only.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

namespace forms {

struct TDisplay {
  QRect Bounds;
  QRect WorkArea;
};

using TDisplayService = std::function<QList<TDisplay>()>;
// None restores Qt's screens.
void SetDisplayService(TDisplayService Service);
QList<TDisplay> Displays();

// Rectangles here have an exclusive right and bottom edge, as the placement
// arithmetic expects: Right = Left + Width.
inline int RectRight(const QRect& R) { return R.x() + R.width(); }
inline int RectBottom(const QRect& R) { return R.y() + R.height(); }

// The display holding the point, else the nearest one; -1 with no display.
int DisplayIndexAt(const QPoint& P);
// The display sharing the largest area with the rectangle, else the one
// nearest to its centre; -1 with no display.
int DisplayIndexOf(const QRect& R);
// The work area of the display under a point / of a rectangle; empty when
// there is no display.
QRect WorkAreaAt(const QPoint& P);
QRect WorkAreaOf(const QRect& R);

// A form's outer bounds, and setting them, in the form of the placement rules.
QRect FormBounds(const QWidget* Form);
void SetFormBounds(QWidget* Form, const QRect& R);

// Moves a pop-up's rectangle onto the work area of the display under Point:
// the right edge is pulled in first, else the left edge out; the same for the
// bottom and the top. The size stays, except that with Shrink a rectangle
// larger than the work area takes the work area's width or height.
QRect FitRectToDisplay(const QRect& Rect, const QPoint& Point, bool Shrink);

}  // namespace forms
