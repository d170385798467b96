/*
 * Creates the data windows' shared behaviour and keeps them in a process-wide register, which lets
 * a change to the templates reach the menus of windows with the same layout code. Most operations
 * start from GetContext, whose parameter set feeds the caption, the saved layout and the drop
 * filters, and they cope with a missing context. Row filters belong to callers and are only
 * borrowed by the window's list, so a filter must leave the list before it is freed. A row drop
 * finds both windows from the objects under the mouse, looks up their relation, builds a filter
 * from the master's fields and passes it to the link.
 */
#include "windows/base_display.h"

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "forms/menu_utilities.h"
#include "foundation/settings/display_templates.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/string_list.h"
#include "marketdata/description/security_math.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "windows/browse_texts.h"
#include "windows/named_presets.h"
#include "windows/relations.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace windows {

namespace {


// Every open data window, in creation order.
std::vector<TfrBaseDisplay*>& Register() {
  // Built at the first call, so the register exists however early a window is created.
  static std::vector<TfrBaseDisplay*> windows;
  return windows;
}

// A plain pointer that nothing clears by itself: whoever installs a host must call
// SetBrowseHost(nullptr) before the host goes. The QPointer below turns null when its registry is
// destroyed.
IBrowseHost* gBrowseHost = nullptr;
QPointer<TRelationsManager> gRelations;

}  // namespace

IBrowseHost* BrowseHost() { return gBrowseHost; }
void SetBrowseHost(IBrowseHost* Host) { gBrowseHost = Host; }
TRelationsManager* Relations() { return gRelations.data(); }
void SetRelations(TRelationsManager* Registry) { gRelations = Registry; }

// ---- TWindowFilters ---------------------------------------------------------------

void TWindowFilters::Add(table::TCustomFilter* Filter) {
  // Null and repeated filters are ignored, so Match can call each entry unchecked and no filter is
  // asked twice.
  if (Filter && !Contains(Filter)) fItems.push_back(Filter);
}

void TWindowFilters::Remove(table::TCustomFilter* Filter) {
  fItems.erase(std::remove(fItems.begin(), fItems.end(), Filter), fItems.end());
}

bool TWindowFilters::Contains(const table::TCustomFilter* Filter) const {
  return std::find(fItems.begin(), fItems.end(), Filter) != fItems.end();
}

bool TWindowFilters::Match(table::TVyxRecord* Row) const {
  // Stops at the first refusal. An empty list accepts every record.
  for (table::TCustomFilter* filter : fItems)
    if (!filter->Match(Row)) return false;
  return true;
}

// ---- TfrBaseDisplay -----------------------------------------------------------------

TfrBaseDisplay::TfrBaseDisplay(QWidget* aOwner) : TfrBaseChild(aOwner) {
  fContentMenu = new QMenu(this);  // owned by the window
  fContentMenu->setObjectName(QStringLiteral("ContentMenu"));
  fTemplatesMenu = new QMenu(tr("Templates"), fContentMenu);  // owned by the menu
  fTemplatesMenu->setObjectName(QStringLiteral("TemplatesMenu"));
  fContentMenu->addMenu(fTemplatesMenu);
  // The separator marks the end of the generated part of the menu: UpdateTemplatesMenu deletes and
  // inserts entries above it only, so Save and Setup must stay below.
  fSiTemplates = fTemplatesMenu->addSeparator();
  fSiTemplates->setObjectName(QStringLiteral("siTemplates"));
  fTemplatesSave = fTemplatesMenu->addAction(tr("Save..."));
  fTemplatesSave->setObjectName(QStringLiteral("TemplatesSave"));
  connect(fTemplatesSave, &QAction::triggered, this, [this] { TemplatesSaveClick(); });
  fTemplatesSetup = fTemplatesMenu->addAction(tr("Setup..."));
  fTemplatesSetup->setObjectName(QStringLiteral("TemplatesSetup"));
  connect(fTemplatesSetup, &QAction::triggered, this, [this] { TemplatesSetupClick(); });
  Register().push_back(this);
}

