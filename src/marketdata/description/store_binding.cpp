// A further session's description bound to the principal one: its tables and
// transactions share the principal's in-memory tables and settings, and the
// fields of both must describe the same columns.
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {
namespace {

bool SameValue(const rtl::Variant& A, const rtl::Variant& B) {
  try {
    return A == B;
  } catch (const rtl::Exception&) {
    return false;  // values that cannot be compared are not the same
  }
}

}  // namespace

// Names are compared without regard to ASCII case, so messages of two descriptions count as the
// same when they share a name. Two null pointers are the same; a null and a message are not.
bool SameMessage(const TZarelMessage* A, const TZarelMessage* B) {
  if (A == nullptr || B == nullptr) return A == B;
  return rtl::SameAsciiText(A->Name(), B->Name());
}

// Returns the first message in the list that has this system index and whose IfaceName equals
// Message's own Name, or nullptr. Message's own index plays no part.
TZarelMessage* FindSystemMessage(int SystemIndex, const TZarelMessages* List, const TZarelMessage* Message) {
  for (int i = 0; i < List->Count(); ++i) {
    TZarelMessage* m = List->GetMessage(i);
    if (m->SystemIndex() == SystemIndex && m->IfaceName() == Message->Name()) return m;
  }
  return nullptr;
}

// The principal's settings are copied first and the checks follow, so a field that fails a check
// has already taken them over. What is checked but not copied, such as size, enumeration, default
// value and decimals, must agree beforehand, because both fields now describe one shared column.
void TZarelField::BindToPrincipal(const TZarelField& Principal) {
  fType = Principal.fType;
  fFlags = Principal.fFlags;
  fVyxColumn = Principal.fVyxColumn;
  fChangeColumn = Principal.fChangeColumn;
  fChangeIndex = Principal.fChangeIndex;
  fDictionary = Principal.fDictionary;
  fOptions = Principal.fOptions;
  fTypeOverride = Principal.fTypeOverride;
  fPrecision = Principal.fPrecision;
  // The pointer must lead to a field of this message, not of the principal, so the counterpart is
  // looked up by name. If the lookup finds none, the latname check below reports it.
  if (Principal.fLatName != nullptr && Fields() != nullptr)
    fLatName = Fields()->FindField(Principal.fLatName->Name());

  const QString table = Message() ? Message()->Name() : QString();
  auto check = [&](bool Same, const char* Pattern) { VYX_ASSERT(Same, rtl::Format(Pattern, table, fName)); };
  check(fSize == Principal.fSize, "size mismatch (%s.%s)");
  check((fEnumeration == nullptr && Principal.fEnumeration == nullptr) ||
            (fEnumeration && Principal.fEnumeration && fEnumeration->Name() == Principal.fEnumeration->Name()),
        "enum mismatch (%s.%s)");
  check(SameValue(fDefaultValue, Principal.fDefaultValue), "defaultvalue mismatch (%s.%s)");
  check(fBaseField == Principal.fBaseField, "basefield mismatch (%s.%s)");
  check((fLatName == nullptr && Principal.fLatName == nullptr) ||
            (fLatName && Principal.fLatName && rtl::SameAsciiText(fLatName->Name(), Principal.fLatName->Name())),
        "latname mismatch (%s.%s)");
  check(fDecimals == Principal.fDecimals, "decimals mismatch (%s.%s)");
  check(Precision() == Principal.Precision(), "precision mismatch (%s.%s)");
  check(fDisplayMask == Principal.fDisplayMask, "displaymask mismatch (%s.%s)");
}

// Links the two messages to each other and makes this one use the principal's in-memory table. The
// principal remembers one secondary, so binding another message to it replaces the earlier link.
void TZarelMessage::BindTableToPrincipal(TZarelMessage* Principal) {
  fPrincipalMsg = Principal;
  Principal->fSecondaryMsg = this;
  fFlags = Principal->fFlags;
  fVyxTable = Principal->fVyxTable;
  fDefaultRefreshInterval = Principal->fDefaultRefreshInterval;
  fDefaultPriority = Principal->fDefaultPriority;
  fStorable = Principal->fStorable;
  fValueSetFlagColumn = Principal->fValueSetFlagColumn;
  fVirtualKeys = Principal->fVirtualKeys;
  fRequestIdColumn = Principal->fRequestIdColumn;
  fHidden = Principal->fHidden;
  fAlias = Principal->fAlias;
  // The observers are appended to this message's own, so binding a second time would add them
  // twice.
  for (const auto& observer : Principal->fObservers) fObservers.push_back(observer);
  for (int i = 0; i < fOutput->Count(); ++i) {
    TZarelField* field = fOutput->GetField(i);
    // A field the principal lacks is neither bound nor checked and keeps its own settings.
    if (const TZarelField* principal = Principal->fOutput->FindField(field->Name())) field->BindToPrincipal(*principal);
  }
}

void TZarelMessage::BindTransactionToPrincipal(TZarelMessage* Principal) {
  fPrincipalMsg = Principal;
  Principal->fSecondaryMsg = this;
  fTransactionType = Principal->fTransactionType;
  fConfiguration.SetTableName(Principal->TableName());
  // The list is copied, but its pointers still lead to the same messages as the principal's. If
  // the principal has no list, this message keeps its own.
  if (Principal->fAffectedTables)
    fAffectedTables = std::make_unique<std::vector<TZarelMessage*>>(*Principal->fAffectedTables);
}

// Tables and transactions get SystemIndex whether or not the principal has a match; those without
// one stay unbound. The accessors come last, when the bound tables already have the principal's
// in-memory tables.
void TZarelIface::BindToVyxStore(table::TVyxStore* aStore, table::TVyxStore* aMainStore, TZarelIface* PrincipalIface,
                                 int SystemIndex) {
  SetStores(aStore, aMainStore);
  for (int i = 0; i < fTables->Count(); ++i) {
    TZarelMessage* table = fTables->GetMessage(i);
    table->SetSystemIndex(SystemIndex);
    if (TZarelMessage* principal = FindSystemMessage(SystemIndex, PrincipalIface->Tables(), table))
      table->BindTableToPrincipal(principal);
  }
  for (int i = 0; i < fTransactions->Count(); ++i) {
    TZarelMessage* transaction = fTransactions->GetMessage(i);
    transaction->SetSystemIndex(SystemIndex);
    if (TZarelMessage* principal = FindSystemMessage(SystemIndex, PrincipalIface->Transactions(), transaction))
      transaction->BindTransactionToPrincipal(principal);
  }
  // A description bound without a store of its own has nothing to access.
  if (aStore != nullptr) CreateTableAccessors(aStore);
}

}  // namespace marketdata
