// The value forms of settings files shared by the storages: options (a child
// element per key holding its value as text), the stored value of an element
// (attributes "null", "text", "value", "type" or its text), the property form
// of published properties, and the parameter sets kept as "Param" elements.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "rtl/variant.h"
#include "rtl/xml_document.h"

namespace foundation {

// ---- Options ------------------------------------------------------------------

// The child's text, or Default when the child is missing.
QString ReadTextOption(rtl::XmlNode Options, const QString& Key, const QString& Default);
// The child's stored value as a Boolean; Default when the child is missing,
// null, empty or not a Boolean.
bool ReadBooleanOption(rtl::XmlNode Options, const QString& Key, bool Default);
// Reuses the child of that name (or appends one) and replaces its content and
// attributes by the text, so that no older attribute form can shadow it.
void WriteTextOption(rtl::XmlNode Options, const QString& Key, const QString& Value);
void WriteBooleanOption(rtl::XmlNode Options, const QString& Key, bool Value);

// ---- Stored values ------------------------------------------------------------

// The text an element stores: null (nullopt) for "null" = true or "type" =
// "null", then the attribute "text", then "value", then the element's own text.
// Missing: a null handle or an empty result.
struct TStoredValue {
  bool Missing = true;
  bool Null = false;
  bool IsText = false;  // taken from the attribute "text": a string, not a number
  QString Text;
};
TStoredValue ReadStoredValue(rtl::XmlNode Node);
// "1"/"0", any integer (zero false) and "True"/"False" in any case.
std::optional<bool> TextToBoolean(const QString& Text);
// The Boolean a node stores, or Default.
bool ReadStoredBoolean(rtl::XmlNode Node, bool Default);
// The value of an element in the attribute form: nothing for empty, "null" =
// "1" for null, "text" for a string, "value" for anything else.
void WriteStoredValue(rtl::XmlNode Node, const rtl::Variant& Value);

// ---- Published properties -----------------------------------------------------

class IPublishedObject;

// One published property: its name, and either a value with its reader and
// writer or a nested object. Values travel in their string-preferring form:
// Booleans as "True"/"False" text, numbers as numbers.
struct TPublishedProperty {
  QString Name;
  std::function<rtl::Variant()> Get;
  std::function<void(const rtl::Variant&)> Set;
  IPublishedObject* Object = nullptr;
};

// An object whose published properties the settings files keep, in declaration order.
class IPublishedObject {
public:
  virtual QList<TPublishedProperty> PublishedProperties() = 0;
  // Whether writing keeps the property now; one left out is read back as it
  // stands, so an object stores only what differs from its defaults.
  virtual bool PropertyStored(const QString& Name) { return true; }

protected:
  ~IPublishedObject() = default;
};

// Clears Node, then appends one child per property named in the comma list
// Props (every property except "Name" and "Tag" when empty).
void WritePublishedProperties(rtl::XmlNode Node, IPublishedObject* Obj, const QString& Props);
// Reads the named properties (all when empty) from the children named after
// them; a missing child or a value that does not convert leaves the property.
void ReadPublishedProperties(rtl::XmlNode Node, IPublishedObject* Obj, const QString& Props);

// ---- Parameter sets -----------------------------------------------------------

// A parameter set as the settings files keep it: its "Param" elements and its
// "Enabled" flag, carried unchanged from reading to writing.
class TSettingsParams {
public:
  TSettingsParams();
  TSettingsParams(const TSettingsParams& Other);
  TSettingsParams& operator=(const TSettingsParams& Other);

  int Count() const;
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value) { fEnabled = Value; }
  void Clear();
  // The "Param" elements, for the owners that fill or read them.
  rtl::XmlNode Params() const { return fXml.DocumentElement(); }

  // Writes into the child Name of Node (Node itself when Name is empty) only
  // when the set holds a parameter: the container is emptied, gets "Enabled" =
  // "0" when the set is disabled, then the "Param" elements.
  void Write(rtl::XmlNode Node, const QString& Name) const;
  // Reads the "Param" elements with a non-empty "Name" of that container and
  // its "Enabled"; a missing container leaves the set unchanged.
  void Read(rtl::XmlNode Node, const QString& Name);

private:
  rtl::XmlDocument fXml;
  bool fEnabled = true;
};

}  // namespace foundation
