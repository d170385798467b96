// Stand-ins for the criterion editors and the value list: a table window as
// they ask it (its data set and grid view are one view of a table, any column
// can be filtered, nothing else is there), and custom data whose values are
// the codes of another table.
#pragma once

#include <QPoint>
#include <QString>

#include "rtl/ref.h"
#include "table/custom_data_source.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/context.h"

namespace windows::test_support {

// Both classes wrap a table passed in by pointer and don't own it, so the table must outlive them.
// TViewBrowser takes the default view once, in its constructor, and returns it as data set and as
// grid view. TCodeSource instead looks its columns up by name on each GetValueSource call. Members
// outside these paths return empty values or do nothing.
class TViewBrowser final : public table::IVyxBrowser {
public:
  explicit TViewBrowser(table::TVyxTable* Table) : fView(Table->DefaultView()) {}
  // Counting is switched off, so dropping a reference never deletes the browser; whoever creates
  // it decides how long it lives.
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
  // Only a null column is refused.
  bool CanFilter(table::TVyxColumn* Column) override { return Column != nullptr; }
  table::TVyxView* GetGridView() override { return fView; }
  QPoint GetFocused() override { return {}; }
  table::TVyxGridBookmarks* GetSelection() override { return nullptr; }
  void SetFocused(const QPoint&) override {}

private:
  table::TVyxView* fView;
};

// Unlike the browser, it takes its reference counting from rtl::RefCounted.
class TCodeSource final : public table::IVyxCustomData, public table::IVyxCustomDataSource, public rtl::RefCounted {
public:
  TCodeSource(table::TVyxTable* Table, const char* Key, const char* Display)
      : fTable(Table), fKey(QString::fromLatin1(Key)), fDisplay(QString::fromLatin1(Display)) {}
  rtl::Variant GetValue(table::TVyxColumn*, table::TVyxRecord*) override { return {}; }
  rtl::Ref<rtl::IInterface> CreateComparable(table::TVyxColumn*, const rtl::Variant&) override { return {}; }
  void WriteValue(table::TVyxColumn*, rtl::IInterface*, rtl::TStream*) override {}
  rtl::Ref<rtl::IInterface> ReadValue(table::TVyxColumn*, rtl::TStream*) override { return {}; }
  QString FormatValue(table::TVyxColumn*, table::TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(table::TVyxColumn*) override {}
  // The same type for any column, null included, since the argument isn't looked at.
  table::TVyxDataType GetDataType(table::TVyxColumn*) override { return table::dtAnsiString; }
  bool GetValueSource(table::TVyxColumn*, table::TVyxTable*& Table, table::TVyxColumn*& KeyColumn,
                      table::TVyxColumn*& DisplayColumn) override {
    // Sets all three outputs: the key column supplies the stored code, the display column the text
    // shown for it.
    Table = fTable;
    KeyColumn = fTable->Columns()->GetName(fKey);
    DisplayColumn = fTable->Columns()->GetName(fDisplay);
    return true;
  }

private:
  // Borrowed and used without a null check in GetValueSource.
  table::TVyxTable* fTable;
  QString fKey, fDisplay;
};

}  // namespace windows::test_support
