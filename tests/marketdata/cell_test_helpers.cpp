/*
 * Gives cell tests two places to paint: a real image whose pixels are compared with a background,
 * and a device that draws nothing but notes each text. Both constructors first make sure that a
 * QGuiApplication exists. The recorder's engine holds the current pen from state updates and joins
 * it to each text item as it arrives.
 */
#include "marketdata/cell_test_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEngineState>
#include <QTextItem>

QGuiApplication* EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "marketdata_tests";
  static char* argv[] = {name, nullptr};
  // The application is never deleted and lives until the process ends. QGuiApplication keeps a
  // reference to argc and uses argv, so both are static.
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

PaintedCell::PaintedCell(int Width, int Height, uint32_t Background)
    : image(Width, Height, QImage::Format_ARGB32) {
  EnsureGuiApplication();
  image.fill(QColor::fromRgba(Background));
  painter.begin(&image);
  // Brush and pen are set after begin, because begin resets the painter's state.
  painter.setBrush(QColor::fromRgba(Background));
  painter.setPen(QColor::fromRgba(0xFF000000));
}

void PaintedCell::Finish() {
  if (painter.isActive()) painter.end();
}

QRect PaintedCell::Changed(uint32_t Background) const {
  // Starts as a null rectangle, which adds nothing to a union, so an unchanged image returns a
  // null box.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != Background) box |= QRect(x, y, 1, 1);
  return box;
}

class TextRecorder::Engine : public QPaintEngine {
public:
  Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& State) override {
    // State holds valid values only for what its dirty flags name, so the pen is kept for later
    // texts.
    if (State.state() & QPaintEngine::DirtyPen) fPen = State.pen();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawRects(const QRectF*, int) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF&, const QTextItem& Item) override {
    fTexts.push_back({Item.text(), fPen.color().rgba(), Item.font().pointSizeF()});
  }
  Type type() const override { return QPaintEngine::User; }

  QPen fPen;
  std::vector<TextRecorder::Text> fTexts;
};

TextRecorder::TextRecorder() : fEngine(new Engine) { EnsureGuiApplication(); }
TextRecorder::~TextRecorder() { delete fEngine; }
QPaintEngine* TextRecorder::paintEngine() const { return fEngine; }
const std::vector<TextRecorder::Text>& TextRecorder::Texts() const { return fEngine->fTexts; }

int TextRecorder::metric(PaintDeviceMetric Metric) const {
  switch (Metric) {
    case PdmWidth: return 200;
    case PdmHeight: return 40;
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
    case PdmDepth: return 32;
    case PdmDevicePixelRatio: return 1;
    // Qt expects this ratio multiplied by its fixed scale, so the bare scale means 1.0.
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(Metric);
  }
}
