/*
 * Lists the open windows of all sheets, or of one sheet together with the board's first, so that
 * the user can pick one to go to. Prepare must run before the list is shown: it collects the
 * sheets, fills the sheet box and has ShowSheet list everything. Each choice of another sheet
 * rebuilds the rows through RefillRows, which then sorts, restores the selection and filters.
 * Sorting and filtering work on the existing rows without reading the sheets again. A window that
 * is destroyed meanwhile takes its row with it, and OK is enabled only while a row is selected.
 */
#include "shell/window_list_dialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "controls/desktop/caption_panel.h"
#include "controls/desktop/desktop_texts.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "foundation/text/translator.h"
#include "shell/desktop_manager.h"

namespace shell {

namespace {

using controls::TMDIFrame;
using controls::TMDILayer;

// Shared by all instances and kept after a dialog is gone, so WindowListShowAll can still tell
// whether the last listing covered every sheet. Prepare sets it back to true.
bool gShowAll = true;

const QColor kBlue(0x00, 0x66, 0xCC);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);

// The first sheet carries a fixed internal caption, which is replaced here by translatable text; a
// null sheet gives an empty string.
QString SheetColumnText(const TMDILayer* Layer) {
  const QString name = Layer ? Layer->DisplayName() : QString();
  if (name == QLatin1String(controls::detail::kAlwaysOnTopCaption))
    return SheetText("AlwaysOnTopSheet", "[ On top of all sheets ]");
  return name;
}

// Every item put into WinList must be of this type, because the rows are cast back with
// static_cast and no check.
class TFrameRow : public QTreeWidgetItem {
public:
  TFrameObject Object;
  // The frame as a plain object, compared with what its destroyed signal
  // passes: by then the frame is no longer a TMDIFrame to cast to.
  const QObject* Identity = nullptr;
};

}  // namespace

bool WindowListShowAll() { return gShowAll; }

TdlgWindowList::TdlgWindowList(IMDIManagerHost* Host) : fHost(Host) {
  setObjectName(QStringLiteral("dlgWindowList"));
  SetCaption(QStringLiteral("Go To Window"));
  resize(496, 400);
  GoToWindow = new QLabel(QStringLiteral("Go to window:"), this);
  GoToWindow->setObjectName(QStringLiteral("GoToWindow"));
  GoToWindow->setGeometry(8, 10, 100, 20);
  FindIcon = new QLabel(this);
  FindIcon->setObjectName(QStringLiteral("FindIcon"));
  FindIcon->setGeometry(110, 10, 20, 20);
  leFilter = new QLineEdit(this);
  leFilter->setObjectName(QStringLiteral("leFilter"));
  leFilter->setGeometry(132, 8, 170, 23);
  GoToWindow->setBuddy(leFilter);
  cbSheet = new QComboBox(this);
  cbSheet->setObjectName(QStringLiteral("cbSheet"));
  cbSheet->setGeometry(308, 8, 180, 23);
  WinList = new QTreeWidget(this);
  WinList->setObjectName(QStringLiteral("WinList"));
  WinList->setGeometry(8, 38, 480, 310);
  WinList->setColumnCount(2);
  WinList->setHeaderLabels({QStringLiteral("Window"), QStringLiteral("Sheet")});
  WinList->setColumnWidth(0, 297);
  WinList->setColumnWidth(1, 166);
  WinList->setRootIsDecorated(false);
  WinList->setSelectionBehavior(QAbstractItemView::SelectRows);
  WinList->setSelectionMode(QAbstractItemView::SingleSelection);
  WinList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tree's own sorting stays off because SortRows orders the rows itself; the header still has
  // to be clickable to report the column.
  WinList->setSortingEnabled(false);
  WinList->header()->setSectionsClickable(true);
  WinList->header()->setSortIndicatorShown(false);

  connect(leFilter, &QLineEdit::textChanged, this, [this] { CaptionFilter(leFilter->text().trimmed()); });
  // activated reports only the user's choice, so ShowSheet can set the current entry without being
  // called again. The -1 of the first entry is no valid index, so value() returns null, which
  // means all sheets.
  connect(cbSheet, &QComboBox::activated, this, [this](int Index) {
    ShowSheet(fAllLayers.value(cbSheet->itemData(Index).toInt(), nullptr));
  });
  connect(WinList->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
  connect(WinList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Going through the button makes a double click obey the same enabled state as OK.
  connect(WinList, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OkButton()->isEnabled()) OkButton()->click();
  });
}

TdlgWindowList::~TdlgWindowList() = default;

