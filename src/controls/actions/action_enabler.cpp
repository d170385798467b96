/*
 * Decides whether a context action is enabled by asking a list of rule items in order until one
 * accepts. An item finds the window through its enabler's owner chain, then tests window kind,
 * order methods, row choice and finally row values. Row values are tested by matchers, built at
 * the first need for a table and registered with it through the enabler, so that the table can
 * announce its end. Handlers on the item and on the enabler may overrule each result.
 */
#include "controls/actions/action_enabler.h"

#include "controls/actions/context_action.h"
#include "rtl/exceptions.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table_actions/context.h"

namespace controls {

using table::IVyxBrowser;
using table::IVyxDisplay;

// ---- row tests ----------------------------------------------------------------------

bool SingleRecordChosen(IVyxBrowser* Browser) {
  if (!Browser || !Browser->GetCurrent()) return false;
  table::TVyxGridBookmarks* selection = Browser->GetSelection();
  if (!selection || selection->Count() == 0) return true;
  // A single selected row must also be the focused one: with row 5 selected and the focus on row 7
  // the answer is false.
  return selection->Count() == 1 && selection->Contains(Browser->GetFocused().y());
}

bool MultiRecordsChosen(IVyxBrowser* Browser) {
  if (!Browser || !Browser->GetCurrent()) return false;
  table::TVyxGridBookmarks* selection = Browser->GetSelection();
  if (!selection || selection->Count() == 0) return true;
  return selection->Contains(Browser->GetFocused().y());
}

// ---- TVyxMatcherList ------------------------------------------------------------------

TVyxMatcherList::~TVyxMatcherList() { Clear(); }

void TVyxMatcherList::SetSexton(table::IVyxSexton* Value) {
  // Delete unregisters with the current sexton, so exchanging it while matchers exist would leave
  // the old one registered with their tables. Setting the same value again is allowed, and
  // CheckRows relies on that.
  VYX_ASSERT(fItems.empty() || Value == fSexton, QStringLiteral("TVyxMatcherList: sexton changed while registered"));
  fSexton = Value;
}

table::TParamsFilter* TVyxMatcherList::Append(table::TVyxTable* Table, const table::TVyxParams* Params) {
  auto matcher = std::make_unique<table::TParamsFilter>(Table);
  matcher->Setup(Params);
  fItems.push_back(std::move(matcher));
  // One registration is made per matcher, and Delete takes one back, so the two stay paired.
  if (fSexton) Table->AppendSexton(rtl::Ref<table::IVyxSexton>(fSexton));
  return fItems.back().get();
}

void TVyxMatcherList::Delete(size_t Index) {
  // The matcher leaves the list before its table is told, so the list is already consistent during
  // RemoveSexton, while the local pointer keeps the matcher alive for the Table calls.
  std::unique_ptr<table::TParamsFilter> matcher = std::move(fItems[Index]);
  fItems.erase(fItems.begin() + std::ptrdiff_t(Index));
  if (!fSilent && fSexton && matcher->Table()) matcher->Table()->RemoveSexton(rtl::Ref<table::IVyxSexton>(fSexton));
}

void TVyxMatcherList::Remove(table::TParamsFilter* Matcher) {
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i].get() == Matcher) {
      Delete(i);
      return;
    }
  }
}

table::TParamsFilter* TVyxMatcherList::Find(const table::TVyxTable* Table) const {
  for (const auto& matcher : fItems)
    if (matcher->Table() == Table) return matcher.get();
  return nullptr;
}

void TVyxMatcherList::Clear() {
  while (!fItems.empty()) Delete(fItems.size() - 1);
}

void TVyxMatcherList::TableDestroyed(const void* Table) {
  const bool silent = fSilent;
  // Silences Delete, which would otherwise call RemoveSexton on a table being destroyed. The
  // former setting is put back at the end.
  fSilent = true;
  // Runs backwards because Delete closes the gap: entries after the deleted one move down, those
  // still to be visited stay in place.
  for (size_t i = fItems.size(); i-- > 0;) {
    // A matcher whose table went already forgot it.
    const table::TVyxTable* table = fItems[i]->Table();
    if (table == Table || !table) Delete(i);
  }
  fSilent = silent;
}

