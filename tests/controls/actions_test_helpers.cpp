#include "actions_test_helpers.h"

#include <QVBoxLayout>

#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"

// The shared parameter-reference helpers are built beside these actions; the
// stand-in below serves until they are in the same tree.
#if __has_include("foundation/param_refs.h")
#include "foundation/param_refs.h"
#define VYX_SHARED_PARAM_REFS 1
#endif

namespace controls::testing {

namespace {

// A value '%NAME' (not '%%'): true with the name.
bool Reference(const rtl::Variant& Value, QString& Name) {
  if (!Value.IsStr()) return false;
  const QString text = Value.ToString();
  if (text.size() < 2 || text[0] != QLatin1Char('%') || text[1] == QLatin1Char('%')) return false;
  Name = text.mid(1);
  return true;
}

std::vector<rtl::Variant> ValuesOf(const table::TVyxParam* P) {
  std::vector<rtl::Variant> values;
  if (P->Items()->Count() == 0) values.push_back(P->Value());
  for (int i = 0; i < P->Items()->Count(); ++i) values.push_back(P->Items()->GetItem(i)->Value());
  return values;
}

}  // namespace

void FillParamsFromRecord(table::TVyxParams* Params, table::TVyxRecord* Record) {
  if (!Params || !Record) return;
  for (int i = Params->Count() - 1; i >= 0; --i) {
    table::TVyxParam* p = Params->GetItem(i);
    if (!p->Enabled()) continue;
    bool referred = false, found = false;
    rtl::Variant value;
    for (const rtl::Variant& v : ValuesOf(p)) {
      QString name;
      if (!Reference(v, name)) continue;
      table::TVyxColumn* column = Record->Table()->Columns()->Find(name);
      if (!column) continue;
      referred = true;
      value = Record->GetDataC(column);
      if (!value.IsNull()) {
        found = true;
        break;
      }
      if (p->Options().Contains(table::poStoreNull)) {
        found = true;
        break;
      }
      if (!p->Options().Contains(table::poSkipNull)) break;
    }
    if (!referred) continue;
    if (found) {
      p->Items()->Clear();
      p->SetValue(value);
    } else {
      Params->Delete(p->Name());
    }
  }
}

void ResolveParamsFrom(table::TVyxParams* Target, table::TVyxParams* Source) {
  if (!Target || !Source) return;
  for (int i = Target->Count() - 1; i >= 0; --i) {
    table::TVyxParam* p = Target->GetItem(i);
    if (!p->Enabled()) continue;
    for (const rtl::Variant& v : ValuesOf(p)) {
      QString name;
      if (!Reference(v, name)) continue;
      if (table::TVyxParam* source = Source->Find(name)) {
        p->Items()->Clear();
        p->SetValue(source->Value());
        break;
      }
    }
  }
}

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

TTestTableWindow::~TTestTableWindow() { fContext.reset(); }

void TTestTableWindow::FillParams(table::TVyxParams* Target) {
  // Nulls are not taken as zero.
#ifdef VYX_SHARED_PARAM_REFS
  foundation::LoadParamsFromRecord(Target, GetCurrent(), false);
  if (fContext) foundation::ResolveParamReferences(Target, fContext->GetParams());
#else
  FillParamsFromRecord(Target, GetCurrent());
  if (fContext) ResolveParamsFrom(Target, fContext->GetParams());
#endif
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

}  // namespace controls::testing
