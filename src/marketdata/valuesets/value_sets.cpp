/*
 * Keeps chosen values and defaults by board for each type of value set, and moves them to and from
 * XML. TValueSets owns the sets and each set owns its lists. A changed list calls OnChange,
 * through which its set marks itself and its owner modified, while a changed default marks only
 * the owner. Saving and loading a whole collection end by clearing these marks.
 */
#include "marketdata/valuesets/value_sets.h"

#include <algorithm>
#include <iterator>

#include "foundation/settings/value_sets.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/valuesets/external_value_set.h"
#include "rtl/exceptions.h"
#include "table/table.h"

namespace marketdata {
namespace {

// Indexed by TValueSetType, so the order must follow the enumeration. Find matches the Id of
// stored sets against these names, so a renamed entry would no longer find its stored set.
const char* const kTypeNames[] = {"Secs",       "Firms",     "SettleCodes", "TrdAccs",     "ClientCodes", "BrokerRefs",
                                  "MatchRefs",  "CpTrdAccs", "FoSecTypes",  "UseAsClient", "Minisessions"};

QStringList SplitColumns(const QString& Text) {
  QStringList result;
  for (const QString& part : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (!name.isEmpty()) result.append(name);
  }
  return result;
}

}  // namespace

QString ValueSetTypeText(TValueSetType Type) { return QString::fromLatin1(kTypeNames[Type]); }

bool ValueSetTypeOfText(const QString& Text, TValueSetType& Type) {
  QString name = Text;
  if (name.startsWith(QLatin1String("vst"), Qt::CaseInsensitive)) name = name.mid(3);
  for (int i = 0; i <= int(vstMinisessions); ++i)
    if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0) {
      Type = TValueSetType(i);
      return true;
    }
  return false;
}

// ---- TValueList ----

bool TValueList::Include(const QString& Value) {
  // In exclude mode fStrings holds the values left out, so including one means erasing it. With A
  // stored, Include("A") erases it and returns true, while Include("B") changes nothing and
  // returns false.
  const bool changed = fExcludeMode ? fStrings.erase(Value) != 0 : fStrings.insert(Value).second;
  if (changed) Changed();
  return changed;
}

bool TValueList::Exclude(const QString& Value) {
  const bool changed = fExcludeMode ? fStrings.insert(Value).second : fStrings.erase(Value) != 0;
  if (changed) Changed();
  return changed;
}

int TValueList::ValueCount() const {
  // In exclude mode the stored entries are the values left out, so their number is not the number
  // of members.
  VYX_ASSERT(!fExcludeMode, QString::fromLatin1(kCountInExcludeMode));
  return static_cast<int>(fStrings.size());
}

void TValueList::SetExcludeMode(bool Value) {
  if (Value == fExcludeMode) return;
  VYX_ASSERT(fSet == nullptr || fSet->AllowsExcludeMode(), QString::fromLatin1(kExcludeModeOfExternalSet));
  // The entries stay and change meaning: a list storing A goes from only A to everything but A.
  fExcludeMode = Value;
}

void TValueList::Clear() {
  VYX_ASSERT(!fExcludeMode, QString::fromLatin1(kClearInExcludeMode));
  if (fStrings.empty()) return;
  fStrings.clear();
  Changed();
}

QString TValueList::GetValue(int AIndex) const {
  if (AIndex < 0 || AIndex >= int(fStrings.size())) rtl::RaiseListIndexError(AIndex);
  return *std::next(fStrings.begin(), AIndex);
}

QString TValueList::GetId(int AIndex, int AFieldNo) const {
  // An entry can hold several tab-separated key fields: for "A\tB" field 1 is B, and field 2 gives
  // an empty string.
  const QStringList parts = GetValue(AIndex).split(QLatin1Char('\t'));
  return AFieldNo >= 0 && AFieldNo < parts.size() ? parts[AFieldNo] : QString();
}

// The mode and the entries go together, since the entries mean the opposite in the other mode. The
// board, the set and OnChange stay this list's own.
void TValueList::Assign(const TValueList& Source) {
  if (fExcludeMode == Source.fExcludeMode && fStrings == Source.fStrings) return;
  fExcludeMode = Source.fExcludeMode;
  fStrings = Source.fStrings;
  Changed();
}

// ---- TValueSet ----