TfrBaseDisplay::~TfrBaseDisplay() {
  auto& windows = Register();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void TfrBaseDisplay::EnumerateFrames(const QString& Code, std::vector<TfrBaseDisplay*>& List) {
  List.clear();
  // A window without a context has an empty layout code, so an empty Code selects those windows.
  for (TfrBaseDisplay* window : Register())
    if (window->LayoutCode() == Code) List.push_back(window);
}

void TfrBaseDisplay::UpdateAllPopups(const QString& Code, TPopupParts Parts) {
  // The loop walks a separate list, so a window that registers during the virtual UpdatePopup
  // cannot invalidate the iteration.
  std::vector<TfrBaseDisplay*> windows;
  EnumerateFrames(Code, windows);
  for (TfrBaseDisplay* window : windows) {
    window->UpdatePopup(Parts);
    forms::TidySeparators(window->ContentMenu(), false);
  }
}

QAction* TfrBaseDisplay::TemplatesMenuItem() const { return fTemplatesMenu->menuAction(); }

QString TfrBaseDisplay::LayoutCode() {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  return context ? context->GetCode() : QString();
}

void TfrBaseDisplay::Activate(table::IVyxContext* Context) {
  TfrBaseChild::Activate(Context);
  if (!Context) return;
  const rtl::Ref<table::IVyxContext> own = GetContext();
  table::TVyxParams* mine = own ? own->GetParams() : nullptr;
  table::TVyxParams* given = Context->GetParams();
  // Copies only between two distinct sets whose values differ. The window keeps its own context
  // object and takes over just the contents.
  if (mine && given && mine != given && !mine->Equal(given, table::cmAll)) mine->Assign(given);
}

void TfrBaseDisplay::RequestUpdate() {
  TfrBaseChild::RequestUpdate();
  const rtl::Ref<table::IVyxContext> context = GetContext();
  if (context && context->GetParams() && context->GetParams()->VisibleCount() > 0) UpdateCaption(true);
}

void TfrBaseDisplay::SetupFrame() {
  TfrBaseChild::SetupFrame();
  // Rows dropped on the frame around the window come here through
  // FrameDragOver/FrameDragDrop, which find this window from the frame.
}

void TfrBaseDisplay::CopyParams(table::TVyxParams* Target) {
  if (!Target) return;
  // Opened before Clear and held to the end, so the clearing and all additions fall into one
  // bracket. Target must not be the window's own set, which would be emptied before it is read.
  // Without a context Target ends up empty.
  const rtl::UpdateBracket bracket(Target);
  Target->Clear();
  const rtl::Ref<table::IVyxContext> context = GetContext();
  table::TVyxParams* own = context ? context->GetParams() : nullptr;
  if (!own) return;
  for (int i = 0; i < own->Count(); ++i) {
    const table::TVyxParam* p = own->GetItem(i);
    if (p->Enabled()) p->AssignTo(Target->Add());
  }
}

void TfrBaseDisplay::FillParams(table::TVyxParams* Target) {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  if (Target && context && context->GetParams()) foundation::ResolveParamReferences(Target, context->GetParams());
}

uint32_t TfrBaseDisplay::GetMethods() {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  IDesktopHost* host = DesktopHost();
  connection::TIvraManager* ivra = host ? host->IvraManager() : nullptr;
  // No methods (0) are reported unless the context, its parameters and the manager are all there.
  if (!context || !context->GetParams() || !ivra) return 0;
  const rtl::Variant board = context->GetParams()->Get(QStringLiteral("SECBOARD"));
  return marketdata::TSecurityArithmetic::GetBoardOrderMethods(ivra->Market(), board, 0);
}

void TfrBaseDisplay::DrawPreview(QPainter& Canvas, const QRectF& Source, const QRectF& Target) {
  // Takes the smaller extent on each axis and cuts off the rest instead of scaling. A window of
  // 800 by 600 and a target of 300.7 by 900 give 300 by 600, the fraction being dropped.
  const QSize size(std::min(width(), int(Target.width())), std::min(height(), int(Target.height())));
  if (size.isEmpty()) return;
  QPixmap bitmap(size);
  // A new pixmap has undefined contents, so it is filled before the window renders over it.
  bitmap.fill(Qt::white);
  render(&bitmap, QPoint(), QRegion(QRect(QPoint(), size)));
  // At its own size: the bitmap already fits the target.
  Canvas.drawPixmap(Target.topLeft(), bitmap);
}

bool TfrBaseDisplay::AcceptDrop(table::IVyxDisplay*, table::TVyxFilter* DropFilter) {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  table::TVyxParams* own = context ? context->GetParams() : nullptr;
  if (own && DropFilter) {
    // Parameters found on one side only are left alone. The result decides whether FrameDragDrop
    // goes on, so an override can refuse the drop by returning false.
    for (int i = 0; i < own->Count(); ++i) {
      const table::TVyxParam* p = own->GetItem(i);
      if (table::TVyxParam* same = DropFilter->Params()->Find(p->Name())) same->SetVisible(p->Visible());
    }
  }
  return true;
}

void TfrBaseDisplay::UpdatePopup(TPopupParts Parts) {
  if (Parts.Contains(ppTemplates)) UpdateTemplatesMenu();
}

QString TfrBaseDisplay::ParamDisplayText(table::TVyxColumn* Column, table::TVyxParam* Param) {
  // The namespace qualifier is needed: without it the name would resolve to this member and call
  // itself.
  return windows::ParamDisplayText(Column, Param);
}

void TfrBaseDisplay::RecordMatchesFilter(table::TVyxRecord* Record, bool& Accept) { Accept = fFilters.Match(Record); }

QString TfrBaseDisplay::ActionCaption() {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  return context ? context->GetCaption() : QString();
}

void TfrBaseDisplay::UpdateCaption(bool Full) { SetCaption(BuildCaption(Full)); }

// ---- Window filters ------------------------------------------------------------------

std::unique_ptr<table::TParamsFilter> TfrBaseDisplay::CreateFilter(table::TVyxTable* Table,
                                                                   const table::TVyxParams* Params) {
  if (!Table) return nullptr;
  // The caller owns the returned filter while fFilters keeps a bare pointer to it. It must
  // therefore be removed from the list before it is destroyed, as UpdateFilter does.
  auto filter = std::make_unique<table::TParamsFilter>(Table);
  filter->Setup(Params);
  if (!filter->Active()) return nullptr;
  fFilters.Add(filter.get());
  return filter;
}

void TfrBaseDisplay::UpdateFilter(std::unique_ptr<table::TParamsFilter>& Filter, table::TVyxTable* Table,
                                  const table::TVyxParams* Params, bool Enable) {
  // Removal comes before the reset because the list would otherwise hold a dangling pointer.
  auto drop = [this, &Filter] {
    fFilters.Remove(Filter.get());
    Filter.reset();
  };
  // A filter that has lost its tests is dropped first, so that the branch below can create a new
  // one from Params.
  if (Filter && !Filter->Active()) drop();
  if (Filter) {
    if (Enable)
      Filter->Setup(Params);
    else
      Filter->Clear();
    // Runs while a cleared filter is still in the list. Being virtual, it may also change Filter,
    // which is why the pointer is tested again before use.
    FilterChanged();
    if (Filter && !Filter->Active()) drop();
  } else {
    if (!Enable || !Params) return;
    Filter = CreateFilter(Table, Params);
    if (!Filter) return;
    FilterChanged();
  }
  Refresh(true);
}

// ---- Templates ---------------------------------------------------------------------

foundation::TZarelTemplates* TfrBaseDisplay::TemplatesStorage() {
  // The settings manager is asked for only once its hook is set; until then the templates menu
  // simply lists no names.
  if (!foundation::OnGetSettings) return nullptr;
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  return manager ? manager->Templates() : nullptr;
}

void TfrBaseDisplay::UpdateTemplatesMenu() {
  // A copy of the action list, so entries can be removed while it is walked. Deletion is deferred
  // to the event loop, which keeps an entry valid if its own triggered signal is still being
  // handled.
  const QList<QAction*> items = fTemplatesMenu->actions();
  for (QAction* item : items) {
    if (item == fSiTemplates) break;
    fTemplatesMenu->removeAction(item);
    item->deleteLater();
  }
  foundation::StringList names;
  int defaultIndex = -1;
  if (foundation::TZarelTemplates* storage = TemplatesStorage())
    storage->Enum(ChildClass()->LayoutName(), LayoutCode(), names, defaultIndex);
  for (int i = 0; i < names.Count(); ++i) {
    const QString name = names.Get(i);
    // The entry shows a shortened text, but its data and the click handler keep the full name,
    // which the storage needs for the lookup. Inserting before the separator preserves the order
    // of names: A and B give A, B, separator, Save, Setup.
    auto* item = new QAction(ShortMenuText(name), fTemplatesMenu);  // owned by the menu
    item->setData(name);
    connect(item, &QAction::triggered, this, [this, name] { TemplateClick(name); });
    fTemplatesMenu->insertAction(fSiTemplates, item);
  }
  fTemplatesSave->setEnabled(HasSource());
  fTemplatesSetup->setEnabled(HasSource() && names.Count() > 0);
}

void TfrBaseDisplay::TemplateClick(const QString& Name) {
  foundation::TZarelTemplates* storage = TemplatesStorage();
  const rtl::XmlNode node =
      storage ? storage->Find(ChildClass()->LayoutName(), LayoutCode(), Name, false, false) : rtl::XmlNode();
  // A name the storage no longer finds, or a missing storage, gives an empty node and so the
  // default layout.
  if (node)
    LoadLayout(node, lmTemplate);
  else
    SetDefaultLayout();
}

void TfrBaseDisplay::TemplatesSaveClick() {
  // This window is refreshed through the register too, as it matches its own layout code.
  if (ShowTemplates(this, true)) UpdateAllPopups(LayoutCode(), TPopupParts{ppTemplates});
}

void TfrBaseDisplay::TemplatesSetupClick() {
  if (ShowTemplates(this, false)) UpdateAllPopups(LayoutCode(), TPopupParts{ppTemplates});
}

// ---- Layout --------------------------------------------------------------------------

void TfrBaseDisplay::LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) {
  TfrBaseChild::LoadPosition(Source, Mode);
  const rtl::Ref<table::IVyxContext> context = GetContext();
  if (Mode == lmComplete && context && context->GetParams())
    table::XmlReadParams(Source, QStringLiteral("Params"), context->GetParams(), false,
                         [this](table::TVyxParam* Param, bool& Keep) { IsLocalParam(Param, Keep); });
  // In template mode Source itself is the layout node; otherwise the layout sits in a "Template"
  // child. When that child is absent, LoadBrowseLayout is not called. SavePosition writes the same
  // structure.
  const rtl::XmlNode node = Mode == lmTemplate ? Source : Source.FirstChild(QStringLiteral("Template"));
  if (node) LoadBrowseLayout(node);
}

