/*
 * Builds the grid window and the host that the table-action tests run against. The window answers
 * focus and selection calls from one shared grid. When a context is prepared, the host counts the
 * call, lets its active window fill the parameters from the focused row and the window's own
 * context, then puts in the market.
 */
#include "actions_test_helpers.h"

#include <QVBoxLayout>

#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"

#include "foundation/tables/param_refs.h"

namespace controls::test_support {

TTestTableWindow::TTestTableWindow(table::TVyxView* View, QWidget* Parent) : QWidget(Parent) {
  fGrid = new TVyxGrid(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fGrid);
  TDrunGridOptions options = fGrid->Options();
  options.Include(dgoMultiSelect);
  fGrid->SetOptions(options);
  fGrid->SetView(View);
  resize(400, 300);
}

// Drops the context while the grid still exists, since QWidget deletes its children later.
TTestTableWindow::~TTestTableWindow() { fContext.reset(); }

void TTestTableWindow::FillParams(table::TVyxParams* Target) {
  // Nulls are not taken as zero.
  foundation::LoadParamsFromRecord(Target, GetCurrent(), false);
  if (fContext) foundation::ResolveParamReferences(Target, fContext->GetParams());
}

void TTestTableWindow::SetFocused(const QPoint& Cell) {
  fGrid->MoveFocusTo(TPoint{Cell.x(), Cell.y()}, false, TSelectionModes{});
}

void TTestTableWindow::Choose(int Row, const std::vector<int>& Selected) {
  SetFocused(QPoint(0, Row));
  for (int row : Selected) fGrid->SetRowSelected(row, true);
}

void TTestHost::PrepareContext(const rtl::Ref<table::IVyxContext>& Context) {
  ++fPrepared;
  table::TVyxParams* params = Context->GetParams();
  if (fActive) fActive->FillParams(params);
  params->Put(QStringLiteral("MARKETID"), fMarketId);
}

}  // namespace controls::test_support
