/*
 * Draws the parts of the grid that follow the widget style and supplies the check box pictures
 * that the painter asks for. Header items, the empty header area and the check boxes go through
 * QStyle with options initialised from the grid, while the header's own colour replaces the
 * palette's button and window colours. The two check box pictures are rendered on first request
 * and kept in the presentation, and header height and options decide where the content starts.
 */
#include "controls/grid/grid_presentation.h"

#include "controls/grid/data_grid.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace controls {

namespace {

QPixmap CheckboxPicture(QWidget* Widget, bool Checked) {
  QStyle* style = Widget->style();
  QStyleOptionButton option;
  option.initFrom(Widget);
  const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, Widget);
  const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, Widget);
  option.rect = QRect(0, 0, w, h);
  // The enabled look is forced because the picture is kept: one made while the grid is disabled
  // must also serve later. The painter dims it through opacity instead.
  option.state |= QStyle::State_Enabled | (Checked ? QStyle::State_On : QStyle::State_Off);
  QPixmap picture(w, h);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, Widget);
  return picture;
}

Qt::Alignment HeaderAlignment(TTextAlign Align) {
  switch (Align) {
    case TTextAlign::Leading: return Qt::AlignLeft | Qt::AlignVCenter;
    case TTextAlign::Trailing: return Qt::AlignRight | Qt::AlignVCenter;
    case TTextAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
  }
  // Reached for a value outside the enumeration, which then aligns like Leading.
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Both pictures are made together, so testing one is enough. The returned pointer refers to a
// member and is valid as long as this presentation lives.
void TStyledDrunGrid::GetCheckboxBitmap(TCheckboxBitmap& Request) {
  // Made once per presentation: the painter asks for a picture per painted row.
  if (fChecked.isNull()) {
    fChecked = CheckboxPicture(fGrid, true);
    fUnchecked = CheckboxPicture(fGrid, false);
  }
  Request.Bitmap = Request.IsChecked ? &fChecked : &fUnchecked;
}

int TStyledDrunGrid::ColumnSeparatorWidth() const {
  if (fGrid->LineWidth() > 1) return fGrid->LineWidth();
  return fGrid->Options().Contains(dgoColLines) ? 1 : 0;
}

int TStyledDrunGrid::RowSeparatorWidth() const {
  if (fGrid->LineWidth() > 1) return fGrid->LineWidth();
  return fGrid->Options().Contains(dgoRowLines) ? 1 : 0;
}

// fHeaderHeight keeps its value while the header is hidden, so visibility has to be checked here.
int TStyledDrunGrid::ContentTop() const { return fGrid->Header()->Options().Contains(dhoVisible) ? fHeaderHeight : 0; }

// Draws the section first and the caption over it. Without a column, without a model column or
// with dhoTinySize the section stays without text.
void TStyledDrunGrid::DrawHeaderItem(QPainter& Painter, const TRect& Rect, const TDrunGridColumn* Column,
                                     bool Pressed) {
  QStyleOptionHeader option;
  option.initFrom(fGrid);
  option.rect = ToQRect(Rect);
  option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
  if (Pressed) option.state |= QStyle::State_Sunken;
  option.orientation = Qt::Horizontal;
  option.position = QStyleOptionHeader::Middle;
  option.palette.setColor(QPalette::Button, ToQColor(fGrid->Header()->Color()));
  option.palette.setColor(QPalette::Window, ToQColor(fGrid->Header()->Color()));
  QStyle* style = fGrid->style();
  style->drawControl(QStyle::CE_HeaderSection, &option, &Painter, fGrid);
  const TDrunHeaderOptions options = fGrid->Header()->Options();
  if (!Column || options.Contains(dhoTinySize)) return;
  const TDrunGridModelColumn* model = Column->GridModelColumn();
  if (!model) return;
  // Captions start at the top, below the sort mark's line.
  const QRect textRect = ToQRect(Rect).adjusted(model->Padding[0] + 1, 2 + model->Padding[1] + 1,
                                                -(model->Padding[2] + 1), -model->Padding[3]);
  Painter.setFont(fGrid->Header()->Font());
  Painter.setPen(option.palette.color(QPalette::ButtonText));
  int flags = int(HeaderAlignment(model->HeaderHorzAlign));
  // The centre flag is cleared first, since top and centre alignment exclude each other; wrapped
  // captions then grow downwards from the top.
  if (model->HeaderWordWrap) flags = (flags & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap;
  Painter.drawText(textRect, flags, model->HeaderText);
}

void TStyledDrunGrid::DrawHeaderSpace(QPainter& Painter, const TRect& Rect) {
  QStyleOptionHeader option;
  option.initFrom(fGrid);
  option.rect = ToQRect(Rect);
  option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
  option.orientation = Qt::Horizontal;
  option.palette.setColor(QPalette::Button, ToQColor(fGrid->Header()->Color()));
  option.palette.setColor(QPalette::Window, ToQColor(fGrid->Header()->Color()));
  fGrid->style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &Painter, fGrid);
}

void TStyledDrunGrid::DrawFocusFrame(QPainter& Painter, const TRect& Rect, int LineWidth) {
  QPen pen(ToQColor(fGrid->Colors()->FocusCellBack()));
  pen.setWidth(1);
  Painter.setPen(pen);
  Painter.setBrush(Qt::NoBrush);
  // A one pixel pen makes drawRect cover one pixel more than the given size, so a width of 10 is
  // passed as 9 to stay inside Rect.
  Painter.drawRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left - 1, Rect.Bottom - Rect.Top - 1));
}

}  // namespace controls
