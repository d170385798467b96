/*
 * Picks a display for a point or rectangle and fits rectangles into its work area. Queries go
 * through Displays, which asks the installed service or else Qt, so nothing is cached between
 * calls. Choosing goes by the full bounds; the work area matters only for the result.
 */
#include "forms/displays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

namespace forms {

namespace {

TDisplayService& Service() {
  static TDisplayService service;
  return service;
}

// Widened to 64 bits before multiplying, so large rectangles cannot overflow int.
qint64 Area(const QRect& R) { return R.isEmpty() ? 0 : qint64(R.width()) * R.height(); }

qint64 DistanceSquared(const QRect& R, const QPoint& P) {
  // The right edge is exclusive, hence the + 1: for a display from 0 to 1920, x = 1919 is at
  // distance 0 and x = 1920 at 1.
  const qint64 dx = P.x() < R.x() ? R.x() - P.x() : (P.x() >= RectRight(R) ? P.x() - RectRight(R) + 1 : 0);
  const qint64 dy = P.y() < R.y() ? R.y() - P.y() : (P.y() >= RectBottom(R) ? P.y() - RectBottom(R) + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

void SetDisplayService(TDisplayService S) { Service() = std::move(S); }

QList<TDisplay> Displays() {
  if (Service()) return Service()();
  QList<TDisplay> list;
  for (QScreen* screen : QGuiApplication::screens()) list << TDisplay{screen->geometry(), screen->availableGeometry()};
  return list;
}

int DisplayIndexAt(const QPoint& P) {
  const QList<TDisplay> displays = Displays();
  int best = -1;
  qint64 bestDistance = LLONG_MAX;
  for (int i = 0; i < displays.size(); ++i) {
    const qint64 d = DistanceSquared(displays[i].Bounds, P);
    // A strict comparison, so of equally near displays the first in the list wins.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int DisplayIndexOf(const QRect& R) {
  const QList<TDisplay> displays = Displays();
  int best = -1;
  qint64 bestArea = 0;
  for (int i = 0; i < displays.size(); ++i) {
    const qint64 a = Area(displays[i].Bounds.intersected(R));
    // Starting from 0, displays that share no area never count, which leaves -1 for the fallback
    // to the centre.
    if (a > bestArea) {
      best = i;
      bestArea = a;
    }
  }
  return best >= 0 ? best : DisplayIndexAt(R.center());
}

QRect WorkAreaAt(const QPoint& P) {
  const int i = DisplayIndexAt(P);
  return i < 0 ? QRect() : Displays().at(i).WorkArea;
}

QRect WorkAreaOf(const QRect& R) {
  const int i = DisplayIndexOf(R);
  return i < 0 ? QRect() : Displays().at(i).WorkArea;
}

QRect FormBounds(const QWidget* Form) { return QRect(Form->pos(), Form->size()); }

void SetFormBounds(QWidget* Form, const QRect& R) {
  Form->move(R.topLeft());
  Form->resize(R.size());
}

QRect FitRectToDisplay(const QRect& Rect, const QPoint& Point, bool Shrink) {
  const QRect w = WorkAreaAt(Point);
  int left = Rect.x(), top = Rect.y(), width = Rect.width(), height = Rect.height();
  if (Shrink && w.width() < width) width = w.width();
  if (Shrink && w.height() < height) height = w.height();
  // Tests the original right edge but subtracts the possibly shrunk width. With a work area from 0
  // to 1920, a rectangle at 1800 that is 300 wide moves to 1620. Without Shrink, one wider than
  // the work area can end up starting left of it.
  if (RectRight(Rect) > RectRight(w))
    left = RectRight(w) - width;
  else if (left < w.x())
    left = w.x();
  if (RectBottom(Rect) > RectBottom(w))
    top = RectBottom(w) - height;
  else if (top < w.y())
    top = w.y();
  return QRect(left, top, width, height);
}

}  // namespace forms
