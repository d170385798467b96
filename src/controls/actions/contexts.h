// The contexts the table actions build: what is to be done (a table window,
// a chart, a web view, a transaction or a handler of the action's own) with a
// copy of the action's parameters. Contexts are counted and live as long as
// someone holds them; they refer to their action, store and tables without
// owning them, so the action must outlive its contexts. A browse context
// hears the destruction of the tables it holds and forgets them.
// User-interface thread only.
#pragma once

#include <QStringList>
#include <memory>

#include "controls/grid/grid_painter.h"
#include "rtl/ref.h"
#include "table/table.h"
#include "table/table_fwd.h"
#include "table_actions/context.h"

namespace foundation {
class TZarelCustomStyler;
}

namespace controls {

class TVyxContextAction;
class TVyxStyledAction;
class TVyxBrowseAction;
class TVyxChartAction;
class TVyxWebViewAction;
class TVyxExecuteAction;

class TVyxContext : public rtl::RefCounted, public virtual table::IVyxContext {
public:
  // Copies the action's parameters.
  explicit TVyxContext(TVyxContextAction* Action);
  ~TVyxContext() override;

  TVyxContextAction* Action() const { return fAction; }

  QString GetCaption() override;
  table::TVyxMarketType GetMarket() override;
  table::TVyxParams* GetParams() override { return fParams.get(); }
  QString GetCode() override;
  int32_t GetHelpContext() override;

private:
  TVyxContextAction* fAction;
  std::unique_ptr<table::TVyxParams> fParams;
};

class TVyxStyledContext : public TVyxContext, public virtual table::IVyxStyledContext {
public:
  // The action's styler, with the action's colour items lent to its styles.
  explicit TVyxStyledContext(TVyxStyledAction* Action);
  ~TVyxStyledContext() override;

  foundation::TZarelCustomStyler* Styler() const { return fStyler.get(); }
  table::IVyxStyler* GetStyler() override;

private:
  std::unique_ptr<foundation::TZarelCustomStyler> fStyler;
};

class TVyxDisplayContext : public TVyxStyledContext, public virtual table::IVyxDisplayContext {
public:
  using TVyxStyledContext::TVyxStyledContext;
};

class TVyxBrowseContext : public TVyxDisplayContext, public virtual table::IVyxBrowseContext {
public:
  // Finds the store and tables by name: with boLateBinding a missing one is
  // none, otherwise it raises "NameNotFound".
  explicit TVyxBrowseContext(TVyxBrowseAction* Action);
  ~TVyxBrowseContext() override;

  table::TVyxStore* GetStore() override { return fStore; }
  table::TVyxTable* GetTable() override { return fTable; }
  QStringList* GetFields() override { return &fFields; }
  table::TVyxFilter* GetFilter() override { return fFilter.get(); }
  table::TVyxActionItems* GetItems() override { return fItems.get(); }
  QString GetOrder() override { return fOrder; }
  table::TVyxBrowseOptions GetOptions() override { return fOptions; }
  int32_t GetImageIndex() override;
  QStringList* GetHiddenFields() override { return &fHiddenFields; }
  void SetOrder(const QString& Value) override { fOrder = Value; }
  void SetTable(table::TVyxTable* Value) override;
  table::TVyxTable* GetTableToLoad() override { return fTableToLoad; }
  // Nothing in the program sets it: nil.
  virtual rtl::Ref<IZarelPainter> GetPainter() { return fPainter; }

private:
  // Registered with each distinct table held; counts nothing, so that the
  // tables do not keep the context alive.
  class TableWatch : public table::IVyxSexton {
  public:
    explicit TableWatch(TVyxBrowseContext* Owner) : fOwner(Owner) {}
    void SubjectDestroyed(void* Sender) override { fOwner->TableDestroyed(Sender); }
    void AddRef() const noexcept override {}
    void Release() const noexcept override {}

  private:
    TVyxBrowseContext* fOwner;
  };

  // Sets one of the two table fields, keeping one registration per distinct table.
  void HoldTable(table::TVyxTable*& Field, table::TVyxTable* Other, table::TVyxTable* Value);
  void TableDestroyed(void* Sender);
  rtl::Ref<table::IVyxSexton> Watch() { return rtl::Ref<table::IVyxSexton>(&fWatch); }

  TableWatch fWatch{this};
  QStringList fFields;
  std::unique_ptr<table::TVyxFilter> fFilter;
  std::unique_ptr<table::TVyxActionItems> fItems;
  QString fOrder;
  rtl::Ref<IZarelPainter> fPainter;
  table::TVyxStore* fStore = nullptr;
  table::TVyxTable* fTable = nullptr;
  table::TVyxBrowseOptions fOptions;
  QStringList fHiddenFields;
  table::TVyxTable* fTableToLoad = nullptr;
};

class TVyxChartContext : public TVyxDisplayContext, public virtual table::IVyxChartContext {
public:
  explicit TVyxChartContext(TVyxChartAction* Action);
  int32_t GetImageIndex() override;
};

class TVyxWebViewContext : public TVyxDisplayContext, public virtual table::IVyxWebViewContext {
public:
  explicit TVyxWebViewContext(TVyxWebViewAction* Action);
  int32_t GetImageIndex() override;
  QString GetLocation() override { return fLocation; }

private:
  QString fLocation;
};

class TVyxExecuteContext : public TVyxContext, public virtual table::IVyxExecuteContext {
public:
  // A named store that does not exist raises "NameNotFound".
  explicit TVyxExecuteContext(TVyxExecuteAction* Action);

  table::TVyxStore* GetStore() override { return fStore; }
  QString GetTransaction() override { return fTransaction; }
  QString GetConfirmation() override { return fConfirmation; }
  table::TVyxExecuteOptions GetOptions() override { return fOptions; }
  table::TExecuteDoneEvent GetOnExecuted() override { return fOnExecuted; }

private:
  table::TVyxExecuteOptions fOptions;
  table::TVyxStore* fStore = nullptr;
  QString fTransaction;
  QString fConfirmation;
  table::TExecuteDoneEvent fOnExecuted;
};

}  // namespace controls
