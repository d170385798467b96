// The table window (TfrBaseBrowse): a data window showing a view of one
// in-memory table in a bound grid, bound to a browse context built by a
// browse action. It loads its table through the session's executor, keeps the
// opened-table reference in its view's Info while the view lives (the regular
// refresh takes a table only while a view holds it), selects the view through
// four window filters (the context's parameters, the user filter, the value
// sets and the link parameters of window relations), keeps sort order and
// caption in step with the context, and rebinds itself once a late-bound
// table appears. User-interface thread only.
#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "controls/grid/grid_types.h"
#include "controls/tablegrid/table_grid.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/xml_document.h"
#include "table/item.h"
#include "windows/base_display.h"
#include "windows/browse_grid_painter.h"
#include "windows/browse_layout.h"
#include "windows/relations.h"

namespace marketdata {
class TValueSetsFilter;
class TZarelMessage;
}  // namespace marketdata
namespace table {
class TVyxViewHandler;
}  // namespace table

namespace windows {

class TBrowseColumnSearch;
class TBrowseMenus;

class TfrBaseBrowse : public TfrBaseDisplay,
                      public table::IVyxBrowser,
                      public IVyxLinkedBrowser,
                      public marketdata::IValueSetObserver,
                      public IBrowseLayoutTarget {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBaseBrowse)

public:
  explicit TfrBaseBrowse(QWidget* aOwner = nullptr);
  // Stops the mode and empties the link parameters before the base goes; the
  // view, the link parameters and the view link go last.
  ~TfrBaseBrowse() override;

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  static QString LayoutName() { return QStringLiteral("Table"); }
  static TChildBehaviour Behaviour() { return TChildBehaviour{cbContextRequired, cbDuplicatable}; }

  controls::TVyxGrid* Grid() override { return fGrid; }
  QAction* RefreshTable() const { return fRefreshTable; }
  // The context and header menus' commands and the column filters.
  TBrowseMenus* Menus() const { return fMenus.get(); }
  // The binding. A different context unbinds the old one and binds the new.
  const rtl::Ref<table::IVyxBrowseContext>& Context() const { return fContext; }
  void SetBrowseContext(const rtl::Ref<table::IVyxBrowseContext>& Value);
  table::TVyxView* SourceView() const { return fSourceView.get(); }
  marketdata::TZarelMessage* HBMsg() const { return fHBMsg; }
  table::TParamsFilter* MainFilter() const { return fMainFilter.get(); }
  table::TParamsFilter* UserFilter() const { return fUserFilter.get(); }
  table::TParamsFilter* SetsFilter() const { return fSetsFilter.get(); }
  table::TParamsFilter* LinkFilter() const { return fLinkFilter.get(); }
  table::TVyxParams* LinkParams() const { return fLinkParams.get(); }
  // The parameters part of the caption, as last built.
  const QString& ParamsPart() const { return fCaption; }
  // The layout's "Mode"; a change while a view is shown restarts the mode.
  QString BrowseMode() override { return fBrowseMode; }
  void SetBrowseMode(const QString& Value) override;
  bool ModeStarted() const { return fModeStarted; }
  bool CanFixColumns() const { return fFixColumns; }
  void SetCanFixColumns(bool Value) { fFixColumns = Value; }
  // ---- IBrowseLayoutTarget (also Grid, GetBrowseContext, CanFilter, the
  // mode, the order, the columns and the options below) ----
  // The defaults the saved layout writes differences from.
  controls::TDrunGridOptions DefaultGridOptions() override { return fDefaultGridOptions; }
  controls::TDrunHeaderOptions DefaultHeaderOptions() override { return fDefaultHeaderOptions; }
  controls::TDrunColumnOptions DefaultColumnOptions() override { return fDefaultColumnOptions; }
  controls::TVyxGridOptions DefaultGridOptionsEx() override { return fDefaultGridOptionsEx; }
  // A "Columns" node read while the context had no table, written back as it was.
  rtl::XmlDocument& ColumnsLayout() override { return fColumnsLayout; }
  // The default action of the context menu: chosen by the layout, or the
  // one the context marks default.
  QAction* DefaultAction() override { return fDefaultAction.data(); }
  // Also makes the action's menu item the bold default item, when the user
  // may choose the default action.
  void SetDefaultAction(QAction* Action) override;
  QAction* DesignDefaultAction() override { return fDesignDefaultAction.data(); }

