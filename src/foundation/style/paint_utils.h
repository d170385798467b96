// Painting helpers of cells and captions: a text cut with "..." to fit a
// rectangle, and a picture stretched into one. User-interface thread only.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QPixmap;

namespace foundation {

// The text unchanged when it has fewer than two characters or fits the
// rectangle in the painter's font (wrapped: by height, else by width); else
// its first n characters and "..." for the largest n that fits, at least 1.
QString ShortenWithEllipsis(const QString& Text, QPainter* Canvas, const QRectF& Rect, bool WordWrap);
// The whole picture stretched into the rectangle, opaque, without smoothing.
void DrawBitmapInRect(QPainter* Canvas, const QPixmap& Bitmap, const QRectF& Rect);

}  // namespace foundation
