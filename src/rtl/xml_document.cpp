#include "rtl/xml_document.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"

namespace rtl {
namespace {

// Comments are kept so that a document read and written again keeps them; the
// DOCTYPE is skipped, and pugixml knows no entities but the five predefined
// ones, so nothing outside the bytes given is ever read.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
constexpr unsigned kSaveFlags = pugi::format_indent;
constexpr const char* kIndent = "  ";

std::string Utf8(const QString& text) { return text.toStdString(); }

pugi::xml_node N(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

pugi::xml_node FirstElement(pugi::xml_node node) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element) return child;
  return {};
}

// A second document element would make a file that no parser reads back.
void CheckSingleRoot(pugi::xml_node parent) {
  if (parent.type() != pugi::node_document) return;
  if (const pugi::xml_node existing = FirstElement(parent))
    throw EXmlError(Format("The document already has the element \"%s\"", Utf8ToUnicode(existing.name())));
}

// The XML 1.0 name rule, so that a name we cannot read back is never written.
bool IsNameStart(char32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXmlName(const QString& name) {
  if (name.isEmpty()) return false;
  bool first = true;
  for (qsizetype i = 0; i < name.size(); ++i) {
    char32_t point = name[i].unicode();
    if (QChar::isHighSurrogate(point) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
      ++i;
    } else if (QChar::isSurrogate(point)) {
      return false;
    }
    if (!(first ? IsNameStart(point) : IsNameChar(point))) return false;
    first = false;
  }
  return true;
}

void CheckName(const QString& name) {
  if (!IsXmlName(name)) throw EXmlError(Format("Invalid XML name \"%s\"", name));
}

enum class ByteEncoding { Utf8, Ansi, Unicode };

QString NormalEncoding(const QString& name) { return name.toLower(); }

bool IsUtf8Name(const QString& n) { return n.isEmpty() || n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii"; }
bool IsAnsiName(const QString& n) { return n == "windows-1251" || n == "cp1251" || n == "x-cp1251"; }

// The value of the encoding pseudo-attribute of a declaration that opens the
// bytes, or empty. Reads the pseudo-attributes one by one, as the parser will.
QString DeclaredEncoding(const char* data, qsizetype size) {
  const std::string_view head(data, size_t(size));
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The parser takes the target "xml" in any letter case as the declaration.
  auto lower = [](char c) { return char(c | 0x20); };
  if (head.size() < 6 || head.substr(0, 2) != "<?" || lower(head[2]) != 'x' || lower(head[3]) != 'm' ||
      lower(head[4]) != 'l' || !blank(head[5]))
    return {};
  size_t pos = 5;
  for (;;) {
    while (pos < head.size() && blank(head[pos])) ++pos;
    const size_t nameStart = pos;
    while (pos < head.size() && !blank(head[pos]) && head[pos] != '=' && head[pos] != '?') ++pos;
    const std::string_view name = head.substr(nameStart, pos - nameStart);
    if (name.empty()) return {};
    while (pos < head.size() && blank(head[pos])) ++pos;
    if (pos >= head.size() || head[pos] != '=') return {};
    ++pos;
    while (pos < head.size() && blank(head[pos])) ++pos;
    if (pos >= head.size() || (head[pos] != '"' && head[pos] != '\'')) return {};
    const char quote = head[pos++];
    const size_t close = head.find(quote, pos);
    if (close == std::string_view::npos) return {};
    if (name == "encoding") return QString::fromLatin1(head.data() + pos, qsizetype(close - pos));
    pos = close + 1;
  }
}

// Serialises the node as UTF-8 into a std::string.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// pugixml reads "<?xml" in any case as a declaration, whose attribute values
// may hold "?>": it is scanned like a tag, not like an instruction. charAt(k)
// is the k-th character from the '<', 0 past the end.
template <typename CharAt>
bool OpensDeclaration(CharAt charAt) {
  for (int k = 0; k < 3; ++k)
    if ((charAt(2 + k) | 0x20) != "xml"[k]) return false;
  const auto next = charAt(5);
  return next == '?' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// pugixml leaves '"' bare in text and '>' bare in attribute values; settings
// files write all four markup characters as references wherever they stand.
std::string EscapeMarkupCharacters(const std::string& in) {
  enum class State { Content, Tag, Value, Comment, CData, Instruction };
  std::string out;
  out.reserve(in.size() + in.size() / 16);
  State state = State::Content;
  char quote = 0;
  const size_t n = in.size();
  auto at = [&](size_t i, std::string_view lit) { return in.compare(i, lit.size(), lit) == 0; };
  for (size_t i = 0; i < n; ++i) {
    const char c = in[i];
    switch (state) {
      case State::Content:
        if (c == '"') { out += "&quot;"; continue; }
        if (c == '<') {
          // The opener is copied whole: in "<!-->" its own dashes must not end the comment.
          if (at(i, "<!--")) { out += "<!--"; i += 3; state = State::Comment; continue; }
          if (at(i, "<![CDATA[")) { out += "<![CDATA["; i += 8; state = State::CData; continue; }
          const auto charAt = [&](size_t k) { return i + k < n ? in[i + k] : char(0); };
          state = at(i, "<?") && !OpensDeclaration(charAt) ? State::Instruction : State::Tag;
        }
        break;
      case State::Tag:
        if (c == '"' || c == '\'') { quote = c; state = State::Value; }
        else if (c == '>') state = State::Content;
        break;
      case State::Value:
        if (c == quote) state = State::Tag;
        else if (c == '>') { out += "&gt;"; continue; }
        break;
      case State::Comment:
        if (at(i, "-->")) { out += "-->"; i += 2; state = State::Content; continue; }
        break;
      case State::CData:
        if (at(i, "]]>")) { out += "]]>"; i += 2; state = State::Content; continue; }
        break;
      case State::Instruction:
        if (at(i, "?>")) { out += "?>"; i += 1; state = State::Content; continue; }
        break;
    }
    out += c;
  }
  return out;
}

// Windows-1251 bytes of serialised markup. A character the code page lacks
// becomes a character reference in text and attribute values, and splits a
// CDATA section around one; in a comment it becomes '?'. In a name or a
// processing instruction nothing would keep it, so the write is refused
// rather than producing a document that reads back different.
QByteArray MarkupToAnsi(const QString& text) {
  enum class State { Content, Tag, Value, Comment, CData, Instruction };
  QByteArray out;
  out.reserve(text.size());
  State state = State::Content;
  char16_t quote = 0;
  const qsizetype n = text.size();
  auto at = [&](qsizetype i, const char* lit) {
    for (qsizetype k = 0; lit[k]; ++k)
      if (i + k >= n || text[i + k].unicode() != char16_t(uchar(lit[k]))) return false;
    return true;
  };
  auto put = [&](const char* lit) { out.append(lit); };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    switch (state) {
      case State::Content:
        if (c == '<') {
          if (at(i, "<!--")) { put("<!--"); i += 3; state = State::Comment; continue; }
          if (at(i, "<![CDATA[")) { put("<![CDATA["); i += 8; state = State::CData; continue; }
          const auto charAt = [&](qsizetype k) { return i + k < n ? text[i + k].unicode() : char16_t(0); };
          state = at(i, "<?") && !OpensDeclaration(charAt) ? State::Instruction : State::Tag;
        }
        break;
      case State::Tag:
        if (c == '"' || c == '\'') { quote = c; state = State::Value; }
        else if (c == '>') state = State::Content;
        break;
      case State::Value:
        if (c == quote) state = State::Tag;
        break;
      case State::Comment:
        if (at(i, "-->")) { put("-->"); i += 2; state = State::Content; continue; }
        break;
      case State::CData:
        if (at(i, "]]>")) { put("]]>"); i += 2; state = State::Content; continue; }
        break;
      case State::Instruction:
        if (at(i, "?>")) { put("?>"); i += 1; state = State::Content; continue; }
        break;
    }
    if (IsAnsiChar(c) && !QChar::isSurrogate(c)) {
      out.append(char(UnicodeCharToAnsi(c)));
      continue;
    }
    char32_t point = c;
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(c, text[i + 1].unicode());
      ++i;
    }
    const QByteArray ref = "&#" + QByteArray::number(uint(point)) + ';';
    switch (state) {
      case State::Content:
      case State::Value: out.append(ref); break;
      case State::CData: out.append("]]>" + ref + "<![CDATA["); break;
      case State::Comment: out.append('?'); break;
      case State::Tag:
      case State::Instruction:
        throw EXmlError(Format("Character U+%.4x cannot be written in windows-1251 outside text", uint(point)));
    }
  }
  return out;
}

}  // namespace

// ---- XmlNode -----------------------------------------------------------------

XmlNodeKind XmlNode::Kind() const {
  switch (N(node_).type()) {
    case pugi::node_null: return XmlNodeKind::Null;
    case pugi::node_document: return XmlNodeKind::Document;
    case pugi::node_element: return XmlNodeKind::Element;
    case pugi::node_pcdata: return XmlNodeKind::Text;
    case pugi::node_cdata: return XmlNodeKind::CData;
    case pugi::node_comment: return XmlNodeKind::Comment;
    case pugi::node_declaration: return XmlNodeKind::Declaration;
    default: return XmlNodeKind::Other;
  }
}

QString XmlNode::Name() const { return Utf8ToUnicode(N(node_).name()); }

void XmlNode::SetName(const QString& name) const {
  if (!node_) return;
  CheckName(name);
  N(node_).set_name(Utf8(name).c_str());
}

XmlNode XmlNode::Parent() const { return XmlNode(N(node_).parent().internal_object()); }

QString XmlNode::Text() const {
  const pugi::xml_node node = N(node_);
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment: return Utf8ToUnicode(node.value());
    case pugi::node_element:
    case pugi::node_document: {
      std::string text;
      for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
      return Utf8ToUnicode(text.data(), qsizetype(text.size()));
    }
    default: return {};
  }
}

