// The bound grid's model and link: how the view's events become row counts,
// repaints and rebuilt columns, and how the model follows the view's table
// (its own destruction and each destroyed record).
#include "controls/tablegrid/table_grid.h"

#include "controls/tablegrid/repaint_tracker.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"

#include <algorithm>

namespace controls {

// ---- TVyxGridLink -----------------------------------------------------------------

TVyxGridLink::TVyxGridLink(TVyxGridModel* Model) : fModel(Model) {
  VYX_ASSERT(Model != nullptr, "FMX.VyxGrid: a grid link needs its model");
}

TVyxGridLink::~TVyxGridLink() = default;

void TVyxGridLink::HandleEvent(table::PVyxEvent Event) { fModel->ViewEvent(Event); }

// ---- TVyxGridModel ----------------------------------------------------------------

TVyxGridModel::TVyxGridModel(TCustomDrunGrid* Grid)
    : TDrunGridModel(Grid),
      fLink(std::make_unique<TVyxGridLink>(this)),
      fRepaint(std::make_unique<TGridRepaintTracker>(this)) {}

TVyxGridModel::~TVyxGridModel() {
  fCheckList.reset();
  fSelection.reset();
  // The grid is going: the view is left without telling anyone.
  fRepaint->SetView(nullptr);
  fLink->SetView(nullptr);
  ListenTo(nullptr);
}

TCustomVyxGrid* TVyxGridModel::VyxGrid() const { return static_cast<TCustomVyxGrid*>(Grid()); }

std::unique_ptr<TDrunGridModelColumn> TVyxGridModel::CreateModelColumn() {
  return std::make_unique<TVyxGridModelColumn>();
}

void TVyxGridModel::CreateCheckList() {
  fCheckList = std::make_unique<table::TVyxGridBookmarks>(fLink.get());
  UpdateCallTime();
}

void TVyxGridModel::DeleteCheckList() {
  fCheckList.reset();
  UpdateCallTime();
}

void TVyxGridModel::CreateSelection() {
  fSelection = std::make_unique<table::TVyxGridBookmarks>(fLink.get());
  UpdateCallTime();
}

void TVyxGridModel::DeleteSelection() {
  fSelection.reset();
  UpdateCallTime();
}

void TVyxGridModel::UpdateCallTime() {
  // While a record set exists the link hears deletions even inside a table
  // freeze, so that no set keeps a deleted record.
  fLink->SetCall(fCheckList || fSelection ? table::ctAlways : table::ctNormal);
}

void TVyxGridModel::ListenTo(table::TVyxTable* Table) {
  if (Table == fTable) return;
  if (fTable) {
    fTable->RemoveSexton(rtl::Ref<table::IVyxSexton>(this));
    fTable->RemoveDeacon(rtl::Ref<table::IVyxSexton>(this));
    if (fCheckList) fCheckList->Clear();
    if (fSelection) fSelection->Clear();
  }
  // The focused record belongs to the table left behind.
  fFocusedRow = nullptr;
  fTable = Table;
  if (fTable) {
    fTable->AppendSexton(rtl::Ref<table::IVyxSexton>(this));
    fTable->AppendDeacon(rtl::Ref<table::IVyxSexton>(this));
  }
}

void TVyxGridModel::SubjectDestroyed(void* Sender) {
  if (Sender == fTable) {
    fTable = nullptr;
    fFocusedRow = nullptr;
    return;
  }
  ForgetRecord(static_cast<table::TVyxRecord*>(Sender));
}

void TVyxGridModel::ForgetRecord(table::TVyxRecord* Row) {
  if (!Row) return;
  if (Row == fFocusedRow) fFocusedRow = nullptr;
  if (fCheckList) fCheckList->Remove(Row);
  if (fSelection) fSelection->Remove(Row);
}

void TVyxGridModel::ViewEvent(table::PVyxEvent Event) {
  TCustomVyxGrid* grid = VyxGrid();
  if (grid->fVyxDestroying || grid->IsDestroying()) return;
  table::TVyxView* view = View();
  const bool unique = view && view->Reason() == table::vrUnique;
  if (Event->Moment == table::ctNormal) {
    switch (Event->Reason) {
      case table::evSourceChange: Rebuild(); break;
      // A count of changes: the table released a batch.
      case table::evStatusChange: StatusChanged(Event->NewRow > 0); break;
      case table::evFieldsChange: FieldsChanged(); break;
      case table::evRecordInsert: grid->SetupRows(RowCount() + 1, unique); break;
      case table::evRecordDelete: grid->SetupRows(RowCount() - 1, unique); break;
      case table::evRecordUpdate:
      case table::evRecordSignal: {
        const int low = std::min(Event->OldRow, Event->NewRow), high = std::max(Event->OldRow, Event->NewRow);
        grid->InvalidateRows(low, high);
        // A record whose sort key changed moved: the focus goes with it.
        grid->FollowMovedRecord(Event->OldRow, Event->NewRow, Event->Origin);
        break;
      }
    }
  }
  if (Event->Reason == table::evRecordDelete && Event->Origin) {
    if (fCheckList) fCheckList->Remove(Event->Origin);
    if (fSelection) fSelection->Remove(Event->Origin);
  }
}

void TVyxGridModel::GridShown(bool Value) { fRepaint->SetView(Value ? View() : nullptr); }

void TVyxGridModel::Rebuild() {
  TCustomVyxGrid* grid = VyxGrid();
  table::TVyxView* view = View();
  ListenTo(view ? view->Table() : nullptr);
  GridShown(grid->isVisible());
  {
    grid->LaunchLayout();
    // Two guards: a handler raising at EndUpdate still closes the layout.
    const rtl::ScopeGuard finish([grid] { grid->FinishLayout(); });
    const rtl::UpdateBracket close(*this);
    TVyxGridColumns* columns = grid->Columns();
    for (int i = columns->Count() - 1; i >= 0; --i)
      if (columns->Items(i)->Created()) columns->Collection()->Delete(i);
    FieldsChanged();
    SetRowCount(view && view->Actual() ? view->Records()->Count() : 0);
  }
  StatusChanged(false);
}

void TVyxGridModel::FieldsChanged() {
  TCustomVyxGrid* grid = VyxGrid();
  table::TVyxView* view = View();
  TVyxGridColumns* columns = grid->Columns();
  if (view && view->Table() && columns->Count() == 0) {
    table::TVyxTableColumnList* fields = view->Table()->Columns();
    for (int i = 0; i < fields->Count(); ++i) {
      table::TVyxColumn* field = fields->GetItem(i);
      if (!field->Visible()) continue;
      TVyxGridColumn* column = columns->Add();
      column->fCreated = true;
      column->SetOptions(TDrunColumnOptions{dcoVisible, dcoResizable, dcoDraggable});
      column->SetMapping(field->Name());
    }
    return;
  }
  for (int i = columns->Count() - 1; i >= 0; --i) columns->Items(i)->Rebind();
}

void TVyxGridModel::StatusChanged(bool Released) {
  TCustomVyxGrid* grid = VyxGrid();
  table::TVyxView* view = View();
  if (!view || !view->Actual()) {
    fRepaint->Forget();
    grid->ClearRows();
    return;
  }
  // The record sets heard every record that left the view inside the freeze
  // (the link hears every moment while one exists): a release need not look
  // each of their records up again.
  grid->AdjustRows(view->Records()->Count(), !Released && view->Reason() == table::vrUnique);
  // A release repaints the rows on screen it changed; anything else, all of them.
  if (Released)
    fRepaint->RepaintReleased();
  else
    fRepaint->RepaintAll();
}

}  // namespace controls
