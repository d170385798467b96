/*
 * Fills a combo box with Qt's named colours and keeps each item's ARGB value as its data, which is
 * what Selected reads and SetSelected searches. The combo is resized with the frame to fill it.
 */
#include "forms/color_box_frame.h"

#include <QColor>
#include <QComboBox>
#include <QPixmap>

namespace forms {

namespace {

QIcon Swatch(const QColor& C) {
  QPixmap pixmap(12, 12);
  pixmap.fill(C);
  return QIcon(pixmap);
}

}  // namespace

TfrmColorBox::TfrmColorBox(QWidget* Parent) : TfrBase(Parent) {
  resize(116, 22);
  fCombo = new QComboBox(this);
  fCombo->setObjectName(QStringLiteral("fCombo"));
  for (const QString& name : QColor::colorNames()) {
    const QColor color = QColor::fromString(name);
    fCombo->addItem(Swatch(color), name, QVariant::fromValue<uint32_t>(color.rgba()));
  }
  fCombo->setGeometry(rect());
}

uint32_t TfrmColorBox::Selected() const {
  return fCombo->currentIndex() < 0 ? 0 : fCombo->currentData().value<uint32_t>();
}

// Alpha takes part in the match: 0x80FF0000 is not the named red, so it gets an item called
// "#80ff0000". Selecting it again finds that item instead of adding another.
void TfrmColorBox::SetSelected(uint32_t Value) {
  int index = fCombo->findData(QVariant::fromValue<uint32_t>(Value));
  if (index < 0) {
    const QColor color = QColor::fromRgba(Value);
    fCombo->addItem(Swatch(color), color.name(QColor::HexArgb), QVariant::fromValue<uint32_t>(Value));
    index = fCombo->count() - 1;
  }
  fCombo->setCurrentIndex(index);
}

void TfrmColorBox::resizeEvent(QResizeEvent* Event) {
  TfrBase::resizeEvent(Event);
  fCombo->setGeometry(rect());
}

}  // namespace forms
