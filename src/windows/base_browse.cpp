/*
 * Runs a table window: it binds a browse context, builds a filtered and sorted view over the
 * context's table and shows it in a grid. SetBrowseContext applies the context's options, styler
 * and painter; Display then loads the table, prepares the filters, hooks the context's change
 * events and gives a new view to SetSourceView, which attaches the link, the columns and the grid.
 * Later changes of the parameters, the user filter or the link parameters each update their own
 * filter, and AcceptRecord applies the filters to the rows. The window owns the view, so the grid
 * and the link must let go of it before it is freed.
 */
#include "windows/base_browse.h"

#include "connection/session/facade.h"
#include "connection/session/session_coordinator.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/grid_styles.h"
#include "forms/menu_utilities.h"
#include "foundation/application/feature_module.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/style/color_schemes.h"
#include "foundation/tables/param_refs.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/valuesets/value_sets_filter.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "table_actions/action_group.h"
#include "windows/browse_search.h"
#include "windows/browse_setup.h"
#include "windows/browse_texts.h"
#include "windows/feature_modules.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>

namespace windows {

namespace {

const QString kCheckMarkColumn = QStringLiteral("SYS_CHECKMARK.TEXT");
constexpr int kCheckMarkWidth = 50;

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// The executor of the session that holds Store, found by the store's name.
connection::IIvraExecutor* ExecutorOf(connection::TIvraManager* Ivra, table::TVyxStore* Store) {
  if (!Ivra || !Store) return nullptr;
  // Sessions without a store are passed over, the comparison ignores case, and the first match
  // wins.
  for (const auto& session : Ivra->Coordinator().Sessions())
    if (session->Store() && QString::compare(session->Store()->Name(), Store->Name(), Qt::CaseInsensitive) == 0)
      return session->Executor();
  return nullptr;
}

// The logged-on user is an administrator, as the main window knows it.
bool UserIsAdministrator() {
  IDesktopHost* host = DesktopHost();
  auto* module = host ? dynamic_cast<foundation::IActionsModuleHost*>(host->MainForm()) : nullptr;
  return module && module->IsAdministrator();
}

// Null when there is no desktop host, so each caller has to test the result or pass it to
// ExecutorOf, which does.
connection::TIvraManager* SessionFacade() {
  IDesktopHost* host = DesktopHost();
  return host ? host->IvraManager() : nullptr;
}

// The hourglass for the length of a scope.
class TBusyCursor {
public:
  TBusyCursor() {
    // The override cursor needs a QApplication, not just a core application. fSet remembers
    // whether one was pushed, so that the destructor pops only its own; Qt stacks these cursors,
    // which lets such scopes nest.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      fSet = true;
    }
  }
  ~TBusyCursor() {
    if (fSet) QApplication::restoreOverrideCursor();
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  bool fSet = false;
};

}  // namespace

TfrBaseBrowse::TfrBaseBrowse(QWidget* aOwner)
    : TfrBaseDisplay(aOwner),
      fCantSwitchSheet(tr("You must Apply your changes before you can switch to another tab\r\nApply changes?")),
      fLowMemory(tr("low memory")),
      fOverflow(tr("overflow")),
      fGrid(new controls::TVyxGrid(this)),  // owned by the window
      fLink(std::make_unique<table::TVyxViewHandler>()),
      fLinkParams(std::make_unique<table::TVyxParams>()) {
  fGrid->setObjectName(Latin("Grid"));
  auto* layout = new QVBoxLayout(this);  // owned by the window
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fGrid);
  controls::TDrunGridOptions options;
  for (auto o : {controls::dgoColLines, controls::dgoRowLines, controls::dgoDragOutHide, controls::dgoColRibbon,
                 controls::dgoWantChars})
    options.Include(o);
  fGrid->SetOptions(options);
  fGrid->Header()->SetOptions(controls::TDrunHeaderOptions{controls::dhoVisible, controls::dhoCombobox,
                                                           controls::dhoAlwaysLeft});
  fGrid->OnRowNoChange = [this](controls::TCustomDrunGrid*) { GridRowNoChange(); };
  fGrid->OnClickCell = [this](controls::TCustomDrunGrid*, controls::TPoint Cell) { GridClickCell(Cell); };
  fSearch = std::make_unique<TBrowseColumnSearch>(this);
  // Typing in the grid starts the column search with the typed character.
  fGrid->OnKeyPress = [this](controls::TCustomDrunGrid*, uint16_t& Key, QChar& Char, controls::TShiftState Shift) {
    // Ctrl and Alt combinations stay with the grid as shortcuts, and so do control characters such
    // as Enter or Escape. Only a printable character typed on a valid cell starts a search.
    if (Shift.Contains(controls::ssCtrl) || Shift.Contains(controls::ssAlt)) return;
    if (!fGrid->IsValidCell(fGrid->Current()) || Char.isNull() || Char.category() == QChar::Other_Control) return;
    ColumnSearch(Char);
    // Both are cleared so that the grid does not handle the same keystroke a second time.
    Key = 0;
    Char = QChar(0);
  };
  fRefreshTable = ContentMenu()->addAction(tr("Refresh"));
  fRefreshTable->setObjectName(Latin("RefreshTable"));
  fRefreshTable->setVisible(false);
  // The menu entry triggers the main window's own Refresh action instead of refreshing just this
  // view; without a host or that action it does nothing.
  connect(fRefreshTable, &QAction::triggered, this, [] {
    if (IDesktopHost* host = DesktopHost())
      if (QAction* refresh = host->MainAction(Latin("Refresh"))) refresh->trigger();
  });
  // The design copies are not touched when a context is bound. ContextBound starts from them each
  // time, while the default copies take on the options of the current context.
  fDefaultGridOptions = fDesignGridOptions = fGrid->Options();
  fDefaultHeaderOptions = fDesignHeaderOptions = fGrid->Header()->Options();
  fDefaultColumnOptions = controls::TDrunColumnOptions{controls::dcoResizable, controls::dcoClickable,
                                                       controls::dcoDraggable};
  fDefaultGridOptionsEx = fGrid->OptionsEx();
  fLink->SetOnHandle(table::TVyxViewEvent(this, &TfrBaseBrowse::ViewChanged));
  fLinkParams->AppendHandler(table::TCollectionEvent(this, &TfrBaseBrowse::LinkParamsUpdate));
  fGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ContentMenu()->popup(fGrid->mapToGlobal(At)); });
}

