/*
 * Stores query parameters and tests values against them, and passes each change upward. The
 * setters that signal, and the value list through its update handler, end in TVyxParam::Change.
 * Change counts while the parameter is frozen; otherwise it tells the collection, then OnChange. A
 * changed item makes TVyxParams::Update work out Enabled again before the set's own listeners hear
 * of it. Match tests one value and hands over to MatchList once the list holds anything, so a
 * filled list takes precedence over Value.
 */
#include "table/params.h"

#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/canonical_text.h"

#include <cmath>

namespace table {

using rtl::Variant;

namespace {

// A relation outside the table of names gives its number, so an error message can still be built
// for it: 12 gives "12", while 11 gives "between".
QString RelationText(TVyxRelation Relation) {
  if (Relation < kRelationCount) return QString::fromLatin1(RelationNames[Relation]);
  return QString::number(Relation);
}

// The same instant with the milliseconds set to zero.
double WithoutMilliseconds(double Value) {
  // The time of day is taken as a magnitude and put back on the far side of zero, because the
  // fraction of a negative date-time still counts forward from midnight. For -1.25 the day is -1
  // and the time 0.25, and the result is -1 - 0.25.
  const double days = std::trunc(Value);
  // Rounding to whole milliseconds comes before the remainder is dropped. A time whose binary
  // fraction falls just short of a full second would otherwise lose that second; 1500 ms becomes
  // 1000.
  int64_t ms = std::llround(std::fabs(Value - days) * rtl::kMSecsPerDay);
  ms -= ms % 1000;
  const double time = static_cast<double>(ms) / rtl::kMSecsPerDay;
  return Value < 0 ? days - time : days + time;
}

bool Counts(const TVyxParam* P, TVyxParamsCompareMode Mode) {
  switch (Mode) {
    case cmAll: return true;
    case cmVisible: return P->Visible();
    case cmComparable: return P->Visible() && !P->Options().Contains(poNoCompare);
  }
  return false;
}

}  // namespace

// ---- TVyxValue ----------------------------------------------------------------

TVyxValue::TVyxValue(rtl::TCollection* Collection) {
  if (Collection) SetCollection(Collection);
}

// The collection is left here, while the object is still a TVyxValue; in the base destructor
// virtual calls would no longer reach this class.
TVyxValue::~TVyxValue() { SetCollection(nullptr); }

void TVyxValue::SetValue(const Variant& Value) {
  if (SafeVarSameValue(fValue, Value)) return;
  fValue = Value;
  Changed(false);
}

void TVyxValue::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* dest = dynamic_cast<TVyxValue*>(Dest)) {
    dest->SetValue(fValue);
    dest->fVisible = fVisible;
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

QString TVyxValue::GetDisplayName() const {
  QString text;
  try {
    text = rtl::VarToStr(fValue);
  } catch (const rtl::Exception&) {
    text.clear();
  }
  return text.isEmpty() ? rtl::TCollectionItem::GetDisplayName() : text;
}

// ---- TVyxValues ----------------------------------------------------------------

TVyxValues::TVyxValues(rtl::TPersistent* Owner) : rtl::TOwnedCollection(Owner, FactoryOf<TVyxValue>()) {}

void TVyxValues::Update(rtl::TCollectionItem* Item) {
  rtl::TOwnedCollection::Update(Item);
  if (fOnUpdate) fOnUpdate(Item);
}

// ---- TVyxParam ------------------------------------------------------------------

class TVyxParam::Frozen {
public:
  explicit Frozen(TVyxParam* P) : fP(P) { fP->Freeze(); }
  // May raise, because Unlock can run change handlers. When an error is already passing through, a
  // second one would end the program, so that branch lowers the count by hand and drops the
  // counted changes without a signal.
  ~Frozen() noexcept(false) {
    // An error already on its way wins; the freeze count is restored either way.
    if (std::uncaught_exceptions() > fUncaught) {
      --fP->IsLocked;
      if (fP->IsLocked == 0) fP->ChangeNo = 0;
      return;
    }
    fP->Unlock();
  }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

private:
  TVyxParam* fP;
  // Taken at construction, so a section opened while another error is being unwound compares
  // against that count and still signals its change when it ends normally.
  int fUncaught = std::uncaught_exceptions();
};

TVyxParam::TVyxParam(rtl::TCollection* Collection) : fItems(std::make_unique<TVyxValues>(this)) {
  // A change in the list is treated as a change of the parameter itself, so it is counted under
  // Freeze like the others. The item passed in is ignored.
  fItems->SetOnUpdate([this](rtl::TPersistent*) { Change(); });
  fEnabled = true;
  fOptions = TVyxParamOptions{poStorable};
  fRelation = prEQ;
  fVisible = true;
  if (Collection) SetCollection(Collection);
}

TVyxParam::~TVyxParam() {
  SetCollection(nullptr);
  // The handler holds a pointer to this parameter. It is removed before the list is destroyed, so
  // that emptying the list cannot call Change on a parameter half gone.
  fItems->SetOnUpdate(nullptr);
}

void TVyxParam::Change() {
  if (IsLocked > 0) {
    ++ChangeNo;
    return;
  }
  Changed(false);
  if (fOnChange) fOnChange(this);
}

void TVyxParam::Unlock() {
  --IsLocked;
  if (IsLocked == 0 && ChangeNo > 0) {
    // Cleared before signalling, so the handlers start from a count of zero and may freeze the
    // parameter again. Three changes between Freeze and the last Unlock give one signal; each
    // Freeze needs its own Unlock.
    ChangeNo = 0;
    Change();
  }
}

void TVyxParam::SetValue(const Variant& Value) {
  Frozen frozen(this);
  fItems->Clear();
  if (Value.IsArray()) {
    for (int i = Value.ArrayLowBound(), high = Value.ArrayHighBound(); i <= high; ++i)
      fItems->Add()->SetValue(Value.GetElement(i));
    // With a list the single value and the addon have no meaning, so both are emptied. An empty
    // array adds no items and leaves all three empty; the explicit Change covers that case too.
    fValue.Clear();
    fAddon.Clear();
    Change();
  } else if (!SafeVarSameValue(fValue, Value)) {
    fValue = Value.Type() == rtl::varDate ? Variant::FromDate(WithoutMilliseconds(Value.RawDouble())) : Value;
    Change();
  }
}

void TVyxParam::SetAddon(const Variant& Value) {
  if (SafeVarSameValue(fAddon, Value)) return;
  fAddon = Value;
  Change();
}

// An alias equal to the name is kept as empty, so that Alias() follows the name when it is changed
// later.
void TVyxParam::SetAlias(const QString& Value) { fAlias = Value == fName ? QString() : Value; }

void TVyxParam::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  fEnabled = Value;
  Change();
}