TValueSet::TValueSet(TValueSetType AId, QString AName, QString ATableName, const QString& AIdFields,
                     const QString& ADisplayFields, const QString& AChoiceFields, QString aFilter, bool aHasDefaults)
    : fId(AId),
      fName(std::move(AName)),
      fTableName(std::move(ATableName)),
      fIdFields(SplitColumns(AIdFields)),
      fDisplayFields(SplitColumns(ADisplayFields)),
      fChoiceFields(SplitColumns(AChoiceFields)),
      fHasDefaults(aHasDefaults),
      fFilter(std::move(aFilter)) {}

TValueSet::~TValueSet() = default;

bool TValueSet::BoardDependent() const {
  return fId == vstSecs || fId == vstBrokerRefs || fId == vstMatchRefs || fId == vstCpTrdAccs;
}

void TValueSet::ListChanged() {
  fModified = true;
  if (fOwner) fOwner->SetModified(true);
}

void TValueSet::DefaultChanged() {
  // A changed default never marks the set itself modified.
  if (fOwner) fOwner->SetModified(true);
}

TValueList* TValueSet::GetList(const QString& ABoard) const {
  auto it = fValues.find(ABoard);
  return it == fValues.end() ? nullptr : it->second.get();
}

// A new list counts as a change even while empty. OnChange captures this set, so the set must stay
// at its address as long as it holds lists.
TValueList* TValueSet::EnsureList(const QString& ABoard) {
  if (TValueList* list = GetList(ABoard)) return list;
  auto list = std::make_unique<TValueList>(ABoard, this);
  list->OnChange = [this] { ListChanged(); };
  TValueList* result = list.get();
  fValues.emplace(ABoard, std::move(list));
  ListChanged();
  return result;
}

// A null Value removes the list, which is not the same as leaving an empty one: without a list,
// CheckDefault leaves the board's default alone.
void TValueSet::SetList(const QString& ABoard, const TValueList* Value) {
  if (Value != nullptr) {
    EnsureList(ABoard)->Assign(*Value);
  } else if (fValues.erase(ABoard) != 0) {
    ListChanged();
  }
}

std::vector<TValueList*> TValueSet::Lists() const {
  std::vector<TValueList*> result;
  for (const auto& [board, list] : fValues) result.push_back(list.get());
  return result;
}

rtl::Variant TValueSet::GetDefault(const QString& ABoard) const {
  auto it = fDefaults.find(ABoard);
  return it == fDefaults.end() ? rtl::Variant() : it->second;
}

// An empty value removes the default. Type and text are both compared, so replacing the number 5
// with the text "5" counts as a change, while setting the same value again does not.
void TValueSet::SetDefault(const QString& ABoard, const rtl::Variant& Value) {
  if (Value.IsEmpty()) {
    if (fDefaults.erase(ABoard) != 0) DefaultChanged();
    return;
  }
  auto it = fDefaults.find(ABoard);
  if (it == fDefaults.end()) {
    fDefaults.emplace(ABoard, Value);
    DefaultChanged();
  } else if (!(it->second.Type() == Value.Type() && it->second.ToString() == Value.ToString())) {
    it->second = Value;
    DefaultChanged();
  }
}

QStringList TValueSet::DefaultBoards() const {
  QStringList result;
  for (const auto& [board, value] : fDefaults) result.append(board);
  return result;
}

// Destroys the lists, so pointers from GetList or Lists become invalid. The whole list is left
// alone; ClearWholeList empties that.
void TValueSet::Clear(bool KeepDefault) {
  if (!fValues.empty()) {
    fValues.clear();
    ListChanged();
  }
  if (!KeepDefault && !fDefaults.empty()) {
    fDefaults.clear();
    DefaultChanged();
  }
}

// Drops a default that its board's list does not contain; a board without a list restricts
// nothing.
void TValueSet::CheckDefault(const QString& Board) {
  TValueList* list = GetList(Board);
  const rtl::Variant value = GetDefault(Board);
  if (list != nullptr && !value.IsEmpty() && !list->Contains(value.ToString())) SetDefault(Board, rtl::Variant());
}

// Created on first use and given no OnChange here, so filling it does not mark the set modified;
// Save does not write it either.
TValueList* TValueSet::WholeList() {
  if (!fWholeList) fWholeList = std::make_unique<TValueList>();
  return fWholeList.get();
}