TfrBaseBrowse::~TfrBaseBrowse() {
  // Set before anything else, because Refresh tests it and must do nothing if the teardown below
  // leads to it.
  fDestroying = true;
  fSearch.reset();
  StopMode();
  UnhookContext();
  if (fPainter) fPainter->RestorePainter();
  // The context is held by reference and can outlive the window, so its styler must not keep a
  // pointer to the grid.
  if (fContext)
    if (auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fContext->GetStyler())) styler->SetTarget(nullptr);
  // The handler goes before Clear; otherwise emptying the collection would call LinkParamsChanged
  // and update a filter in a window being destroyed.
  fLinkParams->RemoveHandler(table::TCollectionEvent(this, &TfrBaseBrowse::LinkParamsUpdate));
  fLinkParams->Clear();
  // The grid and the view link let the view go before it is freed, and it is
  // freed while the window filters its accept handler reads still exist.
  fGrid->SetView(nullptr);
  fLink->SetView(nullptr);
  fSourceView.reset();
}

// ---- Binding -------------------------------------------------------------------------

void TfrBaseBrowse::SetBrowseContext(const rtl::Ref<table::IVyxBrowseContext>& Value) {
  if (Value.get() == fContext.get()) return;
  // ContextUnbound reads fContext, so it has to run before the new value is assigned.
  if (fContext) ContextUnbound();
  fContext = Value;
  if (fContext) ContextBound();
}

rtl::Ref<table::IVyxContext> TfrBaseBrowse::GetContext() { return fContext; }

void TfrBaseBrowse::SetContext(const rtl::Ref<table::IVyxContext>& Value) {
  SetBrowseContext(Value.As<table::IVyxBrowseContext>());
}

QString TfrBaseBrowse::LayoutCode() { return fContext ? fContext->GetCode() : QString(); }

void TfrBaseBrowse::ContextUnbound() {
  UnhookContext();
  // The window filters test the old context's table; the new binding's
  // Display builds its own.
  for (std::unique_ptr<table::TParamsFilter>* filter : {&fMainFilter, &fUserFilter, &fSetsFilter, &fLinkFilter}) {
    // The list holds bare pointers, so each filter leaves it before being destroyed.
    FilterList().Remove(filter->get());
    filter->reset();
  }
  if (fPainter) fPainter->RestorePainter();
  fPainter = nullptr;
  if (auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fContext->GetStyler())) styler->SetTarget(nullptr);
}

