// A table window as the criterion editors and the value list ask it: its
// data set and grid view are one view of a table, any column can be filtered,
// and nothing else is there.
#pragma once

#include <QPoint>
#include <QString>

#include "table/table.h"
#include "table/view.h"
#include "table_actions/context.h"

namespace windows::test_support {

class TViewBrowser final : public table::IVyxBrowser {
public:
  explicit TViewBrowser(table::TVyxTable* Table) : fView(Table->DefaultView()) {}
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return {}; }
  void SetContext(const rtl::Ref<table::IVyxContext>&) override {}
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }
  QString LayoutCode() override { return {}; }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return {}; }
  table::TVyxRecord* GetCurrent() override { return nullptr; }
  table::TVyxView* GetDataSet() override { return fView; }
  bool CanFilter(table::TVyxColumn* Column) override { return Column != nullptr; }
  table::TVyxView* GetGridView() override { return fView; }
  QPoint GetFocused() override { return {}; }
  table::TVyxGridBookmarks* GetSelection() override { return nullptr; }
  void SetFocused(const QPoint&) override {}

private:
  table::TVyxView* fView;
};

}  // namespace windows::test_support
