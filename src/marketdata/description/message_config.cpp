// What the compiled-in configuration sets on a table or transaction, and its
// affected tables; the optional columns, Add elements and order-packet table
// it leaves for later steps go to the message's TMessageConfiguration.
#include <algorithm>

#include "marketdata/config/config_attributes.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {
namespace {

struct TTransactionTypeName {
  TZarelTransactionType Type;
  const char* Name;
};
constexpr TTransactionTypeName kTransactionTypes[] = {
    {mtrSingleReply, "SingleReply"},
    {mtrMultiReply, "MultiReply"},
    {mtrMultiReplyWithSummary, "MultiReplyWithSummary"},
};

struct TStorableName {
  TStorableTableType Type;
  const char* Name;
};
constexpr TStorableName kStorableNames[] = {
    {sttNone, "none"}, {sttSession, "session"}, {sttLocal, "local"}, {sttGlobal, "global"}};

}  // namespace

void TZarelMessage::SetFlag(TZarelMessageFlag Flag, bool Include) {
  if (Include)
    fFlags.Include(Flag);
  else
    fFlags.Exclude(Flag);
}

// Applies the element in place, step by step. A bad value raises in the middle, and what the
// earlier steps have set stays set, so a message whose configuration failed must not be used
// further.
void TZarelMessage::Configure(const rtl::XmlNode& Config) {
  if (Config.IsNull()) return;
  // The flag's present state is the default, so an attribute that is left out keeps what the
  // description buffer or an earlier step has set.
  auto flagOf = [this, &Config](const char* Attribute, TZarelMessageFlag Flag) {
    SetFlag(Flag, ConfigBool(Config, QString::fromLatin1(Attribute), fFlags.Contains(Flag)));
  };
  if (IsTable()) {
    // Unlike the flags, these two do not keep their former values: without the attributes the
    // interval becomes 0 and the priority 1.
    fDefaultRefreshInterval = ConfigInt(Config, QStringLiteral("RefreshTime"), 0);
    fDefaultPriority = ConfigInt(Config, QStringLiteral("Priority"), 1);
    fConfiguration.ReadOptionalFields(Config);
    flagOf("InfoRequest", mmfInfoRequest);
    flagOf("ClearOnUpdate", mmfClearOnUpdate);
  } else {
    fConfiguration.ReadTableName(Config);
    // A missing attribute gives an empty text, which empties the list. The names are looked up
    // among the market's tables, so those must be loaded before a transaction is configured.
    SetAffectedTables(Config.Attribute(QStringLiteral("AffectedTables")));
    const QString type = Config.Attribute(QStringLiteral("Type"));
    // Without a Type the transaction keeps its kind, which is mtrMultiReply from the start. An
    // unknown name raises instead of falling back to that.
    if (!type.isEmpty()) {
      const auto* found = std::find_if(std::begin(kTransactionTypes), std::end(kTransactionTypes),
                                       [&](const auto& t) { return rtl::SameAsciiText(type, QString::fromLatin1(t.Name)); });
      if (found == std::end(kTransactionTypes)) throw rtl::Exception(rtl::Format(kInvalidTransactionType, type, fName));
      fTransactionType = found->Type;
    }
  }

  // The default is the index read from the buffer, so that one passes through the range check as
  // well. Only 0 and 1 are accepted.
  const int systemIndex = ConfigInt(Config, QStringLiteral("SystemIndex"), fSystemIndex);
  if (systemIndex < 0 || systemIndex > 1) throw rtl::Exception(rtl::Format(kInvalidSystemIndex, fName, systemIndex, 1));
  fSystemIndex = systemIndex;
  // The count only grows: index 1 makes it at least 2, and a later message with index 0 does not
  // bring it down again.
  if (TZarelIface* market = Market()) market->SetSystemCount(std::max(market->SystemCount(), systemIndex + 1));
  // Tests for the attribute itself, not for a text in it: an empty IfaceName clears the stored
  // one, and IfaceName() then answers with fName.
  if (Config.HasAttribute(QStringLiteral("IfaceName"))) fIfaceName = Config.Attribute(QStringLiteral("IfaceName"));
  // Stored as it is: the caption writer's NUL rule is the description buffer's.
  fCaption = ConfigValue(Config.Attribute(QStringLiteral("Caption"), fCaption), fCaption);
  flagOf("Updateable", mmfUpdateable);
  flagOf("SecSensitive", mmfSecSensitive);
  flagOf("Complete", mmfCompleteOpen);
  flagOf("CompleteLoad", mmfCompleteLoad);
  flagOf("CompleteWait", mmfCompleteWait);
  const QString storable = Config.Attribute(QStringLiteral("Storable"));
  if (!storable.isEmpty()) {
    const auto* found = std::find_if(std::begin(kStorableNames), std::end(kStorableNames),
                                     [&](const auto& s) { return rtl::SameAsciiText(storable, QString::fromLatin1(s.Name)); });
    if (found == std::end(kStorableNames)) throw rtl::Exception(rtl::Format(kInvalidStorable, storable, fName));
    fStorable = found->Type;
  }
  // Can only switch the flag on. A false or missing StaticData leaves the flag as it is.
  if (ConfigBool(Config, QStringLiteral("StaticData"), false)) fFlags.Include(mmfStaticData);
  fVirtualKeys = ConfigBool(Config, QStringLiteral("VirtualKeys"), true);
  // The attribute says the opposite of the field, so a message without it is visible.
  fHidden = !ConfigBool(Config, QStringLiteral("Visible"), true);

  // Both kinds of element go into the same list of lookups; the last argument tells a dependency
  // from a lookup.
  for (const rtl::XmlNode& lookup : Config.Elements(QStringLiteral("Lookup"))) fLookups->Add(lookup, Config, false);
  for (const rtl::XmlNode& dependency : Config.Elements(QStringLiteral("Dependency")))
    fLookups->Add(dependency, Config, true);
  // Field elements change what the message is mainly about: the columns a table delivers, or the
  // values a transaction sends.
  TZarelFields* fields = IsTable() ? fOutput.get() : fInput.get();
  for (const rtl::XmlNode& element : Config.Elements(QStringLiteral("Field"))) {
    // A field the interface does not describe is left alone, optional or not.
    if (TZarelField* field = fields->FindField(RequiredAttribute(element, QStringLiteral("Name"))))
      field->ConfigureModified(element);
  }
  // The Add elements are only stored here; this step creates no fields from them.
  SetAddedFields(Config.Elements(QStringLiteral("Add")));
  (IsTable() ? fOutput : fInput)->InitSpecialFields();
  // Stands last, so the error texts above still show the name the message had before this call.
  ConfigureAliasAndRename(this, Config);
}

// The list is emptied before the market is looked up, so a transaction without a market ends with
// no affected tables. A table message has no list and returns at once.
void TZarelMessage::SetAffectedTables(const QString& CommaText) {
  if (!fAffectedTables) return;
  fAffectedTables->clear();
  TZarelIface* market = Market();
  if (market == nullptr) return;
  // Names without a described table are passed over. A name given twice adds its table once, since
  // AffectTable looks for it first.
  for (const QString& name : ConfigList(CommaText))
    if (TZarelMessage* table = market->Tables()->FindMessage(name)) AffectTable(table);
}

// Uses the names the tables have at the time of the call, in the order they were added, so a table
// renamed since then appears under its new name.
QString TZarelMessage::AffectedTables() const {
  QStringList names;
  if (fAffectedTables)
    for (const TZarelMessage* table : *fAffectedTables) names << table->Name();
  return names.join(QStringLiteral(", "));
}

}  // namespace marketdata