void TfrBaseBrowse::ContextBound() {
  using namespace controls;
  table::TVyxTable* table = fContext->GetTable();
  const table::TVyxBrowseOptions browse = fContext->GetOptions();
  // Tables with this column can be narrowed by value sets; for others ValueSetChanged returns at
  // once and the caption never shows the value set mark.
  fValueSetable = table && table->Columns()->Find(Latin("SYS_INVALUESET"));
  // From the design-time options each time, so that a rebinding does not
  // keep what the previous context's options added.
  TDrunGridOptions grid = fDesignGridOptions;
  if (browse.Contains(table::boKeepOnLast)) grid.Include(dgoKeepOnLast);
  if (browse.Contains(table::boNoSorting)) grid.Include(dgoHideSort);
  // Multiple selection takes precedence: a context that asks for both options gets no row
  // highlight.
  if (browse.Contains(table::boMultiSelect))
    grid.Include(dgoMultiSelect);
  else if (browse.Contains(table::boRowHilight))
    grid.Include(dgoRowHilight);
  fDefaultHeaderOptions = fDesignHeaderOptions;
  if (browse.Contains(table::boNoFilters)) fDefaultHeaderOptions.Exclude(dhoCombobox);
  // Refresh packets keep an updateable loaded table current by themselves.
  bool kept = false;
  if (!browse.Contains(table::boNoLoadTable))
    if (connection::TIvraManager* ivra = SessionFacade(); ivra && fContext->GetTableToLoad())
      if (marketdata::TZarelMessage* message = ivra->FindTable(fContext->GetTableToLoad()->Name()))
        kept = message->Flags().Contains(marketdata::mmfUpdateable);
  fRefreshTable->setVisible(browse.Contains(table::boRefreshable) && !kept);
  // Rows can be dragged only from a context that the relations manager knows as a master.
  if (TRelationsManager* relations = Relations(); relations && relations->FindMaster(fContext.get()))
    grid.Include(dgoDragRows);
  fDefaultGridOptions = grid;
  fGrid->SetOptions(fDefaultGridOptions);
  // Word wrap goes to the live header only; fDefaultHeaderOptions is left without it.
  TDrunHeaderOptions header = fDefaultHeaderOptions;
  header.Include(dhoWordWrap);
  fGrid->Header()->SetOptions(header);
  if (auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fContext->GetStyler())) {
    if (IBrowseHost* host = BrowseHost()) styler->SetScheme(host->BrowseScheme());
    styler->SetTarget(fGrid);
  }
  fPainter = rtl::Ref<TBrowseGridPainter>(new TBrowseGridPainter(this));
  fGrid->SetPainter(fPainter);
  fDesignDefaultAction = nullptr;
  // The first item marked as default that also has an action wins; a marked item with a null
  // action lets the search go on.
  if (table::TVyxActionItems* items = fContext->GetItems())
    for (int i = 0; i < items->Count() && !fDesignDefaultAction; ++i)
      if (items->GetItem(i)->Options().Contains(table::aoDefault)) fDesignDefaultAction = items->GetItem(i)->Action();
  fDefaultAction = fDesignDefaultAction;
  UpdatePopup(TPopupParts{ppActions, ppTemplates, ppFilters});
  forms::TidySeparators(ContentMenu(), false);
}

void TfrBaseBrowse::HookContext() {
  // fHooked names the context that carries this window's handlers. Display can thus call this
  // repeatedly without adding a handler twice, and UnhookContext removes them from the right
  // context even when fContext is a different one.
  if (fHooked.get() == fContext.get()) return;
  UnhookContext();
  if (!fContext) return;
  fHooked = fContext;
  if (table::TVyxParams* params = fContext->GetParams())
    params->AppendHandler(table::TCollectionEvent(this, &TfrBaseBrowse::ParamsUpdate));
  if (table::TVyxFilter* filter = fContext->GetFilter())
    filter->SetOnChange([this](rtl::TPersistent*) { UserFilterChanged(); });
}

void TfrBaseBrowse::UnhookContext() {
  if (!fHooked) return;
  if (table::TVyxParams* params = fHooked->GetParams())
    params->RemoveHandler(table::TCollectionEvent(this, &TfrBaseBrowse::ParamsUpdate));
  if (table::TVyxFilter* filter = fHooked->GetFilter()) filter->SetOnChange({});
  fHooked = nullptr;
}

void TfrBaseBrowse::SetupFrame() {
  TfrBaseDisplay::SetupFrame();
  controls::TMDIFrame* frame = Frame();
  if (!frame || !fContext) return;
  if (fContext->GetOptions().Contains(table::boMaxHeaderSpace)) {
    controls::THeaderButtons buttons = frame->Header().Buttons();
    // The complement of the one-button set masks out Maximize and leaves the other buttons as they
    // were.
    buttons &= ~controls::THeaderButtons(controls::THeaderButton::hbMaximize);
    frame->Header().SetButtons(buttons);
  }
  frame->SetImageIndex(fContext->GetImageIndex());
}

void TfrBaseBrowse::GridClickCell(const controls::TPoint& Cell) {
  // The grid sorted itself on a header click: the context follows.
  if (Cell.Y < 0 && fContext && fGrid->View()) fContext->SetOrder(fGrid->View()->OrderBy());
}

// ---- Display and loading ----------------------------------------------------------------

void TfrBaseBrowse::SetViewID(int64_t Value) {
  // The handle is kept twice, in the window and in the live view; changing it here keeps both
  // equal.
  fViewID = Value;
  if (fSourceView) fSourceView->SetInfo(Value);
}