void TValueSet::ClearWholeList() { WholeList()->Clear(); }

void TValueSet::Save(const rtl::XmlNode& Node) const {
  if (!fValues.empty()) {
    rtl::XmlNode lists = Node.AppendElement(QStringLiteral("Lists"));
    for (const auto& [board, list] : fValues) {
      rtl::XmlNode element = lists.AppendElement(QStringLiteral("List"));
      element.SetAttribute(QStringLiteral("Board"), board);
      element.SetAttribute(QStringLiteral("Exclude"), list->ExcludeMode() ? QStringLiteral("1") : QStringLiteral("0"));
      // These are the stored entries, so for an exclude list the values left out; the Exclude
      // attribute tells Load how to read them.
      list->ForEachStored([&](const QString& Entry) { element.AppendElement(QStringLiteral("Id")).SetText(Entry); });
    }
  }
  if (!fDefaults.empty()) {
    rtl::XmlNode defaults = Node.AppendElement(QStringLiteral("Defaults"));
    for (const auto& [board, value] : fDefaults) {
      rtl::XmlNode element = defaults.AppendElement(QStringLiteral("Default"));
      element.SetAttribute(QStringLiteral("Board"), board);
      element.SetText(value.ToString());
    }
  }
}

void TValueSet::Load(const rtl::XmlNode& Node) {
  Clear(false);
  if (rtl::XmlNode lists = Node.FirstChild(QStringLiteral("Lists"))) {
    for (const rtl::XmlNode& element : lists.Elements(QStringLiteral("List"))) {
      const QString board = element.Attribute(QStringLiteral("Board"));
      if (board.isEmpty()) continue;
      TValueList* list = EnsureList(board);
      // The entries go in before the mode is set: in exclude mode Include erases, so with the mode
      // set first nothing would be stored.
      for (const rtl::XmlNode& id : element.Elements(QStringLiteral("Id"))) list->Include(id.Text());
      // A document edited by hand may ask exclude mode of a set that has no
      // such mode; its list then stays a plain list of members rather than
      // stopping the load of every other set.
      list->SetExcludeMode(AllowsExcludeMode() && element.BoolAttribute(QStringLiteral("Exclude"), false));
    }
  }
  if (rtl::XmlNode defaults = Node.FirstChild(QStringLiteral("Defaults"))) {
    for (const rtl::XmlNode& element : defaults.Elements(QStringLiteral("Default"))) {
      const QString board = element.Attribute(QStringLiteral("Board"));
      if (board.isEmpty()) continue;
      SetDefault(board, element.Text());
    }
  }
  // Checked only now, when both lists and defaults are in. DefaultBoards returns a copy, so
  // CheckDefault can erase from fDefaults during the loop.
  const QStringList boards = DefaultBoards();
  for (qsizetype i = boards.size() - 1; i >= 0; --i) CheckDefault(boards[i]);
}

// Changes only what differs, so an equal Source leaves no modified mark. With own boards A and B
// and a source of B and C, A is erased, B keeps its list object with new contents, and C is
// created.
void TValueSet::Assign(const TValueSet& Source) {
  for (auto it = fValues.begin(); it != fValues.end();) {
    if (Source.fValues.count(it->first) == 0) {
      it = fValues.erase(it);
      ListChanged();
    } else {
      ++it;
    }
  }
  for (const auto& [board, list] : Source.fValues) EnsureList(board)->Assign(*list);
  for (auto it = fDefaults.begin(); it != fDefaults.end();) {
    if (Source.fDefaults.count(it->first) == 0) {
      it = fDefaults.erase(it);
      DefaultChanged();
    } else {
      ++it;
    }
  }
  for (const auto& [board, value] : Source.fDefaults) SetDefault(board, value);
}

std::unique_ptr<TValueSet> TValueSet::CreateLike() const {
  return std::make_unique<TValueSet>(fId, fName, fTableName, fIdFields.join(QLatin1Char(',')),
                                     fDisplayFields.join(QLatin1Char(',')), fChoiceFields.join(QLatin1Char(',')), fFilter,
                                     fHasDefaults);
}

// ---- TValueSets ----

void TValueSets::SetStorage(foundation::TZarelDatasets* Value) {
  fStorage = Value;
  if (fStorage) fStorageReadOnly = fStorage->ReadOnly();
}

