// The window list (TdlgWindowList, "Go To Window"): the open windows of one
// board, of every sheet or of the always-on-top sheet and one chosen sheet,
// filtered by a part of their captions and sorted by a column, from which the
// user picks the window to activate. Made for one use by the desktop
// manager's window chooser. User-interface thread only.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "forms/base_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace controls {
class TCustomImageList;
class TMDIBoard;
class TMDIFrame;
class TMDILayer;
}  // namespace controls

namespace shell {

class IMDIManagerHost;

// What one row of the list stands for. CreationOrderIndex is the position of
// the frame's sheet in the listed sequence shifted left by 16 bits, or-ed
// with the frame's index on its sheet: the order without a sort column.
struct TFrameObject {
  QString Caption;
  int ImageIndex = -1;
  QPointer<controls::TMDIFrame> Frame;
  int CreationOrderIndex = 0;
};

// All sheets are listed; set again by every Display.
bool WindowListShowAll();

class TdlgWindowList : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  explicit TdlgWindowList(IMDIManagerHost* Host);
  ~TdlgWindowList() override;

  // Lists the windows of Layer's board and shows the dialog modally.
  int Display(controls::TMDILayer* Layer);
  // What Display does before it shows the dialog.
  void Prepare(controls::TMDILayer* Layer);
  // The frame of the first selected row, or none.
  controls::TMDIFrame* Selected() const;

  // Lists the always-on-top sheet and Layer, or every sheet for none.
  void ShowSheet(controls::TMDILayer* Layer);
  void CaptionFilter(const QString& Text);
  // A click on the header of Column: ascending, descending, then unsorted.
  void HeaderClick(int Column);
  int SortColumn() const { return fSortColumn; }
  bool SortDescending() const { return fDescending; }
  // The row's object; none for no row.
  const TFrameObject* RowObject(int Row) const;
  controls::TMDILayer* ActiveLayer() const { return fActiveLayer; }

  QLabel* GoToWindow;
  QLabel* FindIcon;
  QLineEdit* leFilter;
  QTreeWidget* WinList;
  QComboBox* cbSheet;

  void UpdateActions() override;

private:
  void RefillRows();
  void SortRows();
  void RemoveRowOf(QObject* Frame);

  IMDIManagerHost* fHost;
  controls::TCustomImageList* fImages = nullptr;
  controls::TCustomImageList* fLayersImages = nullptr;
  QString fCaptionFilter;
  controls::TMDIBoard* fBoard = nullptr;
  controls::TMDILayer* fActiveLayer = nullptr;
  controls::TMDILayer* fTopmostLayer = nullptr;
  QList<controls::TMDILayer*> fAllLayers;
  QList<QMetaObject::Connection> fWatches;
  bool fFilled = false;
  int fSortColumn = -1;
  bool fDescending = false;
};

}  // namespace shell
