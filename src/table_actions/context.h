// Contexts: what an action wants done (open a table window, run a transaction,
// show a chart or a web page) with its parameters, and what a window and the
// main window offer to take part. Actions build contexts and hand them to the
// main window's handler; the windows they open keep them. Windows find the
// handler and the data window they act on along their owner chain.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "rtl/ref.h"
#include "table/data_types.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace table {

// The meaning of the options lies with the windows and actions that read them.
enum TVyxBrowseOption : uint8_t {
  boNoSorting,
  boNoRowCount,
  boKeepOnLast,
  boRowHilight,
  boMultiSelect,
  boNoFilters,
  boMaxHeaderSpace,
  boRefreshable,
  boNoStore,
  boNoLoadTable,
  boLateBinding,
  boSearchContains,
};
using TVyxBrowseOptions = TEnumSet<TVyxBrowseOption, uint16_t>;

enum TVyxExecuteOption : uint8_t { eoForceConfirm, eoDialog, eoHideParams, eoDoubleConfirm };
using TVyxExecuteOptions = TEnumSet<TVyxExecuteOption, uint8_t>;

// Called when an executed transaction is done; Job identifies the execution.
using TExecuteDoneEvent = std::function<void(QObject* Sender, void* Job)>;

// Contexts are counted: an action builds one, the handler and the window it
// opens share it. The identifiers name each interface to peers that ask by
// identifier; in this program `dynamic_cast` answers whether an object offers one.
class IVyxContext : public virtual rtl::IInterface {
public:
  static constexpr const char* IID = "{2EC643FD-6B45-4B44-97C9-FA1FC61D2119}";
  // The action's caption as displayed.
  virtual QString GetCaption() = 0;
  virtual TVyxMarketType GetMarket() = 0;
  // The context's own parameter set, owned by the context.
  virtual TVyxParams* GetParams() = 0;
  // What the context does: the code of the action that built it.
  virtual QString GetCode() = 0;
  virtual int32_t GetHelpContext() = 0;
};

class IVyxStyledContext : public virtual IVyxContext {
public:
  static constexpr const char* IID = "{A626D97E-4AF1-482F-B990-14DBEC1D2178}";
  // Passed through to the window; the library holds no logic of it.
  virtual IVyxStyler* GetStyler() = 0;
};

// Marks a context that opens a window.
class IVyxDisplayContext : public virtual IVyxStyledContext {
public:
  static constexpr const char* IID = "{812D7B32-2A66-4197-9682-D50CDA59ADFD}";
};

// The table window to open.
class IVyxBrowseContext : public virtual IVyxDisplayContext {
public:
  static constexpr const char* IID = "{F3B9EE02-BCB8-43B8-AF16-D1BCCC248C1B}";
  virtual TVyxStore* GetStore() = 0;
  virtual TVyxTable* GetTable() = 0;
  // The visible fields; the list is the context's.
  virtual QStringList* GetFields() = 0;
  virtual TVyxFilter* GetFilter() = 0;
  virtual TVyxActionItems* GetItems() = 0;
  virtual QString GetOrder() = 0;
  virtual TVyxBrowseOptions GetOptions() = 0;
  virtual int32_t GetImageIndex() = 0;
  virtual QStringList* GetHiddenFields() = 0;
  virtual void SetOrder(const QString& Value) = 0;
  virtual void SetTable(TVyxTable* Value) = 0;
  // The table to load before the window opens, when it is not loaded yet.
  virtual TVyxTable* GetTableToLoad() = 0;
};

// The transaction to run.
class IVyxExecuteContext : public virtual IVyxContext {
public:
  static constexpr const char* IID = "{F8355594-DB40-412B-8D38-D2D529026147}";
  virtual TVyxStore* GetStore() = 0;
  virtual QString GetTransaction() = 0;
  virtual QString GetConfirmation() = 0;
  virtual TVyxExecuteOptions GetOptions() = 0;
  virtual TExecuteDoneEvent GetOnExecuted() = 0;
};