void TfrBaseDisplay::SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode) {
  TfrBaseChild::SavePosition(Target, Mode);
  const rtl::Ref<table::IVyxContext> context = GetContext();
  if (Mode == lmComplete && context && context->GetParams()) {
    const rtl::XmlNode params = Target.EnsureElement(QStringLiteral("Params"));
    // Emptied first, so parameters from an earlier save do not linger beside the current ones.
    params.Clear();
    table::XmlWriteParams(params, QString(), context->GetParams());
  }
  SaveBrowseLayout(Mode == lmTemplate ? Target : Target.EnsureElement(QStringLiteral("Template")));
}

// ---- Drag and drop ---------------------------------------------------------------------

table::IVyxBrowser* FindBrowser(QObject* Control) {
  // The search starts at Control itself. A data window that does not offer IVyxBrowser does not
  // end it; the walk continues with its parent.
  for (QObject* c = Control; c; c = c->parent()) {
    if (auto* display = dynamic_cast<TfrBaseDisplay*>(c))
      if (auto* browser = dynamic_cast<table::IVyxBrowser*>(display)) return browser;
    // A frame holds its window as content, not as a child.
    if (auto* frame = qobject_cast<controls::TMDIFrame*>(c))
      if (controls::IMDIChild* child = frame->Child())
        if (auto* browser = dynamic_cast<table::IVyxBrowser*>(child)) return browser;
  }
  return nullptr;
}

