// The XML document of every settings file and XML text form: a small model over
// pugixml with QString names and values. The declared encoding and the bytes
// always agree: "windows-1251" documents are written and read in Windows-1251,
// UTF-8 ones in UTF-8; a byte-order mark wins over the declaration. Parsing
// never expands entities beyond the five predefined ones and character references.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "rtl/exceptions.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace rtl {

// Malformed text, an encoding we cannot honour, or a file that cannot be read.
VYX_DECLARE_EXCEPTION(EXmlError, Exception)

// The encoding a new document declares unless told otherwise.
inline constexpr const char* kXmlDefaultEncoding = "windows-1251";
inline constexpr const char* kXmlUtf8Encoding = "UTF-8";

enum class XmlNodeKind { Null, Document, Element, Text, CData, Comment, Declaration, Other };

class XmlDocument;
class Variant;

// The text of a null value in settings files.
inline constexpr const char* kXmlNullText = "{{null}}";

// A borrowed handle to one node of a document; it is valid while the node lives.
// Like a pointer, a const handle still changes the node it points at.
// A null handle answers every query with nothing and ignores every change, so
// a chain of lookups on a missing element reads defaults instead of crashing.
class XmlNode {
public:
  XmlNode() = default;

  bool IsNull() const { return fNode == nullptr; }
  explicit operator bool() const { return fNode != nullptr; }
  bool operator==(const XmlNode& Other) const { return fNode == Other.fNode; }
  XmlNodeKind Kind() const;
  bool IsElement() const { return Kind() == XmlNodeKind::Element; }

  QString Name() const;
  void SetName(const QString& NewName) const;
  XmlNode Parent() const;

  // An element's text is the text and CDATA of its direct children joined; a
  // text, CDATA or comment node answers its own value.
  QString Text() const;
  // Replaces every child by one text node (none for an empty text).
  void SetText(const QString& NewText) const;
  // The typed value: the text as a string, null for "{{null}}", empty for a null handle.
  Variant Value() const;
  // Sets the text to the value in the form settings files use, whatever the
  // locale: Boolean "1"/"0", date-times "yyyy-mm-ddThh:nn:ss", null "{{null}}",
  // numbers with "." as the decimal separator; an empty value clears the text.
  void SetValue(const Variant& NewValue) const;

  // Child elements, all of them or only those with the name (exact comparison).
  QList<XmlNode> Elements() const;
  QList<XmlNode> Elements(const QString& ElementName) const;
  int ElementCount() const;
  XmlNode Element(int Index) const;
  // Every child node: elements, text, CDATA and comments.
  QList<XmlNode> ChildNodes() const;
  bool HasChildNodes() const;

  XmlNode FirstChild(const QString& ElementName) const;
  // The first child element `ElementName` whose attribute `AttributeName` equals `AttributeValue` exactly.
  XmlNode FindChild(const QString& ElementName, const QString& AttributeName, const QString& AttributeValue) const;

  XmlNode AppendElement(const QString& ElementName) const;
  // The first child element `ElementName`, appended when there is none.
  XmlNode EnsureElement(const QString& ElementName) const;
  XmlNode AppendText(const QString& Content) const;
  XmlNode AppendCData(const QString& Content) const;
  XmlNode AppendComment(const QString& Content) const;
  // Appends a deep copy of `Source`, which may live in another document.
  XmlNode AppendCopy(const XmlNode& Source) const;

  bool RemoveChild(const XmlNode& Child) const;
  // Removes the first child element `ElementName`; false when there is none.
  bool RemoveChild(const QString& ElementName) const;
  void RemoveChildren() const;
  void RemoveAttributes() const;
  // Children and attributes alike.
  void Clear() const;

  bool HasAttribute(const QString& AttributeName) const;
  QStringList AttributeNames() const;
  QString Attribute(const QString& AttributeName, const QString& DefaultValue = QString()) const;
  void SetAttribute(const QString& AttributeName, const QString& AttributeValue) const;
  // Written as "1" or "0". Read back: "1"/"0", any integer (zero is false) and
  // "True"/"False" in any letter case; anything else gives the default.
  bool BoolAttribute(const QString& AttributeName, bool DefaultValue) const;
  void SetBoolAttribute(const QString& AttributeName, bool AttributeValue) const;
  // Decimal, optional sign and surrounding blanks; anything else gives the default.
  int IntAttribute(const QString& AttributeName, int DefaultValue) const;
  void SetIntAttribute(const QString& AttributeName, qint64 AttributeValue) const;
  bool RemoveAttribute(const QString& AttributeName) const;

  // A new document whose only child is a deep copy of this node.
  XmlDocument Clone() const;

private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* Node) : fNode(Node) {}
  pugi::xml_node_struct* fNode = nullptr;
};

// An owned document. Moving is cheap; copying goes through Clone.
class XmlDocument {
public:
  // Empty: no declaration and no document element.
  XmlDocument();
  // Declaration version "1.0" with the encoding, and the document element.
  explicit XmlDocument(const QString& RootName, const QString& EncodingName = QString::fromLatin1(kXmlDefaultEncoding));
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // The document node: its children are the declaration, comments and the
  // document element.
  XmlNode Root() const;
  // The first element child of the document node, or null.
  XmlNode DocumentElement() const;

  // The encoding the declaration names; empty without a declaration or attribute.
  QString Encoding() const;
  // Sets the declared encoding, adding a version "1.0" declaration when missing.
  void SetEncoding(const QString& EncodingName);

  // Each load replaces the content; on failure the document is left empty and
  // EXmlError names the cause and the position.
  void LoadFromText(const QString& XmlText);
  // Bytes as they lie in a file: a byte-order mark, else the declaration, else UTF-8.
  void LoadFromBytes(const QByteArray& Bytes);
  // EFOpenError when the file cannot be read.
  void LoadFromFile(const QString& Path);

  // The document as text, indented by two blanks, declaration included as it stands.
  QString Text() const;
  // The bytes in the declared encoding (UTF-8 without a declaration).
  QByteArray SaveToBytes(bool WithBom = false) const;
  // Writes through a temporary file renamed over the old one; EFCreateError on failure.
  void SaveToFile(const QString& Path, bool WithBom = false) const;

  XmlDocument Clone() const;
  void Clear();

private:
  std::unique_ptr<pugi::xml_document> fDoc;
};

// True when the encoding name is one the document reads and writes.
bool IsSupportedXmlEncoding(const QString& Encoding);

}  // namespace rtl