void TfrBaseBrowse::LoadContextTable() {
  // Both are cleared first, so that an early return leaves the window without a handle or a
  // description from an earlier load.
  fViewID = 0;
  fHBMsg = nullptr;
  connection::TIvraManager* ivra = SessionFacade();
  table::TVyxTable* toLoad = fContext->GetTableToLoad();
  connection::IIvraExecutor* executor = ExecutorOf(ivra, fContext->GetStore());
  if (!executor || !toLoad) return;
  fViewID = executor->LoadTable(toLoad->Name(), fContext->GetParams(), false, {}, marketdata::tltLoad, 0);
  // A nonzero handle is the address of the opened table, which knows its message. With handle 0
  // the facade's description is used, so that ParamsChanged can still try to load later. A
  // non-null executor implies a non-null facade here.
  fHBMsg = fViewID ? reinterpret_cast<marketdata::TOpenedTable*>(fViewID)->Message() : ivra->FindTable(toLoad->Name());
}

void TfrBaseBrowse::Display() {
  if (!fContext) {
    TfrBaseDisplay::Display();
    return;
  }
  const table::TVyxBrowseOptions options = fContext->GetOptions();
  if (!options.Contains(table::boNoLoadTable)) {
    // A late bound context may not have its table yet; the load is then left to the Display call
    // that LateBinding makes with the completed context.
    if (options.Contains(table::boLateBinding) && !fContext->GetTableToLoad()) {
      fViewID = 0;
      fHBMsg = nullptr;
    } else {
      LoadContextTable();
    }
  }
  // The filters are brought up to date before the view is selected, because selecting tests the
  // rows with them. While there is no view yet, ParamsChanged skips its reload, so a first Display
  // does not load the table twice.
  ParamsChanged();
  if (fContext->GetFilter() && fContext->GetFilter()->Active()) UserFilterChanged();
  HookContext();
  // Both kinds are named so that the call passes the kind test in ValueSetChanged; either one
  // would do.
  ValueSetChanged(UseValueSets(), marketdata::TValueSetTypes{marketdata::vstSecs, marketdata::vstFoSecTypes});
  UpdateCaption(true);
  if (table::TVyxTable* table = fContext->GetTable()) {
    fContext->SetOrder(ResolveOrder(fContext->GetOrder()));
    {
      TBusyCursor busy;
      // The comparer stays empty, leaving the sorting to the order text, unless the window's class
      // declares a custom sort order.
      table::TVyxComparer comparer;
      if (ChildClass()->Behaviour().Contains(cbCustomSortOrder))
        comparer = table::TVyxComparer(this, &TfrBaseBrowse::CompareRecords);
      table::VyxPtr<table::TVyxView> view(table->SelectEx(fContext->GetOrder(), comparer, QString(),
                                                          table::TVyxAcceptRecordEvent(this, &TfrBaseBrowse::AcceptRecord),
                                                          false, {}));
      SetSourceView(std::move(view));
    }
    // The context takes over the order the view reports, so that the two agree from here on.
    if (fSourceView) fContext->SetOrder(fSourceView->OrderBy());
  }
  TfrBaseDisplay::Display();
}

void TfrBaseBrowse::SetSourceView(table::VyxPtr<table::TVyxView> View) {
  // Passing the view already in use must not run the teardown below, which would detach the grid
  // from it.
  if (View && View.get() == fSourceView.get()) return;
  if (fSourceView) {
    // The mode, the grid and the link drop the old view here, since the assignment below frees it.
    StopMode();
    fGrid->SetView(nullptr);
    fLink->SetView(nullptr);
  }
  fSourceView = std::move(View);
  if (!fSourceView) return;
  fSourceView->SetInfo(fViewID);
  if (!fModeStarted) StartMode();
  BindLink();
  // The columns are made before the grid gets the view, so that it has something to show the rows
  // in.
  CheckColumns();
  BindGrid();
}

void TfrBaseBrowse::BindLink() { fLink->SetView(fSourceView.get()); }

void TfrBaseBrowse::BindGrid() { fGrid->SetView(fSourceView.get()); }

void TfrBaseBrowse::AcceptRecord(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  RecordMatchesFilter(Row, Accept);
}

void TfrBaseBrowse::ViewChanged(table::TVyxView*, table::PVyxEvent Event) {
  // The table freed the view: it is no longer ours to free. The link also
  // hears a source change when the window lets go of its view itself (a new
  // view, closing); that view is still the window's to free, or it would live
  // on in its table, filtered by a window that is gone.
  if (Event && Event->Reason == table::evSourceChange && !fLink->View() && fSourceView &&
      fSourceView->Destroying())
    (void)fSourceView.release();
}

// ---- Parameters and filters -------------------------------------------------------------

void TfrBaseBrowse::ParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { ParamsChanged(); }

// The changed item does not matter: the link filter is always updated from the whole collection.
void TfrBaseBrowse::LinkParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { LinkParamsChanged(); }