bool TfrBaseDisplay::CanDropFrom(table::IVyxBrowser* Source, table::IVyxBrowser* Target) {
  TRelationsManager* relations = Relations();
  if (!relations || !Source || !Target) return false;
  // A single-row source: one focused record, no multi-row selection.
  if (!Source->GetCurrent()) return false;
  // A missing selection, or one with no or one record, passes; two or more refuse the drop.
  if (table::TVyxGridBookmarks* selection = Source->GetSelection(); selection && selection->Count() > 1) return false;
  const rtl::Ref<table::IVyxContext> sourceContext = Source->GetContext();
  TMasterPeer* master = relations->FindMaster(sourceContext.get());
  if (!master) return false;
  TDetailPeer* link = master->Find(Target->LayoutCode());
  if (!link || !link->Action()) return false;
  // Update runs first so that the enabled state is read after the action has had its chance to
  // refresh it.
  link->Action()->Update();
  if (!link->Action()->isEnabled()) return false;
  IBrowseHost* host = BrowseHost();
  // Only a drag from the firm master has to pass the firm test; without a host it is skipped.
  if (host && master == host->FirmMaster() && !host->FirmAcceptedForFilter(Source->GetCurrent())) return false;
  return true;
}

void TfrBaseDisplay::FrameDragOver(QObject* Target, QObject* Source, bool& Accept) {
  table::IVyxBrowser* target = FindBrowser(Target);
  if (!target && Target == Frame()) target = dynamic_cast<table::IVyxBrowser*>(this);
  table::IVyxBrowser* source = FindBrowser(Source);
  // Dragging over the source window itself is accepted, though FrameDragDrop then returns without
  // doing anything.
  if (target && source)
    Accept = target == source || CanDropFrom(source, target);
  else
    Accept = false;
}

