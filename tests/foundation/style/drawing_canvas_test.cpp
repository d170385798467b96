/*
 * Draws on small images through the canvas and then inspects single pixels. A canvas works on a
 * QPainter, which in turn paints on a QImage, so the canvas has to go first and the painter has to
 * end before the image is read. The tests fix which shapes are smoothed, whether pen or brush
 * gives the colour, how text is placed and how far clipping reaches. Smoothing shows up as pixels
 * that match neither the ink nor the background.
 */
#include "foundation/style/drawing_canvas.h"
#include "foundation/style/painter_canvas.h"

#include "foundation/qt_app_helpers.h"
#include "rtl/command_line.h"
#include "vyx_test.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace foundation;

// Laid out as 0xAARRGGBB like QRgb, so a cast is enough to compare these with pixels.
constexpr TAlphaColor kRed = 0xFFFF0000u;
constexpr TAlphaColor kBlue = 0xFF0000FFu;
constexpr TAlphaColor kGreen = 0xFF00FF00u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// A white image, a painter on it and a canvas over the painter.
struct Surface {
  // The order of the members matters: they are destroyed in reverse, canvas before painter and
  // painter before image.
  QImage image;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<TDJCustomCanvas> canvas;
  // The comma expression ensures the application before the image is built, still within the
  // initialiser list.
  explicit Surface(int Width = 40, int Height = 40, bool Monochrome = false)
      : image((EnsureQtApplication(), Width), Height, QImage::Format_ARGB32) {
    // A new QImage has undefined contents, so it needs a fill before pixels can be compared.
    image.fill(kWhite);
    painter = std::make_unique<QPainter>(&image);
    canvas = CreateCanvas(painter.get(), QRect(0, 0, Width, Height), Monochrome);
  }
  // Ends the drawing. The canvas pointer is null afterwards, so nothing more can be drawn, and the
  // result refers to a member and is valid no longer than the Surface.
  const QImage& Done() {
    canvas.reset();
    painter->end();
    return image;
  }
};

// Pixels that are neither of the two colours: what antialiasing leaves at the edges.
int BlendedPixels(const QImage& Image, QRgb A, QRgb B) {
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QRgb p = Image.pixel(x, y);
      if (p != A && p != B) ++n;
    }
  return n;
}

// The smallest rectangle around every pixel that is not white.
QRect Ink(const QImage& Image) {
  // Starts as a null rectangle, which leaves the other operand unchanged when united. An image
  // without ink therefore gives an empty result.
  QRect box;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixel(x, y) != kWhite) box |= QRect(x, y, 1, 1);
  return box;
}

// Horizontal and vertical lines colour exactly one row or column: the line at y = 5 leaves rows 4
// and 6 white. Smoothing is switched on for the oblique line alone, as Antialiased() is false
// again right after it.
TEST(DrawingCanvas, StraightLinesAreCrispAndObliqueLinesSmoothed) {
  Surface straight;
  straight.canvas->InitPen(kRed);
  straight.canvas->Line(2, 5, 30, 5);
  straight.canvas->VLine(20, 10, 30);
  // VLine moves the pen to the line's end, as LineTo does.
  EXPECT_EQ(straight.canvas->PenPos(), QPoint(20, 30));
  EXPECT_FALSE(straight.canvas->Antialiased());
  const QImage& a = straight.Done();
  EXPECT_EQ(a.pixel(15, 5), QRgb(kRed));
  EXPECT_EQ(a.pixel(15, 4), kWhite);
  EXPECT_EQ(a.pixel(15, 6), kWhite);
  EXPECT_EQ(a.pixel(20, 25), QRgb(kRed));
  EXPECT_EQ(a.pixel(35, 5), kWhite);
  EXPECT_EQ(BlendedPixels(a, kWhite, kRed), 0);

  Surface oblique;
  oblique.canvas->InitPen(kRed);
  oblique.canvas->MoveTo(0, 0);
  oblique.canvas->LineTo(39, 17);
  EXPECT_FALSE(oblique.canvas->Antialiased());
  EXPECT_EQ(oblique.canvas->PenPos(), QPoint(39, 17));
  EXPECT_GT(BlendedPixels(oblique.Done(), kWhite, kRed), 0);
}