void TfrBaseBrowse::ParamsChanged() {
  if (!fContext) return;
  table::TVyxParams* params = fContext->GetParams();
  // The table is requested again only when a view is already shown, its description is known and
  // the reload lock is off.
  if (fSourceView && fHBMsg && !fReloadLock) {
    connection::TIvraManager* ivra = SessionFacade();
    connection::IIvraExecutor* executor = ExecutorOf(ivra, fContext->GetStore());
    if (ivra && executor && ivra->State() == marketdata::mcsConnected) {
      // An existing handle is reloaded with the new parameters and may be replaced by the one
      // returned. With handle 0, for example after a change made while disconnected, the table is
      // loaded anew.
      if (fViewID)
        SetViewID(executor->ReloadTable(fViewID, params, false));
      else if (table::TVyxTable* toLoad = fContext->GetTableToLoad())
        SetViewID(executor->LoadTable(toLoad->Name(), params, false, {}, marketdata::tltLoad, 0));
    } else {
      // While not connected the old handle no longer matches the new parameters, so it is dropped.
      SetViewID(0);
    }
  }
  // Done whether or not a reload took place, so that the rows are narrowed locally even without a
  // connection.
  UpdateFilter(fMainFilter, fContext->GetTable(), params, true);
}

void TfrBaseBrowse::UserFilterChanged() {
  // The lock stops recursion: updating the filter can raise the change event that calls this
  // method again.
  if (fFilterLock || !fContext || !fContext->GetFilter()) return;
  fFilterLock = true;
  const rtl::ScopeGuard unlock([this] { fFilterLock = false; });
  table::TVyxFilter* filter = fContext->GetFilter();
  UpdateFilter(fUserFilter, fContext->GetTable(), filter->Params(), filter->Active());
}

void TfrBaseBrowse::LinkParamsChanged() {
  if (!fContext) return;
  UpdateFilter(fLinkFilter, fContext->GetTable(), fLinkParams.get(), true);
}

bool TfrBaseBrowse::UseValueSets() const {
  // Each missing link, from the settings hook to the profile, counts as value sets being off.
  if (!foundation::OnGetSettings) return false;
  auto* manager = dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager());
  return manager && manager->Profile() && manager->Profile()->UseValueSets;
}

void TfrBaseBrowse::ValueSetChanged(bool Used, marketdata::TValueSetTypes Kinds) {
  if (!fValueSetable || !fContext || !fContext->GetTable()) return;
  if (Kinds.Contains(marketdata::vstMinisessions)) Refresh(false);
  if (!Kinds.Contains(marketdata::vstSecs) && !Kinds.Contains(marketdata::vstFoSecTypes)) return;
  // Only a change of state acts. Used with no filter yet creates one, unused with a filter present
  // removes it, and a repeated call with the same state leaves the rows alone.
  if (Used && !fSetsFilter) {
    fSetsFilter = std::make_unique<marketdata::TValueSetsFilter>(fContext->GetTable());
    FilterList().Add(fSetsFilter.get());
    Refresh(false);
  } else if (!Used && fSetsFilter) {
    // The filter leaves the list before it is destroyed, and the refresh comes last so that the
    // rows it hid return.
    FilterList().Remove(fSetsFilter.get());
    fSetsFilter.reset();
    Refresh(false);
  }
}

void TfrBaseBrowse::FilterChanged() {
  table::TVyxTable* table = fContext ? fContext->GetTable() : nullptr;
  table::TVyxFilter* filter = fContext ? fContext->GetFilter() : nullptr;
  if (!table || !filter) return;
  // A counter rather than a flag, so that nested holders work; Refresh does nothing while it is
  // above zero. The guards unwind in reverse order, so LeaveChanges runs while the count is still
  // raised and events it sends cannot refresh the view.
  ++fUpdateLock;
  const rtl::ScopeGuard unlock([this] { --fUpdateLock; });
  filter->EnterChanges();
  const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
  table::TVyxParams* params = filter->Params();
  for (int i = 0; i < params->Count(); ++i) {
    table::TVyxParam* p = params->GetItem(i);
    table::TVyxColumn* column = table->Columns()->Find(p->Name());
    if (!column) continue;
    // The relation owns the columns the link filter tests.
    p->SetEnabled(!(fLinkFilter && fLinkFilter->Contains(column)));
  }
}

void TfrBaseBrowse::Refresh(bool Full) {
  if (fUpdateLock > 0 || fDestroying) return;
  if (fSourceView) {
    TBusyCursor busy;
    fSourceView->Refresh();
    // The refresh can move or drop rows, so the current cell is brought back into sight before
    // repainting.
    fGrid->ScrollIntoView(fGrid->Current());
    fGrid->Invalidate();
  }
  UpdateCaption(Full);
}