void TfrBaseDisplay::FrameDragDrop(QObject* Target, QObject* Source) {
  table::IVyxBrowser* target = FindBrowser(Target);
  if (!target && Target == Frame()) target = dynamic_cast<table::IVyxBrowser*>(this);
  table::IVyxBrowser* source = FindBrowser(Source);
  if (!target || !source || target == source) return;
  TRelationsManager* relations = Relations();
  if (!relations) return;
  const rtl::Ref<table::IVyxContext> sourceContext = source->GetContext();
  TMasterPeer* master = relations->FindMaster(sourceContext.get());
  TDetailPeer* link = master ? master->Find(target->LayoutCode()) : nullptr;
  if (!link) return;
  table::TVyxFilter filter;
  {
    table::TVyxParams* params = filter.Params();
    const rtl::UpdateBracket bracket(params);
    // Each master field becomes a parameter whose value is a reference to itself: SECBOARD gets
    // "%SECBOARD". The block closes the bracket before FillParams, a virtual call on the source,
    // replaces the references with values.
    for (const QString& field : master->Fields()) params->Add(field, rtl::Variant(u'%' + field));
  }
  source->FillParams(filter.Params());
  auto* targetWindow = dynamic_cast<TfrBaseDisplay*>(target);
  if (targetWindow) targetWindow->PrepareDrop(source, &filter, link);
  bool filled = false;
  // One valid parameter is enough to activate the filter. With none it still goes to AcceptDrop
  // and the link, but SetActive is not called.
  for (int i = 0; i < filter.Params()->Count() && !filled; ++i) filled = filter.Params()->GetItem(i)->Valid();
  if (filled) filter.SetActive(true);
  const bool accepted = targetWindow ? targetWindow->AcceptDrop(source, &filter) : true;
  if (!accepted) return;
  IBrowseHost* host = BrowseHost();
  // Begun only after the drop is accepted, so the early returns above need no matching end; the
  // guard ends it when the function is left.
  if (host && targetWindow) host->BeginWindowUpdate(targetWindow);
  const rtl::ScopeGuard end([host, targetWindow] {
    if (host && targetWindow) host->EndWindowUpdate(targetWindow);
  });
  // The filter is a local object, so its address is good only for the duration of this call.
  link->Update(TUpdateOptions{}, &filter, target);
}

}  // namespace windows
