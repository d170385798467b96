// A further session's description bound to the principal one: its tables and
// transactions share the principal's in-memory tables and settings, and the
// fields of both must describe the same columns.
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {
namespace {

// Comparing two variants can throw. Turning that into false lets the field check report a mismatch
// with the table and field names instead of passing on the comparison's own error.
bool SameValue(const rtl::Variant& A, const rtl::Variant& B) {
  try {
    return A == B;
  } catch (const rtl::Exception&) {
    return false;  // values that cannot be compared are not the same
  }
}

}  // namespace

bool SameMessage(const TZarelMessage* A, const TZarelMessage* B) {
  if (A == nullptr || B == nullptr) return A == B;
  return rtl::SameAsciiText(A->Name(), B->Name());
}

TZarelMessage* FindSystemMessage(int SystemIndex, const TZarelMessages* List, const TZarelMessage* Message) {
  for (int i = 0; i < List->Count(); ++i) {
    TZarelMessage* m = List->GetMessage(i);
    // The two sides are matched on different names: the candidate's interface name against
    // Message's own name. A principal description whose Name differs from its interface name is
    // therefore still found. Case counts here, unlike in SameMessage.
    if (m->SystemIndex() == SystemIndex && m->IfaceName() == Message->Name()) return m;
  }
  return nullptr;
}

// Copies the settings a further session takes from the principal field first, then checks those
// that have to agree already, such as size, enumeration, default value and display mask. As the
// checks come last, a field that fails one has already taken the principal's column and settings.
void TStoreBuilder::BindFieldToPrincipal(TZarelField& Field, const TZarelField& Principal) {
  Field.fType = Principal.fType;
  Field.fFlags = Principal.fFlags;
  Field.fVyxColumn = Principal.fVyxColumn;
  Field.fChangeColumn = Principal.fChangeColumn;
  Field.fChangeIndex = Principal.fChangeIndex;
  Field.fDictionary = Principal.fDictionary;
  Field.fOptions = Principal.fOptions;
  Field.fTypeOverride = Principal.fTypeOverride;
  Field.fPrecision = Principal.fPrecision;
  // The Latin twin is looked up by name in the field's own list, because the principal's pointer
  // leads to a field of the other description. If the list has no such field the twin becomes null
  // and the latname check below fails.
  if (Principal.fLatName != nullptr && Field.Fields() != nullptr)
    Field.fLatName = Field.Fields()->FindField(Principal.fLatName->Name());

  // A field outside any message is reported with an empty table name, as in "size mismatch
  // (.PRICE)".
  const QString table = Field.Message() ? Field.Message()->Name() : QString();
  auto check = [&](bool Same, const char* Pattern) { VYX_ASSERT(Same, rtl::Format(Pattern, table, Field.fName)); };
  check(Field.fSize == Principal.fSize, "size mismatch (%s.%s)");
  // The names are compared, not the pointers, so two descriptions that each hold their own object
  // for an enumeration still agree.
  check((Field.fEnumeration == nullptr && Principal.fEnumeration == nullptr) ||
            (Field.fEnumeration && Principal.fEnumeration &&
             Field.fEnumeration->Name() == Principal.fEnumeration->Name()),
        "enum mismatch (%s.%s)");
  check(SameValue(Field.fDefaultValue, Principal.fDefaultValue), "defaultvalue mismatch (%s.%s)");
  check(Field.fBaseField == Principal.fBaseField, "basefield mismatch (%s.%s)");
  check((Field.fLatName == nullptr && Principal.fLatName == nullptr) ||
            (Field.fLatName && Principal.fLatName &&
             rtl::SameAsciiText(Field.fLatName->Name(), Principal.fLatName->Name())),
        "latname mismatch (%s.%s)");
  check(Field.fDecimals == Principal.fDecimals, "decimals mismatch (%s.%s)");
  check(Field.Precision() == Principal.Precision(), "precision mismatch (%s.%s)");
  check(Field.fDisplayMask == Principal.fDisplayMask, "displaymask mismatch (%s.%s)");
}

// Both descriptions end up pointing to one in-memory table, and each bound field to the
// principal's column, so the further session creates no table of its own for this message.
void TStoreBuilder::BindTableToPrincipal(TZarelMessage& Message, TZarelMessage* Principal) {
  Message.fPrincipalMsg = Principal;
  // The principal has room for one back link; binding another message to it replaces this one.
  Principal->fSecondaryMsg = &Message;
  Message.fFlags = Principal->fFlags;
  Message.fVyxTable = Principal->fVyxTable;
  Message.fDefaultRefreshInterval = Principal->fDefaultRefreshInterval;
  Message.fDefaultPriority = Principal->fDefaultPriority;
  Message.fStorable = Principal->fStorable;
  Message.fValueSetFlagColumn = Principal->fValueSetFlagColumn;
  Message.fVirtualKeys = Principal->fVirtualKeys;
  Message.fRequestIdColumn = Principal->fRequestIdColumn;
  Message.fHidden = Principal->fHidden;
  Message.fAlias = Principal->fAlias;
  // The principal's observers are appended after Message's own. Binding the same message twice
  // would add them twice.
  for (const auto& observer : Principal->fObservers) Message.fObservers.push_back(observer);
  for (int i = 0; i < Message.fOutput->Count(); ++i) {
    TZarelField* field = Message.fOutput->GetField(i);
    // A field the principal lacks is left unbound, with its own settings. Only output fields are
    // bound.
    if (const TZarelField* principal = Principal->fOutput->FindField(field->Name()))
      BindFieldToPrincipal(*field, *principal);
  }
}

void TStoreBuilder::BindTransactionToPrincipal(TZarelMessage& Message, TZarelMessage* Principal) {
  Message.fPrincipalMsg = Principal;
  Principal->fSecondaryMsg = &Message;
  Message.fTransactionType = Principal->fTransactionType;
  Message.fConfiguration.SetTableName(Principal->TableName());
  // Message gets its own list, but the entries point to the same descriptions as the principal's
  // entries. When the principal has no list, Message keeps whatever it had.
  if (Principal->fAffectedTables)
    Message.fAffectedTables = std::make_unique<std::vector<TZarelMessage*>>(*Principal->fAffectedTables);
}

// PrincipalIface must not be null once Iface has a table or a transaction, as its lists are read
// for each of them.
void TStoreBuilder::BindToVyxStore(TZarelIface& Iface, table::TVyxStore* aStore, table::TVyxStore* aMainStore,
                                   TZarelIface* PrincipalIface, int SystemIndex) {
  Iface.SetStores(aStore, aMainStore);
  for (int i = 0; i < Iface.fTables->Count(); ++i) {
    TZarelMessage* table = Iface.fTables->GetMessage(i);
    // Set on every table, including those for which no principal is found; these stay unbound and
    // keep their own settings.
    table->SetSystemIndex(SystemIndex);
    if (TZarelMessage* principal = FindSystemMessage(SystemIndex, PrincipalIface->Tables(), table))
      BindTableToPrincipal(*table, principal);
  }
  for (int i = 0; i < Iface.fTransactions->Count(); ++i) {
    TZarelMessage* transaction = Iface.fTransactions->GetMessage(i);
    transaction->SetSystemIndex(SystemIndex);
    // The counterpart is sought among the principal's transactions only, so a table with the same
    // name cannot be taken for it.
    if (TZarelMessage* principal = FindSystemMessage(SystemIndex, PrincipalIface->Transactions(), transaction))
      BindTransactionToPrincipal(*transaction, principal);
  }
  // A description bound without a store of its own has nothing to access.
  if (aStore != nullptr) Iface.CreateTableAccessors(aStore);
}

}  // namespace marketdata
