// The user's value sets: per board, the records of one kind (securities,
// firms, accounts, ...) that windows show and transactions may use. A
// board's list either names its members (include mode) or the records left
// out (exclude mode). Entries are exact texts; several id columns are joined
// by tabs. The collection keeps its XML in the user's "datasets.xml".
// Everything here runs on the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "rtl/variant.h"
#include "rtl/xml_document.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"

namespace foundation {
class TZarelDatasets;
}

namespace marketdata {

enum TValueSetType : uint8_t {
  vstSecs,
  vstFirms,
  vstSettleCodes,
  vstTrdAccs,
  vstClientCodes,
  vstBrokerRefs,
  vstMatchRefs,
  vstCpTrdAccs,
  vstFoSecTypes,
  vstUseAsClient,
  vstMinisessions,
};
using TValueSetTypes = table::TEnumSet<TValueSetType, uint16_t>;

inline constexpr const char* kValueSetExists = "Value set %s already exists";
inline constexpr const char* kOnlyOneSecsSet = "There can be only one Value set: vstSecs or vstFoSecTypes";
inline constexpr const char* kCountInExcludeMode = "TValueList.Count is not allowed in ExcludeMode.";
inline constexpr const char* kClearInExcludeMode = "TValueList.Clear is not allowed in ExcludeMode.";
inline constexpr const char* kExcludeModeOfExternalSet = "ExcludeMode is not aalowed for TExternalValueSet.";

// The modal results of a question the loader of an external file asks.
inline constexpr int kValueSetYes = 6;
inline constexpr int kValueSetNo = 7;

// Puts a question of the loader of an external file to the user. The owner
// shows a confirmation task dialog over its form with the buttons Yes and No
// (Yes the default) and the don't-ask-again check box, whose state it stores
// in DontAsk; it returns the modal result. An empty question counts as No.
using TValueSetQuestion = std::function<int(const QString& Question, const QString& Explanation, bool& DontAsk)>;

// The kind's name without "vst"; false when Text names no kind (with or
// without the prefix, case ignored).
QString ValueSetTypeText(TValueSetType Type);
bool ValueSetTypeOfText(const QString& Text, TValueSetType& Type);

class TValueSet;
class TValueSets;

// The list of one board. Changes are reported through OnChange. Misuse (the
// count or Clear in exclude mode, exclude mode in an external set's list)
// fails an assertion.
class TValueList {
public:
  explicit TValueList(QString aBoard = {}, const TValueSet* aSet = nullptr)
      : fBoard(std::move(aBoard)), fSet(aSet) {}

  const QString& Board() const { return fBoard; }
  bool Contains(const QString& Value) const { return (fStrings.count(Value) != 0) != fExcludeMode; }
  // True when membership changed.
  bool Include(const QString& Value);
  bool Exclude(const QString& Value);
  bool Empty() const { return !fExcludeMode && fStrings.empty(); }
  // Stored entries.
  int ValueCount() const;
  void Clear();
  QString GetValue(int AIndex) const;
  // Part AFieldNo (from 0) of the stored entry at AIndex, parts split by tabs.
  QString GetId(int AIndex, int AFieldNo) const;
  void Assign(const TValueList& Source);
  bool ExcludeMode() const { return fExcludeMode; }
  // Only for lists of ordinary sets; reports no change by itself.
  void SetExcludeMode(bool Value);
  // The set the list belongs to; nullptr for a free list.
  const TValueSet* Set() const { return fSet; }

  template <class F>
  void ForEachStored(F&& Visit) const {
    for (const QString& entry : fStrings) Visit(entry);
  }

  std::function<void()> OnChange;

private:
  void Changed() {
    if (OnChange) OnChange();
  }
  QString fBoard;
  const TValueSet* fSet;
  std::set<QString> fStrings;
  bool fExcludeMode = false;
};

class TValueSet {
public:
  TValueSet(TValueSetType AId, QString AName, QString ATableName, const QString& AIdFields,
            const QString& ADisplayFields, const QString& AChoiceFields, QString aFilter, bool aHasDefaults);
  virtual ~TValueSet();

  TValueSetType Id() const { return fId; }
  QString IdAsText() const { return ValueSetTypeText(fId); }
  const QString& Name() const { return fName; }
  const QString& TableName() const { return fTableName; }
  const QStringList& IdFields() const { return fIdFields; }
  const QStringList& DisplayFields() const { return fDisplayFields; }
  const QStringList& ChoiceFields() const { return fChoiceFields; }
  const QString& Filter() const { return fFilter; }
  TValueSets* Owner() const { return fOwner; }
  bool Modified() const { return fModified; }
  bool BoardDependent() const;
  bool HasDefaults() const { return fHasDefaults && fIdFields.size() == 1; }