class IVyxChartContext : public virtual IVyxDisplayContext {
public:
  static constexpr const char* IID = "{0DDB3EE9-FE26-4A9C-8E49-7D67AE322CD0}";
  virtual int32_t GetImageIndex() = 0;
};

class IVyxWebViewContext : public virtual IVyxDisplayContext {
public:
  static constexpr const char* IID = "{69EF3986-9AB8-4124-8493-C24569E8BB22}";
  virtual int32_t GetImageIndex() = 0;
  virtual QString GetLocation() = 0;
};

// Offered by the main window: the active window first adds what it has to the
// context's parameters, then the context is carried out by its kind.
class IVyxHandler : public virtual rtl::IInterface {
public:
  static constexpr const char* IID = "{60AE8300-041C-464D-A47B-7D36A447185B}";
  virtual void PrepareContext(const rtl::Ref<IVyxContext>& Context) = 0;
  virtual void ExecuteContext(const rtl::Ref<IVyxContext>& Context) = 0;
};

// Offered by a window that shows data.
class IVyxDisplay : public virtual rtl::IInterface {
public:
  static constexpr const char* IID = "{BE17410A-4963-433B-B62E-5EB3EEDE83CC}";
  virtual void CopyToClipboard(bool Complete) = 0;
  virtual rtl::Ref<IVyxContext> GetContext() = 0;
  virtual void SetContext(const rtl::Ref<IVyxContext>& Value) = 0;
  virtual void CopyParams(TVyxParams* Target) = 0;
  virtual void FillParams(TVyxParams* Target) = 0;
  // The order methods of the board shown, as a bit set.
  virtual uint32_t GetMethods() = 0;
  virtual QString LayoutCode() = 0;
};

// Offered by a table window in addition.
class IVyxBrowser : public virtual IVyxDisplay {
public:
  static constexpr const char* IID = "{753DA00E-57B7-48A5-8000-A3CADB4B2AE4}";
  virtual rtl::Ref<IVyxBrowseContext> GetBrowseContext() = 0;
  virtual TVyxRecord* GetCurrent() = 0;
  virtual TVyxView* GetDataSet() = 0;
  virtual bool CanFilter(TVyxColumn* Column) = 0;
  virtual TVyxView* GetGridView() = 0;
  virtual QPoint GetFocused() = 0;
  virtual TVyxGridBookmarks* GetSelection() = 0;
  virtual void SetFocused(const QPoint& Cell) = 0;
};

// Windows are only asked whether they offer it; nothing calls its operations.
class IVyxChart : public virtual IVyxDisplay {
public:
  static constexpr const char* IID = "{61E012A9-7E13-403D-9565-9AAA3161C030}";
  virtual rtl::Ref<IVyxChartContext> GetChartContext() = 0;
  virtual void RefreshChart() = 0;
  virtual int32_t GetChartCount() = 0;
};

// Components live by their owner, not by a count: windows and the main window
// that offer these interfaces take this base, whose counting does nothing.
class TUncountedInterface : public virtual rtl::IInterface {
public:
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
};

// The component itself, then its owner, its owner's owner and so on: the first
// that offers I, or nullptr when the chain ends. The result is borrowed.
template <class I>
I* FindContext(QObject* Component) {
  for (QObject* c = Component; c; c = c->parent())
    if (I* found = dynamic_cast<I*>(c)) return found;
  return nullptr;
}

// The same code (exact comparison) and parameter sets equal in the comparable
// mode (invisible parameters and those marked not to compare left out).
// A missing context matches nothing, not even another missing one.
bool SameContext(IVyxContext* A, IVyxContext* B);
inline bool SameContext(const rtl::Ref<IVyxContext>& A, const rtl::Ref<IVyxContext>& B) {
  return SameContext(A.get(), B.get());
}

}  // namespace table