int TdlgWindowList::Display(TMDILayer* Layer) {
  Prepare(Layer);
  return exec();
}

void TdlgWindowList::Prepare(TMDILayer* Layer) {
  gShowAll = true;
  fBoard = Layer ? Layer->Owner() : nullptr;
  fImages = fHost ? fHost->Images() : nullptr;
  fLayersImages = fHost ? fHost->PageImages() : nullptr;
  cbSheet->clear();
  fAllLayers.clear();
  if (fBoard == nullptr) return;
  if (fBoard->Count() > 1) {
    cbSheet->addItem(SheetText("ShowAllSheets", "[ Show all sheets ]"), -1);
    cbSheet->setItemData(0, kBlue, Qt::ForegroundRole);
  }
  for (int i = 0; i < fBoard->Count(); ++i) fAllLayers << fBoard->GetItem(i);
  // Sheet 0 gets no entry of its own, as its windows are listed with every choice. The stored
  // number is the index into fAllLayers, not the position in the box.
  for (int i = 1; i < fBoard->Count(); ++i) {
    const TMDILayer* sheet = fBoard->GetItem(i);
    cbSheet->addItem(fLayersImages ? fLayersImages->Icon(sheet->Icon()) : QIcon(), sheet->Caption(), i);
    if (i != fBoard->Active()) cbSheet->setItemData(cbSheet->count() - 1, kGrey, Qt::ForegroundRole);
  }
  cbSheet->setMaxVisibleItems(std::max(1, cbSheet->count()));
  fTopmostLayer = fBoard->GetItem(0);
  fActiveLayer = Layer;
  fFilled = false;
  ShowSheet(nullptr);
  UpdateActions();
}

void TdlgWindowList::ShowSheet(TMDILayer* Layer) {
  const int wanted = Layer ? fAllLayers.indexOf(Layer) : -1;
  // The entry is looked up by its stored number because positions shift with the "show all" entry;
  // without a match the box shows no choice.
  cbSheet->setCurrentIndex(cbSheet->findData(wanted));
  // Choosing the sheet already listed keeps the rows and their selection.
  if (Layer == fActiveLayer && fFilled) return;
  gShowAll = Layer == nullptr;
  fActiveLayer = Layer;
  RefillRows();
}

void TdlgWindowList::RefillRows() {
  fFilled = true;
  const QList<QTreeWidgetItem*> selected = WinList->selectedItems();
  // The frame is remembered rather than its row, since clear() deletes the rows; the pointer
  // becomes null if the frame goes away.
  const QPointer<TMDIFrame> remembered =
      selected.isEmpty() ? nullptr : static_cast<TFrameRow*>(selected.first())->Object.Frame;
  // Without this, each refill would add another connection per frame, and one closed window would
  // call RemoveRowOf several times.
  for (const QMetaObject::Connection& watch : std::exchange(fWatches, {})) disconnect(watch);
  WinList->clear();
  const QString filter = fCaptionFilter;
  // The new rows are all visible. Forgetting the filter here keeps the CaptionFilter call below
  // from returning early because the text is unchanged.
  fCaptionFilter.clear();
  QList<TMDILayer*> sequence;
  if (gShowAll) sequence = fAllLayers;
  else {
    if (fTopmostLayer) sequence << fTopmostLayer;
    if (fActiveLayer && fActiveLayer != fTopmostLayer) sequence << fActiveLayer;
  }
  WinList->setUpdatesEnabled(false);
  const TMDILayer* active = fBoard ? fBoard->ActiveLayer() : nullptr;
  for (int s = 0; s < sequence.size(); ++s) {
    const TMDILayer* sheet = sequence[s];
    for (int k = 0; k < sheet->Count(); ++k) {
      TMDIFrame* frame = sheet->GetItem(k);
      auto* row = new TFrameRow;
      row->Object.Caption = CaptionWithoutInstance(frame->Caption());
      row->Object.ImageIndex = frame->ImageIndex();
      row->Object.Frame = frame;
      row->Identity = frame;
      // The sheet's place goes in the high bits and the window's in the low 16, so sorting by this
      // number restores the fill order: sheet 2, window 3 gives 131075. It holds for up to 65536
      // windows per sheet.
      row->Object.CreationOrderIndex = (s << 16) | k;
      row->setText(0, row->Object.Caption);
      row->setText(1, SheetColumnText(sheet));
      if (fImages) row->setIcon(0, fImages->Icon(row->Object.ImageIndex));
      if (fLayersImages) row->setIcon(1, fLayersImages->Icon(sheet->Icon()));
      row->setForeground(0, kBlack);
      row->setForeground(1, sheet == fTopmostLayer ? kBlue : sheet == active ? kBlack : kGrey);
      WinList->addTopLevelItem(row);
      // A window closed while the list is open loses its row.
      fWatches << connect(frame, &QObject::destroyed, this, [this](QObject* Frame) { RemoveRowOf(Frame); });
    }
  }
  SortRows();
  for (int i = 0; remembered && i < WinList->topLevelItemCount(); ++i)
    if (static_cast<TFrameRow*>(WinList->topLevelItem(i))->Object.Frame == remembered)
      WinList->topLevelItem(i)->setSelected(true);
  WinList->setUpdatesEnabled(true);
  CaptionFilter(filter);
  UpdateActions();
}