TEST(DrawingCanvas, ShapesAreSmoothedOutlinesAndRectanglesAreNot) {
  Surface round;
  round.canvas->InitPen(kRed);
  round.canvas->InitBrush(kBlue);
  round.canvas->Circle(20, 20, 12);
  EXPECT_FALSE(round.canvas->Antialiased());
  const QImage& circle = round.Done();
  EXPECT_GT(BlendedPixels(circle, kWhite, kRed), 0);
  // An outline: the centre keeps the background although a brush is set.
  EXPECT_EQ(circle.pixel(20, 20), kWhite);
  // The rightmost point of the circle: centre 20 plus radius 12.
  EXPECT_NE(circle.pixel(32, 20), kWhite);

  Surface boxes;
  boxes.canvas->InitPen(kRed);
  boxes.canvas->InitBrush(kBlue);
  boxes.canvas->Rectangle(QRect(2, 2, 10, 10));
  // Covers 20 to 24 in both directions, so (25, 25) is the first pixel outside on the diagonal.
  boxes.canvas->FillRect(QRect(20, 20, 5, 5));
  boxes.canvas->InitBrush(kGreen);
  // FrameRect takes its colour from the brush, not from the pen, hence green edges and an
  // untouched inside.
  boxes.canvas->FrameRect(QRect(28, 2, 8, 8));
  // The pen comes back after the frame.
  boxes.canvas->Line(0, 38, 39, 38);
  const QImage& b = boxes.Done();
  EXPECT_EQ(b.pixel(2, 6), QRgb(kRed));
  EXPECT_EQ(b.pixel(6, 2), QRgb(kRed));
  EXPECT_EQ(b.pixel(6, 6), kWhite);
  EXPECT_EQ(b.pixel(20, 20), QRgb(kBlue));
  EXPECT_EQ(b.pixel(24, 24), QRgb(kBlue));
  EXPECT_EQ(b.pixel(25, 25), kWhite);
  EXPECT_EQ(b.pixel(28, 5), QRgb(kGreen));
  EXPECT_EQ(b.pixel(31, 5), kWhite);
  EXPECT_EQ(b.pixel(10, 38), QRgb(kRed));
}

TEST(DrawingCanvas, PolylineOfOnePointIsADotAndOfSeveralAPath) {
  Surface s;
  s.canvas->InitPen(kRed);
  s.canvas->Polyline(TPointDynArray{QPoint(5, 5)});
  s.canvas->Polyline(TPolyline{3, {QPoint(10, 30), QPoint(30, 30), QPoint(30, 10)}});
  const QImage& image = s.Done();
  EXPECT_NE(image.pixel(5, 4), kWhite);
  // Smoothed: a line on whole coordinates shares its colour between two rows.
  EXPECT_NE(image.pixel(20, 30) & image.pixel(20, 29), kWhite);
  // A white pixel has all its bits set, so the AND of two pixels is white only if both are. Ink in
  // either column satisfies the check.
  EXPECT_NE(image.pixel(30, 20) & image.pixel(29, 20), kWhite);
  // This point lies on the straight line from (30, 10) back to (10, 30), so white here shows that
  // the path is neither closed nor filled.
  EXPECT_EQ(image.pixel(20, 20), kWhite);
}

TEST(DrawingCanvas, MonochromeCanvasStrokesWhite) {
  Surface s(20, 20, true);
  // The stroke comes out white in spite of the red pen and would not show on the white image, so
  // the background is made black.
  s.image.fill(0xFF000000u);
  s.canvas->InitPen(kRed);
  s.canvas->Line(0, 10, 19, 10);
  EXPECT_EQ(s.Done().pixel(10, 10), kWhite);
}

TEST(DrawingCanvas, TextFollowsTheAlignmentsOfItsRectangle) {
  struct Case {
    TTextFormat format;
    bool left, hcentre, right, top, vcentre, bottom;
  };
  // Where flags compete, tfRight wins over tfCenter and tfTop over tfVerticalCenter. Without any
  // flag the text goes to the left and the bottom.
  const Case cases[] = {
      {{tfLeft, tfTop}, true, false, false, true, false, false},
      {{tfRight, tfTop}, false, false, true, true, false, false},
      {{tfCenter, tfVerticalCenter}, false, true, false, false, true, false},
      {{tfRight, tfCenter, tfTop}, false, false, true, true, false, false},
      {{tfTop, tfVerticalCenter}, true, false, false, true, false, false},
      {{}, true, false, false, false, false, true},
  };
  const QRect area(10, 10, 180, 100);
  for (const auto& c : cases) {
    Surface s(200, 120);
    s.canvas->SetFont(20, 0);
    s.canvas->InitBrush(kBlue);
    QRect rect = area;
    QString text = QStringLiteral("HH");
    s.canvas->TextRect(rect, text, c.format);
    const QRect ink = Ink(s.Done());
    // The edges of an empty rectangle mean nothing, so a case without ink has to stop here.
    ASSERT_FALSE(ink.isEmpty()) << c.format.Bits();
    // Leaves room for the gap between the glyphs and the box they are set in.
    const int slack = 8;
    // Both sides are truth values, so a case also fails when the text lies at an edge where it
    // should not be.
    EXPECT_EQ(ink.left() - area.left() < slack, c.left) << c.format.Bits();
    EXPECT_EQ(area.right() - ink.right() < slack, c.right) << c.format.Bits();
    EXPECT_EQ(std::abs(ink.center().x() - area.center().x()) < slack, c.hcentre) << c.format.Bits();
    EXPECT_EQ(ink.top() - area.top() < slack, c.top) << c.format.Bits();
    EXPECT_EQ(area.bottom() - ink.bottom() < slack, c.bottom) << c.format.Bits();
    EXPECT_EQ(std::abs(ink.center().y() - area.center().y()) < slack, c.vcentre) << c.format.Bits();
  }
}

