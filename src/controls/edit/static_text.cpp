/*
 * Draws a plain-text label and, when trimming is on, cuts overflowing text with an ellipsis.
 * paintEvent leaves untrimmed text to QLabel and otherwise draws what VisibleLines returns, one
 * line spacing apart. Nothing is cached: text, font and contents rectangle are read at each call.
 */
#include "controls/edit/static_text.h"

#include <QPainter>
#include <QTextLayout>

namespace controls {

TZarelStaticText::TZarelStaticText(QWidget* Parent) : QLabel(Parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
}

void TZarelStaticText::SetEllipsis(TStaticTextEllipsis Value) {
  if (Value == fEllipsis) return;
  fEllipsis = Value;
  update();
}

QStringList TZarelStaticText::VisibleLines() const {
  const QRect area = contentsRect();
  const QFontMetrics metrics(font());
  const QString content = text();
  QStringList lines;
  if (!wordWrap()) {
    for (const QString& line : content.split(u'\n')) {
      // The first line is kept even in a label too low for it. With a spacing of 16 and a height
      // of 40, a third line would need 48, so two remain.
      if ((lines.size() + 1) * metrics.lineSpacing() > area.height() && !lines.isEmpty()) break;
      lines << (Trimming() ? metrics.elidedText(line, Qt::ElideRight, area.width()) : line);
    }
    return lines;
  }
  QTextLayout layout(content, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  // The inner bound prevents a division by zero, the outer one keeps at least one line.
  const int fitting = std::max(1, area.height() / std::max(1, metrics.lineSpacing()));
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textLength is read, since it decides where the line breaks.
    line.setLineWidth(area.width());
    if (Trimming() && lines.size() + 1 == fitting) {
      // The last line that fits takes the rest of the text, cut with an ellipsis.
      const QString rest = content.mid(line.textStart()).simplified();
      lines << metrics.elidedText(rest, Qt::ElideRight, area.width());
      break;
    }
    lines << content.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

void TZarelStaticText::paintEvent(QPaintEvent* Event) {
  if (!Trimming()) {
    QLabel::paintEvent(Event);
    return;
  }
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  const int spacing = QFontMetrics(font()).lineSpacing();
  int top = area.top();
  for (const QString& line : VisibleLines()) {
    painter.drawText(QRect(area.left(), top, area.width(), spacing), int(alignment()), line);
    top += spacing;
  }
}

}  // namespace controls