void TfrBaseBrowse::RequestUpdate() {
  // A late bound window tries again at each update request until its table exists. LateBinding may
  // replace fContext, so the context is read afresh below.
  if (fContext && !fContext->GetTable() && fContext->GetOptions().Contains(table::boLateBinding)) LateBinding();
  TfrBaseChild::RequestUpdate();
  if (!fContext) return;
  const bool visible = (fContext->GetParams() && fContext->GetParams()->VisibleCount() > 0) ||
                       fLinkParams->VisibleCount() > 0;
  // The parameter part is rebuilt only when there are visible parameters; with just a table
  // description, the flags and the row count are renewed around the stored text.
  if (visible || fHBMsg) UpdateCaption(visible);
  if (fContext->GetTable() && fContext->GetTable()->Name() == Latin("SYS_TRANSLOG")) fGrid->InvalidateData();
}

bool TfrBaseBrowse::LateBinding() {
  IDesktopHost* host = DesktopHost();
  if (!host || !fContext) return false;
  auto* action = dynamic_cast<controls::TVyxBrowseAction*>(FindContextAction(host->MainForm(), LayoutCode()));
  if (!action) return false;
  const rtl::Ref<table::IVyxBrowseContext> context = action->CreateContext().As<table::IVyxBrowseContext>();
  // Until the new context has a table the present one stays bound, and the caller can try again
  // later.
  if (!context || !context->GetTable()) return false;
  // The parameters are copied before the new context is bound, so that the table is loaded and
  // filtered with the values the window already had.
  if (context->GetParams() && fContext->GetParams()) context->GetParams()->Assign(fContext->GetParams());
  // The layout goes through a temporary XML document: saved under the old context, then read back
  // under the new one, which would otherwise start from its own settings.
  rtl::XmlDocument temp(Latin("Temp"));
  SaveLayout(temp.DocumentElement(), lmLastUsed);
  SetBrowseContext(context);
  LoadLayout(temp.DocumentElement(), lmLastUsed);
  Display();
  return true;
}

void TfrBaseBrowse::GridRowNoChange() {
  // The row number affects only the row count in the caption, so the cheaper partial update is
  // enough.
  if (fContext && !fContext->GetOptions().Contains(table::boNoRowCount)) UpdateCaption(false);
}

// ---- Caption ------------------------------------------------------------------------------

QString TfrBaseBrowse::BuildCaption(bool Full) {
  table::TVyxTable* table = fContext ? fContext->GetTable() : nullptr;
  // The costly parameter text is kept in fCaption, and partial calls reuse it. It is stale after a
  // parameter change until someone asks for a full caption.
  if (Full) {
    const bool admin = UserIsAdministrator();
    fCaption = ParamsCaption(table, fContext ? fContext->GetParams() : nullptr, psAfter, admin) +
               ParamsCaption(table, fLinkParams.get(), psAfter, admin) + ActionCaption();
  }
  TBrowseCaptionParts parts;
  parts.Caption = fCaption;
  parts.NoRowCount = fContext && fContext->GetOptions().Contains(table::boNoRowCount);
  parts.RowCount = fGrid->View() ? fGrid->RowCount() : 0;
  parts.ValueSetFilter = fValueSetable && fSetsFilter;
  parts.OwnFilter = HasOwnFilter();
  parts.UserFilterActive = fUserFilter != nullptr;
  if (fHBMsg) parts.TableFlags = fHBMsg->Flags();
  parts.OverflowText = fOverflow;
  parts.LowMemoryText = fLowMemory;
  return BrowseCaption(parts);
}

// ---- Columns and order ------------------------------------------------------------------------

void TfrBaseBrowse::BuildColumns(table::TVyxTable* Table) {
  fGrid->LaunchLayout();
  const rtl::ScopeGuard layout([this] { fGrid->FinishLayout(); });
  const rtl::UpdateBracket bracket(*fGrid);
  // The old columns go even when there is no table. The return below then leaves fHasColumns as it
  // was, so a window that never had columns still gets them from CheckColumns later.
  fGrid->Columns()->Collection()->Clear();
  if (!Table) return;
  const QStringList titles = windows::ColumnTitles(Table, LayoutCode(), Market(), fContext ? fContext->GetMarket() : table::mktAnything);
  const QStringList* hidden = fContext ? fContext->GetHiddenFields() : nullptr;
  auto isHidden = [hidden](const QString& Name) { return hidden && hidden->contains(Name, Qt::CaseInsensitive); };
  table::TVyxColumnList* columns = Table->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (!column->Visible() || isHidden(column->Name())) continue;
    // A reference column is dropped along with its source field when that field is both invisible
    // and listed as hidden.
    if (column->IsReference() && column->SourceField() && !column->SourceField()->Visible() &&
        isHidden(column->SourceField()->Name()))
      continue;
    controls::TVyxGridColumn* item = fGrid->Columns()->Add();
    item->SetMapping(column->Name());
    item->SetOptions(fDefaultColumnOptions);
    for (const QString& entry : titles) {
      // Only the first equals sign separates: PRICE=a=b gives the key PRICE and the value a=b.
      const QString key = entry.section(u'=', 0, 0), value = entry.section(u'=', 1);
      if (key.compare(column->Name(), Qt::CaseInsensitive) == 0) {
        item->SetCaption(value);
        // The caption also serves as the hint. A separate entry such as PRICE.Hint replaces it,
        // but only if it comes later in the list.
        item->SetHint(value);
      } else if (key.compare(column->Name() + Latin(".Hint"), Qt::CaseInsensitive) == 0) {
        item->SetHint(value);
      }
    }
  }
  fHasColumns = true;
}