void TVyxParam::SetItems(const TVyxValues* Value) { fItems->Assign(Value); }

// Renaming signals no change. If the new name equals the alias, the alias has become redundant and
// is dropped, which keeps the rule SetAlias applies.
void TVyxParam::SetName(const QString& Value) {
  if (fName == Value) return;
  fName = Value;
  if (fAlias == Value) fAlias.clear();
}

void TVyxParam::SetRelation(TVyxRelation Value) {
  if (fRelation == Value) return;
  fRelation = Value;
  Change();
}

void TVyxParam::Clear() {
  Frozen frozen(this);
  fAddon.Clear();
  fValue.Clear();
  fItems->Clear();
  Change();
}

bool TVyxParam::Valid() const {
  switch (fRelation) {
    case prEN:
    case prNN: return true;
    case prBW: return fItems->Count() == 0 && !fValue.IsEmpty() && !fAddon.IsEmpty();
    default: return fItems->Count() > 0 || !fValue.IsEmpty();
  }
}

// Lists are compared position by position, so (1, 2) and (2, 1) differ. Value is compared when
// there is no list, and Addon for prBW alone.
bool TVyxParam::Equal(const TVyxParam* Param) const {
  if (!Param || !rtl::SameAsciiText(fName, Param->fName) || fRelation != Param->fRelation ||
      fItems->Count() != Param->fItems->Count())
    return false;
  if (fRelation == prEN || fRelation == prNN) return true;
  if (fItems->Count() == 0)
    return SafeVarSameValue(fValue, Param->fValue) && (fRelation != prBW || SafeVarSameValue(fAddon, Param->fAddon));
  for (int i = 0; i < fItems->Count(); ++i)
    if (!SafeVarSameValue(fItems->GetItem(i)->Value(), Param->fItems->GetItem(i)->Value())) return false;
  return true;
}

