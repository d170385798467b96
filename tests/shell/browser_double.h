// A table window for the tests of the main window's services: a context of a
// given code with its own parameters, a current row and a selection the test
// sets.
#pragma once

#include <QPoint>
#include <QString>

#include "rtl/ref.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table_actions/context.h"

namespace svctest {

// A context of a given code with its own parameters.
class CodeContext : public table::IVyxContext, public rtl::RefCounted {
public:
  explicit CodeContext(QString Code, table::TVyxMarketType Market = table::mktAnything)
      : fCode(std::move(Code)), fMarket(Market) {}
  QString GetCaption() override { return fCode; }
  table::TVyxMarketType GetMarket() override { return fMarket; }
  table::TVyxParams* GetParams() override { return &fParams; }
  QString GetCode() override { return fCode; }
  int32_t GetHelpContext() override { return 0; }
  void AddRef() const noexcept override { rtl::RefCounted::AddRef(); }
  void Release() const noexcept override { rtl::RefCounted::Release(); }

private:
  QString fCode;
  table::TVyxMarketType fMarket;
  table::TVyxParams fParams;
};

// A table window of a code with a current row and a selection.
class BrowserDouble : public table::IVyxBrowser, public table::TUncountedInterface {
public:
  explicit BrowserDouble(const char* Code) : fContext(new CodeContext(QString::fromUtf8(Code))) {}
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>&) override {}
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }
  QString LayoutCode() override { return fContext->GetCode(); }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return nullptr; }
  table::TVyxRecord* GetCurrent() override { return Current; }
  table::TVyxView* GetDataSet() override { return nullptr; }
  bool CanFilter(table::TVyxColumn*) override { return false; }
  table::TVyxView* GetGridView() override { return nullptr; }
  QPoint GetFocused() override { return {}; }
  table::TVyxGridBookmarks* GetSelection() override { return &Selection; }
  void SetFocused(const QPoint&) override {}

  table::TVyxRecord* Current = nullptr;
  table::TVyxGridBookmarks Selection{nullptr};
  rtl::Ref<CodeContext> fContext;
};

}  // namespace svctest