void XmlNode::SetText(const QString& text) const {
  pugi::xml_node node = N(node_);
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment: node.set_value(Utf8(text).c_str()); return;
    case pugi::node_element:
      RemoveChildren();
      if (!text.isEmpty()) node.append_child(pugi::node_pcdata).set_value(Utf8(text).c_str());
      return;
    default: return;
  }
}

Variant XmlNode::Value() const {
  if (!node_) return Variant();
  QString text = Text();
  if (text == QLatin1String(kXmlNullText)) return Variant::Null();
  return Variant(std::move(text));
}

void XmlNode::SetValue(const Variant& value) const {
  switch (value.Type()) {
    case varEmpty: SetText(QString()); return;
    case varNull: SetText(QString::fromLatin1(kXmlNullText)); return;
    case varBoolean: SetText(value.RawBoolean() ? QStringLiteral("1") : QStringLiteral("0")); return;
    case varDate: {
      int year, month, day, hour, minute, second, msec;
      DecodeDate(value.RawDouble(), year, month, day);
      DecodeTime(value.RawDouble(), hour, minute, second, msec);
      SetText(Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", year, month, day, hour, minute, second));
      return;
    }
    case varSingle:
    case varDouble: SetText(FloatToStr(value.ToExtended(), TFormatSettings::Invariant())); return;
    case varCurrency: SetText(CurrencyToText(value.RawCurrency(), u'.')); return;
    default: SetText(value.ToString()); return;
  }
}

QList<XmlNode> XmlNode::Elements() const {
  QList<XmlNode> result;
  for (pugi::xml_node child : N(node_).children())
    if (child.type() == pugi::node_element) result.append(XmlNode(child.internal_object()));
  return result;
}

QList<XmlNode> XmlNode::Elements(const QString& name) const {
  QList<XmlNode> result;
  const std::string key = Utf8(name);
  for (pugi::xml_node child : N(node_).children(key.c_str())) result.append(XmlNode(child.internal_object()));
  return result;
}

int XmlNode::ElementCount() const {
  int count = 0;
  for (pugi::xml_node child : N(node_).children())
    if (child.type() == pugi::node_element) ++count;
  return count;
}

XmlNode XmlNode::Element(int index) const {
  if (index < 0) return {};
  for (pugi::xml_node child : N(node_).children())
    if (child.type() == pugi::node_element && index-- == 0) return XmlNode(child.internal_object());
  return {};
}

QList<XmlNode> XmlNode::ChildNodes() const {
  QList<XmlNode> result;
  for (pugi::xml_node child : N(node_).children()) result.append(XmlNode(child.internal_object()));
  return result;
}

bool XmlNode::HasChildNodes() const { return bool(N(node_).first_child()); }

XmlNode XmlNode::FirstChild(const QString& name) const {
  return XmlNode(N(node_).child(Utf8(name).c_str()).internal_object());
}

XmlNode XmlNode::FindChild(const QString& name, const QString& attribute, const QString& value) const {
  const std::string n = Utf8(name), a = Utf8(attribute), v = Utf8(value);
  return XmlNode(N(node_).find_child_by_attribute(n.c_str(), a.c_str(), v.c_str()).internal_object());
}

XmlNode XmlNode::AppendElement(const QString& name) const {
  if (!node_) return {};
  CheckName(name);
  CheckSingleRoot(N(node_));
  return XmlNode(N(node_).append_child(Utf8(name).c_str()).internal_object());
}

XmlNode XmlNode::EnsureElement(const QString& name) const {
  XmlNode found = FirstChild(name);
  return found ? found : AppendElement(name);
}

XmlNode XmlNode::AppendText(const QString& text) const {
  if (N(node_).type() != pugi::node_element) return {};
  pugi::xml_node child = N(node_).append_child(pugi::node_pcdata);
  child.set_value(Utf8(text).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendCData(const QString& text) const {
  if (N(node_).type() != pugi::node_element) return {};
  pugi::xml_node child = N(node_).append_child(pugi::node_cdata);
  child.set_value(Utf8(text).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendComment(const QString& text) const {
  pugi::xml_node child = N(node_).append_child(pugi::node_comment);
  child.set_value(Utf8(text).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendCopy(const XmlNode& source) const {
  if (!node_ || !source.node_) return {};
  if (N(source.node_).type() == pugi::node_element) CheckSingleRoot(N(node_));
  return XmlNode(N(node_).append_copy(N(source.node_)).internal_object());
}

bool XmlNode::RemoveChild(const XmlNode& child) const {
  if (!node_ || !child.node_) return false;
  return N(node_).remove_child(N(child.node_));
}

bool XmlNode::RemoveChild(const QString& name) const {
  if (!node_) return false;
  return N(node_).remove_child(Utf8(name).c_str());
}

void XmlNode::RemoveChildren() const { N(node_).remove_children(); }
void XmlNode::RemoveAttributes() const { N(node_).remove_attributes(); }

void XmlNode::Clear() const {
  RemoveChildren();
  RemoveAttributes();
}

bool XmlNode::HasAttribute(const QString& name) const { return bool(N(node_).attribute(Utf8(name).c_str())); }

QStringList XmlNode::AttributeNames() const {
  QStringList names;
  for (pugi::xml_attribute a : N(node_).attributes()) names.append(Utf8ToUnicode(a.name()));
  return names;
}

QString XmlNode::Attribute(const QString& name, const QString& defaultValue) const {
  const pugi::xml_attribute a = N(node_).attribute(Utf8(name).c_str());
  return a ? Utf8ToUnicode(a.value()) : defaultValue;
}

void XmlNode::SetAttribute(const QString& name, const QString& value) const {
  pugi::xml_node node = N(node_);
  if (node.type() != pugi::node_element && node.type() != pugi::node_declaration) return;
  const std::string key = Utf8(name);
  pugi::xml_attribute a = node.attribute(key.c_str());
  if (!a) {
    CheckName(name);
    a = node.append_attribute(key.c_str());
  }
  a.set_value(Utf8(value).c_str());
}

bool XmlNode::BoolAttribute(const QString& name, bool defaultValue) const {
  const pugi::xml_attribute a = N(node_).attribute(Utf8(name).c_str());
  if (!a) return defaultValue;
  const QString text = Utf8ToUnicode(a.value()).trimmed();
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (ok) return number != 0;
  if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
  if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

void XmlNode::SetBoolAttribute(const QString& name, bool value) const {
  SetAttribute(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

int XmlNode::IntAttribute(const QString& name, int defaultValue) const {
  const pugi::xml_attribute a = N(node_).attribute(Utf8(name).c_str());
  if (!a) return defaultValue;
  bool ok = false;
  const int value = Utf8ToUnicode(a.value()).trimmed().toInt(&ok, 10);
  return ok ? value : defaultValue;
}

void XmlNode::SetIntAttribute(const QString& name, qint64 value) const { SetAttribute(name, QString::number(value)); }

bool XmlNode::RemoveAttribute(const QString& name) const {
  if (!node_) return false;
  return N(node_).remove_attribute(Utf8(name).c_str());
}

XmlDocument XmlNode::Clone() const {
  XmlDocument copy;
  const pugi::xml_node node = N(node_);
  if (node.type() == pugi::node_document) {
    for (pugi::xml_node child : node.children()) N(copy.Root().node_).append_copy(child);
  } else if (node) {
    N(copy.Root().node_).append_copy(node);
  }
  return copy;
}

// ---- XmlDocument -------------------------------------------------------------

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}

XmlDocument::XmlDocument(const QString& rootName, const QString& encoding) : XmlDocument() {
  SetEncoding(encoding);
  Root().AppendElement(rootName);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(std::move(other.doc_)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  doc_ = std::move(other.doc_);
  return *this;
}

XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::Root() const { return doc_ ? XmlNode(doc_->internal_object()) : XmlNode(); }

XmlNode XmlDocument::DocumentElement() const {
  return doc_ ? XmlNode(doc_->document_element().internal_object()) : XmlNode();
}

QString XmlDocument::Encoding() const {
  if (!doc_) return {};
  for (pugi::xml_node child : doc_->children())
    if (child.type() == pugi::node_declaration) return Utf8ToUnicode(child.attribute("encoding").value());
  return {};
}

void XmlDocument::SetEncoding(const QString& encoding) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  pugi::xml_node decl;
  for (pugi::xml_node child : doc_->children())
    if (child.type() == pugi::node_declaration) decl = child;
  if (!decl) {
    decl = doc_->prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
  }
  pugi::xml_attribute a = decl.attribute("encoding");
  if (!a) a = decl.append_attribute("encoding");
  a.set_value(Utf8(encoding).c_str());
}

namespace {

void Parse(pugi::xml_document& doc, const char* data, size_t size, pugi::xml_encoding encoding) {
  const pugi::xml_parse_result result = doc.load_buffer(data, size, kParseFlags, encoding);
  if (!result) {
    doc.reset();
    throw EXmlError(Format("XML parse error: %s (offset %d)", result.description(), qint64(result.offset)));
  }
}

}  // namespace

void XmlDocument::LoadFromText(const QString& text) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  QByteArray utf8 = text.toUtf8();
  if (utf8.startsWith("\xEF\xBB\xBF")) utf8.remove(0, 3);
  Parse(*doc_, utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
}

void XmlDocument::LoadFromBytes(const QByteArray& bytes) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  doc_->reset();
  const char* data = bytes.constData();
  const qsizetype size = bytes.size();
  auto starts = [&](const char* sig, qsizetype len) { return size >= len && memcmp(data, sig, size_t(len)) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    Parse(*doc_, data + 3, size_t(size - 3), pugi::encoding_utf8);
    return;
  }
  // UTF-16 and UTF-32, with a byte-order mark or recognisable by their '<':
  // pugixml detects and converts them itself.
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) || starts("\0\0\xFE\xFF", 4) || starts("<\0", 2) ||
      starts("\0<", 2) || starts("\0\0\0<", 4)) {
    Parse(*doc_, data, size_t(size), pugi::encoding_auto);
    return;
  }
  const QString declared = NormalEncoding(DeclaredEncoding(data, size));
  const bool ansi = IsAnsiName(declared);
  if (ansi) {
    const QByteArray utf8 = AnsiToUnicode(bytes).toUtf8();
    Parse(*doc_, utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
  } else if (IsUtf8Name(declared)) {
    Parse(*doc_, data, size_t(size), pugi::encoding_utf8);
  } else {
    throw EXmlError(Format("Unsupported XML encoding \"%s\"", declared));
  }
  // The bytes were decoded by what we found at the very start; a declaration
  // the parser found elsewhere must not name something else.
  const QString parsed = NormalEncoding(Encoding());
  if (ansi ? !IsAnsiName(parsed) : !IsUtf8Name(parsed)) {
    doc_->reset();
    throw EXmlError(Format("The XML declaration does not start the document or names an unsupported encoding \"%s\"", parsed));
  }
}

void XmlDocument::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (doc_) doc_->reset();
    throw EFOpenError(Format("Cannot open file \"%s\". %s", path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (doc_) doc_->reset();
    throw EReadError(Format("Cannot read file \"%s\". %s", path, file.errorString()));
  }
  LoadFromBytes(bytes);
}

namespace {

std::string Serialise(const pugi::xml_document& doc, bool withBom) {
  StringWriter writer;
  doc.save(writer, kIndent, kSaveFlags | (withBom ? pugi::format_write_bom : 0u), pugi::encoding_utf8);
  return EscapeMarkupCharacters(writer.out);
}

}  // namespace

QString XmlDocument::Text() const {
  if (!doc_) return {};
  return QString::fromStdString(Serialise(*doc_, false));
}

QByteArray XmlDocument::SaveToBytes(bool withBom) const {
  if (!doc_) return {};
  const QString encoding = NormalEncoding(Encoding());
  if (IsAnsiName(encoding)) return MarkupToAnsi(Text());
  if (!IsUtf8Name(encoding)) throw EXmlError(Format("Unsupported XML encoding \"%s\"", Encoding()));
  const std::string text = Serialise(*doc_, withBom);
  return QByteArray(text.data(), qsizetype(text.size()));
}

void XmlDocument::SaveToFile(const QString& path, bool withBom) const {
  const QByteArray bytes = SaveToBytes(withBom);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFCreateError(Format("Cannot create file \"%s\". %s", path, file.errorString()));
}

XmlDocument XmlDocument::Clone() const {
  XmlDocument copy;
  if (doc_) copy.doc_->reset(*doc_);
  return copy;
}

void XmlDocument::Clear() {
  if (doc_) doc_->reset();
}

bool IsSupportedXmlEncoding(const QString& encoding) {
  const QString name = NormalEncoding(encoding);
  return IsUtf8Name(name) || IsAnsiName(name);
}

}  // namespace rtl