// ---- TVyxEnablerItem ------------------------------------------------------------------

TVyxEnablerItem::TVyxEnablerItem()
    : fFilters(std::make_unique<table::TVyxParams>(this)), fMatchers(std::make_unique<TVyxMatcherList>()) {
  // Matchers are set up from the filters once, so a change drops them all and the next row check
  // builds new ones.
  fFilters->SetOnUpdate(table::TCollectionEvent(this, &TVyxEnablerItem::FiltersChanged));
}

TVyxEnablerItem::~TVyxEnablerItem() {
  SetCollection(nullptr);
  // The handler uses fMatchers, so it is detached before that list is released; fFilters itself is
  // destroyed later.
  fFilters->SetOnUpdate(table::TCollectionEvent());
  fMatchers.reset();
}

void TVyxEnablerItem::FiltersChanged(rtl::TCollection*, rtl::TCollectionItem*) { fMatchers->Clear(); }

void TVyxEnablerItem::SetFilters(const table::TVyxParams* Value) { fFilters->Assign(Value); }

TVyxActionEnabler* TVyxEnablerItem::Enabler() const {
  auto* items = dynamic_cast<TVyxEnablerItems*>(Collection());
  return items ? items->Enabler() : nullptr;
}

void TVyxEnablerItem::AssignTo(rtl::TPersistent* Dest) const {
  // Matchers are not copied, as each is tied to a table registration of its own item; the target
  // builds its own at a row check.
  if (auto* item = dynamic_cast<TVyxEnablerItem*>(Dest)) {
    item->fMethods = fMethods;
    item->fOptions = fOptions;
    item->SetFilters(fFilters.get());
    item->fSources = fSources;
    item->OnCheck = OnCheck;
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

QString TVyxEnablerItem::GetDisplayName() const {
  if (fSources.isEmpty()) return rtl::TCollectionItem::GetDisplayName();
  return fSources.join(QLatin1Char(','));
}

bool TVyxEnablerItem::Check(TVyxContextAction* Action, TVyxActionEnabler* enabler) {
  bool result = true;
  // Without sources, or outside an enabler, the item accepts at once: methods, options and filters
  // are not looked at, and OnCheck alone can refuse.
  if (!fSources.isEmpty() && enabler) result = [&] {
      IVyxBrowser* browser = nullptr;
      IVyxDisplay* display = enabler->FindDisplay(browser);
      if (!display) return false;
      const rtl::Ref<table::IVyxContext> context = display->GetContext();
      if (!context) return false;
      const QString code = context->GetCode();
      // Window kinds are compared as the user's letters go, not only ASCII.
      bool known = false;
      for (const QString& source : fSources)
        if (source.compare(code, Qt::CaseInsensitive) == 0) {
          known = true;
          break;
        }
      if (!known) return false;
      // One shared bit is enough: methods 6 against a display offering 3 share bit 2 and pass,
      // while 4 against 3 share none and fail.
      if (fMethods != 0 && (fMethods & display->GetMethods()) == 0) return false;
      // With none of the three row options set the rule ends here, so the filters are not applied
      // either.
      if (!fOptions.Contains(aoCurrentRecord) && !fOptions.Contains(aoSingleRecord) &&
          !fOptions.Contains(aoMultiRecords))
        return true;
      if (!browser) return false;
      if (fOptions.Contains(aoCurrentRecord) && !browser->GetCurrent()) return false;
      if (fOptions.Contains(aoSingleRecord) && !SingleRecordChosen(browser)) return false;
      if (fOptions.Contains(aoMultiRecords) && !MultiRecordsChosen(browser)) return false;
      return CheckRows(browser);
    }();
  // Runs after a failed test too, so the handler can turn a refusal into acceptance as well as the
  // reverse.
  if (OnCheck) OnCheck(this, Action, result);
  return result;
}

bool TVyxEnablerItem::CheckRows(IVyxBrowser* Browser) {
  if (!fFilters->Enabled()) return true;
  const rtl::Ref<table::IVyxBrowseContext> context = Browser->GetBrowseContext();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;
  // Without a table nothing can be tested, and no matcher can be built.
  if (!table) return false;
  table::TParamsFilter* matcher = fMatchers->Find(table);
  if (!matcher) {
    fMatchers->SetSexton(Enabler());
    matcher = fMatchers->Append(table, fFilters.get());
  }
  if (!matcher->Active()) return true;
  // Every selected row has to match; one miss refuses the action. With nothing selected the
  // current row is tested instead, as it is without this option.
  if (fOptions.Contains(aoMultiRecords)) {
    table::TVyxGridBookmarks* selection = Browser->GetSelection();
    if (selection && selection->Count() > 0) {
      for (int i = 0; i < selection->Count(); ++i)
        if (!matcher->Match(selection->GetItem(i))) return false;
      return true;
    }
  }
  table::TVyxRecord* current = Browser->GetCurrent();
  return current && matcher->Match(current);
}

// ---- TVyxEnablerItems / TVyxActionEnabler ---------------------------------------------

TVyxEnablerItems::TVyxEnablerItems(TVyxActionEnabler* Enabler)
    : rtl::TOwnedCollection(nullptr, FactoryOf<TVyxEnablerItem>()), fEnabler(Enabler) {}

TVyxActionEnabler::TVyxActionEnabler(QObject* Owner)
    : QObject(Owner), fItems(std::make_unique<TVyxEnablerItems>(this)) {}

// The items go while the enabler is still whole, because deleting their matchers unregisters it
// from the tables.
TVyxActionEnabler::~TVyxActionEnabler() { fItems.reset(); }

void TVyxActionEnabler::SetItems(const TVyxEnablerItems* Value) { fItems->Assign(Value); }

IVyxDisplay* TVyxActionEnabler::FindDisplay(IVyxBrowser*& Browser) {
  if (fDisplay) {
    QObject* link = this;
    bool same = true;
    // Replays the walk by comparing pointers. For enabler, panel, window the chain holds three
    // entries; if the enabler moves to another panel, the second entry differs and the full walk
    // below runs. A destroyed object reads as null and also fails.
    for (const QPointer<QObject>& held : fChain) {
      if (held.data() != link || !link) {
        same = false;
        break;
      }
      link = link->parent();
    }
    if (same) {
      Browser = fBrowser;
      return fDisplay;
    }
  }
  fChain.clear();
  fDisplay = nullptr;
  fBrowser = nullptr;
  for (QObject* link = this; link; link = link->parent()) {
    fChain.emplace_back(link);
    if (auto* display = dynamic_cast<IVyxDisplay*>(link)) {
      Browser = dynamic_cast<IVyxBrowser*>(display);
      if (Browser) {
        fDisplay = display;
        fBrowser = Browser;
      } else {
        // A display that is no browser is returned but not kept, and fDisplay stays null, so the
        // next call walks again.
        fChain.clear();
      }
      return display;
    }
  }
  fChain.clear();
  Browser = nullptr;
  return nullptr;
}

void TVyxActionEnabler::Check(TVyxContextAction* Action) {
  bool found = false;
  for (int i = 0; i < fItems->Count() && !found; ++i) {
    found = fItems->GetItem(i)->Check(Action, this);
    // The loop stops at the first acceptance, so the order of the items sets their priority: if
    // items 1 and 2 both fit, the action gets 1. SetEnabler is not called when none accepts.
    if (found) Action->SetEnabler(i);
  }
  if (OnCheck) OnCheck(this, Action, found);
  Action->setEnabled(found);
}

void TVyxActionEnabler::SubjectDestroyed(void* Sender) {
  // Each item has its own matcher list, so the table's end is passed to all of them; Sender is
  // compared as an address with the tables of the matchers.
  for (int i = 0; i < fItems->Count(); ++i) fItems->GetItem(i)->Matchers()->TableDestroyed(Sender);
}

}  // namespace controls