void TdlgWindowList::RemoveRowOf(QObject* Frame) {
  // Counting down keeps the remaining indices valid while rows are removed. takeTopLevelItem hands
  // over ownership, so the row is deleted here.
  for (int i = WinList->topLevelItemCount() - 1; i >= 0; --i) {
    auto* row = static_cast<TFrameRow*>(WinList->topLevelItem(i));
    // The pointer is already cleared when the frame is gone.
    if (row->Object.Frame.isNull() || row->Identity == Frame) delete WinList->takeTopLevelItem(i);
  }
  UpdateActions();
}

void TdlgWindowList::CaptionFilter(const QString& Text) {
  if (Text == fCaptionFilter) return;
  fCaptionFilter = Text;
  // Both sides are upper-cased, so "rep" finds "Daily Report". Only the window caption is
  // searched, not the sheet, and an empty filter shows every row.
  const QString wanted = Text.toUpper();
  for (int i = 0; i < WinList->topLevelItemCount(); ++i) {
    auto* row = static_cast<TFrameRow*>(WinList->topLevelItem(i));
    row->setHidden(!wanted.isEmpty() && !row->Object.Caption.toUpper().contains(wanted));
  }
}

void TdlgWindowList::HeaderClick(int Column) {
  // Clicks on the same header go from ascending to descending to unsorted, where -1 makes SortRows
  // use the fill order. Another column starts ascending.
  if (Column == fSortColumn) {
    if (!fDescending) fDescending = true;
    else {
      fSortColumn = -1;
      fDescending = false;
    }
  } else {
    fSortColumn = Column;
    fDescending = false;
  }
  QHeaderView* header = WinList->header();
  header->setSortIndicatorShown(fSortColumn >= 0);
  if (fSortColumn >= 0) header->setSortIndicator(fSortColumn, fDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  SortRows();
}

void TdlgWindowList::SortRows() {
  QList<TFrameRow*> rows;
  QList<TFrameRow*> selected;
  // Taking a row out of the tree loses its selection, so the selected rows are noted first and
  // selected again once all are back.
  for (QTreeWidgetItem* item : WinList->selectedItems()) selected << static_cast<TFrameRow*>(item);
  while (WinList->topLevelItemCount() > 0) rows << static_cast<TFrameRow*>(WinList->takeTopLevelItem(0));
  const int column = fSortColumn;
  const bool descending = fDescending;
  // Being stable, the sort keeps rows with equal text in their present order: sorting by window
  // and then by sheet leaves the windows of each sheet in order of caption.
  std::stable_sort(rows.begin(), rows.end(), [column, descending](const TFrameRow* A, const TFrameRow* B) {
    if (column < 0) return A->Object.CreationOrderIndex < B->Object.CreationOrderIndex;
    // Character codes of the upper-cased texts, not the locale's collation.
    const int order = A->text(column).toUpper().compare(B->text(column).toUpper(), Qt::CaseSensitive);
    return descending ? order > 0 : order < 0;
  });
  for (TFrameRow* row : rows) WinList->addTopLevelItem(row);
  for (TFrameRow* row : selected) row->setSelected(true);
}

// Null for a row out of range. The pointer is valid only until the row is deleted, for instance by
// a refill.
const TFrameObject* TdlgWindowList::RowObject(int Row) const {
  auto* row = static_cast<TFrameRow*>(WinList->topLevelItem(Row));
  return row ? &row->Object : nullptr;
}

// Null without a selection, and also when the selected row's frame no longer exists.
TMDIFrame* TdlgWindowList::Selected() const {
  const QList<QTreeWidgetItem*> selected = WinList->selectedItems();
  return selected.isEmpty() ? nullptr : static_cast<TFrameRow*>(selected.first())->Object.Frame.data();
}

void TdlgWindowList::UpdateActions() { OkButton()->setEnabled(!WinList->selectedItems().isEmpty()); }

}  // namespace shell
