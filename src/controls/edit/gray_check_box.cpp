/*
 * Keeps a three-valued state beside Qt's two-valued check mark. SetState and nextCheckState move
 * both together, and the mark's toggled signal drives OnChange, with a direct call where graying
 * moves no mark. Painting leaves the base class only while grayed.
 */
#include "controls/edit/gray_check_box.h"

#include "controls/edit/edit_texts.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace controls {

TCustomCheckBoxGray::TCustomCheckBoxGray(QWidget* Parent)
    : QCheckBox(Parent), fLookupStyleGray(QString::fromLatin1(detail::kCheckBoxGrayStyle)) {
  setTristate(false);
  connect(this, &QAbstractButton::toggled, this, [this] {
    if (OnChange) OnChange(this);
  });
}

QString TCustomCheckBoxGray::StyleLookup() const {
  if (fState == cbGrayed) return fLookupStyleGray;
  return fLookupStyle.isEmpty() ? QString::fromLatin1(detail::kCheckBoxStyle) : fLookupStyle;
}

void TCustomCheckBoxGray::SetStyleName(const QString& Value) {
  fLookupStyle = Value;
  update();
}

void TCustomCheckBoxGray::SetStyleNameGray(const QString& Value) {
  fLookupStyleGray = Value;
  update();
}

void TCustomCheckBoxGray::SetState(TCheckBoxState Value) {
  // Stored before the mark moves, because setChecked can run OnChange at once and the handler may
  // ask for State.
  fState = Value;
  switch (Value) {
    case cbUnchecked:
    case cbChecked:
      setChecked(Value == cbChecked);
      break;
    case cbGrayed:
      if (isChecked()) {
        setChecked(false);  // the cleared mark is the one change notification
      } else if (OnChange) {
        OnChange(this);
      }
      break;
  }
  update();
}

void TCustomCheckBoxGray::nextCheckState() {
  // The state moves first; the toggle of the mark follows. A grayed box
  // becomes unchecked and is then toggled to checked.
  if (fState == cbGrayed) {
    // A grayed box already has a clear mark, so this call fires nothing; the base call below then
    // toggles the mark on, and OnChange fires once with the state reading checked.
    SetState(cbUnchecked);
    fState = cbChecked;
  } else {
    fState = isChecked() ? cbUnchecked : cbChecked;
  }
  QCheckBox::nextCheckState();
}

void TCustomCheckBoxGray::paintEvent(QPaintEvent* Event) {
  if (fState != cbGrayed) {
    QCheckBox::paintEvent(Event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The clear mark would be reported as off, so both flags go before the no-change flag is set.
  option.state &= ~(QStyle::State_On | QStyle::State_Off);
  option.state |= QStyle::State_NoChange;
  painter.drawControl(QStyle::CE_CheckBox, option);
}

}  // namespace controls
