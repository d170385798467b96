/*
 * Converts between the XML elements of settings documents and the values the program works with.
 * Booleans and published properties are read through ReadStoredValue, which settles which of an
 * element's possible forms counts, while text options bypass it and take the element's own text.
 * The property functions walk an object's published list and recurse into nested objects.
 * TSettingsParams keeps a small document of its own, so a set does not depend on the node it was
 * read from. Writers change the caller's document in place; no file is loaded or saved here.
 */
#include "foundation/settings/settings_xml.h"

#include <QStringList>

#include "rtl/float_text.h"
#include "rtl/format_settings.h"

namespace foundation {

// ---- Options ------------------------------------------------------------------

QString ReadTextOption(rtl::XmlNode Options, const QString& Key, const QString& Default) {
  // An existing but empty child gives its empty text, not Default. Attributes are not looked at.
  const rtl::XmlNode child = Options.FirstChild(Key);
  return child ? child.Text() : Default;
}

bool ReadBooleanOption(rtl::XmlNode Options, const QString& Key, bool Default) {
  return ReadStoredBoolean(Options.FirstChild(Key), Default);
}

void WriteTextOption(rtl::XmlNode Options, const QString& Key, const QString& Value) {
  rtl::XmlNode child = Options.EnsureElement(Key);
  child.Clear();
  child.SetText(Value);
}

void WriteBooleanOption(rtl::XmlNode Options, const QString& Key, bool Value) {
  WriteTextOption(Options, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---- Stored values ------------------------------------------------------------

TStoredValue ReadStoredValue(rtl::XmlNode Node) {
  TStoredValue result;
  if (!Node) return result;
  // A false "null" does not end the search: null="0" value="5" still reads as 5.
  if (Node.BoolAttribute(QStringLiteral("null"), false)) {
    result.Missing = false;
    result.Null = true;
  } else if (Node.HasAttribute(QStringLiteral("text"))) {
    // Presence alone decides here, so text="" is a real empty string. An empty "value" or empty
    // element text counts as missing instead.
    result.Missing = false;
    result.IsText = true;
    result.Text = Node.Attribute(QStringLiteral("text"));
  } else if (Node.HasAttribute(QStringLiteral("value"))) {
    result.Text = Node.Attribute(QStringLiteral("value"));
    result.Missing = result.Text.isEmpty();
  } else if (Node.Attribute(QStringLiteral("type")) == QLatin1String("null")) {
    result.Missing = false;
    result.Null = true;
  } else {
    result.Text = Node.Text();
    result.Missing = result.Text.isEmpty();
  }
  return result;
}

std::optional<bool> TextToBoolean(const QString& Text) {
  const QString text = Text.trimmed();
  bool ok = false;
  // Any whole number in the 64-bit range decides by itself: "-1" and "2" are true, "00" is false.
  // "1.5" fails the conversion, matches neither word and gives nullopt.
  const qlonglong number = text.toLongLong(&ok);
  if (ok) return number != 0;
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

bool ReadStoredBoolean(rtl::XmlNode Node, bool Default) {
  const TStoredValue stored = ReadStoredValue(Node);
  if (stored.Missing || stored.Null) return Default;
  return TextToBoolean(stored.Text).value_or(Default);
}

void WriteStoredValue(rtl::XmlNode Node, const rtl::Variant& Value) {
  // An empty value leaves the node untouched. The element that WritePublishedProperties has just
  // appended then stays bare, and reads back as missing.
  if (!Node || Value.IsEmpty()) return;
  if (Value.IsNull()) {
    Node.SetBoolAttribute(QStringLiteral("null"), true);
  } else if (Value.IsStr()) {
    Node.SetAttribute(QStringLiteral("text"), Value.ToString());
  } else if (Value.Type() == rtl::varBoolean) {
    Node.SetAttribute(QStringLiteral("value"), Value.RawBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
  } else if (Value.IsFloat()) {
    // Invariant settings keep the number's text independent of the user's locale.
    Node.SetAttribute(QStringLiteral("value"), rtl::FloatToStr(Value.ToExtended(), rtl::TFormatSettings::Invariant()));
  } else {
    Node.SetAttribute(QStringLiteral("value"), Value.ToString());
  }
}

// ---- Published properties -----------------------------------------------------

namespace {

bool IsNamed(const QString& Props, const QString& Name, bool SkipNameAndTag) {
  if (Props.isEmpty()) return !(SkipNameAndTag && (Name == QLatin1String("Name") || Name == QLatin1String("Tag")));
  // Names are separated by "," without blanks: "A, B" does not name B.
  return Props.split(QLatin1Char(',')).contains(Name);
}

}  // namespace

void WritePublishedProperties(rtl::XmlNode Node, IPublishedObject* Obj, const QString& Props) {
  if (!Node || !Obj) return;
  // Removes children of properties that are no longer stored, which would otherwise be read back,
  // and keeps the appends below from making duplicates.
  Node.Clear();
  for (const TPublishedProperty& p : Obj->PublishedProperties()) {
    if (!IsNamed(Props, p.Name, true) || !Obj->PropertyStored(p.Name)) continue;
    if (p.Object) {
      // Props filters the top level only; a nested object is written with an empty list, so its
      // own "Name" and "Tag" are left out.
      WritePublishedProperties(Node.AppendElement(p.Name), p.Object, QString());
    } else if (p.Get) {
      WriteStoredValue(Node.AppendElement(p.Name), p.Get());
    }
  }
}

void ReadPublishedProperties(rtl::XmlNode Node, IPublishedObject* Obj, const QString& Props) {
  if (!Node || !Obj) return;
  // The published list drives the loop, so unknown elements are ignored and, of several children
  // with one name, the first counts.
  for (const TPublishedProperty& p : Obj->PublishedProperties()) {
    if (!IsNamed(Props, p.Name, false)) continue;
    const rtl::XmlNode child = Node.FirstChild(p.Name);
    if (!child) continue;
    if (p.Object) {
      ReadPublishedProperties(child, p.Object, QString());
      continue;
    }
    const TStoredValue stored = ReadStoredValue(child);
    if (stored.Missing || stored.Null || !p.Set) continue;
    // A value the property cannot take leaves it as it was: one damaged entry
    // must not stop the rest of the settings from loading.
    try {
      // The setter gets text even for numbers and Booleans and has to convert it. Only
      // rtl::Exception is swallowed; any other exception ends the read.
      p.Set(rtl::Variant(stored.Text));
    } catch (const rtl::Exception&) {
    }
  }
}

// ---- Parameter sets -----------------------------------------------------------

TSettingsParams::TSettingsParams() : fXml(QStringLiteral("Params"), QString::fromLatin1(rtl::kXmlUtf8Encoding)) {}

TSettingsParams::TSettingsParams(const TSettingsParams& Other) : fXml(Other.fXml.Clone()), fEnabled(Other.fEnabled) {}

TSettingsParams& TSettingsParams::operator=(const TSettingsParams& Other) {
  if (this != &Other) {
    fXml = Other.fXml.Clone();
    fEnabled = Other.fEnabled;
  }
  return *this;
}

int TSettingsParams::Count() const { return int(Params().Elements(QStringLiteral("Param")).size()); }

// Removes the parameters but leaves fEnabled as it is.
void TSettingsParams::Clear() { Params().Clear(); }

void TSettingsParams::Write(rtl::XmlNode Node, const QString& Name) const {
  // An empty set returns before the container is made or emptied, so its disabled flag is not
  // written either.
  if (!Node || Count() == 0) return;
  rtl::XmlNode container = Node;
  if (!Name.isEmpty()) {
    container = Node.EnsureElement(Name);
    container.Clear();
  } else {
    container.RemoveChildren();
  }
  // Only the disabled state is written, because Read takes a missing "Enabled" as true.
  if (!fEnabled) container.SetBoolAttribute(QStringLiteral("Enabled"), false);
  for (const rtl::XmlNode& param : Params().Elements(QStringLiteral("Param"))) container.AppendCopy(param);
}

void TSettingsParams::Read(rtl::XmlNode Node, const QString& Name) {
  if (!Node) return;
  const rtl::XmlNode container = Name.isEmpty() ? Node : Node.FirstChild(Name);
  if (!container) return;
  // Reading merges into the set. With A and B held and B and C in the file, the result is A, the
  // file's B, then C; call Clear first for a plain replacement.
  rtl::XmlNode params = Params();
  bool any = false;
  for (const rtl::XmlNode& param : container.Elements(QStringLiteral("Param"))) {
    const QString name = param.Attribute(QStringLiteral("Name"));
    if (name.isEmpty()) continue;
    // A parameter named again replaces the earlier one, as in a parameter set.
    if (rtl::XmlNode old = params.FindChild(QStringLiteral("Param"), QStringLiteral("Name"), name)) params.RemoveChild(old);
    params.AppendCopy(param);
    any = true;
  }
  // The flag changes only when at least one named parameter was taken over.
  if (any) fEnabled = container.BoolAttribute(QStringLiteral("Enabled"), true);
}

}  // namespace foundation
