/*
 * Wraps a pugixml tree as XmlDocument and lightweight XmlNode handles, and turns it from and into
 * text, bytes and files. Loading decides how to decode the bytes, hands them to Parse and then
 * checks the declared encoding against the decoding used. Saving runs the other way: pugixml
 * writes UTF-8, ScanMarkup drives a pass that escapes more characters, and a Windows-1251 document
 * takes a second pass through the same scanner. A document owns its tree through fDoc while nodes
 * hold bare pointers into it, so a node must not be used after its tree is reloaded, cleared or
 * destroyed. A failed load leaves the document empty, never half filled.
 */
#include "rtl/xml_document.h"

#include <QFile>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/safe_file.h"
#include "rtl/variant.h"

namespace rtl {
namespace {

// Comments are kept so that a document read and written again keeps them; the
// DOCTYPE is skipped, and pugixml knows no entities but the five predefined
// ones, so nothing outside the bytes given is ever read.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
// Without format_no_declaration pugixml puts a version-only declaration before a document that has
// none, so saved output opens with one either way.
constexpr unsigned kSaveFlags = pugi::format_indent;
constexpr const char* kIndent = "  ";

std::string Utf8(const QString& Text) { return Text.toStdString(); }

// Gives a stored pointer back its pugixml interface. A null pointer becomes an empty handle, on
// which pugixml reads give empty results and changes do nothing; many methods below rely on that
// instead of testing fNode.
pugi::xml_node N(pugi::xml_node_struct* Node) { return pugi::xml_node(Node); }

pugi::xml_node FirstElement(pugi::xml_node Node) {
  for (pugi::xml_node child : Node.children())
    if (child.type() == pugi::node_element) return child;
  return {};
}

// A second document element would make a file that no parser reads back.
void CheckSingleRoot(pugi::xml_node Parent) {
  // Only the document node is limited to one element; below it any number of siblings may share a
  // parent.
  if (Parent.type() != pugi::node_document) return;
  if (const pugi::xml_node existing = FirstElement(Parent))
    throw EXmlError(Format("The document already has the element \"%s\"", Utf8ToUnicode(existing.name())));
}

// The XML 1.0 name rule, so that a name we cannot read back is never written.
bool IsNameStart(char32_t Character) {
  // The ranges leave gaps on purpose: 0xD7 and 0xF7, for instance, are the multiplication and
  // division signs, and the surrogates from 0xD800 on are no characters at all.
  return Character == ':' || Character == '_' || (Character >= 'A' && Character <= 'Z') || (Character >= 'a' && Character <= 'z') || (Character >= 0xC0 && Character <= 0xD6) ||
         (Character >= 0xD8 && Character <= 0xF6) || (Character >= 0xF8 && Character <= 0x2FF) || (Character >= 0x370 && Character <= 0x37D) ||
         (Character >= 0x37F && Character <= 0x1FFF) || (Character >= 0x200C && Character <= 0x200D) || (Character >= 0x2070 && Character <= 0x218F) ||
         (Character >= 0x2C00 && Character <= 0x2FEF) || (Character >= 0x3001 && Character <= 0xD7FF) || (Character >= 0xF900 && Character <= 0xFDCF) ||
         (Character >= 0xFDF0 && Character <= 0xFFFD) || (Character >= 0x10000 && Character <= 0xEFFFF);
}
bool IsNameChar(char32_t Character) {
  return IsNameStart(Character) || Character == '-' || Character == '.' || (Character >= '0' && Character <= '9') || Character == 0xB7 ||
         (Character >= 0x300 && Character <= 0x36F) || (Character >= 0x203F && Character <= 0x2040);
}

// Tests a whole name by code points: "a2" passes, while "2a" fails because a digit may not come
// first.
bool IsXmlName(const QString& Name) {
  if (Name.isEmpty()) return false;
  bool first = true;
  for (qsizetype i = 0; i < Name.size(); ++i) {
    char32_t point = Name[i].unicode();
    if (QChar::isHighSurrogate(point) && i + 1 < Name.size() && Name[i + 1].isLowSurrogate()) {
      // Name characters above 0xFFFF take two UTF-16 units; they are joined before the range test,
      // and the extra step keeps the low half from being tested alone.
      point = QChar::surrogateToUcs4(Name[i].unicode(), Name[i + 1].unicode());
      ++i;
    } else if (QChar::isSurrogate(point)) {
      // Half a surrogate pair has no UTF-8 form, so it could not be stored faithfully.
      return false;
    }
    if (!(first ? IsNameStart(point) : IsNameChar(point))) return false;
    first = false;
  }
  return true;
}

// Callers run this before they touch the tree, so a refused name leaves the node as it was.
void CheckName(const QString& Name) {
  if (!IsXmlName(Name)) throw EXmlError(Format("Invalid XML name \"%s\"", Name));
}

enum class ByteEncoding { Utf8, Ansi, Unicode };

// Lower case is the form the two tests below expect, so "UTF-8" and "Windows-1251" match too.
// Blanks are not trimmed.
QString NormalEncoding(const QString& Name) { return Name.toLower(); }

// No name counts as UTF-8, the default of XML. ASCII bytes mean the same in UTF-8, so those names
// need no decoder of their own.
bool IsUtf8Name(const QString& Name) { return Name.isEmpty() || Name == "utf-8" || Name == "utf8" || Name == "us-ascii" || Name == "ascii"; }
bool IsAnsiName(const QString& Name) { return Name == "windows-1251" || Name == "cp1251" || Name == "x-cp1251"; }

// The value of the encoding pseudo-attribute of a declaration that opens the
// bytes, or empty. Reads the pseudo-attributes one by one, as the parser will.
QString DeclaredEncoding(const char* Data, qsizetype Size) {
  // Only a view of the caller's bytes, which need not end in a zero; hence each read below is
  // checked against the size first.
  const std::string_view head(Data, size_t(Size));
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The parser takes the target "xml" in any letter case as the declaration.
  if (head.size() < 6 || head.substr(0, 2) != "<?" || AsciiLower(head[2]) != 'x' || AsciiLower(head[3]) != 'm' ||
      AsciiLower(head[4]) != 'l' || !blank(head[5]))
    return {};
  // Index 5 is the blank after "<?xml". With version="1.0" next, the name spans 6 to 12, the
  // quotes stand at 14 and 18, and the following turn starts at 19.
  size_t pos = 5;
  for (;;) {
    while (pos < head.size() && blank(head[pos])) ++pos;
    const size_t nameStart = pos;
    while (pos < head.size() && !blank(head[pos]) && head[pos] != '=' && head[pos] != '?') ++pos;
    const std::string_view name = head.substr(nameStart, pos - nameStart);
    // The closing '?' or the end of the bytes leaves an empty name: the declaration holds no
    // encoding.
    if (name.empty()) return {};
    while (pos < head.size() && blank(head[pos])) ++pos;
    if (pos >= head.size() || head[pos] != '=') return {};
    ++pos;
    while (pos < head.size() && blank(head[pos])) ++pos;
    if (pos >= head.size() || (head[pos] != '"' && head[pos] != '\'')) return {};
    const char quote = head[pos++];
    // The value ends only at the quote character that opened it, so the other kind may stand
    // inside.
    const size_t close = head.find(quote, pos);
    if (close == std::string_view::npos) return {};
    if (name == "encoding") return QString::fromLatin1(head.data() + pos, qsizetype(close - pos));
    // Skipping the value whole keeps the word "encoding" inside another value from being taken for
    // the attribute.
    pos = close + 1;
  }
}

// Serialises the node as UTF-8 into a std::string.
struct StringWriter : pugi::xml_writer {
  // Collects the output over several calls, since pugixml may deliver it in pieces.
  std::string fOut;
  void write(const void* Data, size_t Size) override { fOut.append(static_cast<const char*>(Data), Size); }
};

// pugixml reads "<?xml" in any case as a declaration, whose attribute values
// may hold "?>": it is scanned like a tag, not like an instruction. CharAt(k)
// is the k-th character from the '<', 0 past the end.
template <typename CharAtFn>
bool OpensDeclaration(CharAtFn CharAt) {
  // Offset 2 steps over the '<' and '?', which the caller has already matched.
  for (int k = 0; k < 3; ++k)
    if (AsciiLower(CharAt(2 + k)) != "xml"[k]) return false;
  // The character after the target decides: "<?xml-stylesheet" goes on with '-' and is an ordinary
  // instruction, while "<?xml?>" is a declaration.
  const auto next = CharAt(5);
  return next == '?' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// Where a character stands. Tag also covers the declaration and closing tags; Value is the quoted
// part of an attribute.
enum class MarkupState { Content, Tag, Value, Comment, CData, Instruction };

// Walks serialised markup once, for both of the passes below. N characters,
// CodeAt(i) the UTF-16 unit at i. The openers and closers of comments, CDATA
// sections and instructions go to OnRun whole, to be copied as they stand (in
// "<!-->" the opener's own dashes must not end the comment); every other
// character goes to OnChar(i, state it was met in), which may step i past
// characters it consumed with it.
template <class CodeAtFn, class CharFn, class RunFn>
void ScanMarkup(size_t N, CodeAtFn CodeAt, CharFn OnChar, RunFn OnRun) {
  using State = MarkupState;
  State state = State::Content;
  char16_t quote = 0;
  // Tests for a literal at i; one that would run past the end does not match, so cut-off markup is
  // never read beyond N.
  auto at = [&](size_t i, std::string_view lit) {
    for (size_t k = 0; k < lit.size(); ++k)
      if (i + k >= N || CodeAt(i + k) != char16_t(uchar(lit[k]))) return false;
    return true;
  };
  for (size_t i = 0; i < N; ++i) {
    const char16_t c = CodeAt(i);
    // Kept because the switch moves the state on. An opening quote and the '>' that ends a tag are
    // thus reported as Tag, a closing quote as Value and '<' as Content, which lets the callbacks
    // leave delimiters alone.
    const State met = state;
    switch (state) {
      case State::Content:
        if (c == '<') {
          // The skip is one less than the literal's length, because the loop's own increment adds
          // the last step. The continue keeps the run from reaching OnChar a second time.
          if (at(i, "<!--")) { OnRun("<!--"); i += 3; state = State::Comment; continue; }
          if (at(i, "<![CDATA[")) { OnRun("<![CDATA["); i += 8; state = State::CData; continue; }
          const auto charAt = [&](size_t k) { return i + k < N ? CodeAt(i + k) : char16_t(0); };
          // Quotes mean nothing inside an instruction, so an apostrophe there must not open a
          // value. In a declaration they do, and only a '>' outside them ends it.
          state = at(i, "<?") && !OpensDeclaration(charAt) ? State::Instruction : State::Tag;
        }
        break;
      case State::Tag:
        if (c == '"' || c == '\'') { quote = c; state = State::Value; }
        else if (c == '>') state = State::Content;
        break;
      case State::Value:
        // An apostrophe within double quotes is data; taking it for the end would make a later '>'
        // look like the end of the tag.
        if (c == quote) state = State::Tag;
        break;
      case State::Comment:
        if (at(i, "-->")) { OnRun("-->"); i += 2; state = State::Content; continue; }
        break;
      case State::CData:
        // Only this closer counts here; '<', quotes and "-->" are plain characters in a CDATA
        // section.
        if (at(i, "]]>")) { OnRun("]]>"); i += 2; state = State::Content; continue; }
        break;
      case State::Instruction:
        if (at(i, "?>")) { OnRun("?>"); i += 1; state = State::Content; continue; }
        break;
    }
    // Passes i by reference, so a callback that consumes two units moves the scan along with it.
    OnChar(i, met);
  }
}

// pugixml leaves '"' bare in text and '>' bare in attribute values; settings
// files write all four markup characters as references wherever they stand.
std::string EscapeMarkupCharacters(const std::string& Input) {
  std::string out;
  // Leaves room for some growth, as each replaced character becomes four to six.
  out.reserve(Input.size() + Input.size() / 16);
  ScanMarkup(
      Input.size(), [&](size_t i) { return char16_t(uchar(Input[i])); },
      [&](size_t& i, MarkupState state) {
        const char c = Input[i];
        // The text say "hi" is written as say &quot;hi&quot;, and the attribute value x>y as
        // x&gt;y. Comments, CDATA and instructions stay as they are, because references are not
        // resolved there.
        if (state == MarkupState::Content && c == '"') out += "&quot;";
        else if (state == MarkupState::Value && c == '>') out += "&gt;";
        else out += c;
      },
      [&](std::string_view run) { out += run; });
  return out;
}

// Windows-1251 bytes of serialised markup. A character the code page lacks
// becomes a character reference in text and attribute values, and splits a
// CDATA section around one; in a comment it becomes '?'. In a name or a
// processing instruction nothing would keep it, so the write is refused
// rather than producing a document that reads back different.
QByteArray MarkupToAnsi(const QString& Text) {
  QByteArray out;
  out.reserve(Text.size());
  const size_t n = size_t(Text.size());
  ScanMarkup(
      n, [&](size_t i) { return Text[qsizetype(i)].unicode(); },
      [&](size_t& i, MarkupState state) {
        const char16_t c = Text[qsizetype(i)].unicode();
        // A surrogate is only half a character and has to reach the pairing below, whatever the
        // code page test says of it.
        if (IsAnsiChar(c) && !QChar::isSurrogate(c)) {
          out.append(char(UnicodeCharToAnsi(c)));
          return;
        }
        char32_t point = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && Text[qsizetype(i + 1)].isLowSurrogate()) {
          // Both halves make one reference: D83D DE00 is U+1F600 and gives &#128512;. Two
          // references to the halves would not be valid XML.
          point = QChar::surrogateToUcs4(c, Text[qsizetype(i + 1)].unicode());
          ++i;
        }
        const QByteArray ref = "&#" + QByteArray::number(uint(point)) + ';';
        switch (state) {
          case MarkupState::Content:
          case MarkupState::Value: out.append(ref); break;
          // A reference inside CDATA would be read as literal text, so it has to stand between two
          // sections. CDATA holding a, U+4E2D and b reads back as three siblings, which Text on
          // the parent joins again.
          case MarkupState::CData: out.append("]]>" + ref + "<![CDATA["); break;
          case MarkupState::Comment: out.append('?'); break;
          case MarkupState::Tag:
          case MarkupState::Instruction:
            // The exception leaves before any bytes are returned, so no partly converted document
            // gets out.
            throw EXmlError(Format("Character U+%.4x cannot be written in windows-1251 outside text", uint(point)));
        }
      },
      [&](std::string_view run) { out.append(run.data(), qsizetype(run.size())); });
  return out;
}

}  // namespace

// ---- XmlNode -----------------------------------------------------------------

XmlNodeKind XmlNode::Kind() const {
  switch (N(fNode).type()) {
    case pugi::node_null: return XmlNodeKind::Null;
    case pugi::node_document: return XmlNodeKind::Document;
    case pugi::node_element: return XmlNodeKind::Element;
    case pugi::node_pcdata: return XmlNodeKind::Text;
    case pugi::node_cdata: return XmlNodeKind::CData;
    case pugi::node_comment: return XmlNodeKind::Comment;
    case pugi::node_declaration: return XmlNodeKind::Declaration;
    // Processing instructions and a DOCTYPE node end up here.
    default: return XmlNodeKind::Other;
  }
}

QString XmlNode::Name() const { return Utf8ToUnicode(N(fNode).name()); }

void XmlNode::SetName(const QString& NewName) const {
  if (!fNode) return;
  // Checked for whatever kind the node is, though pugixml stores a name only for elements,
  // declarations and instructions; on the others a valid name changes nothing.
  CheckName(NewName);
  N(fNode).set_name(Utf8(NewName).c_str());
}

// The parent of the document element is the document node, and above that comes a null node.
XmlNode XmlNode::Parent() const { return XmlNode(N(fNode).parent().internal_object()); }

QString XmlNode::Text() const {
  const pugi::xml_node node = N(fNode);
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment: return Utf8ToUnicode(node.value());
    case pugi::node_element:
    case pugi::node_document: {
      // Joins only the element's own text and CDATA: x, a child element holding y, then z gives
      // "xz". Comments and nested elements add nothing.
      std::string text;
      for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
      return Utf8ToUnicode(text.data(), qsizetype(text.size()));
    }
    default: return {};
  }
}

