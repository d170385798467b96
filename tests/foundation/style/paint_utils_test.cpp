/*
 * Runs two painting helpers against a QPainter on an in-memory QImage: shortening is judged by the
 * returned string, stretching by a pixel left in the image. Box widths come from the painter's own
 * font metrics, so the expected cuts are not tied to fixed pixel sizes.
 */
#include "foundation/style/paint_utils.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "foundation/qt_app_helpers.h"
#include "vyx_test.h"

TEST(ShortenWithEllipsis, CutsToTheLongestFittingPrefix) {
  EnsureQtApplication();
  QImage image(200, 100, QImage::Format_ARGB32);
  QPainter painter(&image);
  const QFontMetricsF metrics(painter.font());
  const QString text = QStringLiteral("Sberbank of Russia");
  const double full = std::ceil(metrics.horizontalAdvance(text));
  const QRectF wide(0, 0, full, 20);
  const QRectF narrow(0, 0, std::ceil(metrics.horizontalAdvance(QStringLiteral("Sber..."))), 20);

  EXPECT_EQ(foundation::ShortenWithEllipsis(text, &painter, wide, false), text);
  EXPECT_EQ(foundation::ShortenWithEllipsis(text, &painter, narrow, false), "Sber...");
  // In a one-pixel box the first character survives: a lone one comes back without dots, a longer
  // text as that character plus dots.
  EXPECT_EQ(foundation::ShortenWithEllipsis(QStringLiteral("W"), &painter, QRectF(0, 0, 1, 1), false), "W");
  EXPECT_EQ(foundation::ShortenWithEllipsis(text, &painter, QRectF(0, 0, 1, 1), false), "S...");
  // Wrapped, the height decides: two lines fit in twice the line height.
  const QRectF twoLines(0, 0, narrow.width() * 1.5, std::ceil(metrics.lineSpacing() * 2) + 1);
  const QString wrapped = foundation::ShortenWithEllipsis(text, &painter, twoLines, true);
  EXPECT_TRUE(wrapped.endsWith(QStringLiteral("...")) || wrapped == text) << wrapped.toStdString();
  // Seven is the length of "Sber...", so wrapping has to keep more text.
  EXPECT_GT(wrapped.size(), 7);
}

TEST(DrawBitmapInRect, StretchesOpaque) {
  EnsureQtApplication();
  QPixmap red(2, 2);
  red.fill(Qt::red);
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setOpacity(0.2);
  foundation::DrawBitmapInRect(&painter, red, QRectF(0, 0, 10, 10));
  EXPECT_DOUBLE_EQ(painter.opacity(), 0.2);
  painter.end();
  // Pure red despite the painter's 0.2 opacity; the far corner shows the 2x2 bitmap was stretched.
  EXPECT_EQ(image.pixel(9, 9), QColor(Qt::red).rgb());
}