  // The board's list, nullptr when none; Ensure creates it (a change).
  TValueList* GetList(const QString& ABoard) const;
  TValueList* EnsureList(const QString& ABoard);
  // A copy of Value into the board's list; nullptr frees the board's list.
  void SetList(const QString& ABoard, const TValueList* Value);
  std::vector<TValueList*> Lists() const;
  // Unassigned when the board has none. An unassigned value frees it.
  rtl::Variant GetDefault(const QString& ABoard) const;
  void SetDefault(const QString& ABoard, const rtl::Variant& Value);
  QStringList DefaultBoards() const;
  void Clear(bool KeepDefault);
  // Drops the board's default when its list does not contain it.
  void CheckDefault(const QString& Board);
  TValueList* WholeList();
  void AddToWholeList(const QString& Value) { WholeList()->Include(Value); }
  void ClearWholeList();
  // The set's "Lists" and "Defaults" under its "Set" element.
  virtual void Load(const rtl::XmlNode& Node);
  virtual void Save(const rtl::XmlNode& Node) const;
  // Takes Source's lists, then its defaults: boards Source lacks are freed,
  // the others copied; each reports a change only where it differed.
  virtual void Assign(const TValueSet& Source);
  // A new empty set of the same class, kind, name, table, columns, filter and
  // defaults flag.
  virtual std::unique_ptr<TValueSet> CreateLike() const;
  // False for the sets whose lists only name members (external files).
  virtual bool AllowsExcludeMode() const { return true; }

protected:
  // A change of the lists: marks the set and its collection modified.
  void ListChanged();
  // The defaults flag as created, whatever the id columns.
  bool HasDefaultsFlag() const { return fHasDefaults; }

private:
  friend class TValueSets;
  void DefaultChanged();

  TValueSets* fOwner = nullptr;
  std::map<QString, std::unique_ptr<TValueList>> fValues;
  std::map<QString, rtl::Variant> fDefaults;
  TValueSetType fId;
  QString fName;
  QString fTableName;
  QStringList fIdFields;
  QStringList fDisplayFields;
  QStringList fChoiceFields;
  std::unique_ptr<TValueList> fWholeList;
  bool fModified = false;
  bool fHasDefaults;
  QString fFilter;
};

class TValueSets {
public:
  TValueSets() = default;
  ~TValueSets();
  TValueSets(const TValueSets&) = delete;
  TValueSets& operator=(const TValueSets&) = delete;

  int Count() const { return static_cast<int>(fList.size()); }
  TValueSet* GetByIndex(int ASetIndex) const { return fList.at(static_cast<size_t>(ASetIndex)).get(); }
  void Clear() { fList.clear(); }
  // Takes ownership; EZynError for a second set of a kind, or for securities
  // beside security types.
  void Add(std::unique_ptr<TValueSet> ASet);
  TValueSet* GetSet(TValueSetType ASetId) const;
  TValueSet* Find(const QString& SetTypeName) const;
  void Changed() {
    if (fOnChange) fOnChange(this);
  }
  void ClearModified();
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  void SetOnChange(std::function<void(TValueSets*)> Value) { fOnChange = std::move(Value); }
  // One "Set" element (attribute "Id") per set under Source or Target; an
  // unknown or unregistered Id is skipped. Both clear the modified flags.
  void Load(const rtl::XmlNode& Source);
  void Save(const rtl::XmlNode& Target);
  // Whether the user's value-set storage may not be written. Only then are
  // transaction fields checked against the sets.
  bool StorageReadOnly() const { return fStorageReadOnly; }
  void SetStorageReadOnly(bool Value) { fStorageReadOnly = Value; }
  // The user's value-set storage ("datasets.xml"), borrowed; linking it
  // copies its read-only flag. nullptr unlinks and keeps the flag.
  foundation::TZarelDatasets* Storage() const { return fStorage; }
  void SetStorage(foundation::TZarelDatasets* Value);
  // Load and Save over the children of the storage's document element; the
  // storage writes its file itself. Nothing without a storage. Loading copies
  // the read-only flag again, since the storage follows the user.
  void LoadFromStorage();
  void SaveToStorage();

  // The value-set dialog's result taken back: own sets of kinds Source lacks
  // are freed, missing ones created like Source's, then each assigns Source's.
  void CopyFrom(const TValueSets& Source);
  // The value-set dialog was left without its result: every external set
  // whose counterpart (by index) in aSource changed has its table restored
  // from its own file, or emptied when it has none. Errors of a set are
  // dropped and the next set follows.
  void Refresh(const TValueSetQuestion& APopupParent, table::TVyxStore* aStore, const TValueSets& aSource);

  int LinkedTableCount() const { return fLinkedTableCount; }
  void SetLinkedTableCount(int Value) { fLinkedTableCount = Value; }

private:
  std::vector<std::unique_ptr<TValueSet>> fList;
  bool fModified = false;
  std::function<void(TValueSets*)> fOnChange;
  // Kept by the owner while it waits for the linked tables of external sets.
  int fLinkedTableCount = 0;
  bool fStorageReadOnly = false;
  foundation::TZarelDatasets* fStorage = nullptr;
};

// Implemented by table windows and transaction dialogs: the main window tells
// every open form that offers it after the value sets changed.
class IValueSetObserver {
public:
  virtual ~IValueSetObserver() = default;
  // Used: value sets are in use in this session; Kinds: the kinds that changed.
  virtual void ValueSetChanged(bool Used, TValueSetTypes Kinds) = 0;
};

}  // namespace marketdata