void XmlNode::SetText(const QString& NewText) const {
  pugi::xml_node node = N(fNode);
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment: node.set_value(Utf8(NewText).c_str()); return;
    case pugi::node_element:
      // Setting text replaces all content, nested elements and comments included; attributes stay.
      RemoveChildren();
      // Empty text adds no node, so HasChildNodes is false afterwards.
      if (!NewText.isEmpty()) node.append_child(pugi::node_pcdata).set_value(Utf8(NewText).c_str());
      return;
    default: return;
  }
}

// Reads back no types: the result is Empty for a null node, Null for the text kXmlNullText and
// otherwise a string, even where SetValue wrote a number or a date.
Variant XmlNode::Value() const {
  if (!fNode) return Variant();
  QString text = Text();
  if (text == QLatin1String(kXmlNullText)) return Variant::Null();
  return Variant(std::move(text));
}

void XmlNode::SetValue(const Variant& NewValue) const {
  switch (NewValue.Type()) {
    case varEmpty: SetText(QString()); return;
    case varNull: SetText(QString::fromLatin1(kXmlNullText)); return;
    case varBoolean: SetText(NewValue.RawBoolean() ? QStringLiteral("1") : QStringLiteral("0")); return;
    case varDate: {
      int year, month, day, hour, minute, second, msec;
      DecodeDate(NewValue.RawDouble(), year, month, day);
      // DecodeTime fills in the milliseconds as well, but the text ends at whole seconds: 5 March
      // 2024, 7:08:09 becomes 2024-03-05T07:08:09. The time is written even at midnight.
      DecodeTime(NewValue.RawDouble(), hour, minute, second, msec);
      SetText(Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", year, month, day, hour, minute, second));
      return;
    }
    case varSingle:
    // Invariant settings keep the text independent of the user's regional format, so a file can
    // move between machines.
    case varDouble: SetText(FloatToStr(NewValue.ToExtended(), TFormatSettings::Invariant())); return;
    case varCurrency: SetText(CurrencyToText(NewValue.RawCurrency(), u'.')); return;
    default: SetText(NewValue.ToString()); return;
  }
}

// Returns a list of handles taken at this moment, so children added while the caller walks it do
// not show up. The handle of a child removed meanwhile must not be used again.
QList<XmlNode> XmlNode::Elements() const {
  QList<XmlNode> result;
  for (pugi::xml_node child : N(fNode).children())
    if (child.type() == pugi::node_element) result.append(XmlNode(child.internal_object()));
  return result;
}

QList<XmlNode> XmlNode::Elements(const QString& ElementName) const {
  QList<XmlNode> result;
  const std::string key = Utf8(ElementName);
  for (pugi::xml_node child : N(fNode).children(key.c_str())) result.append(XmlNode(child.internal_object()));
  return result;
}

int XmlNode::ElementCount() const {
  int count = 0;
  for (pugi::xml_node child : N(fNode).children())
    if (child.type() == pugi::node_element) ++count;
  return count;
}

XmlNode XmlNode::Element(int Index) const {
  if (Index < 0) return {};
  // The index drops only at elements, since the kind is tested first. Among text, a, comment, b,
  // Element(1) lowers the index at a and returns b.
  for (pugi::xml_node child : N(fNode).children())
    if (child.type() == pugi::node_element && Index-- == 0) return XmlNode(child.internal_object());
  return {};
}

QList<XmlNode> XmlNode::ChildNodes() const {
  QList<XmlNode> result;
  for (pugi::xml_node child : N(fNode).children()) result.append(XmlNode(child.internal_object()));
  return result;
}

// Counts text, comments and CDATA too, so it can be true where ElementCount gives 0.
bool XmlNode::HasChildNodes() const { return bool(N(fNode).first_child()); }

XmlNode XmlNode::FirstChild(const QString& ElementName) const {
  return XmlNode(N(fNode).child(Utf8(ElementName).c_str()).internal_object());
}

XmlNode XmlNode::FindChild(const QString& ElementName, const QString& AttributeName,
                           const QString& AttributeValue) const {
  // The converted strings are kept in locals because pugixml receives bare pointers to them.
  const std::string n = Utf8(ElementName), a = Utf8(AttributeName), v = Utf8(AttributeValue);
  return XmlNode(N(fNode).find_child_by_attribute(n.c_str(), a.c_str(), v.c_str()).internal_object());
}

XmlNode XmlNode::AppendElement(const QString& ElementName) const {
  if (!fNode) return {};
  CheckName(ElementName);
  // Both checks come before the append, so an error leaves no nameless or second element behind.
  CheckSingleRoot(N(fNode));
  return XmlNode(N(fNode).append_child(Utf8(ElementName).c_str()).internal_object());
}

// Returns the first child of that name with its content untouched. On the document node an
// existing element of another name makes the append raise.
XmlNode XmlNode::EnsureElement(const QString& ElementName) const {
  XmlNode found = FirstChild(ElementName);
  return found ? found : AppendElement(ElementName);
}

XmlNode XmlNode::AppendText(const QString& Content) const {
  // XML allows no text outside the document element, so the document node is turned away along
  // with the null node.
  if (N(fNode).type() != pugi::node_element) return {};
  pugi::xml_node child = N(fNode).append_child(pugi::node_pcdata);
  child.set_value(Utf8(Content).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendCData(const QString& Content) const {
  if (N(fNode).type() != pugi::node_element) return {};
  pugi::xml_node child = N(fNode).append_child(pugi::node_cdata);
  child.set_value(Utf8(Content).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendComment(const QString& Content) const {
  // Needs no test for an element, as comments may also stand beside the document element. On a
  // null node the append fails and a null node is returned.
  pugi::xml_node child = N(fNode).append_child(pugi::node_comment);
  child.set_value(Utf8(Content).c_str());
  return XmlNode(child.internal_object());
}

XmlNode XmlNode::AppendCopy(const XmlNode& Source) const {
  if (!fNode || !Source.fNode) return {};
  // Copies the whole subtree, also from another document. Only an element can clash with an
  // existing document element; a comment may be added beside it.
  if (N(Source.fNode).type() == pugi::node_element) CheckSingleRoot(N(fNode));
  return XmlNode(N(fNode).append_copy(N(Source.fNode)).internal_object());
}

bool XmlNode::RemoveChild(const XmlNode& Child) const {
  if (!fNode || !Child.fNode) return false;
  // Gives false unless Child is a direct child of this node. On success its subtree is destroyed,
  // and handles into it become invalid.
  return N(fNode).remove_child(N(Child.fNode));
}

bool XmlNode::RemoveChild(const QString& ElementName) const {
  if (!fNode) return false;
  // Removes the first child of that name; later ones stay.
  return N(fNode).remove_child(Utf8(ElementName).c_str());
}

void XmlNode::RemoveChildren() const { N(fNode).remove_children(); }
void XmlNode::RemoveAttributes() const { N(fNode).remove_attributes(); }

void XmlNode::Clear() const {
  RemoveChildren();
  RemoveAttributes();
}

bool XmlNode::HasAttribute(const QString& AttributeName) const {
  return bool(N(fNode).attribute(Utf8(AttributeName).c_str()));
}

QStringList XmlNode::AttributeNames() const {
  QStringList names;
  for (pugi::xml_attribute a : N(fNode).attributes()) names.append(Utf8ToUnicode(a.name()));
  return names;
}

QString XmlNode::Attribute(const QString& AttributeName, const QString& DefaultValue) const {
  const pugi::xml_attribute a = N(fNode).attribute(Utf8(AttributeName).c_str());
  // The default stands in only for a missing attribute; one that is present but empty gives an
  // empty string.
  return a ? Utf8ToUnicode(a.value()) : DefaultValue;
}

void XmlNode::SetAttribute(const QString& AttributeName, const QString& AttributeValue) const {
  pugi::xml_node node = N(fNode);
  // Other kinds of node carry no attributes in pugixml, so the call is silently ignored for them.
  if (node.type() != pugi::node_element && node.type() != pugi::node_declaration) return;
  const std::string key = Utf8(AttributeName);
  pugi::xml_attribute a = node.attribute(key.c_str());
  if (!a) {
    // Only a new name needs the check; an existing attribute just gets its value replaced.
    CheckName(AttributeName);
    a = node.append_attribute(key.c_str());
  }
  a.set_value(Utf8(AttributeValue).c_str());
}

bool XmlNode::BoolAttribute(const QString& AttributeName, bool DefaultValue) const {
  const pugi::xml_attribute a = N(fNode).attribute(Utf8(AttributeName).c_str());
  if (!a) return DefaultValue;
  const QString text = Utf8ToUnicode(a.value()).trimmed();
  bool ok = false;
  // Numbers come first: "0" is false, while "1", "2" and "-1" are true. After that "true" and
  // "false" count in any letter case; anything else, such as "yes" or an empty value, gives the
  // default.
  const qlonglong number = text.toLongLong(&ok);
  if (ok) return number != 0;
  if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
  if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
  return DefaultValue;
}

void XmlNode::SetBoolAttribute(const QString& AttributeName, bool AttributeValue) const {
  SetAttribute(AttributeName, AttributeValue ? QStringLiteral("1") : QStringLiteral("0"));
}

int XmlNode::IntAttribute(const QString& AttributeName, int DefaultValue) const {
  const pugi::xml_attribute a = N(fNode).attribute(Utf8(AttributeName).c_str());
  if (!a) return DefaultValue;
  bool ok = false;
  // Base 10 is fixed, so "010" is 10 and "0x10" gives the default, as does a number beyond the int
  // range.
  const int value = Utf8ToUnicode(a.value()).trimmed().toInt(&ok, 10);
  return ok ? value : DefaultValue;
}

void XmlNode::SetIntAttribute(const QString& AttributeName, qint64 AttributeValue) const {
  SetAttribute(AttributeName, QString::number(AttributeValue));
}

bool XmlNode::RemoveAttribute(const QString& AttributeName) const {
  if (!fNode) return false;
  return N(fNode).remove_attribute(Utf8(AttributeName).c_str());
}

XmlDocument XmlNode::Clone() const {
  XmlDocument copy;
  const pugi::xml_node node = N(fNode);
  if (node.type() == pugi::node_document) {
    // pugixml does not insert a document node into another tree, so its children are copied one by
    // one, declaration included.
    for (pugi::xml_node child : node.children()) N(copy.Root().fNode).append_copy(child);
  } else if (node) {
    // A single node brings no declaration along, so the copy counts as UTF-8 whatever its source
    // declares. A null node leaves the copy empty.
    N(copy.Root().fNode).append_copy(node);
  }
  return copy;
}

// ---- XmlDocument -------------------------------------------------------------

XmlDocument::XmlDocument() : fDoc(std::make_unique<pugi::xml_document>()) {}

XmlDocument::XmlDocument(const QString& RootName, const QString& EncodingName) : XmlDocument() {
  // The encoding name is not checked here; SaveToBytes refuses an unsupported one.
  SetEncoding(EncodingName);
  Root().AppendElement(RootName);
}

// The tree stays where it is on the heap, so existing nodes remain valid under the new owner. The
// source is left without a tree: reading it gives empty results, and loading or SetEncoding gives
// it a new one.
XmlDocument::XmlDocument(XmlDocument&& Other) noexcept : fDoc(std::move(Other.fDoc)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& Other) noexcept {
  // The tree held before is destroyed here, and nodes that pointed into it become invalid.
  fDoc = std::move(Other.fDoc);
  return *this;
}

XmlDocument::~XmlDocument() = default;

// This is the document node, which holds the declaration, top-level comments and the document
// element; DocumentElement gives the element itself.
XmlNode XmlDocument::Root() const { return fDoc ? XmlNode(fDoc->internal_object()) : XmlNode(); }

XmlNode XmlDocument::DocumentElement() const {
  return fDoc ? XmlNode(fDoc->document_element().internal_object()) : XmlNode();
}

// The name is returned as it is spelled in the declaration; callers that compare it pass it
// through NormalEncoding.
QString XmlDocument::Encoding() const {
  if (!fDoc) return {};
  for (pugi::xml_node child : fDoc->children())
    if (child.type() == pugi::node_declaration) return Utf8ToUnicode(child.attribute("encoding").value());
  return {};
}

void XmlDocument::SetEncoding(const QString& EncodingName) {
  if (!fDoc) fDoc = std::make_unique<pugi::xml_document>();
  pugi::xml_node decl;
  for (pugi::xml_node child : fDoc->children())
    if (child.type() == pugi::node_declaration) decl = child;
  if (!decl) {
    // A declaration is valid only at the very start, hence prepended, and XML wants version ahead
    // of encoding, hence this order.
    decl = fDoc->prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
  }
  pugi::xml_attribute a = decl.attribute("encoding");
  if (!a) a = decl.append_attribute("encoding");
  // Changes only the declared name. Strings in the tree remain UTF-8; the name takes effect when
  // SaveToBytes picks the output encoding.
  a.set_value(Utf8(EncodingName).c_str());
}

namespace {

void Parse(pugi::xml_document& Doc, const char* Data, size_t Size, pugi::xml_encoding Encoding) {
  // load_buffer works on its own copy of the data, so callers may pass a temporary buffer.
  const pugi::xml_parse_result result = Doc.load_buffer(Data, Size, kParseFlags, Encoding);
  if (!result) {
    // After an error pugixml keeps what it had parsed so far; the reset drops that part. The
    // offset counts within the buffer given here, which for Windows-1251 input is the converted
    // UTF-8, not the caller's bytes.
    Doc.reset();
    throw EXmlError(Format("XML parse error: %s (offset %d)", result.description(), qint64(result.offset)));
  }
}

}  // namespace

void XmlDocument::LoadFromText(const QString& XmlText) {
  if (!fDoc) fDoc = std::make_unique<pugi::xml_document>();
  QByteArray utf8 = XmlText.toUtf8();
  if (utf8.startsWith("\xEF\xBB\xBF")) utf8.remove(0, 3);
  // The text is already decoded, so an encoding named in its declaration does not affect parsing.
  // It stays in the tree, though, and decides how SaveToBytes writes the document.
  Parse(*fDoc, utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
}

void XmlDocument::LoadFromBytes(const QByteArray& Bytes) {
  if (!fDoc) fDoc = std::make_unique<pugi::xml_document>();
  // Emptied up front, so that an encoding refused before parsing also leaves no old content
  // behind.
  fDoc->reset();
  const char* data = Bytes.constData();
  const qsizetype size = Bytes.size();
  // Compares by explicit length because some signatures contain zero bytes, at which a string
  // comparison would stop.
  auto starts = [&](const char* sig, qsizetype len) { return size >= len && memcmp(data, sig, size_t(len)) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    // The mark settles the encoding, so the declared name is not consulted on this path.
    Parse(*fDoc, data + 3, size_t(size - 3), pugi::encoding_utf8);
    return;
  }
  // UTF-16 and UTF-32, with a byte-order mark or recognisable by their '<':
  // pugixml detects and converts them itself.
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) || starts("\0\0\xFE\xFF", 4) || starts("<\0", 2) ||
      starts("\0<", 2) || starts("\0\0\0<", 4)) {
    Parse(*fDoc, data, size_t(size), pugi::encoding_auto);
    return;
  }
  const QString declared = NormalEncoding(DeclaredEncoding(data, size));
  const bool ansi = IsAnsiName(declared);
  if (ansi) {
    // pugixml has no Windows-1251 decoder, so the whole input is converted first and parsed as
    // UTF-8.
    const QByteArray utf8 = AnsiToUnicode(Bytes).toUtf8();
    Parse(*fDoc, utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
  } else if (IsUtf8Name(declared)) {
    Parse(*fDoc, data, size_t(size), pugi::encoding_utf8);
  } else {
    throw EXmlError(Format("Unsupported XML encoding \"%s\"", declared));
  }
  // The bytes were decoded by what we found at the very start; a declaration
  // the parser found elsewhere must not name something else.
  const QString parsed = NormalEncoding(Encoding());
  // A blank line before a declaration naming windows-1251 shows the case: DeclaredEncoding finds
  // nothing, the bytes are parsed as UTF-8, and the parsed name then disagrees.
  if (ansi ? !IsAnsiName(parsed) : !IsUtf8Name(parsed)) {
    fDoc->reset();
    throw EXmlError(Format("The XML declaration does not start the document or names an unsupported encoding \"%s\"", parsed));
  }
}

void XmlDocument::LoadFromFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Keeps the rule of the other loads: after a failure the previous content is gone.
    if (fDoc) fDoc->reset();
    throw EFOpenError(Format("Cannot open file \"%s\". %s", Path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got even when reading breaks off, so only the error state tells a
  // cut-off file from a complete one.
  if (file.error() != QFileDevice::NoError) {
    if (fDoc) fDoc->reset();
    throw EReadError(Format("Cannot read file \"%s\". %s", Path, file.errorString()));
  }
  LoadFromBytes(bytes);
}

namespace {

std::string Serialise(const pugi::xml_document& Doc, bool WithBom) {
  StringWriter writer;
  Doc.save(writer, kIndent, kSaveFlags | (WithBom ? pugi::format_write_bom : 0u), pugi::encoding_utf8);
  // Scanning byte by byte is sound for UTF-8, because bytes of multi-byte characters are all 0x80
  // or above and never equal a markup character.
  return EscapeMarkupCharacters(writer.fOut);
}

}  // namespace

QString XmlDocument::Text() const {
  if (!fDoc) return {};
  return QString::fromStdString(Serialise(*fDoc, false));
}

QByteArray XmlDocument::SaveToBytes(bool WithBom) const {
  if (!fDoc) return {};
  const QString encoding = NormalEncoding(Encoding());
  // WithBom has no effect here, as a byte-order mark belongs to Unicode encodings only.
  if (IsAnsiName(encoding)) return MarkupToAnsi(Text());
  if (!IsUtf8Name(encoding)) throw EXmlError(Format("Unsupported XML encoding \"%s\"", Encoding()));
  const std::string text = Serialise(*fDoc, WithBom);
  return QByteArray(text.data(), qsizetype(text.size()));
}

void XmlDocument::SaveToFile(const QString& Path, bool WithBom) const {
  // The bytes are complete before the file is touched, so an unsupported encoding or an unwritable
  // character leaves an existing file as it was.
  const QByteArray bytes = SaveToBytes(WithBom);
  WriteFileSafely(Path, bytes);
}

XmlDocument XmlDocument::Clone() const {
  XmlDocument copy;
  // Copies the whole tree, declaration included; nodes of the original do not refer to the copy.
  if (fDoc) copy.fDoc->reset(*fDoc);
  return copy;
}

void XmlDocument::Clear() {
  // The declaration goes as well, so Encoding is empty afterwards, and every node taken from this
  // document becomes invalid.
  if (fDoc) fDoc->reset();
}

bool IsSupportedXmlEncoding(const QString& Encoding) {
  const QString name = NormalEncoding(Encoding);
  // An empty name is accepted, as it stands for UTF-8. UTF-16 is not, although LoadFromBytes reads
  // it when it recognises the opening bytes.
  return IsUtf8Name(name) || IsAnsiName(name);
}

}  // namespace rtl