  // ---- Child and data window ----
  int64_t GetViewID() override { return fViewID; }
  void SetViewID(int64_t Value) override;
  QString LayoutCode() override;
  void SetupFrame() override;
  void Display() override;
  void RequestUpdate() override;
  void AppearanceChanged() override;
  void UpdatePopup(TPopupParts Parts) override;
  void LoadBrowseLayout(const rtl::XmlNode& Node) override;
  void SaveBrowseLayout(const rtl::XmlNode& Node) override;
  bool HasSource() override;
  void FilterChanged() override;
  void Refresh(bool Full) override;
  QString BuildCaption(bool Full) override;
  // The table window's properties dialog (TdlgBrowseSetup).
  TdlgDisplaySetupClass GetSetupClass() override;
  // The properties dialog on its "Appearance" page, and on its "Columns" page.
  void StylesSetupClick();
  void EditColumnsClick();

  // ---- IVyxDisplay / IVyxBrowser ----
  void CopyToClipboard(bool Complete) override;
  rtl::Ref<table::IVyxContext> GetContext() override;
  // Only a browse context is taken; anything else unbinds.
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override;
  // The current row first, then the context's parameters.
  void FillParams(table::TVyxParams* Target) override;
  // The context's parameters, then the enabled link parameters.
  void CopyParams(table::TVyxParams* Target) override;
  // The methods of the current row's board, else of the parameters' board.
  uint32_t GetMethods() override;
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fContext; }
  table::TVyxRecord* GetCurrent() override;
  table::TVyxView* GetDataSet() override { return fSourceView.get(); }
  // Whether the user may filter by the column (the focused one for none):
  // shown (or its source or target column shown), not tested by the link
  // filter, at most 256 long.
  bool CanFilter(table::TVyxColumn* Column) override;
  table::TVyxView* GetGridView() override { return fGrid->View(); }
  QPoint GetFocused() override;
  table::TVyxGridBookmarks* GetSelection() override { return fGrid->Selection(); }
  void SetFocused(const QPoint& Cell) override;

  // IVyxLinkedBrowser
  table::TVyxParams* GetLinkParams() override { return fLinkParams.get(); }
  // marketdata::IValueSetObserver
  void ValueSetChanged(bool Used, marketdata::TValueSetTypes Kinds) override;

  // ---- Table window operations ----
  // A view with at least one grid column and one row.
  virtual bool CanBePrinted();
  // The table freeing the source view: the window forgets it (a view the
  // window lets go of itself stays the window's to free).
  virtual void ViewChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  // What a descendant keeps in the window node beside the view layout.
  void LoadOptions(const rtl::XmlNode& Node) override {}
  void SaveOptions(const rtl::XmlNode& Node) override {}
  bool DefaultActionCustomizable() override { return true; }
  // True shows the caption in braces.
  virtual bool HasOwnFilter() { return false; }
  virtual int CompareRecords(table::TVyxRecord* Row1, table::TVyxRecord* Row2) { return 0; }

  // The grid's columns from the table's visible, not hidden columns, titled
  // for the window's market.
  void BuildColumns(table::TVyxTable* Table);
  // Builds the columns when not yet built, then lays them out by the context's fields.
  void CheckColumns() override;
  void ResetColumns() { fHasColumns = false; }
  bool HasColumns() const { return fHasColumns; }
  // Every column to the default options (visible without Fields); with
  // Fields, the named ones visible in that order; the first FixedNo fixed;
  // then the context's order applied.
  virtual void SetupColumns(const QStringList* Fields, int FixedNo);
  // The grid column that shows Field: the one mapped to it or, for a lookup
  // key with a text column, the text column's; nullptr when none.
  controls::TVyxGridColumn* FieldColumn(const QString& Field) const;
  // The order resolved against the table and the visible columns.
  QString ResolveOrder(const QString& Order);
  // Marks the order resolved, stores it resolved in the context and sorts the view.
  void ApplyOrder(const QString& Order) override;
  // Shows the hidden check-mark column at the focused column: 50 wide, fixed.
  void ShowCheckMarkColumn();
  // Rebinds to the context the window's action now builds, when that has a
  // table; true when it did.
  bool LateBinding();

  // Opens the incremental search over the focused column with Char typed
  // (a null character for none).
  void ColumnSearch(QChar Char);
  TBrowseColumnSearch* ColumnSearcher() const { return fSearch.get(); }
  // The painter installed while a context is bound.
  TBrowseGridPainter* GridPainter() const { return fPainter.get(); }

  // The context's parameters changed.
  void ParamsChanged();
  // The context's filter changed.
  void UserFilterChanged();
  // The link parameters changed.
  void LinkParamsChanged();

  // Published texts.
  QString fCantSwitchSheet;
  QString fLowMemory;
  QString fOverflow;

