/*
 * Keeps the parameters of detail windows in step with the filter of a master. A change of the
 * filter makes TMasterPeer update its details, which rename the filter's parameters to their own
 * fields by position and apply them to the linked windows. Implicit relations add and delete
 * parameters in a browser's link set, with fakers standing in when the filter is not active;
 * explicit ones fill only parameters the window's context already has. TRelationsManager keeps the
 * masters by code and links windows on frame events, so a relation must be registered before its
 * windows open.
 */
#include "windows/relations.h"

#include <algorithm>
#include <exception>

#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/mdi_system.h"
#include "foundation/text/string_list.h"
#include "rtl/exceptions.h"
#include "rtl/quoted_list.h"
#include "table/table.h"
#include "table/view_filter.h"
#include "table_actions/context.h"

namespace windows {

namespace {

using table::TVyxParam;
using table::TVyxParams;

// The update bracket of one target parameter set, opened at the first change
// and closed when the link has been served, so that the window reacts once.
class LazyBracket {
public:
  // The count of errors in flight is taken here, so that a bracket created during an unwinding
  // still tells a new error from the old one.
  explicit LazyBracket(TVyxParams* Target) : fTarget(Target), fErrors(std::uncaught_exceptions()) {}
  // May throw, because closing the bracket lets the window react and that reaction can raise; the
  // error then goes to the caller unless another is already unwinding this scope.
  ~LazyBracket() noexcept(false) {
    if (!fOpen) return;
    if (std::uncaught_exceptions() <= fErrors) {
      fTarget->EndUpdate();
      return;
    }
    try {
      fTarget->EndUpdate();
    } catch (...) {
      // Dropped: the error unwinding this scope is the one to report.
    }
  }
  LazyBracket(const LazyBracket&) = delete;
  LazyBracket& operator=(const LazyBracket&) = delete;