// Font and pen are both red and the brush is blue, so the colour of the ink tells which of them is
// used for text.
TEST(DrawingCanvas, TextIsFilledWithTheBrushColourAtItsPlace) {
  Surface s(120, 60);
  s.canvas->SetFont(20, kRed);
  s.canvas->InitPen(kRed);
  s.canvas->InitBrush(kBlue);
  const QSize extent = s.canvas->TextExtent(QStringLiteral("HH"));
  EXPECT_EQ(extent.width(), s.canvas->TextWidth(QStringLiteral("HH")));
  EXPECT_GT(extent.height(), 10);
  s.canvas->TextOut(30, 10, QStringLiteral("HH"));
  QString text = QStringLiteral("HH");
  // Outside its rectangle the point draws nothing.
  s.canvas->TextRect(QRect(0, 40, 20, 20), 50, 45, text);
  const QImage& image = s.Done();
  const QRect ink = Ink(image);
  // The ink must fit into the size TextExtent gave, placed at (30, 10). Ink from the second call
  // would stretch the box beyond that and fail here.
  EXPECT_TRUE(QRect(30, 10, extent.width(), extent.height()).contains(ink)) << ink.x() << "," << ink.y();
  // Blue ink, none of the pen's red.
  int blue = 0, red = 0;
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The margin of 100 passes over faint edge pixels, where the ink is blended with white and
      // the channels lie close together.
      blue += qBlue(p) > qRed(p) + 100;
      red += qRed(p) > qBlue(p) + 100;
    }
  EXPECT_GT(blue, 0);
  EXPECT_EQ(red, 0);
}

// The target covers 10 to 19 in both directions. IntersectClipRect narrows that to 15 to 19 and
// cannot widen it, so the green fill stays inside the blue one and (22, 22) remains white although
// the second rectangle contains it.
TEST(DrawingCanvas, DrawingIsClippedToTheTargetUntilEndDraw) {
  EnsureQtApplication();
  QImage image(40, 40, QImage::Format_ARGB32);
  image.fill(kWhite);
  QPainter painter(&image);
  {
    std::unique_ptr<TDJCustomCanvas> canvas = CreateCanvas(&painter, QRect(10, 10, 10, 10));
    canvas->BeginDraw();
    canvas->InitBrush(kBlue);
    canvas->FillRect(QRect(0, 0, 40, 40));
    canvas->IntersectClipRect(QRect(15, 15, 20, 20));
    canvas->InitBrush(kGreen);
    canvas->FillRect(QRect(0, 0, 40, 40));
    canvas->EndDraw();
    // EndDraw has lifted the clipping, so this fill lands outside the target.
    canvas->InitBrush(kRed);
    canvas->FillRect(QRect(30, 30, 5, 5));
  }
  painter.end();
  EXPECT_EQ(image.pixel(5, 5), kWhite);
  EXPECT_EQ(image.pixel(10, 10), QRgb(kBlue));
  EXPECT_EQ(image.pixel(19, 12), QRgb(kBlue));
  EXPECT_EQ(image.pixel(20, 12), kWhite);
  EXPECT_EQ(image.pixel(17, 17), QRgb(kGreen));
  EXPECT_EQ(image.pixel(22, 22), kWhite);
  EXPECT_EQ(image.pixel(32, 32), QRgb(kRed));
}

TEST(DrawingCanvas, StretchDrawSmoothsOnlyWhenTheSizeChanges) {
  QImage checker(2, 2, QImage::Format_ARGB32);
  checker.setPixel(0, 0, kRed);
  checker.setPixel(1, 1, kRed);
  checker.setPixel(1, 0, kBlue);
  checker.setPixel(0, 1, kBlue);
  Surface same;
  // Same size as the source, so the pixels are copied unchanged.
  same.canvas->StretchDraw(QRect(4, 4, 2, 2), checker);
  const QImage& a = same.Done();
  EXPECT_EQ(a.pixel(4, 4), QRgb(kRed));
  EXPECT_EQ(a.pixel(5, 4), QRgb(kBlue));
  Surface larger;
  // Covers the whole surface, because any white left over would be counted as a blended pixel too.
  larger.canvas->StretchDraw(QRect(0, 0, 40, 40), checker);
  EXPECT_GT(BlendedPixels(larger.Done(), kRed, kBlue), 0);
}

// The names are read without regard to case, and an unknown one gives gkUnknown. Whatever kind is
// then chosen, the result is the same canvas, named "FMX". The choice is read back through free
// functions, so it outlasts a single call.
TEST(DrawingCanvas, EveryGraphicsValueChoosesThePainterCanvas) {
  struct Case { const char* value; TGraphicsKind kind; };
  const Case cases[] = {{"FMX", gkFMX}, {"fmx", gkFMX}, {"Fmx", gkFMX}, {"GDI", gkUnknown}, {"", gkUnknown}};
  for (const auto& c : cases) EXPECT_EQ(GraphicsKindOf(QString::fromLatin1(c.value)), c.kind) << c.value;
  for (TGraphicsKind kind : {gkUnknown, gkDefault, gkFMX}) {
    ChooseGraphics(kind);
    EXPECT_EQ(GraphicsName(), QStringLiteral("FMX"));
    EXPECT_EQ(CanvasClass(), &TDJCanvasFMX::Make);
  }
}

}  // namespace