protected:
  // Message 970 opens the filter builder.
  bool event(QEvent* Event) override;
  // While it lives, a change of the context's parameters does not reload the
  // table: for a window that mirrors the opened table's parameters itself.
  class TReloadLock {
  public:
    explicit TReloadLock(TfrBaseBrowse& Window) : fWindow(Window), fBefore(Window.fReloadLock) {
      Window.fReloadLock = true;
    }
    ~TReloadLock() { fWindow.fReloadLock = fBefore; }
    TReloadLock(const TReloadLock&) = delete;
    TReloadLock& operator=(const TReloadLock&) = delete;

  private:
    TfrBaseBrowse& fWindow;
    bool fBefore;
  };

  virtual void ContextBound();
  virtual void ContextUnbound();
  // Replaces the parameters part of the caption (ParamsPart).
  void SetParamsPart(const QString& Value) { fCaption = Value; }
  virtual void StartMode() { fModeStarted = true; }
  virtual void StopMode() { fModeStarted = false; }
  virtual void BindLink();
  virtual void BindGrid();
  void SetSourceView(table::VyxPtr<table::TVyxView> View);
  void LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) override;
  void SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode) override;

private:
  // The session executor that serves the context's store, or none.
  void LoadContextTable();
  void UnhookContext();
  void HookContext();
  void ParamsUpdate(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void LinkParamsUpdate(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void AcceptRecord(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void GridRowNoChange();
  void GridClickCell(const controls::TPoint& Cell);
  bool UseValueSets() const;

  controls::TVyxGrid* fGrid;
  // Runs the main window's refresh; shown for refreshable contexts.
  QAction* fRefreshTable = nullptr;
  rtl::Ref<table::IVyxBrowseContext> fContext;
  table::VyxPtr<table::TVyxView> fSourceView;
  std::unique_ptr<table::TVyxViewHandler> fLink;
  int64_t fViewID = 0;
  marketdata::TZarelMessage* fHBMsg = nullptr;
  std::unique_ptr<table::TVyxParams> fLinkParams;
  std::unique_ptr<table::TParamsFilter> fMainFilter;
  std::unique_ptr<table::TParamsFilter> fUserFilter;
  std::unique_ptr<table::TParamsFilter> fSetsFilter;
  std::unique_ptr<table::TParamsFilter> fLinkFilter;
  bool fValueSetable = false;
  int fUpdateLock = 0;
  bool fFilterLock = false;
  bool fReloadLock = false;
  bool fDestroying = false;
  QString fBrowseMode;
  bool fModeStarted = false;
  bool fHasColumns = false;
  bool fFixColumns = true;
  bool fDontResolveOrderBy = false;
  controls::TDrunGridOptions fDefaultGridOptions;
  controls::TDrunHeaderOptions fDefaultHeaderOptions;
  controls::TDrunColumnOptions fDefaultColumnOptions;
  controls::TVyxGridOptions fDefaultGridOptionsEx;
  controls::TDrunGridOptions fDesignGridOptions;
  controls::TDrunHeaderOptions fDesignHeaderOptions;
  rtl::XmlDocument fColumnsLayout;
  QPointer<QAction> fDefaultAction;
  QPointer<QAction> fDesignDefaultAction;
  QString fCaption;
  // The context whose parameters and filter carry this window's handlers.
  rtl::Ref<table::IVyxBrowseContext> fHooked;
  std::unique_ptr<TBrowseColumnSearch> fSearch;
  rtl::Ref<TBrowseGridPainter> fPainter;
  std::unique_ptr<TBrowseMenus> fMenus;
};

}  // namespace windows
