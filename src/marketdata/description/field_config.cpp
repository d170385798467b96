// What a configuration element sets on a field description: the type
// modifiers of a modified field, its Latin twin, the attributes every field
// element shares, Visible, the enumeration, dictionary, master and value set.
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/config/config_attributes.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {
namespace {

const QString kConfigureSource = QStringLiteral("TZarelField.Configure");

QString TableName(const TZarelMessage* Table) { return Table ? Table->Name() : QString(); }

// An element marked this way may carry a modifier that does not suit the field, or be a Latin twin
// that is absent, without raising an error.
bool IsOptionalModifier(const rtl::XmlNode& Element) {
  return rtl::SameAsciiText(Element.Attribute(QStringLiteral("Use")), QStringLiteral("optional"));
}

// How a modifier changes a field of a matching type: a new field type, or a
// column type forced over the one the field type gives.
enum class TModifierAction : uint8_t { BecomeType, OverrideColumn };

// One rule of the table. BecomeType reads NewType and leaves Override unread; OverrideColumn does
// the reverse, so the ftFixed in the last FloatPoint row does not change the type of an ftFloat
// field.
struct TModifierRow {
  const char* Modifier;
  uint16_t FieldTypes;  // bits of THBFieldType
  bool SizeOne;         // the field must be one character wide
  TModifierAction Action;
  THBFieldType NewType;
  table::TVyxDataType Override;
};

// Field type values must stay below 16, because the cast drops higher bits and such a type would
// then match no row.
constexpr uint16_t Bit(THBFieldType T) { return uint16_t(1u << T); }

// Read top to bottom: the first row of the modifier whose types hold the
// field's type applies.
constexpr TModifierRow kModifierRows[] = {
    {"Integer", Bit(ftInteger), false, TModifierAction::OverrideColumn, ftInteger, table::dtInteger},
    {"Integer", Bit(ftChar), false, TModifierAction::BecomeType, ftInteger, table::dtUnknown},
    {"BitStr", Bit(ftChar), false, TModifierAction::BecomeType, ftBitStr, table::dtUnknown},
    {"BitStr", Bit(ftInteger), false, TModifierAction::OverrideColumn, ftInteger, table::dtCardinal},
    {"Fixed", uint16_t(Bit(ftChar) | Bit(ftInteger) | Bit(ftFixed) | Bit(ftFloat)), false, TModifierAction::BecomeType,
     ftFixed, table::dtUnknown},
    {"Memo", Bit(ftChar), false, TModifierAction::OverrideColumn, ftChar, table::dtMemoString},
    {"Cardinal", Bit(ftInteger), false, TModifierAction::OverrideColumn, ftInteger, table::dtCardinal},
    {"Smallint", Bit(ftInteger), false, TModifierAction::OverrideColumn, ftInteger, table::dtSmall},
    {"FloatPoint", uint16_t(Bit(ftChar) | Bit(ftInteger) | Bit(ftFloatPoint)), false, TModifierAction::BecomeType,
     ftFloatPoint, table::dtUnknown},
    {"FloatPoint", uint16_t(Bit(ftFixed) | Bit(ftFloat)), false, TModifierAction::OverrideColumn, ftFixed,
     table::dtFixed},
    {"Boolean", Bit(ftChar), true, TModifierAction::BecomeType, ftBoolean, table::dtUnknown},
};

// Control characters and blanks off both ends.
QString TrimControls(const QString& Text) {
  // The range is half open, so a text of blanks ends with first equal to last and gives an empty
  // string, which ConfigureXML treats as no description.
  qsizetype first = 0, last = Text.size();
  while (first < last && Text[first].unicode() <= 0x20) ++first;
  while (last > first && Text[last - 1].unicode() <= 0x20) --last;
  return Text.mid(first, last - first);
}

struct TVisibleName {
  TVisibleValue Value;
  const char* Name;
};
// The accepted spellings of Visible. There is no "true" among them, so that text is refused as
// invalid; leaving the attribute out keeps the field's flags as they are.
constexpr TVisibleName kVisibleNames[] = {
    {vvFalse, "false"}, {vvAdmin, "admin"}, {vvDisabled, "disabled"}, {vvSecUniq, "secuniq"}, {vvRussian, "russian"}};

}  // namespace

// When set, this callback decides alone and the global settings are not consulted. Without it,
// missing settings or globals count as not Latin.
std::function<bool()> OnInterfaceIsLatin;

bool InterfaceIsLatin() {
  if (OnInterfaceIsLatin) return OnInterfaceIsLatin();
  if (!foundation::OnGetSettings) return false;
  foundation::TZarelGlobals* globals = foundation::SettingsManager()->Globals();
  return globals != nullptr && globals->IsLatin();
}

// The order matters. Qty and Rate set the flags that ApplyTypeModifier reads, and the modifier
// must settle the type before ConfigureXML judges Decimals, Precision and Dictionary by it. A
// character field with Type "Fixed" and Decimals "4" first becomes ftFixed with 2 decimals and
// then gets 4.
void TZarelField::ConfigureModified(const rtl::XmlNode& Element) {
  if (ConfigBool(Element, QStringLiteral("Qty"), false)) fFlags.Include(mffQuantity);
  if (ConfigBool(Element, QStringLiteral("Rate"), false)) fFlags.Include(mffMinStepDecimals);
  ApplyTypeModifier(Element);
  ApplyLatName(Element);
  TZarelMessage* message = Message();
  ConfigureXML(Element, nullptr, message ? message->Market() : nullptr);
  ApplyVisibleAttribute(this, Element.Attribute(QStringLiteral("Visible")), TVisibleValues{vvFalse, vvAdmin, vvDisabled, vvSecUniq, vvRussian}, nullptr,
                        kConfigureSource);
}

void TZarelField::ApplyTypeModifier(const rtl::XmlNode& Element) {
  const QString table = TableName(Message());
  QString modifier = Element.Attribute(QStringLiteral("Type"));
  // These flags imply "FloatPoint", so Type must be empty beside them, even if it says the same.
  // The test reads the field's flags, so one set before this element counts too.
  if (fFlags.Contains(mffQuantity) || fFlags.Contains(mffMinStepDecimals)) {
    VYX_ASSERT(modifier.isEmpty(), rtl::Format(kTypeOverrideNotAllowed, table, fName));
    modifier = QStringLiteral("FloatPoint");
  }
  if (modifier.isEmpty()) return;
  bool known = false;
  for (const TModifierRow& row : kModifierRows) {
    if (!rtl::SameAsciiText(modifier, QString::fromLatin1(row.Modifier))) continue;
    known = true;
    // A row that does not fit is passed over because a later one of the same name may: "Integer"
    // on an ftChar field skips the ftInteger row and takes the next.
    if (!(row.FieldTypes & Bit(fType)) || (row.SizeOne && fSize != 1)) continue;
    if (row.Action == TModifierAction::OverrideColumn) {
      fTypeOverride = row.Override;
    } else {
      fType = row.NewType;
      if (fType == ftFixed) fDecimals = 2;
      // An enumeration set earlier is dropped with the change to Boolean; an Enum attribute on the
      // same element can still set one afterwards.
      if (fType == ftBoolean) fEnumeration = nullptr;
    }
    if (fType != ftChar) fOptions.Exclude(mfoSingleChar);
    return;
  }
  // Use "optional" excuses only a modifier that does not suit the field; an unknown name is an
  // error either way.
  if (!known) RaiseZynError(kConfigureSource, kUnknownTypeModifier, modifier, table, fName);
  if (!IsOptionalModifier(Element)) RaiseZynError(kConfigureSource, kNotAllowedTypeModifier, modifier, table, fName);
}

// Only a Latin interface looks at LatName, so a wrong name goes unnoticed elsewhere. The named
// field must be in the same list; it is remembered and disabled, and FindFieldParam then passes it
// over unless told to include disabled fields.
void TZarelField::ApplyLatName(const rtl::XmlNode& Element) {
  const QString latName = Element.Attribute(QStringLiteral("LatName"));
  if (latName.isEmpty() || !InterfaceIsLatin()) return;
  TZarelFields* fields = Fields();
  const int index = fields ? fields->FieldIndex(latName) : -1;
  if (index >= 0) {
    fLatName = fields->GetField(index);
    fLatName->fFlags.Include(mffDisabled);
    return;
  }
  // A twin that only some interfaces have is declared optional beside.
  const rtl::XmlNode twin = Element.Parent().FindChild(QStringLiteral("Field"), QStringLiteral("Name"), latName);
  // The optional mark is read from the twin's own element, not from this one; a twin with no
  // element at all is an error.
  if (!twin.IsNull() && IsOptionalModifier(twin)) return;
  RaiseZynError(kConfigureSource, kUnknownLatName, latName, TableName(Message()), fName);
}

// Caption, Description, ChangeIndex, Renderer, DisplayMask and the options keep their present
// value when the attribute is absent, so settings from an earlier element survive. An empty
// Caption or a blank Description cannot clear the old one.
void TZarelField::ConfigureXML(const rtl::XmlNode& Element, TZarelMessage* Table, TZarelIface* Iface) {
  const QString caption = ConfigValue(Element.Attribute(QStringLiteral("Caption")));
  if (!caption.isEmpty()) SetCaption(caption);
  const QString description = TrimControls(ConfigValue(Element.Attribute(QStringLiteral("Description"))));
  if (!description.isEmpty()) fDescription = description;
  fChangeIndex = uint32_t(ConfigInt(Element, QStringLiteral("ChangeIndex"), int(fChangeIndex)));
  fRenderName = Element.Attribute(QStringLiteral("Renderer"), fRenderName);
  fDisplayMask = Element.Attribute(QStringLiteral("DisplayMask"), fDisplayMask);
  struct TOptionName {
    const char* Name;
    TZarelFieldOption Option;
  };
  constexpr TOptionName kOptions[] = {{"ZeroEmpty", mfoZeroEmpty},     {"ZeroNull", mfoZeroNull},
                                      {"AlwaysRender", mfoAlwaysRender}, {"ShowSign", mfoShowSign},
                                      {"RowDecimals", mfoRowDecimals},   {"WantNulls", mfoWantNulls},
                                      {"DontTrim", mfoDontTrimSpecials}};
  for (const TOptionName& o : kOptions)
    SetOption(o.Option, ConfigBool(Element, QString::fromLatin1(o.Name), fOptions.Contains(o.Option)));
  // These three flags can only be switched on here: unlike the options above and Key below, a
  // "false" leaves a flag that is already set.
  if (ConfigBool(Element, QStringLiteral("NoCase"), false)) fFlags.Include(mffNoCase);
  if (ConfigBool(Element, QStringLiteral("SecCode"), false)) fFlags.Include(mffSecCode);
  if (ConfigBool(Element, QStringLiteral("SecBoard"), false)) fFlags.Include(mffSecBoard);
  SetKey(ConfigBool(Element, QStringLiteral("Key"), fFlags.Contains(mffKey)), Table);

  const QString decimals = QStringLiteral("Decimals");
  // With a table, an absent Decimals means 2; without one it keeps the present count.
  // ConfigureModified passes none.
  if (fType == ftFixed)
    fDecimals = ConfigInt(Element, decimals, Table ? 2 : fDecimals);
  else
    VYX_ASSERT(!Element.HasAttribute(decimals) ||
                   rtl::SameAsciiText(Element.Attribute(QStringLiteral("Type")), QStringLiteral("Fixed")),
               rtl::Format(kDecimalsNotAllowed, fName));
  const QString precision = QStringLiteral("Precision");
  if (fType == ftFixed || fType == ftFloat || fType == ftFloatPoint)
    fPrecision = ConfigInt(Element, precision, fPrecision);
  else
    VYX_ASSERT(!Element.HasAttribute(precision), rtl::Format(kPrecisionNotAllowed, fName));

  const QString enumName = Element.Attribute(QStringLiteral("Enum"));
  if (!enumName.isEmpty()) SetEnumeration(Iface, Table, enumName);
  const QString dictionary = ResolveDictionary(Iface, Element.Attribute(QStringLiteral("Dictionary")));
  if (!dictionary.isEmpty()) {
    if (fType != ftChar)
      RaiseZynError(kConfigureSource, kNotAllowedTypeModifier, QStringLiteral("Dictionary"),
                    TableName(Table ? Table : Message()), fName);
    fTypeOverride = table::dtMemoString;
    fDictionary = dictionary;
  }

  ConfigureAliasAndRename(this, Element);
  ConfigureFieldMaster(this, Element);
  ConfigureFieldValueSet(this, Element);
}

// An interface or table left null is taken from the field's own message. With no interface to be
// found the type stays null and the same error is raised, with an empty interface name.
void TZarelField::SetEnumeration(TZarelIface* Iface, TZarelMessage* Table, const QString& EnumName) {
  TZarelMessage* table = Table ? Table : Message();
  TZarelIface* iface = Iface ? Iface : (table ? table->Market() : nullptr);
  TZarelEnumType* type = iface ? iface->Types()->FindType(EnumName) : nullptr;
  if (type == nullptr)
    RaiseZynError(QStringLiteral("TZarelField.SetEnumeration"), kEnumNotDefined, iface ? iface->Name() : QString(),
                  EnumName, TableName(table), fName);
  fEnumeration = type;
  // A type can only have come from an interface, so iface is not null here.
  iface->AddUsedEnum(type);
}

// Two errors are kept apart: a text that is no Visible value at all, and a known value that the
// caller does not allow. ConfigureModified allows all five.
void ApplyVisibleAttribute(TZarelField* Field, const QString& Value, TVisibleValues Allowed, TZarelMessage* Table,
                           const QString& Source) {
  if (Value.isEmpty()) return;
  const QString table = TableName(Table ? Table : Field->Message());
  const TVisibleName* found = nullptr;
  for (const TVisibleName& v : kVisibleNames)
    if (rtl::SameAsciiText(Value, QString::fromLatin1(v.Name))) found = &v;
  if (found == nullptr) RaiseZynError(Source, kInvalidVisible, Value, table, Field->Name());
  if (!Allowed.Contains(found->Value)) RaiseZynError(Source, kVisibleNotAllowed, Value, table, Field->Name());
  switch (found->Value) {
    case vvFalse: Field->ExcludeFlag(mffVisible); break;
    case vvAdmin: Field->IncludeFlag(mffAdminVisible); break;
    case vvDisabled: Field->IncludeFlag(mffDisabled); break;
    case vvSecUniq: {
      TZarelFields* list = Field->Fields();
      // Tested before the flags change, so a refused field keeps the flags it had.
      if (list && list->Flags().Contains(mlfSharp))
        RaiseZynError(Source, kSecUniqWithSharp, table, Field->Name());
      Field->IncludeFlag(mffSecUniq);
      Field->ExcludeFlag(mffVisible);
      if (list) list->SetSecUniq(Field);
      break;
    }
    // Depends on the interface language at the time of the call; in a non-Latin interface the
    // value is accepted and changes nothing.
    case vvRussian:
      if (InterfaceIsLatin()) Field->IncludeFlag(mffDisabled);
      break;
  }
}

// A name is replaced once: the name found is not looked up again, and a name without an entry
// passes unchanged.
QString ResolveDictionary(const TZarelIface* Iface, const QString& Name) {
  if (Name.isEmpty() || Iface == nullptr) return Name;
  const auto& dictionaries = Iface->Dictionaries();
  const auto found = dictionaries.find(Name);
  return found != dictionaries.end() ? found->second : Name;
}

void ConfigureFieldMaster(TZarelField* Field, const rtl::XmlNode& Element) {
  const QString master = Element.Attribute(QStringLiteral("MasterTable"));
  if (master.isEmpty()) return;
  Field->SetMaster(master, Element.Attribute(QStringLiteral("MasterField")));
  Field->IncludeFlag(mffForeignKey);
}

// An absent ValueSet leaves the field alone, but a name that ValueSetTypeOfText rejects clears the
// set, and CheckIfAllowedByDataSet then tests nothing. The type variable only serves the call.
void ConfigureFieldValueSet(TZarelField* Field, const rtl::XmlNode& Element) {
  const QString name = Element.Attribute(QStringLiteral("ValueSet"));
  if (name.isEmpty()) return;
  TValueSetType type;
  Field->SetValueSet(ValueSetTypeOfText(name, type) ? name : QString());
}

}  // namespace marketdata