  TVyxParams* Target() const { return fTarget; }
  // Later calls do nothing, so one EndUpdate matches one BeginUpdate however many parameters
  // change.
  void Open() {
    if (fOpen) return;
    fTarget->BeginUpdate();
    fOpen = true;
  }

private:
  TVyxParams* fTarget;
  int fErrors;
  bool fOpen = false;
};

// Removes from the target every parameter named like one of Names.
void RemoveNamed(LazyBracket& Target, const TVyxParams& Names) {
  for (int i = 0; i < Names.Count(); ++i) {
    const QString& name = Names.GetItem(i)->Name();
    // A name that is absent does not open the bracket, so a target without matches is not told of
    // an update.
    if (!Target.Target()->Find(name)) continue;
    Target.Open();
    Target.Target()->Delete(name);
  }
}

// Each parameter of Source into the target: the one of that name, created
// when absent, takes its value and settings.
void PutIn(LazyBracket& Target, const TVyxParams& Source) {
  // An empty Source leaves the bracket closed and the target untouched.
  for (int i = 0; i < Source.Count(); ++i) {
    const TVyxParam* source = Source.GetItem(i);
    Target.Open();
    TVyxParam* param = Target.Target()->Find(source->Name());
    if (!param) param = Target.Target()->Add();
    param->Assign(source);
  }
}

// The content's component (or interior): what a link watches.
QObject* GuardOf(controls::IMDIChild* Child) {
  if (QObject* component = Child->Component()) return component;
  return Child->Interior();
}

// Position of Name regardless of case, or -1; positions are what pairs the fields of two peers.
qsizetype FieldIndex(const QStringList& Fields, const QString& Name) {
  for (qsizetype i = 0; i < Fields.size(); ++i)
    if (QString::compare(Fields[i], Name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The child itself is asked first, then its component; the result is nullptr when neither is a
// display, also when there is no component.
table::IVyxDisplay* DisplayOf(controls::IMDIChild* Child) {
  if (auto* display = dynamic_cast<table::IVyxDisplay*>(Child)) return display;
  return dynamic_cast<table::IVyxDisplay*>(Child->Component());
}

}  // namespace

QStringList ParseFieldList(const QString& Text) { return rtl::ReadCommaList(Text); }

// ---- TPeer ------------------------------------------------------------------------

TPeer::TPeer(controls::TVyxContextAction* aAction, const QString& aFields)
    : fFields(ParseFieldList(aFields)), fAction(aAction) {
  VYX_ASSERT(aAction != nullptr);
  // The code is kept as a copy, since Action() can be null later, a case Update allows for.
  fCode = aAction->Code();
}

TPeer::~TPeer() = default;

controls::TVyxContextAction* TPeer::Action() const { return fAction.data(); }

// ---- TDetailLink --------------------------------------------------------------------

TDetailLink::TDetailLink(table::IVyxDisplay* aTarget, QObject* Guard)
    : fOrigin(std::make_unique<TVyxParams>()),
      fActual(std::make_unique<TVyxParams>()),
      fTarget(aTarget),
      fGuard(Guard),
      fGuarded(Guard != nullptr) {}

TDetailLink::~TDetailLink() = default;

// ---- TDetailPeer --------------------------------------------------------------------

TDetailPeer::TDetailPeer(TMasterPeer* aMaster, controls::TVyxContextAction* aAction, const QString& aFields,
                         TRelationKind aMethod, table::TVyxParamOptions aOptions, table::TVyxRelation aRelation)
    : TPeer(aAction, aFields),
      fFakers(std::make_unique<TVyxParams>()),
      fMaster(aMaster),
      fMethod(aMethod),
      fOptions(aOptions),
      fRelation(aRelation) {
  // Disabled before the handler is set, so this first change does not run an Update from inside
  // the constructor.
  fFakers->SetEnabled(false);
  fFakers->SetOnUpdate(table::TCollectionEvent(this, &TDetailPeer::FakersUpdate));
}

TDetailPeer::~TDetailPeer() { fFakers->SetOnUpdate(table::TCollectionEvent()); }

// Forced, so edited fakers reach the windows even when the action is disabled.
void TDetailPeer::FakersUpdate(rtl::TCollection*, rtl::TCollectionItem*) {
  Update(TUpdateOptions{uoForce}, fMaster->Filter());
}

void TDetailPeer::SetFields(const QStringList& Value) {
  if (Value == fFields) return;
  fFields = Value;
  // While the filter is locked the rename is only noted; the next Update that gets past its checks
  // picks it up together with the new values.
  if (fMaster->Filter()->Locked())
    fPending.Include(uoRename);
  else
    Update(TUpdateOptions{uoForce, uoRename}, fMaster->Filter());
}

// Returns the new link, still owned by this peer, or nullptr when the display already has a live
// one. A gone link does not count, so a new window at a reused address is still linked.
TDetailLink* TDetailPeer::Link(table::IVyxDisplay* Display, QObject* Guard) {
  for (const auto& link : fLinked)
    if (link->Target() == Display && !link->Gone()) return nullptr;
  fLinked.push_back(std::make_unique<TDetailLink>(Display, Guard));
  return fLinked.back().get();
}

void TDetailPeer::Unlink(table::IVyxDisplay* Display) {
  std::erase_if(fLinked, [Display](const auto& link) { return link->Target() == Display; });
}

// Serves all links, or just that of Display when given. Without uoForce nothing happens unless the
// action exists and is enabled after its own update.
void TDetailPeer::Update(TUpdateOptions Options, table::TVyxFilter* Filter, table::IVyxDisplay* Display) {
  // Gone links are dropped first, since their target pointers must not be used below.
  std::erase_if(fLinked, [](const auto& link) { return link->Gone(); });
  if (fLinked.empty()) return;
  if (!Options.Contains(uoForce)) {
    controls::TVyxContextAction* action = Action();
    if (!action) return;
    action->Update();
    if (!action->isEnabled()) return;
  }
  // Pending options are taken over only after the early returns; taken earlier, a postponed rename
  // would be lost with no window to receive it.
  Options.Include(fPending);
  fPending = TUpdateOptions();

  // The renaming works on a copy, so the master's filter keeps its own names for the other
  // details.
  TVyxParams fresh;
  if (Filter) fresh.Assign(Filter->Params());
  // Pairs by position up to the shorter list: with fields A, B and three filter parameters, the
  // first two become A and B and the third keeps its name, options and relation.
  const int named = std::min(static_cast<int>(fFields.size()), fresh.Count());
  for (int i = 0; i < named; ++i) {
    TVyxParam* param = fresh.GetItem(i);
    param->SetName(fFields[i]);
    param->SetOptions(fOptions);
    param->SetRelation(fRelation);
  }
  // The filter given decides between fakers and values, not the master's: a
  // dropped row's filter is active while the master's may not be, and the
  // dropped values must not give way to the fakers.
  const bool filterActive = Filter && Filter->Active();
  // By index: a window that reacts may not change the list, but a link
  // serviced is never visited twice.
  for (size_t i = 0; i < fLinked.size(); ++i) {
    TDetailLink* link = fLinked[i].get();
    if (Display && link->Target() != Display) continue;
    Apply(link, Options, fresh, filterActive);
  }
}

// Brings one window up to date in a fixed order: rename, then remove or assign. Actual holds what
// the link last received, and its old names are needed by the first two steps before it is
// overwritten.
void TDetailPeer::Apply(TDetailLink* Link, TUpdateOptions Options, const TVyxParams& New, bool FilterActive) {
  TVyxParams* target = nullptr;
  if (fMethod == rkImplicit) {
    if (auto* browser = dynamic_cast<IVyxLinkedBrowser*>(Link->Target())) target = browser->GetLinkParams();
  } else if (rtl::Ref<table::IVyxContext> context = Link->Target()->GetContext()) {
    target = context->GetParams();
  }
  TVyxParams scratch;  // stands in for a missing target, so that Actual still follows
  LazyBracket bracket(target ? target : &scratch);
  TVyxParams* actual = Link->Actual();
  const bool fakers = fFakers->Enabled();

  if (Options.Contains(uoRename)) {
    if (fMethod == rkImplicit) {
      // Deleting the old names is enough here, because the values are put in again below under the
      // new ones.
      RemoveNamed(bracket, *actual);
    } else {
      // Explicit parameters belong to the window, so they are renamed in place: if Actual has SEC
      // where New has CODE, the window's SEC becomes CODE and the assignment below finds it by
      // that name.
      const int renamed = std::min(actual->Count(), New.Count());
      for (int i = 0; i < renamed; ++i) {
        TVyxParam* param = bracket.Target()->Find(actual->GetItem(i)->Name());
        if (!param) continue;
        bracket.Open();
        param->SetName(New.GetItem(i)->Name());
        param->SetOptions(New.GetItem(i)->Options());
      }
    }
  }

  // An implicit target loses the linked values and gets enabled fakers back; an explicit one keeps
  // its last values, and only Actual is emptied.
  if (Options.Contains(uoRemove)) {
    if (fMethod == rkImplicit) {
      RemoveNamed(bracket, *actual);
      if (fakers) PutIn(bracket, *fFakers);
    }
    actual->Clear();
    return;
  }

  // Actual follows the filter even when the fakers are shown instead, so later removals and
  // renames know the current names.
  actual->Assign(&New);
  if (fMethod == rkImplicit) {
    if (!FilterActive && fakers) {
      PutIn(bracket, *fFakers);
      return;
    }
    // Fakers go out before the values come in; one whose name has no value would otherwise stay
    // and keep restricting the browser.
    if (fakers) RemoveNamed(bracket, *fFakers);
    PutIn(bracket, *actual);
    return;
  }
  TVyxParams* own = bracket.Target();
  // Walks the window's own parameters, so a value without a matching name is ignored and never
  // added.
  for (int i = 0; i < own->Count(); ++i) {
    TVyxParam* param = own->GetItem(i);
    const TVyxParam* value = actual->Find(param->Name());
    if (!value) continue;
    bracket.Open();
    // Assign overwrites the whole parameter, so its name, alias and options are saved here and put
    // back after it; an alias equal to the name goes back as an empty one.
    const QString name = param->Name();
    const QString alias = param->Alias() == name ? QString() : param->Alias();
    const table::TVyxParamOptions options = param->Options();
    param->Assign(value);
    param->SetName(name);
    param->SetAlias(alias);
    param->SetOptions(options);
  }
}

// ---- TMasterPeer --------------------------------------------------------------------

namespace {

// Must ignore case just as the equality tests in Add and Find do, or the binary search could miss
// an existing peer.
bool CodeLess(const std::unique_ptr<TDetailPeer>& Peer, const QString& Code) {
  return QString::compare(Peer->Code(), Code, Qt::CaseInsensitive) < 0;
}

}  // namespace

TMasterPeer::TMasterPeer(controls::TVyxBrowseAction* aAction, const QString& aFields)
    : TPeer(aAction, aFields), fFilter(std::make_unique<table::TVyxFilter>()) {
  fFilter->SetOnChange([this](rtl::TPersistent* Sender) { FilterChange(Sender); });
}

TMasterPeer::~TMasterPeer() {
  // The details go while the filter still exists, because they reach it through this master.
  fFilter->SetOnChange(nullptr);
  fItems.clear();
}

// Keeps the details sorted by code and owns the new one. A second detail with the same code, in
// whatever case, raises EListError and leaves the list as it was.
TDetailPeer* TMasterPeer::Add(controls::TVyxContextAction* aAction, const QString& aFields, TRelationKind aMethod,
                              table::TVyxParamOptions aOptions, table::TVyxRelation aRelation) {
  VYX_ASSERT(aMethod != rkImplicit || qobject_cast<controls::TVyxBrowseAction*>(aAction) != nullptr,
             QStringLiteral("Implicit relations are valid only for browsers"));
  auto peer = std::make_unique<TDetailPeer>(this, aAction, aFields, aMethod, aOptions, aRelation);
  auto at = std::lower_bound(fItems.begin(), fItems.end(), peer->Code(), CodeLess);
  if (at != fItems.end() && QString::compare((*at)->Code(), peer->Code(), Qt::CaseInsensitive) == 0)
    throw rtl::EListError(QString::fromLatin1(foundation::kDuplicateString));
  return fItems.insert(at, std::move(peer))->get();
}

TDetailPeer* TMasterPeer::Find(const QString& aCode) const {
  auto at = std::lower_bound(fItems.begin(), fItems.end(), aCode, CodeLess);
  if (at == fItems.end() || QString::compare((*at)->Code(), aCode, Qt::CaseInsensitive) != 0) return nullptr;
  return at->get();
}

void TMasterPeer::FilterChange(rtl::TPersistent*) {
  // A filter that is active but not completely filled counts as no filter: its values are
  // withdrawn from the windows, not passed on in part.
  const TUpdateOptions options = fFilter->Active() && fFilter->Filled() ? TUpdateOptions{uoForce}
                                                                        : TUpdateOptions{uoRemove, uoForce};
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->Update(options, fFilter.get());
}

// ---- TRelationsManager --------------------------------------------------------------

TRelationsManager::TRelationsManager(QObject* aOwner) : QObject(aOwner) {}

TRelationsManager::~TRelationsManager() {
  // Leaves the desktop first, so that no frame event can arrive while the masters are being freed.
  Detach();
  ClearRelations();
}

// Attaching to the same desktop again does nothing; another desktop replaces the previous one.
void TRelationsManager::Attach(controls::TMDISystem& Desktop) {
  if (fDesktop == &Desktop) return;
  Detach();
  fDesktop = &Desktop;
  Desktop.Attach(this);
}

void TRelationsManager::Detach() {
  if (controls::TMDISystem* desktop = fDesktop.data()) desktop->Detach(this);
  fDesktop = nullptr;
}

// One master per code: a repeated call returns the existing one, which lets several relations
// share its filter. The field list must be equal in order too, since fields pair by position; A,B
// followed by B,A trips the assertion.
TMasterPeer* TRelationsManager::RegisterMaster(controls::TVyxBrowseAction* aAction, const QString& aFields) {
  VYX_ASSERT(aAction != nullptr);
  const QString code = aAction->Code();
  auto it = fMasters.find(code);
  if (it != fMasters.end()) {
    VYX_ASSERT(it->second->Fields() == ParseFieldList(aFields), QStringLiteral("Hoops!"));
    return it->second.get();
  }
  auto master = std::make_unique<TMasterPeer>(aAction, aFields);
  TMasterPeer* result = master.get();
  fMasters.emplace(code, std::move(master));
  return result;
}

TDetailPeer* TRelationsManager::RegisterRelation(controls::TVyxBrowseAction* MasterAction,
                                                 const QString& MasterFields,
                                                 controls::TVyxContextAction* DetailAction,
                                                 const QString& DetailFields, TRelationKind RelationKind,
                                                 table::TVyxParamOptions RelatOptions) {
  // Registering the same detail twice under one master raises the duplicate error of Add.
  return RegisterMaster(MasterAction, MasterFields)
      ->Add(DetailAction, DetailFields, RelationKind, RelatOptions, table::prEQ);
}

TMasterPeer* TRelationsManager::FindMaster(const QString& aCode) const {
  auto it = fMasters.find(aCode);
  return it == fMasters.end() ? nullptr : it->second.get();
}

TMasterPeer* TRelationsManager::FindMaster(table::IVyxContext* Context) const {
  return Context ? FindMaster(Context->GetCode()) : nullptr;
}

void TRelationsManager::ClearRelations() { fMasters.clear(); }

// Translates parameters of one detail into the field names of another detail of the same master,
// the one that browses Table. With own fields SEC, BOARD and shown fields CODE, MARKET, a
// parameter BOARD comes out as MARKET. Parameters without a counterpart are dropped, so a null
// Context or Table empties Params.
void TRelationsManager::MapLinkedParams(table::IVyxContext* Context, table::TVyxTable* Table,
                                        table::TVyxParams* Params) const {
  if (!Params) return;
  TVyxParams result;
  const QString code = Context ? Context->GetCode() : QString();
  for (const auto& [masterCode, master] : fMasters) {
    const TDetailPeer* own = Context ? master->Find(code) : nullptr;
    if (!own) continue;
    const TDetailPeer* shown = nullptr;
    // Takes the first other detail, in code order, whose action browses the table.
    for (int i = 0; i < master->Count() && !shown && Table; ++i) {
      const TDetailPeer* other = master->GetDetail(i);
      if (other == own) continue;
      auto* browse = qobject_cast<controls::TVyxBrowseAction*>(other->Action());
      if (browse && QString::compare(browse->Table(), Table->Name(), Qt::CaseInsensitive) == 0) shown = other;
    }
    if (!shown) continue;
    for (int i = Params->Count() - 1; i >= 0; --i) {
      const TVyxParam* param = Params->GetItem(i);
      const auto position = FieldIndex(own->Fields(), param->Name());
      // The two field lists may differ in length, so a position valid in one can lie past the end
      // of the other.
      if (position < 0 || position >= shown->Fields().size()) continue;
      TVyxParam* copy = result.Add();
      copy->Assign(param);
      copy->SetName(shown->Fields()[position]);
    }
  }
  // Replaced only after the loop, because each master reads the original parameters.
  Params->Assign(&result);
}

void TRelationsManager::MDIChanged(const controls::TMDIEvent& Event) {
  if (Event.Event != controls::TMDIEventType::mdiFrameOpened &&
      Event.Event != controls::TMDIEventType::mdiFrameClosed)
    return;
  // Each step down to the child may yield null; the display is then null as well and the event is
  // ignored.
  controls::TMDIBoard* board = Event.Owner ? Event.Owner->GetItem(Event.Board) : nullptr;
  controls::TMDILayer* layer = board ? board->GetItem(Event.Layer) : nullptr;
  controls::TMDIFrame* frame = layer ? layer->GetItem(Event.Frame) : nullptr;
  controls::IMDIChild* child = frame ? frame->Child() : nullptr;
  table::IVyxDisplay* display = child ? DisplayOf(child) : nullptr;
  if (!display) return;
  if (Event.Event == controls::TMDIEventType::mdiFrameOpened)
    WindowOpened(display, GuardOf(child));
  else
    WindowClosed(display);
}

void TRelationsManager::WindowOpened(table::IVyxDisplay* Display, QObject* Guard) {
  const rtl::Ref<table::IVyxContext> context = Display->GetContext();
  if (!context) return;
  const QString code = context->GetCode();
  for (const auto& [masterCode, master] : fMasters) {
    TDetailPeer* detail = master->Find(code);
    if (!detail) continue;
    // A null link means the window is linked already, so a repeated open event does not apply the
    // values twice.
    TDetailLink* link = detail->Link(Display, Guard);
    if (!link) continue;
    // An explicit window starts from its own parameters: those named in the detail's fields are
    // recorded as Actual and Origin, and the master's values reach it only with the next update.
    if (detail->Method() == rkExplicit) {
      const TVyxParams* own = context->GetParams();
      for (const QString& field : detail->Fields())
        if (const TVyxParam* param = own ? own->Find(field) : nullptr) link->Actual()->Add()->Assign(param);
      link->Origin()->Assign(link->Actual());
      continue;
    }
    table::TVyxFilter* filter = master->Filter();
    // With neither a filled active filter nor enabled fakers the window opens unchanged. Passing
    // Display keeps the detail's other windows from being refreshed as well.
    if ((filter->Active() && filter->Filled()) || detail->Fakers()->Enabled())
      detail->Update(TUpdateOptions{uoForce}, filter, Display);
  }
}

// Goes through every master, since one window can be a detail of several.
void TRelationsManager::WindowClosed(table::IVyxDisplay* Display) {
  for (const auto& [masterCode, master] : fMasters)
    for (int i = 0; i < master->Count(); ++i) master->GetDetail(i)->Unlink(Display);
}

}  // namespace windows
