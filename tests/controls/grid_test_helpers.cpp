/*
 * Starts the Qt application for the grid tests and implements a grid that turns its events into
 * text. The constructor installs handlers that append to Log, and TakeLog hands over what has
 * gathered since the last call. The grid's clock is the Tick field, so a test moves time by
 * assigning it.
 */
#include "grid_test_helpers.h"

#include <QApplication>
#include <cstdlib>

namespace controls::test_support {

void EnsureGridApplication() {
  if (QApplication::instance()) return;
  // Qt picks the platform while QApplication is constructed, so this comes first; a value already
  // in the environment wins.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps referring to argc and argv, hence the statics.
  static int argc = 1;
  static char name[] = "vyx_controls_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test run
}

TTestGrid::TTestGrid(bool LogEvents) {
  // Installed before the early return, so a grid without logging runs on Tick too.
  SetTickSource([this] { return Tick; });
  if (!LogEvents) return;
  auto log = [this](std::string Text) { Log.push_back(std::move(Text)); };
  OnSelectCell = [log](TCustomDrunGrid*, int C, int R, bool&) { log("SelectCell(" + std::to_string(R) + ")"); };
  OnFocusCell = [log](TCustomDrunGrid*, TPoint C) { log("FocusCell(" + std::to_string(C.Y) + ")"); };
  OnRowSelecting = [log](TCustomDrunGrid*, int I, bool&) { log("RowSelecting(" + std::to_string(I) + ")"); };
  OnRowSelected = [log](TCustomDrunGrid*, int I) { log("RowSelected(" + std::to_string(I) + ")"); };
  OnSelectionChanged = [log](TCustomDrunGrid*) { log("SelectionChanged"); };
  OnRowChecking = [log](TCustomDrunGrid*, int I, bool&) { log("RowChecking(" + std::to_string(I) + ")"); };
  OnRowChecked = [log](TCustomDrunGrid*, int I) { log("RowChecked(" + std::to_string(I) + ")"); };
  OnChecksChanged = [log](TCustomDrunGrid*) { log("ChecksChanged"); };
  OnClickCell = [log](TCustomDrunGrid*, TPoint C) {
    log("ClickCell(" + std::to_string(C.X) + "," + std::to_string(C.Y) + ")");
  };
  OnDblClick = [log](TCustomDrunGrid*) { log("DblClick"); };
  OnKeyDown = [log](TCustomDrunGrid*, uint16_t& Key, TShiftState) { log("KeyDown(" + std::to_string(Key) + ")"); };
  OnKeyPress = [log](TCustomDrunGrid*, uint16_t&, QChar& Char, TShiftState) {
    log("KeyPress(" + QString(Char).toStdString() + ")");
  };
  OnRowNoChange = [log](TCustomDrunGrid*) { log("RowNoChange"); };
}

// The cast relies on ColumnClass making TSortableColumn items. A width of 0 or less keeps the
// column's default.
TSortableColumn* TTestGrid::AddColumn(const QString& Caption, int Width) {
  auto* column = static_cast<TSortableColumn*>(Columns()->Add());
  column->SetDefaultCaption(Caption);
  if (Width > 0) column->SetWidth(Width);
  return column;
}

std::string TTestGrid::TakeLog() {
  std::string text;
  for (const std::string& entry : Log) text += (text.empty() ? "" : " ") + entry;
  Log.clear();
  return text;
}

QImage TTestGrid::Snapshot() {
  QImage image(viewport()->size(), QImage::Format_ARGB32);
  // Magenta shows up wherever the grid paints nothing.
  image.fill(Qt::magenta);
  viewport()->render(&image);
  return image;
}

// The first match wins and the column is ignored; an empty text matches row 0 if there is one.
int TTestGrid::SearchRow(TDrunGridColumn*, const QString& Text) {
  for (int i = 0; i < Texts.size(); ++i)
    if (Texts[i].startsWith(Text, Qt::CaseInsensitive)) return i;
  return -1;
}

}  // namespace controls::test_support