void TfrBaseBrowse::CheckColumns() {
  // The columns are built once; later calls keep the user's arrangement.
  if (fHasColumns || !fContext) return;
  BuildColumns(fContext->GetTable());
  SetupColumns(fContext->GetFields(), 0);
}

void TfrBaseBrowse::SetupColumns(const QStringList* Fields, int FixedNo) {
  controls::TVyxGridColumns* columns = fGrid->Columns();
  const bool all = !Fields || Fields->isEmpty();
  {
    const rtl::UpdateBracket bracket(*fGrid);
    for (int i = 0; i < columns->Count(); ++i) {
      // Every column starts again from the default options. With a field list they are therefore
      // all hidden first, and only the listed ones are shown below.
      controls::TDrunColumnOptions options = fDefaultColumnOptions;
      if (all) options.Include(controls::dcoVisible);
      columns->Items(i)->SetOptions(options);
    }
    if (!all) {
      table::TVyxTable* table = fContext ? fContext->GetTable() : nullptr;
      int position = 0;
      for (const QString& field : *Fields) {
        controls::TVyxGridColumn* column = columns->Find(field);
        // The list may name a lookup key that has no grid column itself; the column of its target
        // field is shown in its place.
        if (!column && table)
          if (table::TVyxColumn* source = table->Columns()->Find(field);
              source && source->IsLookupKey() && source->TargetField())
            column = columns->Find(source->TargetField()->Name());
        // A repeated name finds its column already visible and uses up no position: for A, B, A
        // the result is A at 0 and B at 1.
        if (!column || column->Visible()) continue;
        controls::TDrunColumnOptions options = column->Options();
        options.Include(controls::dcoVisible);
        column->SetOptions(options);
        column->SetIndex(position++);
      }
    }
    int fixed = 0;
    // Hidden columns do not count towards FixedNo: with 2 fixed and the second column hidden, the
    // first and the third become fixed.
    for (int i = 0; i < columns->Count() && fixed < FixedNo; ++i) {
      controls::TVyxGridColumn* column = columns->Items(i);
      if (!column->Visible()) continue;
      controls::TDrunColumnOptions options = column->Options();
      options.Include(controls::dcoFixed);
      column->SetOptions(options);
      ++fixed;
    }
  }
  // The order comes last, because resolving it looks at the grid's columns.
  if (fContext) ApplyOrder(fContext->GetOrder());
}

QString TfrBaseBrowse::ResolveOrder(const QString& Order) {
  const bool noSorting = fContext && fContext->GetOptions().Contains(table::boNoSorting);
  return windows::ResolveOrder(Order, fContext ? fContext->GetTable() : nullptr,
                               OrderColumnsOf(*fGrid->Columns(), fHasColumns), noSorting, fDontResolveOrderBy);
}

void TfrBaseBrowse::ApplyOrder(const QString& Order) {
  if (!fContext) return;
  // Set before ResolveOrder so that this call already passes it on. It is not cleared here, so
  // later calls of ResolveOrder pass it too.
  fDontResolveOrderBy = true;
  fContext->SetOrder(ResolveOrder(Order));
  // Without a view only the context learns the order, and the next Display selects with it.
  if (table::TVyxView* view = fGrid->View()) {
    view->SetOrderBy(fContext->GetOrder());
    fGrid->Invalidate();
  }
}

void TfrBaseBrowse::ShowCheckMarkColumn() {
  controls::TVyxGridColumn* column = fGrid->Columns()->Find(kCheckMarkColumn);
  if (!column || column->Visible()) return;
  const rtl::UpdateBracket bracket(*fGrid);
  column->SetWidth(kCheckMarkWidth);
  // The column is placed at the focused column's position, so that the marks appear next to where
  // the user is working; with no focused column it stays where it was.
  if (controls::TVyxGridColumn* focused = fGrid->ColumnByCell(fGrid->Current().X)) column->SetIndex(focused->Index());
  controls::TDrunColumnOptions options = column->Options();
  options.Include(controls::dcoVisible);
  options.Include(controls::dcoFixed);
  column->SetOptions(options);
}

void TfrBaseBrowse::ColumnSearch(QChar Char) { fSearch->ColumnSearch(Char); }

