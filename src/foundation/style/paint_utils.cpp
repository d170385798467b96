/*
 * Shortens text by measuring it in the painter's current font, and draws a pixmap over a whole
 * rectangle. Both borrow the painter; the drawing helper puts back the opacity and smoothing it
 * changes.
 */
#include "foundation/style/paint_utils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace foundation {

namespace {

bool Fits(const QString& Text, const QFontMetricsF& Metrics, const QRectF& Rect, bool WordWrap) {
  if (WordWrap) {
    const QRectF bounds = Metrics.boundingRect(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text);
    return std::ceil(bounds.height()) <= Rect.height();
  }
  return std::ceil(Metrics.horizontalAdvance(Text)) <= Rect.width();
}

}  // namespace

QString ShortenWithEllipsis(const QString& Text, QPainter* Canvas, const QRectF& Rect, bool WordWrap) {
  const QFontMetricsF metrics(Canvas->font());
  if (Text.size() < 2 || Fits(Text, metrics, Rect, WordWrap)) return Text;
  QString candidate;
  // Tries one character fewer each time, so the first fit is the longest. "Hello" goes through
  // "Hell..." and "Hel..." down to "H...", which is returned even when it is too wide.
  for (qsizetype n = Text.size() - 1; n >= 1; --n) {
    candidate = Text.left(n) + QLatin1String("...");
    if (Fits(candidate, metrics, Rect, WordWrap)) break;
  }
  return candidate;
}

void DrawBitmapInRect(QPainter* Canvas, const QPixmap& Bitmap, const QRectF& Rect) {
  const QPainter::RenderHints hints = Canvas->renderHints();
  const qreal opacity = Canvas->opacity();
  Canvas->setRenderHint(QPainter::SmoothPixmapTransform, false);
  Canvas->setOpacity(1);
  Canvas->drawPixmap(Rect, Bitmap, QRectF(Bitmap.rect()));
  Canvas->setOpacity(opacity);
  // Only this hint was changed, so only this one is put back.
  Canvas->setRenderHint(QPainter::SmoothPixmapTransform, hints.testFlag(QPainter::SmoothPixmapTransform));
}

}  // namespace foundation