void TValueSets::LoadFromStorage() {
  if (!fStorage) return;
  fStorageReadOnly = fStorage->ReadOnly();
  Load(fStorage->Document().DocumentElement());
}

void TValueSets::SaveToStorage() {
  if (fStorage) Save(fStorage->Document().DocumentElement());
}

void TValueSets::CopyFrom(const TValueSets& Source) {
  // Going backwards keeps the remaining indices right after an erase. Surplus sets must go before
  // new ones come: Add refuses vstSecs while vstFoSecTypes is still present, and the reverse.
  for (size_t i = fList.size(); i-- > 0;)
    if (Source.GetSet(fList[i]->Id()) == nullptr) fList.erase(fList.begin() + std::ptrdiff_t(i));
  for (const auto& source : Source.fList) {
    TValueSet* own = GetSet(source->Id());
    if (own == nullptr) {
      auto created = source->CreateLike();
      own = created.get();
      Add(std::move(created));
    }
    own->Assign(*source);
  }
}

// Restores the external sets whose counterpart in aSource is modified. Sets are paired by
// position, so both collections must hold them in the same order. A set with a file name is read
// again; one without has its lists, defaults and table emptied.
void TValueSets::Refresh(const TValueSetQuestion& APopupParent, table::TVyxStore* aStore, const TValueSets& aSource) {
  for (int i = 0; i < Count(); ++i) {
    auto* own = dynamic_cast<TExternalValueSet*>(GetByIndex(i));
    if (own == nullptr || i >= aSource.Count() || !aSource.GetByIndex(i)->Modified()) continue;
    try {
      if (!own->FileName().isEmpty()) {
        QString errors;
        own->LoadFromFile(APopupParent, own->FileName(), aStore, errors);
      } else {
        own->Cleanup();
        if (aStore == nullptr) continue;
        aStore->Tables()->GetTable(own->TableName())->Clear();
      }
    } catch (const std::exception&) {
      // The dialog is already closed: a table that cannot be restored keeps
      // what it holds, and the other sets are still restored.
    }
  }
}

void TValueSets::Save(const rtl::XmlNode& Target) {
  if (Target) {
    // Removes the old elements first, or each save would add another copy of the sets.
    Target.RemoveChildren();
    for (const auto& set : fList) {
      rtl::XmlNode element = Target.AppendElement(QStringLiteral("Set"));
      element.SetAttribute(QStringLiteral("Id"), set->IdAsText());
      set->Save(element);
    }
  }
  ClearModified();
}

void TValueSets::Load(const rtl::XmlNode& Source) {
  if (Source) {
    // Fills only sets already added; an element of an unknown or absent type is passed over, and a
    // set the document does not name keeps its contents.
    for (const rtl::XmlNode& element : Source.Elements(QStringLiteral("Set")))
      if (TValueSet* set = Find(element.Attribute(QStringLiteral("Id")))) set->Load(element);
  }
  // Loading runs through the same change notices as editing, so the marks are cleared at the end.
  ClearModified();
}

TValueSets::~TValueSets() = default;

void TValueSets::Add(std::unique_ptr<TValueSet> ASet) {
  static const QString kSource = QStringLiteral("TValueSets.Add");
  if (GetSet(ASet->Id()) != nullptr) RaiseZynError(kSource, kValueSetExists, ASet->IdAsText());
  if ((ASet->Id() == vstSecs && GetSet(vstFoSecTypes)) || (ASet->Id() == vstFoSecTypes && GetSet(vstSecs)))
    throw EZynError(QString::fromLatin1(kOnlyOneSecsSet), kSource);
  // The set reports changes through this plain pointer, so the collection has to stay at its
  // address while it owns the set.
  ASet->fOwner = this;
  fList.push_back(std::move(ASet));
  fModified = true;
}

TValueSet* TValueSets::GetSet(TValueSetType ASetId) const {
  for (const auto& set : fList)
    if (set->Id() == ASetId) return set.get();
  return nullptr;
}

TValueSet* TValueSets::Find(const QString& SetTypeName) const {
  // Left unset here; it is read only after ValueSetTypeOfText has returned true and filled it.
  TValueSetType type;
  return ValueSetTypeOfText(SetTypeName, type) ? GetSet(type) : nullptr;
}

void TValueSets::ClearModified() {
  fModified = false;
  for (const auto& set : fList) set->fModified = false;
}

}  // namespace marketdata
