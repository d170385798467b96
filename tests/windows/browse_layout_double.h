// A table window as the layout reader and writer see it, over real parts: a
// store with an ORDERS table, a browse action with its context (filter,
// styler, action items), a view of the table and a table-bound grid whose
// columns are built from the table. Shared by the layout tests and the
// layout's fuzz target; needs an application object for the grid.
#pragma once

#include <QAction>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/style/color_schemes.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/action_group.h"
#include "windows/browse_layout.h"

namespace windows::testing {

// The store and its table, and the actions of the context menu; one per
// test (or per fuzz run), made before and freed after the windows over it.
struct TLayoutStore {
  TLayoutStore() {
    store.reset(new table::TVyxStore(QStringLiteral("LayoutTest")));
    orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    table::TVyxTableColumnList* columns = orders->Columns();
    columns->Add(QStringLiteral("ORDERNO"), table::dtInteger);
    columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("PRICE"), table::dtDouble);
    columns->Add(QStringLiteral("CLIENT.TEXT"), table::dtAnsiString)->SetLength(20);
    columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    orders->SetPrimaryKey(QStringLiteral("ORDERNO"));
    for (auto* action : {&buy, &withdraw}) group.Items()->Add()->SetAction(action);
    buy.setObjectName(QStringLiteral("BuyOrder"));
    withdraw.setObjectName(QStringLiteral("WithdrawOrder"));
    group.Items()->GetItem(1)->SetOptions({table::aoDefault});
  }

  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* orders = nullptr;
  controls::TVyxSimpleAction buy;
  controls::TVyxSimpleAction withdraw;
  table::TVyxActionGroup group;
};

class TBrowseLayoutDouble : public IBrowseLayoutTarget {
public:
  // A window opened by a browse action on ORDERS with Options, bound as the
  // table window binds: the design-time grid options with the browse options
  // applied, the header's word wrap added. Without a table (WithTable false)
  // the context is bound late and the grid has no columns.
  TBrowseLayoutDouble(TLayoutStore& Store, table::TVyxBrowseOptions Options, bool WithTable = true) {
    fAction.SetStore(QStringLiteral("LayoutTest"));
    if (WithTable) fAction.SetTable(QStringLiteral("ORDERS"));
    if (!WithTable) Options.Include(table::boLateBinding);
    fAction.SetOptions(Options);
    fAction.SetActions(&Store.group);
    foundation::TZarelColors* buy = fAction.Colors()->Add();
    buy->SetName(QStringLiteral("Buy"));
    buy->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    fContext = fAction.CreateContext().As<table::IVyxBrowseContext>();
    for (int i = 0; i < fContext->GetItems()->Count(); ++i)
      if (fContext->GetItems()->GetItem(i)->Options().Contains(table::aoDefault))
        fDesignDefault = fContext->GetItems()->GetItem(i)->Action();
    fDefault = fDesignDefault;

    using namespace controls;
    fDefaultGrid = {dgoColLines, dgoRowLines, dgoDragOutHide, dgoColRibbon, dgoWantChars};
    fDefaultHeader = {dhoVisible, dhoCombobox, dhoAlwaysLeft};
    if (Options.Contains(table::boKeepOnLast)) fDefaultGrid.Include(dgoKeepOnLast);
    if (Options.Contains(table::boNoSorting)) fDefaultGrid.Include(dgoHideSort);
    if (Options.Contains(table::boMultiSelect))
      fDefaultGrid.Include(dgoMultiSelect);
    else if (Options.Contains(table::boRowHilight))
      fDefaultGrid.Include(dgoRowHilight);
    if (Options.Contains(table::boNoFilters)) fDefaultHeader.Exclude(dhoCombobox);
    fGrid = std::make_unique<TVyxGrid>();
    fGrid->resize(600, 300);
    fGrid->SetOptions(fDefaultGrid);
    TDrunHeaderOptions header = fDefaultHeader;
    header.Include(dhoWordWrap);
    fGrid->Header()->SetOptions(header);
    if (table::TVyxTable* shown = fContext->GetTable()) {
      // Columns first: a grid without any makes its own for the view.
      CheckColumns();
      fView.reset(shown->Select(fContext->GetOrder(), QString()));
      fGrid->SetView(fView.get());
      // Widths follow the bound columns' defaults, as after the window's first layout.
      for (int i = 0; i < fGrid->Columns()->Count(); ++i) fGrid->Columns()->Items(i)->ResetWidth();
      fGrid->Relayout();
    }
  }
  ~TBrowseLayoutDouble() override {
    fGrid.reset();
    fView.reset();
  }