bool TVyxParam::MatchList(const Variant& X) {
  if (fRelation != prEQ && fRelation != prNE && fRelation != prEE)
    throw rtl::Exception(rtl::Format("List matching not implemented for \"%s\"", RelationText(fRelation)));
  bool found;
  if (X.IsNull()) {
    // A null X is not looked up in the list: it passes prEE, fails prEQ and, being not found,
    // passes prNE.
    found = fRelation == prEE;
  } else {
    // Values tested in the order of the list cost one comparison each: the
    // search goes on where the last one ended, then wraps around.
    const int count = fItems->Count();
    // The remembered start may lie past the end if the list has shrunk since the last search, so
    // it is checked and falls back to 0.
    const int start = fSearchStartIndex > 0 && fSearchStartIndex < count ? fSearchStartIndex : 0;
    found = false;
    int last = count - 1;
    for (int i = start; i < count && !found; ++i) {
      found = SafeVarSameValue(fItems->GetItem(i)->Value(), X);
      last = i;
    }
    for (int i = 0; i < start && !found; ++i) {
      found = SafeVarSameValue(fItems->GetItem(i)->Value(), X);
      last = i;
    }
    // With five values and a start of 3, the order is 3, 4, 0, 1, 2. A hit at 1 makes the next
    // search start at 2; a miss ends at 2 and starts again at 3.
    fSearchStartIndex = last + 1 < count ? last + 1 : 0;
  }
  return fRelation == prNE ? !found : found;
}

bool TVyxParam::Match(const Variant& X) {
  if (fItems->Count() > 0) return MatchList(X);
  // These relations give null a meaning of its own and are settled first. For those further down,
  // a null on either side fails the test, so a null X does not pass prNS either.
  switch (fRelation) {
    case prEQ: return SafeVarSameValue(X, fValue);
    case prNE: return !SafeVarSameValue(X, fValue);
    case prEN: return X.IsNull();
    case prNN: return !X.IsNull();
    case prEE: return X.IsNull() || SafeVarSameValue(X, fValue);
    default: break;
  }
  if (fRelation >= kRelationCount)
    throw rtl::Exception(rtl::Format("Matching not implemented for \"%s\"", RelationText(fRelation)));
  if (X.IsNull() || fValue.IsNull()) return false;
  switch (fRelation) {
    case prGT: return X > fValue;
    case prGE: return X >= fValue;
    case prLT: return X < fValue;
    case prLE: return X <= fValue;
    case prCS: return rtl::VarToStr(X).contains(rtl::VarToStr(fValue), Qt::CaseInsensitive);
    case prNS: return !rtl::VarToStr(X).contains(rtl::VarToStr(fValue), Qt::CaseInsensitive);
    case prBW:
      if (fAddon.IsEmpty() || fAddon.IsNull()) return false;
      return X >= fValue && X <= fAddon;
    default: return false;
  }
}

void TVyxParam::AssignTo(rtl::TPersistent* Dest) const {
  auto* dest = dynamic_cast<TVyxParam*>(Dest);
  if (!dest) {
    rtl::TCollectionItem::AssignTo(Dest);
    return;
  }
  Frozen frozen(dest);
  // A source without an alias passes its name here; once both names agree the alias is dropped
  // again, so none is left behind.
  dest->SetAlias(Alias());
  dest->SetName(fName);
  dest->SetOptions(fOptions);
  dest->SetRelation(fRelation);
  dest->SetValue(fValue);
  dest->SetAddon(fAddon);
  // Follows SetValue, which empties the list; in the other order the copied items would be lost.
  dest->SetItems(fItems.get());
  dest->SetEnabled(fEnabled);
  dest->SetVisible(fVisible);
}