// ---- The browser's operations ---------------------------------------------------------------

bool TfrBaseBrowse::HasSource() { return fContext && fContext->GetTable(); }

void TfrBaseBrowse::CopyToClipboard(bool Complete) { fGrid->CopyToClipboard(true, Complete); }

table::TVyxRecord* TfrBaseBrowse::GetCurrent() { return fGrid->View() ? fGrid->FocusedRow() : nullptr; }

QPoint TfrBaseBrowse::GetFocused() { return QPoint(fGrid->Current().X, fGrid->Current().Y); }

void TfrBaseBrowse::SetFocused(const QPoint& Cell) {
  const controls::TPoint cell{Cell.x(), Cell.y()};
  fGrid->MoveFocusTo(cell, false, controls::TSelectionModes{});
  fGrid->CenterIntoView(cell);
}

void TfrBaseBrowse::FillParams(table::TVyxParams* Target) {
  if (!Target) return;
  // The current row's values go in first and the base class adds its own afterwards, so the base
  // has the last word on a shared name.
  foundation::LoadParamsFromRecord(Target, GetCurrent(), false);
  TfrBaseDisplay::FillParams(Target);
}

void TfrBaseBrowse::CopyParams(table::TVyxParams* Target) {
  TfrBaseDisplay::CopyParams(Target);
  if (!Target) return;
  const rtl::UpdateBracket bracket(Target);
  // The link parameters follow those of the base class; disabled ones are left out.
  for (int i = 0; i < fLinkParams->Count(); ++i) {
    const table::TVyxParam* p = fLinkParams->GetItem(i);
    if (p->Enabled()) p->AssignTo(Target->Add());
  }
}

uint32_t TfrBaseBrowse::GetMethods() {
  table::TVyxRecord* row = GetCurrent();
  table::TVyxTable* table = fContext ? fContext->GetTable() : nullptr;
  table::TVyxColumn* board = table ? table->Columns()->Find(Latin("SECBOARD")) : nullptr;
  connection::TIvraManager* ivra = SessionFacade();
  // The methods depend on the board of the focused row. Without a row, a SECBOARD column or a
  // facade, the base class decides.
  if (row && board && ivra)
    return marketdata::TSecurityArithmetic::GetBoardOrderMethods(ivra->Market(), row->GetDataC(board), 0);
  return TfrBaseDisplay::GetMethods();
}

TdlgDisplaySetupClass TfrBaseBrowse::GetSetupClass() { return SetupClassOf<TdlgBrowseSetup>(); }

void TfrBaseBrowse::StylesSetupClick() { TdlgDisplaySetup::Execute(this, QStringLiteral("Styles")); }

void TfrBaseBrowse::EditColumnsClick() { TdlgDisplaySetup::Execute(this, QStringLiteral("Fields")); }

bool TfrBaseBrowse::CanBePrinted() { return fSourceView && fGrid->ColCount() > 0 && fGrid->RowCount() > 0; }

void TfrBaseBrowse::AppearanceChanged() {
  TfrBaseDisplay::AppearanceChanged();
  // The colours are applied again after the base class has taken over the new appearance; a
  // context without such a styler needs nothing.
  if (fContext)
    if (auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fContext->GetStyler())) styler->ApplyStyles();
}

void TfrBaseBrowse::UpdatePopup(TPopupParts Parts) {
  // The action and filter parts of the menu belong to the menus of the
  // table window; the base rebuilds the templates.
  TfrBaseDisplay::UpdatePopup(Parts);
}

void TfrBaseBrowse::SetBrowseMode(const QString& Value) {
  if (Value == fBrowseMode) return;
  const bool restart = fSourceView != nullptr;
  // StopMode has to run while fBrowseMode still holds the old name, and StartMode after it holds
  // the new one. Without a view the name is only stored, and SetSourceView starts the mode later.
  if (restart) StopMode();
  fBrowseMode = Value;
  if (restart) {
    StartMode();
    CheckColumns();
    BindGrid();
  }
}

// ---- Layout --------------------------------------------------------------------------------

void TfrBaseBrowse::LoadBrowseLayout(const rtl::XmlNode& Node) { windows::LoadBrowseLayout(*this, Node); }

void TfrBaseBrowse::SaveBrowseLayout(const rtl::XmlNode& Node) { windows::SaveBrowseLayout(*this, Node); }

void TfrBaseBrowse::LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) {
  TfrBaseDisplay::LoadPosition(Source, Mode);
  // The filter is read from the same node as the position, after the base class's part, and
  // SavePosition writes the two in the same order.
  LoadBrowseFilter(*this, Source, Mode);
}

void TfrBaseBrowse::SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode) {
  TfrBaseDisplay::SavePosition(Target, Mode);
  SaveBrowseFilter(*this, Target, Mode);
}

}  // namespace windows
