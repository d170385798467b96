// Parameter sets: named parameters whose values are Variants, each with a
// relation (=, <>, contains, between ...), a single value or a value list, and
// a few flags. Windows, filters, reports and transactions carry their
// parameters in them; the row filter and the XML form are built from them.
// A parameter set owns its parameters, a parameter owns its value list.
#pragma once

#include "rtl/collection.h"
#include "rtl/variant.h"
#include "table/extended_collection.h"

#include <QString>
#include <cstdint>
#include <functional>
#include "table/enum_set.h"

#include <memory>

namespace table {

// A set of up to 16 enumeration values, bit n for value n: the stored form.
template <class E>
using TEnumSet16 = TEnumSet<E, uint16_t>;

enum TVyxRelation : uint8_t {
  prEQ,  // equals the value (or one of the list)
  prNE,  // differs from the value (from every list value)
  prGT,
  prGE,
  prLT,
  prLE,
  prCS,  // the text contains the value's text
  prNS,  // the text does not contain it
  prEN,  // is null (needs no value)
  prNN,  // is not null (needs no value)
  prEE,  // is null or equals the value
  prBW,  // value <= X <= Addon
};
inline constexpr int kRelationCount = prBW + 1;

// The texts of the relations, indexed by the relation: messages and the XML form.
inline constexpr const char* RelationNames[kRelationCount] = {
    "=", "<>", ">", ">=", "<", "<=", "contains", "not contain", "is null", "not null", "equal or null", "between"};

using TVyxRelationSet = TEnumSet16<TVyxRelation>;

enum TVyxParamOption : uint8_t {
  poStorable,   // written to and read from the stored form
  poNoLookup,
  poFirmId,
  poCriteria,
  poStoreNull,
  poPartial,    // the row filter compares date-time columns by the day alone
  poNoCompare,  // left out of comparisons in cmComparable
  poSkipNull,
  poAuxiliary,
};
using TVyxParamOptions = TEnumSet16<TVyxParamOption>;
static_assert(sizeof(TVyxParamOptions) == 2);

enum TVyxParamsCompareMode : uint8_t {
  cmAll,         // every parameter counts
  cmVisible,     // visible parameters only
  cmComparable,  // visible parameters without poNoCompare
};

// Sender: the object that changed (a value-list event passes the changed
// item, or nullptr when the whole list changed).
using TNotifyEvent = std::function<void(rtl::TPersistent* Sender)>;

class TVyxParam;
class TVyxParams;

// One value of a parameter's value list.
class TVyxValue : public rtl::TCollectionItem {
public:
  explicit TVyxValue(rtl::TCollection* Collection = nullptr);
  ~TVyxValue() override;

  const rtl::Variant& Value() const { return fValue; }
  // Notifies the list (as one changed item) only when the value is not the same.
  void SetValue(const rtl::Variant& Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value) { fVisible = Value; }

  // Into another TVyxValue: Value through its writer, then Visible.
  void AssignTo(rtl::TPersistent* Dest) const override;

protected:
  // The value's text; the class name when that is empty or has no text.
  QString GetDisplayName() const override;

private:
  rtl::Variant fValue;
  bool fVisible = true;
};

// A parameter's value list; OnUpdate hears every change of it.
class TVyxValues : public rtl::TOwnedCollection {
public:
  explicit TVyxValues(rtl::TPersistent* Owner);

  TVyxValue* Add() { return static_cast<TVyxValue*>(rtl::TOwnedCollection::Add()); }
  TVyxValue* GetItem(int Index) const { return static_cast<TVyxValue*>(Items(Index)); }
  void SetItem(int Index, const TVyxValue* Value) { rtl::TOwnedCollection::SetItem(Index, Value); }

  const TNotifyEvent& OnUpdate() const { return fOnUpdate; }
  void SetOnUpdate(TNotifyEvent Value) { fOnUpdate = std::move(Value); }

protected:
  void Update(rtl::TCollectionItem* Item) override;

private:
  TNotifyEvent fOnUpdate;
};

class TVyxParam : public rtl::TCollectionItem {
public:
  // Builds the value list and the defaults, and only then joins Collection.
  explicit TVyxParam(rtl::TCollection* Collection = nullptr);
  // Leaves the collection, then frees the value list.
  ~TVyxParam() override;

