// The canvas the grid's format and render steps receive: the painter of the
// frame being drawn with the fill colour (cell background), the stroke colour
// (text colour) and the font that a format handler may change.
// The font reaches the painter only when text is drawn and it changed since the
// last time, so a frame of unchanged cells sets it once (painting is hot).
#pragma once

#include "controls/grid/grid_types.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace controls {

inline QColor ToQColor(TAlphaColor Color) { return QColor::fromRgba(Color); }
inline QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
inline TRect ToTRect(const QRect& R) { return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }
inline bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

class TDrunCanvas {
public:
  explicit TDrunCanvas(QPainter& Painter) : fPainter(Painter) {}

  QPainter& Painter() { return fPainter; }

  TAlphaColor FillColor = 0xFFFFFFFF;
  TAlphaColor StrokeColor = 0xFF000000;

  const QFont& Font() const { return fFont; }
  void SetFont(const QFont& Value) {
    fFont = Value;
    fFontSource = nullptr;
    fFontApplied = false;
  }
  // The font of every cell before its format step: copied only when it is not
  // already the canvas font unchanged, so that plain cells cost nothing here.
  void UseFont(const QFont& Value) {
    if (fFontSource == &Value && !fFontModified) return;
    fFont = Value;
    fFontSource = &Value;
    fFontModified = false;
    fFontApplied = false;
  }
  void SetBold(bool Value) {
    if (fFont.bold() == Value) return;
    fFont.setBold(Value);
    fFontModified = true;
    fFontApplied = false;
  }
  void SetItalic(bool Value) {
    if (fFont.italic() == Value) return;
    fFont.setItalic(Value);
    fFontModified = true;
    fFontApplied = false;
  }

  // Square corners; Opacity multiplies the painter's own.
  void FillRect(const TRect& R, TAlphaColor Color, double Opacity = 1.0) {
    if (Opacity >= 1.0) {
      fPainter.fillRect(ToQRect(R), ToQColor(Color));
      return;
    }
    const double old = fPainter.opacity();
    fPainter.setOpacity(old * Opacity);
    fPainter.fillRect(ToQRect(R), ToQColor(Color));
    fPainter.setOpacity(old);
  }

  // Text in the stroke colour and the canvas font; Flags are Qt alignment flags.
  void DrawText(const TRect& R, const QString& Text, int Flags) {
    PreparePainterForText();
    fPainter.drawText(ToQRect(R), Flags, Text);
  }

  // Makes the painter draw text with this canvas's font and stroke colour.
  void PreparePainterForText() {
    if (!fFontApplied) {
      fPainter.setFont(fFont);
      fFontApplied = true;
    }
    if (fPenColor != StrokeColor || !fPenSet) {
      fPainter.setPen(ToQColor(StrokeColor));
      fPenColor = StrokeColor;
      fPenSet = true;
    }
  }

  // After someone else changed the painter's pen or font directly.
  void ForgetPainterState() {
    fFontApplied = false;
    fPenSet = false;
  }

private:
  QPainter& fPainter;
  QFont fFont;
  const QFont* fFontSource = nullptr;
  bool fFontModified = false;
  bool fFontApplied = false;
  bool fPenSet = false;
  TAlphaColor fPenColor = 0;
};

}  // namespace controls