  controls::TVyxGrid* Grid() override { return fGrid.get(); }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fContext; }
  QString BrowseMode() override { return fMode; }
  void SetBrowseMode(const QString& Value) override {
    if (Value != fMode) ++ModeChanges;
    fMode = Value;
  }
  controls::TDrunGridOptions DefaultGridOptions() override { return fDefaultGrid; }
  controls::TDrunHeaderOptions DefaultHeaderOptions() override { return fDefaultHeader; }
  controls::TDrunColumnOptions DefaultColumnOptions() override {
    return {controls::dcoResizable, controls::dcoClickable, controls::dcoDraggable};
  }
  controls::TVyxGridOptions DefaultGridOptionsEx() override { return {}; }
  rtl::XmlDocument& ColumnsLayout() override { return fColumnsLayout; }
  // Every visible table column, in table order, visible.
  void CheckColumns() override {
    table::TVyxTable* shown = fContext->GetTable();
    if (fHasColumns || !shown) return;
    for (int i = 0; i < shown->Columns()->Count(); ++i) {
      controls::TVyxGridColumn* column = fGrid->Columns()->Add();
      column->SetMapping(shown->Columns()->GetItem(i)->Name());
    }
    fHasColumns = true;
  }
  // Taken as given: resolving the order is the window's.
  void ApplyOrder(const QString& Order) override {
    AppliedOrders.push_back(Order);
    fContext->SetOrder(Order);
  }
  bool DefaultActionCustomizable() override { return Customizable; }
  QAction* DefaultAction() override { return fDefault; }
  void SetDefaultAction(QAction* Action) override { fDefault = Action; }
  QAction* DesignDefaultAction() override { return fDesignDefault; }
  bool CanFilter(table::TVyxColumn* Column) override { return !Unfilterable.contains(Column->Name()); }
  void LoadOptions(const rtl::XmlNode& Node) override { ++OptionsLoaded; }
  // A descendant's element, to show where its options go.
  void SaveOptions(const rtl::XmlNode& Node) override {
    if (!DescendantOption.isEmpty()) Node.EnsureElement(QStringLiteral("Depth")).SetText(DescendantOption);
  }

  // The grid column mapped to Name, or nullptr.
  controls::TVyxGridColumn* Column(const QString& Name) { return fGrid->Columns()->Find(Name); }
  // The mappings of the visible columns in grid order.
  QStringList VisibleColumns() {
    QStringList names;
    for (int i = 0; i < fGrid->Columns()->Count(); ++i)
      if (fGrid->Columns()->Items(i)->Visible()) names << fGrid->Columns()->Items(i)->Mapping();
    return names;
  }

  bool Customizable = true;
  QSet<QString> Unfilterable;
  QString DescendantOption;
  int ModeChanges = 0;
  int OptionsLoaded = 0;
  std::vector<QString> AppliedOrders;

private:
  controls::TVyxBrowseAction fAction;
  rtl::Ref<table::IVyxBrowseContext> fContext;
  table::VyxPtr<table::TVyxView> fView;
  std::unique_ptr<controls::TVyxGrid> fGrid;
  QString fMode;
  controls::TDrunGridOptions fDefaultGrid;
  controls::TDrunHeaderOptions fDefaultHeader;
  rtl::XmlDocument fColumnsLayout;
  bool fHasColumns = false;
  QAction* fDefault = nullptr;
  QAction* fDesignDefault = nullptr;
};

}  // namespace windows::testing