  // Published properties.
  const rtl::Variant& Addon() const { return fAddon; }
  void SetAddon(const rtl::Variant& Value);
  // The alias, or the name when there is none.
  QString Alias() const { return fAlias.isEmpty() ? fName : fAlias; }
  void SetAlias(const QString& Value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  TVyxValues* Items() const { return fItems.get(); }
  void SetItems(const TVyxValues* Value);
  const QString& Name() const { return fName; }
  void SetName(const QString& Value);
  TVyxParamOptions Options() const { return fOptions; }
  void SetOptions(TVyxParamOptions Value) { fOptions = Value; }
  TVyxRelation Relation() const { return fRelation; }
  void SetRelation(TVyxRelation Value);
  const rtl::Variant& Value() const { return fValue; }
  // An array fills the value list and clears Value and Addon; any other
  // value empties the list. A date-time is kept without its milliseconds.
  void SetValue(const rtl::Variant& Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value) { fVisible = Value; }

  // When the platform's property streaming writes each property.
  bool IsAddonStored() const { return fItems->Count() == 0 && fRelation == prBW; }
  bool IsAliasStored() const { return !fAlias.isEmpty() && fAlias != fName; }
  bool IsItemsStored() const { return fItems->Count() > 0; }
  bool IsValueStored() const { return fItems->Count() == 0; }

  // Public only.
  void* Data() const { return fData; }
  void SetData(void* Value) { fData = Value; }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // While frozen, changes are only counted; the last Unlock signals one.
  void Freeze() { ++IsLocked; }
  void Unlock();
  // Signals a change: to the collection as a changed item, then OnChange.
  void Change();

  // Addon and Value to empty, the list emptied, one change signalled.
  void Clear();
  // prEN and prNN always; prBW with no list, a Value and an Addon; any other
  // relation with a list or a Value. A null value counts as a value.
  bool Valid() const;
  bool Empty() const { return !Valid(); }
  // Name (ASCII case ignored), relation and values; not Enabled, Visible, Alias, Options.
  bool Equal(const TVyxParam* Param) const;
  // Whether X passes the parameter's test. With a value list only prEQ, prNE
  // and prEE are allowed; other relations raise "List matching not
  // implemented for "%s"". A list search starts where the last one ended.
  bool Match(const rtl::Variant& X);

  // Into another TVyxParam, frozen: Alias, Name, Options, Relation, Value,
  // Addon, Items, Enabled, Visible; one change at most. Data and OnChange stay.
  void AssignTo(rtl::TPersistent* Dest) const override;

protected:
  QString GetDisplayName() const override;

private:
  // Unlocks on every way out of a frozen section.
  class Frozen;

  bool MatchList(const rtl::Variant& X);

  rtl::Variant fAddon;
  QString fAlias;
  void* fData = nullptr;
  bool fEnabled = true;
  std::unique_ptr<TVyxValues> fItems;
  QString fName;
  TVyxRelation fRelation = prEQ;
  TVyxParamOptions fOptions{poStorable};
  rtl::Variant fValue;
  bool fVisible = true;
  int32_t ChangeNo = 0;
  int32_t IsLocked = 0;
  TNotifyEvent fOnChange;
  int32_t fSearchStartIndex = 0;
};

class TVyxParams : public TExtendedCollection {
public:
  // The owner only answers who owns the set.
  explicit TVyxParams(rtl::TPersistent* aOwner = nullptr);

  // An unnamed parameter with the defaults.
  TVyxParam* Add();
  // Inside one update bracket: a new parameter, its name, then its value. When
  // either raises, the parameter is freed and the error passes on.
  TVyxParam* Add(const QString& Name, const rtl::Variant& Value);
  // The first parameter of that name, ASCII letters in any case; nullptr when none.
  TVyxParam* Find(const QString& Name) const;
  // Find; a found parameter is enabled, an absent one added with a null value.
  TVyxParam* Need(const QString& Name);
  // Adds, or enables and sets a present parameter with at most one change.
  TVyxParam* Put(const QString& Name, const rtl::Variant& Value);
  // The parameter's Value (not its list), or null when there is none.
  rtl::Variant Get(const QString& Name) const;
  rtl::Variant GetValue(const QString& Name) const { return Get(Name); }
  void Delete(const QString& Name);
  // Enabled false, then every parameter removed.
  void Clear();
  bool Equal(const TVyxParams* Params, TVyxParamsCompareMode Mode) const;
  int VisibleCount() const;
  // True while an update bracket of the collection is open.
  bool Locked() const { return UpdateCount() > 0; }
  TVyxParam* GetItem(int Index) const { return static_cast<TVyxParam*>(Items(Index)); }
  void SetItem(int Index, const TVyxParam* Value) { rtl::TCollection::SetItem(Index, Value); }

  // At least one parameter is enabled. Writing raises an update when the value
  // differs, after which it is computed again; inside an update bracket a
  // written value holds until the bracket closes.
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);

  // From another set: Enabled, then its parameters, in one update bracket.
  void Assign(const rtl::TPersistent* Source) override;

protected:
  // Recomputes Enabled, then the handlers and OnUpdate; a notification that
  // arrives while one is handled is ignored whole.
  void Update(rtl::TCollectionItem* Item) override;

private:
  bool fEnabled = false;
  bool IsLocked = false;
};

}  // namespace table
