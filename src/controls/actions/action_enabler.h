// The action enabler: a component that context actions name as their
// Activator and that decides, on every update, whether an action is enabled,
// from the table window owning the enabler (found up its owner chain), that
// window's kind, order methods, current row, selection and row values. Each
// item is one rule; the first item that accepts enables the action. An item's
// row filters are compiled once per table and kept until its filters change
// or the table goes. No check raises: anything missing makes it false.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/collection.h"
#include "rtl/enum_set.h"
#include "table/table.h"
#include "table/table_fwd.h"
#include "table/view_filter.h"

namespace controls {

class TVyxContextAction;
class TVyxActionEnabler;

enum TActivatorOption : uint8_t { aoCurrentRecord, aoSingleRecord, aoMultiRecords };
using TActivatorOptions = rtl::EnumSet<TActivatorOption, uint8_t>;
// Sender is the enabler or the item; Enable may be changed.
using TActivateEvent = std::function<void(void* Sender, TVyxContextAction* Action, bool& Enable)>;

// The row filters of one enabler item, one per table. Adding a matcher
// registers the enabler with its table, deleting one unregisters it, except
// while Silent (the table is already going).
class TVyxMatcherList {
public:
  explicit TVyxMatcherList(table::IVyxSexton* Sexton = nullptr) : fSexton(Sexton) {}
  ~TVyxMatcherList();
  TVyxMatcherList(const TVyxMatcherList&) = delete;
  TVyxMatcherList& operator=(const TVyxMatcherList&) = delete;

  // A new matcher for Table set up from Params.
  table::TParamsFilter* Append(table::TVyxTable* Table, const table::TVyxParams* Params);
  void Remove(table::TParamsFilter* Matcher);
  // The first matcher of Table; nullptr when none.
  table::TParamsFilter* Find(const table::TVyxTable* Table) const;
  void Clear();
  int Count() const { return int(fItems.size()); }
  table::TParamsFilter* Items(int Index) const { return fItems.at(size_t(Index)).get(); }
  table::IVyxSexton* Sexton() const { return fSexton; }
  // Only while the list is empty: registrations stay with the sexton that made them.
  void SetSexton(table::IVyxSexton* Value);
  bool Silent() const { return fSilent; }
  void SetSilent(bool Value) { fSilent = Value; }
  // Every matcher of Table, last first, without unregistering.
  void TableDestroyed(const void* Table);

private:
  void Delete(size_t Index);

  table::IVyxSexton* fSexton;
  bool fSilent = false;
  std::vector<std::unique_ptr<table::TParamsFilter>> fItems;
};

class TVyxEnablerItem : public rtl::TCollectionItem {
public:
  TVyxEnablerItem();
  ~TVyxEnablerItem() override;

  // Conditions on row values; apply only while enabled (a new set is not).
  table::TVyxParams* Filters() const { return fFilters.get(); }
  void SetFilters(const table::TVyxParams* Value);
  // Order methods; 0 is no condition.
  uint32_t Methods() const { return fMethods; }
  void SetMethods(uint32_t Value) { fMethods = Value; }
  TActivatorOptions Options() const { return fOptions; }
  void SetOptions(TActivatorOptions Value) { fOptions = Value; }
  // Codes of the window kinds the rule applies to; empty: any action.
  const QStringList& Sources() const { return fSources; }
  void SetSources(const QStringList& Value) { fSources = Value; }
  TVyxMatcherList* Matchers() const { return fMatchers.get(); }

  // Whether the item accepts the action in the window owning the enabler.
  bool Check(TVyxContextAction* Action) { return Check(Action, Enabler()); }
  // Methods, Options, Filters, Sources and OnCheck.
  void AssignTo(rtl::TPersistent* Dest) const override;

  TActivateEvent OnCheck;

protected:
  // Sources as one delimited text, else the default name.
  QString GetDisplayName() const override;

private:
  friend class TVyxActionEnabler;
  TVyxActionEnabler* Enabler() const;
  bool Check(TVyxContextAction* Action, TVyxActionEnabler* Owner);
  bool CheckRows(table::IVyxBrowser* Browser);
  void FiltersChanged(rtl::TCollection* Sender, rtl::TCollectionItem* Item);

  std::unique_ptr<table::TVyxParams> fFilters;
  uint32_t fMethods = 0;
  TActivatorOptions fOptions;
  QStringList fSources;
  std::unique_ptr<TVyxMatcherList> fMatchers;
};

class TVyxEnablerItems : public rtl::TOwnedCollection {
public:
  explicit TVyxEnablerItems(TVyxActionEnabler* Enabler);
  TVyxEnablerItem* Add() { return static_cast<TVyxEnablerItem*>(TCollection::Add()); }
  TVyxEnablerItem* GetItem(int Index) const { return static_cast<TVyxEnablerItem*>(Items(Index)); }
  TVyxActionEnabler* Enabler() const { return fEnabler; }

private:
  TVyxActionEnabler* fEnabler;
};

class TVyxActionEnabler : public QObject, public table::IVyxSexton {
  Q_OBJECT

public:
  // Placed on the table window whose actions it governs.
  explicit TVyxActionEnabler(QObject* Owner = nullptr);
  ~TVyxActionEnabler() override;

  TVyxEnablerItems* Items() const { return fItems.get(); }
  void SetItems(const TVyxEnablerItems* Value);

  // Sets the action's Enabler (the accepting item's index) and Enabled.
  void Check(TVyxContextAction* Action);

  // A table holding matchers is going: its matchers go without unregistering.
  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // The first display up the owner chain (the enabler, its owner, ...), and
  // the same object as a table window when it is one; nullptr when none.
  table::IVyxDisplay* FindDisplay(table::IVyxBrowser*& Browser);

  TActivateEvent OnCheck;

private:
  std::unique_ptr<TVyxEnablerItems> fItems;
  // Every update of every action asks for the display, and the cross-casts
  // of the walk dominate an update cycle: the last answer is kept with the
  // chain of objects that led to it. It holds while each of them lives and
  // the chain still runs through them (an object never changes its class),
  // so the answer is exactly what a new walk would give. Only a table window
  // is kept: a miss may be an owner still under construction.
  std::vector<QPointer<QObject>> fChain;
  table::IVyxDisplay* fDisplay = nullptr;
  table::IVyxBrowser* fBrowser = nullptr;
};

// The row tests of a table window: one row chosen (no selection, or only the
// focused row selected), and several rows allowed (no selection, or a
// selection holding the focused row). Both are false without a current row.
bool SingleRecordChosen(table::IVyxBrowser* Browser);
bool MultiRecordsChosen(table::IVyxBrowser* Browser);

}  // namespace controls
