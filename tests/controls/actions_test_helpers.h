// Stand-ins for the table-action tests: the main window as action host (it
// lets the active table window fill a new context's parameters, adds
// "MARKETID" and records what it is asked to execute), and a table window
// offering IVyxBrowser over a real view shown in a table-bound grid.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/tablegrid/table_grid.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/table.h"
#include "table/view.h"
#include "table_actions/context.h"

namespace controls::test_support {

class TTestTableWindow : public QWidget, public table::TUncountedInterface, public table::IVyxBrowser {
public:
  // A grid over View, multi-select, filling the window.
  TTestTableWindow(table::TVyxView* View, QWidget* Parent = nullptr);
  ~TTestTableWindow() override;

  TVyxGrid* Grid() const { return fGrid; }
  // Focuses row Row (column 0) and check-marks the rows given.
  void Choose(int Row, const std::vector<int>& Selected = {});

  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override { fContext = Value; }
  void CopyParams(table::TVyxParams*) override {}
  // References to columns from the current row, then references to the
  // parameters of the window's own context.
  void FillParams(table::TVyxParams* Target) override;
  uint32_t GetMethods() override { return fMethods; }
  QString LayoutCode() override { return QString(); }

  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fContext.As<table::IVyxBrowseContext>(); }
  table::TVyxRecord* GetCurrent() override { return fGrid->FocusedRow(); }
  table::TVyxView* GetDataSet() override { return fGrid->View(); }
  bool CanFilter(table::TVyxColumn*) override { return true; }
  table::TVyxView* GetGridView() override { return fGrid->View(); }
  QPoint GetFocused() override { return QPoint(fGrid->Current().X, fGrid->Current().Y); }
  table::TVyxGridBookmarks* GetSelection() override { return fGrid->Selection(); }
  void SetFocused(const QPoint& Cell) override;

  uint32_t fMethods = 0;

private:
  TVyxGrid* fGrid;
  rtl::Ref<table::IVyxContext> fContext;
};

class TTestHost : public QWidget, public table::TUncountedInterface, public table::IVyxHandler {
public:
  using QWidget::QWidget;

  void PrepareContext(const rtl::Ref<table::IVyxContext>& Context) override;
  void ExecuteContext(const rtl::Ref<table::IVyxContext>& Context) override { fExecuted.push_back(Context); }

  // The active child window, as the window manager would name it.
  table::IVyxDisplay* fActive = nullptr;
  rtl::Variant fMarketId = rtl::Variant(QStringLiteral("EQ"));
  int fPrepared = 0;
  std::vector<rtl::Ref<table::IVyxContext>> fExecuted;
};

}  // namespace controls::test_support