QString TVyxParam::GetDisplayName() const {
  return fName.isEmpty() ? rtl::TCollectionItem::GetDisplayName() : fName;
}

// ---- TVyxParams ----------------------------------------------------------------

TVyxParams::TVyxParams(rtl::TPersistent* aOwner) : TExtendedCollection(aOwner, FactoryOf<TVyxParam>()) {}

TVyxParam* TVyxParams::Add() { return static_cast<TVyxParam*>(TExtendedCollection::Add()); }

TVyxParam* TVyxParams::Add(const QString& Name, const Variant& Value) {
  const rtl::UpdateBracket update(*this);
  TVyxParam* p = Add();
  // Deleting the parameter also takes it out of the collection. The guard is declared after the
  // update bracket, so this happens before the bracket closes.
  rtl::ScopeGuard refused([p] { delete p; });
  p->SetName(Name);
  p->SetValue(Value);
  refused.Cancel();
  return p;
}

TVyxParam* TVyxParams::Find(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::SameAsciiText(GetItem(i)->Name(), Name)) return GetItem(i);
  return nullptr;
}

TVyxParam* TVyxParams::Need(const QString& Name) {
  if (TVyxParam* p = Find(Name)) {
    p->SetEnabled(true);
    return p;
  }
  return Add(Name, Variant::Null());
}

TVyxParam* TVyxParams::Put(const QString& Name, const Variant& Value) {
  TVyxParam* p = Find(Name);
  if (!p) return Add(Name, Value);
  p->Freeze();
  const rtl::ScopeGuard unlock([p] { p->Unlock(); });
  p->SetEnabled(true);
  p->SetValue(Value);
  return p;
}

Variant TVyxParams::Get(const QString& Name) const {
  const TVyxParam* p = Find(Name);
  return p ? p->Value() : Variant::Null();
}

void TVyxParams::Delete(const QString& Name) {
  if (TVyxParam* p = Find(Name)) TExtendedCollection::Delete(p->Index());
}

void TVyxParams::Clear() {
  SetEnabled(false);
  TExtendedCollection::Clear();
}

// Order plays no part: the numbers of counted parameters must agree, then each counted one is
// looked up by name in the other set. Without the count test, extra parameters there would go
// unnoticed.
bool TVyxParams::Equal(const TVyxParams* Params, TVyxParamsCompareMode Mode) const {
  if (!Params) return false;
  int own = 0, other = 0;
  for (int i = 0; i < Count(); ++i) own += Counts(GetItem(i), Mode);
  for (int i = 0; i < Params->Count(); ++i) other += Counts(Params->GetItem(i), Mode);
  if (own != other) return false;
  for (int i = 0; i < Count(); ++i) {
    const TVyxParam* p = GetItem(i);
    if (!Counts(p, Mode)) continue;
    const TVyxParam* q = Params->Find(p->Name());
    if (!q || !Counts(q, Mode) || !p->Equal(q)) return false;
  }
  return true;
}

int TVyxParams::VisibleCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetItem(i)->Visible();
  return n;
}

void TVyxParams::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  fEnabled = Value;
  Changed();
}

void TVyxParams::Assign(const rtl::TPersistent* Source) {
  const auto* source = dynamic_cast<const TVyxParams*>(Source);
  if (!source) {
    TExtendedCollection::Assign(Source);
    return;
  }
  if (source == this) return;
  const rtl::UpdateBracket update(*this);
  SetEnabled(source->fEnabled);
  TExtendedCollection::Assign(Source);
}

void TVyxParams::Update(rtl::TCollectionItem* Item) {
  if (IsLocked) return;
  IsLocked = true;
  const rtl::ScopeGuard unlock([this] { IsLocked = false; });
  bool any = false;
  for (int i = 0; i < Count() && !any; ++i) any = GetItem(i)->Enabled();
  // Written directly, because SetEnabled would raise another update from inside this one.
  fEnabled = any;
  TExtendedCollection::Update(Item);
}

}  // namespace table
