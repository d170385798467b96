// Shared support of the cell renderer tests: the Qt application object that
// fonts and painting need, a painted cell with its pixels, and a paint device
// that records the texts drawn on it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <vector>

class QGuiApplication;

QGuiApplication* EnsureGuiApplication();

// One cell painted on a QImage, its brush and pen set as the grid sets them
// before it asks a renderer: the background and black.
struct PaintedCell {
  QImage image;
  QPainter painter;

  explicit PaintedCell(int Width = 100, int Height = 20, uint32_t Background = 0xFFFFFFFF);
  // Ends the painting, so that the pixels can be read.
  void Finish();
  uint32_t Pixel(int X, int Y) const { return image.pixel(X, Y); }
  uint32_t Fill() const { return painter.brush().color().rgba(); }
  uint32_t Stroke() const { return painter.pen().color().rgba(); }
  // The pixels of the rectangle that differ from Background, as their bounding box.
  QRect Changed(uint32_t Background = 0xFFFFFFFF) const;
};

// A paint device that keeps every text drawn on it with its pen colour and font.
class TextRecorder : public QPaintDevice {
public:
  struct Text {
    QString text;
    uint32_t color;
    qreal pointSize;
  };

  TextRecorder();
  ~TextRecorder() override;
  QPaintEngine* paintEngine() const override;
  const std::vector<Text>& Texts() const;

protected:
  int metric(PaintDeviceMetric Metric) const override;

private:
  class Engine;
  Engine* fEngine;
};
