/*
 * Checks the XML document and node classes mainly by round trips: a document is built or loaded,
 * written to bytes or text, read again and compared. One tricky string with markup, Cyrillic and
 * characters foreign to Windows-1251 runs through the encoding tests by way of shared helpers.
 * Other tests cover refused input, null node handles, typed values and deep copies. When xmllint
 * is installed, the written bytes are also judged by that independent parser.
 */
#include "rtl/xml_document.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using rtl::XmlDocument;
using rtl::XmlNode;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with expected content then
// fails.
QByteArray ReadFile(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is flushed and closed when f goes out of scope, so the bytes are on disk once this
// returns. A failed assertion records the failure and leaves only this helper, not the test that
// called it.
void WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

// Runs xmllint --noout on the bytes; empty when it accepts them, its complaint otherwise.
QString XmlLintComplaint(const QByteArray& Bytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.xml");
  WriteAll(path, Bytes);
  QProcess lint;
  lint.start("xmllint", {"--noout", path});
  // The limit is in milliseconds, so a hanging tool is waited on for at most 30 seconds.
  lint.waitForFinished(30000);
  // A crash can leave an exit code of 0, so the way the process ended is checked as well.
  if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0) return {};
  return QString::fromLocal8Bit(lint.readAllStandardError());
}

bool HaveXmlLint() { return !QStandardPaths::findExecutable("xmllint").isEmpty(); }

// Text that every encoding has to carry: markup characters, Cyrillic, a
// character outside Windows-1251 and one outside the basic plane.
const QString kTricky = QStringLiteral("Цена & <\"кавычки\"> 'x' € 日 😀");

// Puts the same text into an attribute, an element and a CDATA section, which follow different
// escaping rules. Element and attribute names are Cyrillic too, so names pass through the encoder
// as well.
XmlDocument TrickyDocument(const QString& Encoding) {
  XmlDocument doc("Документ", Encoding);
  XmlNode root = doc.DocumentElement();
  root.SetAttribute("Имя", kTricky);
  root.AppendElement("Text").SetText(kTricky);
  // The text contains the very sequence that ends a CDATA section. Writing it unchanged would
  // close the section early and leave "tail" outside.
  root.AppendElement("Data").AppendCData(kTricky + "]]>tail");
  root.AppendComment(QStringLiteral("примечание"));
  return doc;
}

// The counterpart of TrickyDocument. Text of the Data element must come back as one string even
// when the writer had to split its section.
void ExpectTrickyContent(const XmlDocument& Doc) {
  const XmlNode root = Doc.DocumentElement();
  EXPECT_EQ(root.Name(), QStringLiteral("Документ"));
  EXPECT_EQ(root.Attribute("Имя"), kTricky);
  EXPECT_EQ(root.FirstChild("Text").Text(), kTricky);
  EXPECT_EQ(root.FirstChild("Data").Text(), kTricky + "]]>tail");
}

// The document read from the bytes it writes.
XmlDocument ReadBack(const XmlDocument& Doc) {
  XmlDocument back;
  back.LoadFromBytes(Doc.SaveToBytes());
  return back;
}

}  // namespace

// The default encoding appears in the text form too, and an element without content is written in
// its short form.
TEST(XmlDocument, NewDocumentDeclaresVersionAndWindows1251) {
  XmlDocument doc("Params");
  EXPECT_EQ(doc.Encoding(), QString("windows-1251"));
  EXPECT_EQ(doc.DocumentElement().Name(), QString("Params"));
  EXPECT_EQ(doc.Text(), QString("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Params />\n"));
}

TEST(XmlDocument, BytesFollowTheDeclaredEncoding) {
  // The field price holds the bytes of one Cyrillic word from the test string: four bytes in
  // Windows-1251, eight in UTF-8. Finding them shows that the bytes follow the encoding the
  // declaration names.
  struct Case { const char* encoding; bool bom; QByteArray price; QByteArray head; };
  const Case cases[] = {
      {"windows-1251", false, "\xD6\xE5\xED\xE0", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"},
      {"UTF-8", false, "\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"UTF-8", true, "\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  for (const auto& c : cases) {
    const XmlDocument doc = TrickyDocument(c.encoding);
    const QByteArray bytes = doc.SaveToBytes(c.bom);
    EXPECT_TRUE(bytes.startsWith(c.head)) << c.encoding << ' ' << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains(c.price)) << c.encoding;
    XmlDocument back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Encoding(), QString(c.encoding));
    ExpectTrickyContent(back);
    // Writing the reloaded document must give the same bytes, so repeated saving does not alter a
    // file.
    EXPECT_EQ(back.SaveToBytes(c.bom), bytes) << c.encoding;
  }
}

TEST(XmlDocument, Windows1251KeepsForeignCharactersAsReferences) {
  const QByteArray bytes = TrickyDocument("windows-1251").SaveToBytes();
  // Nothing was replaced by '?': the characters the code page lacks travel as
  // references, also out of a CDATA section, and the comment is plain 1251.
  EXPECT_TRUE(bytes.contains("&#26085;")) << bytes.toStdString();
  // A character outside the basic plane takes two UTF-16 units in a QString, but has to give one
  // reference with the full code point, not one for each unit.
  EXPECT_TRUE(bytes.contains("&#128512;"));
  // References are not recognised inside CDATA, so the section is closed, the reference written
  // and a new section opened.
  EXPECT_TRUE(bytes.contains("]]>&#26085;<![CDATA["));
  EXPECT_TRUE(bytes.contains("<!--\xEF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5-->"));
  // The declaration itself contains '?', so a bare search would always succeed. A replaced
  // character in the test string would be followed by a blank, and that pair is searched for.
  EXPECT_FALSE(bytes.contains('?' + QByteArray(" ")));
}

TEST(XmlDocument, NameOutsideWindows1251IsRefusedNotMangled) {
  XmlDocument doc("root");
  doc.DocumentElement().AppendElement(QStringLiteral("日本"));
  // A name cannot contain character references, so unlike text it has no way to carry these
  // characters in Windows-1251.
  EXPECT_THROW(doc.SaveToBytes(), rtl::EXmlError);
  // The failed save left the document usable; with an encoding that has the characters, the same
  // tree can be written.
  doc.SetEncoding("UTF-8");
  const XmlDocument back = ReadBack(doc);
  EXPECT_TRUE(back.DocumentElement().FirstChild(QStringLiteral("日本")));
}

TEST(XmlDocument, ReadingHonoursByteOrderMarkThenDeclaration) {
  const QString word = QStringLiteral("Цена");
  struct Case { const char* what; QByteArray bytes; };
  QByteArray utf16("\xFF\xFE", 2);
  const QString text16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + word + "</r>";
  // Length is in bytes, two for each UTF-16 unit. The units are in the machine's own order, which
  // agrees with the FF FE mark on a little-endian host.
  utf16.append(reinterpret_cast<const char*>(text16.utf16()), text16.size() * 2);
  // The mark wins over the declaration, then the declaration counts, and without either the bytes
  // are UTF-8. In the last row a search for the bare word "encoding" would stop inside
  // "myencoding" and pick UTF-8, for which the bytes D6 E5 ED E0 are not valid.
  const Case cases[] = {
      {"1251 declared", "<?xml version='1.0' encoding='Windows-1251'?><r>\xD6\xE5\xED\xE0</r>"},
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0</r>"},
      {"no declaration", "<r>\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0</r>"},
      {"BOM beats 1251 declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0</r>"},
      {"UTF-16 with BOM", utf16},
      {"look-alike pseudo-attribute first", "<?xml version=\"1.0\" myencoding=\"utf-8\" encoding=\"windows-1251\"?><r>\xD6\xE5\xED\xE0</r>"},
  };
  for (const auto& c : cases) {
    XmlDocument doc;
    ASSERT_NO_THROW(doc.LoadFromBytes(c.bytes)) << c.what;
    EXPECT_EQ(doc.DocumentElement().Text(), word) << c.what;
  }
}

TEST(XmlDocument, DeclarationThatDoesNotOpenTheBytesIsRefused) {
  // The bytes were decoded as UTF-8, so a later declaration naming
  // windows-1251 would have the document misread.
  XmlDocument doc;
  // The leading blank keeps the declaration from being the first thing in the bytes.
  EXPECT_THROW(doc.LoadFromBytes(" <?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xD6</r>"), rtl::EXmlError);
  EXPECT_TRUE(doc.DocumentElement().IsNull());
}

TEST(XmlDocument, UnsupportedEncodingIsAClearError) {
  XmlDocument doc;
  try {
    doc.LoadFromBytes("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r/>");
    FAIL() << "loaded";
  } catch (const rtl::EXmlError& e) {
    EXPECT_TRUE(e.Message().contains("KOI8-R", Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  // Creating a document with this encoding is accepted; the error comes when bytes are needed.
  XmlDocument out("r", "KOI8-R");
  EXPECT_THROW(out.SaveToBytes(), rtl::EXmlError);
}

TEST(XmlDocument, MalformedInputGivesErrorAndEmptyDocument) {
  // Besides broken tags, these cover input with nothing to parse: no bytes, only blanks, a
  // declaration without a root element, and a lone byte-order mark.
  const char* cases[] = {"", "   ", "not xml", "<a>", "<a></b>", "<?xml version=\"1.0\"?>",
                         "<a>&#xZZ;</a", "\xEF\xBB\xBF"};
  for (const char* text : cases) {
    // Starts with a root element, so the check for a null one shows that a failed load also
    // discards the earlier content.
    XmlDocument doc("old");
    EXPECT_THROW(doc.LoadFromBytes(QByteArray(text)), rtl::EXmlError) << text;
    EXPECT_TRUE(doc.DocumentElement().IsNull()) << text;
    XmlDocument fromText("old");
    EXPECT_THROW(fromText.LoadFromText(QString::fromUtf8(text)), rtl::EXmlError) << text;
    EXPECT_TRUE(fromText.DocumentElement().IsNull()) << text;
  }
}

TEST(XmlDocument, ExternalAndInternalEntitiesAreNeverExpanded) {
  QTemporaryDir dir;
  const QString secretPath = dir.filePath("secret.txt");
  WriteAll(secretPath, "TOPSECRET");
  // One entity points to a file and one repeats another ten times, which would expand to 100
  // letters. Both are used in text, and the external one also in an attribute, since these are
  // read by different paths.
  const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n"
                          "<!ENTITY xxe SYSTEM \"file://" + secretPath.toUtf8() + "\">\n"
                          "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                          "]>\n<r at=\"&xxe;\">&xxe;|&b;</r>";
  XmlDocument doc;
  // The document type is tolerated, not refused: loading succeeds and only the expansion is left
  // out.
  ASSERT_NO_THROW(doc.LoadFromBytes(text));
  const QString content = doc.DocumentElement().Text() + doc.DocumentElement().Attribute("at");
  EXPECT_FALSE(content.contains("TOPSECRET"));
  EXPECT_FALSE(content.contains("aaaaaaaaaa"));
  // The written form is searched too, because content could be kept in the tree without showing in
  // Text or Attribute.
  EXPECT_FALSE(doc.Text().contains("TOPSECRET"));
  EXPECT_FALSE(doc.Text().contains("DOCTYPE"));
}

TEST(XmlDocument, ChildrenByNameEnsureAppendRemove) {
  XmlDocument doc("root", "UTF-8");
  XmlNode root = doc.DocumentElement();
  root.AppendElement("a").SetAttribute("n", "1");
  root.AppendElement("b");
  root.AppendElement("a").SetAttribute("n", "2");
  root.AppendText("loose");

  EXPECT_EQ(root.Elements("a").size(), 2);
  // The loose text is a child node but not an element, so it is not counted.
  EXPECT_EQ(root.ElementCount(), 3);
  EXPECT_EQ(root.Element(1).Name(), QString("b"));
  // An index past the end gives a null handle instead of an error.
  EXPECT_TRUE(root.Element(3).IsNull());
  EXPECT_EQ(root.EnsureElement("a").Attribute("n"), QString("1"));  // the first, not a new one
  // Handles compare equal when they refer to the same node, not when the content is alike.
  EXPECT_EQ(root.FindChild("a", "n", "2"), root.Elements("a")[1]);
  EXPECT_TRUE(root.FindChild("a", "n", "3").IsNull());
  XmlNode c = root.EnsureElement("c");
  EXPECT_EQ(root.ElementCount(), 4);
  EXPECT_EQ(c.Parent(), root);

  // The explicit QString selects removal by name; the overload used further down takes a node.
  EXPECT_TRUE(root.RemoveChild(QString("a")));  // only the first
  ASSERT_EQ(root.Elements("a").size(), 1);
  EXPECT_EQ(root.FirstChild("a").Attribute("n"), QString("2"));
  EXPECT_FALSE(root.RemoveChild(QString("zzz")));
  EXPECT_TRUE(root.RemoveChild(c));
  EXPECT_EQ(root.Text(), QString("loose"));

  root.SetAttribute("x", "1");
  // Removes the content but keeps the attributes, whereas Clear below removes both.
  root.RemoveChildren();
  EXPECT_FALSE(root.HasChildNodes());
  EXPECT_TRUE(root.HasAttribute("x"));
  root.AppendElement("y");
  root.Clear();
  EXPECT_FALSE(root.HasChildNodes());
  EXPECT_TRUE(root.AttributeNames().isEmpty());
}

TEST(XmlDocument, NullHandlesReadNothingAndIgnoreChanges) {
  XmlDocument doc("root");
  // Looking for a child of a missing node is allowed and gives another null handle, so a chain of
  // lookups needs only one check at its end.
  XmlNode missing = doc.DocumentElement().FirstChild("none").FirstChild("deeper");
  EXPECT_TRUE(missing.IsNull());
  EXPECT_EQ(missing.Text(), QString());
  EXPECT_EQ(missing.Attribute("a", "def"), QString("def"));
  EXPECT_TRUE(missing.BoolAttribute("a", true));
  EXPECT_EQ(missing.IntAttribute("a", 7), 7);
  EXPECT_TRUE(missing.AppendElement("x").IsNull());
  missing.SetAttribute("a", "b");
  missing.SetText("t");
  EXPECT_TRUE(missing.Elements().isEmpty());
  // Comparing with a fresh document shows that the ignored writes did not land anywhere else in
  // the tree.
  EXPECT_EQ(doc.Text(), XmlDocument("root").Text());
}

TEST(XmlDocument, MarkupCharactersAreReferencesInTextAndAttributes) {
  XmlDocument doc("r", "UTF-8");
  XmlNode e = doc.DocumentElement().AppendElement("e");
  e.SetAttribute("a", "x>\"y<&'");
  e.SetText("a\"b>c<d&'");
  e.AppendCData("\"raw\" > kept");
  e.AppendComment(" a \"quote\" > ");
  // The apostrophe stays as it is because attributes are written in double quotes. CDATA and
  // comment content is left raw, since a reference there would be read as plain characters.
  EXPECT_EQ(doc.Text(), QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n"
                                "  <e a=\"x&gt;&quot;y&lt;&amp;'\">a&quot;b&gt;c&lt;d&amp;'<![CDATA[\"raw\" > kept]]>"
                                "<!-- a \"quote\" > -->\n  </e>\n</r>\n"));
  const XmlDocument back = ReadBack(doc);
  EXPECT_EQ(back.DocumentElement().FirstChild("e").Attribute("a"), QString("x>\"y<&'"));
  // The writer puts a line break before the closing tag, and that blank run is not part of the
  // text read back.
  EXPECT_EQ(back.DocumentElement().FirstChild("e").Text(), QString("a\"b>c<d&'\"raw\" > kept"));
}

TEST(XmlDocument, CommentsStartingWithMarkupReadBack) {
  // A comment whose text starts with '>' or '->' makes its opener look like "-->".
  for (const char* encoding : {"UTF-8", "windows-1251"}) {
    SCOPED_TRACE(encoding);
    XmlDocument doc;
    // The search for the end of a comment has to begin after the four characters of its opener.
    // Otherwise "<!-->" would count as a whole comment, and the quote that follows would be taken
    // for markup.
    doc.LoadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding +
                      "\"?><!--><'--><r a=\"v\"><!---> \"x\" >--></r>");
    const XmlDocument back = ReadBack(doc);
    // The declaration is a node of its own at index 0, so the comment is at index 1.
    EXPECT_EQ(back.Root().ChildNodes()[1].Text(), QString("><'"));
    EXPECT_EQ(back.DocumentElement().Attribute("a"), QString("v"));
    EXPECT_EQ(back.DocumentElement().ChildNodes()[0].Text(), QString("-> \"x\" >"));
  }
}

TEST(XmlDocument, ValuesStartingWithAByteOrderMarkKeepIt) {
  // U+FEFF inside a value is a character like any other: only a file's first
  // bytes are a byte-order mark.
  const QString value = QString(QChar(0xFEFF)) + QChar(0xFEFF) + "x";
  for (const char* encoding : {"UTF-8", "windows-1251"}) {
    SCOPED_TRACE(encoding);
    XmlDocument doc("root", encoding);
    // Windows-1251 has no U+FEFF, so in that encoding the two marks have to travel as references,
    // while UTF-8 carries them directly.
    doc.DocumentElement().SetAttribute("a", value);
    doc.DocumentElement().AppendElement("e").SetText(value);
    const XmlDocument back = ReadBack(doc);
    EXPECT_EQ(back.DocumentElement().Attribute("a"), value);
    EXPECT_EQ(back.DocumentElement().ChildNodes()[0].Text(), value);
  }
}

TEST(XmlDocument, DeclarationValuesHoldingTheInstructionEndReadBack) {
  // pugixml ends a declaration at its first "?>" and reads it as a tag, so a
  // value can come to hold "?>"; "<?XmL" is a declaration too.
  for (const char* encoding : {"UTF-8", "windows-1251"}) {
    SCOPED_TRACE(encoding);
    XmlDocument doc;
    doc.LoadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding +
                      "\" a='x?>y?>z'/><r/><?XmL b='?>?>'/>");
    const QList<XmlNode> top = doc.Root().ChildNodes();
    ASSERT_EQ(top.size(), 3);
    // Confirms that the loaded values really hold the sequence; without it the round trip below
    // would prove nothing.
    ASSERT_TRUE(top[0].Attribute("a").contains("?>"));
    ASSERT_TRUE(top[2].Attribute("b").contains("?>"));
    const XmlDocument back = ReadBack(doc);
    EXPECT_EQ(back.Root().ChildNodes()[0].Attribute("a"), top[0].Attribute("a"));
    EXPECT_EQ(back.Root().ChildNodes()[2].Attribute("b"), top[2].Attribute("b"));
  }
}

TEST(XmlDocument, TextAndCDataNodes) {
  XmlDocument doc("root", "UTF-8");
  XmlNode e = doc.DocumentElement().AppendElement("e");
  e.AppendText("a<b");
  e.AppendCData("c&d");
  // Text joins plain text and CDATA in document order, though they stay separate nodes.
  EXPECT_EQ(e.Text(), QString("a<bc&d"));
  EXPECT_TRUE(doc.Text().contains("<![CDATA[c&d]]>"));
  EXPECT_EQ(e.ChildNodes().size(), 2);
  EXPECT_EQ(e.ChildNodes()[1].Kind(), rtl::XmlNodeKind::CData);

  e.AppendElement("inner");
  e.SetText("only");  // replaces every child
  EXPECT_EQ(e.ChildNodes().size(), 1);
  EXPECT_EQ(e.Text(), QString("only"));
  // An empty value removes the children and leaves no empty text node behind.
  e.SetText(QString());
  EXPECT_FALSE(e.HasChildNodes());
}

TEST(XmlDocument, TypedValuesUseTheSettingsFormsWhateverTheLocale) {
  rtl::TFormatSettings comma = rtl::TFormatSettings::Invariant();
  // With a comma active, -1.5 and 12.5 must still be written with a point, so files do not depend
  // on the user's settings.
  comma.DecimalSeparator = u',';
  rtl::ScopedFormatSettings scoped(comma);
  XmlDocument doc("root");
  XmlNode e = doc.DocumentElement().AppendElement("v");
  struct Case { rtl::Variant value; const char* text; };
  // A time without a date falls on day zero, which is 1899-12-30. Null has a marker of its own, so
  // it can be told from Empty, which is written as no text.
  const Case cases[] = {
      {rtl::Variant(true), "1"},
      {rtl::Variant(false), "0"},
      {rtl::Variant(42), "42"},
      {rtl::Variant(-1.5), "-1.5"},
      {rtl::Variant(rtl::Currency::FromScaled(125000)), "12.5"},
      {rtl::Variant::FromDate(rtl::EncodeDate(2024, 3, 9) + rtl::EncodeTime(7, 5, 3, 0)), "2024-03-09T07:05:03"},
      {rtl::Variant::FromDate(rtl::EncodeTime(17, 0, 0, 0)), "1899-12-30T17:00:00"},
      {rtl::Variant::Null(), "{{null}}"},
      {rtl::Variant(QStringLiteral("текст")), "текст"},
      {rtl::Variant(), ""},
  };
  for (const auto& c : cases) {
    e.SetValue(c.value);
    EXPECT_EQ(e.Text(), QString::fromUtf8(c.text)) << c.text;
  }
  e.SetText("{{null}}");
  EXPECT_TRUE(e.Value().IsNull());
  e.SetText("11");
  EXPECT_EQ(e.Value().ToInteger(), 11);
  // A null handle gives Empty rather than Null; Null is kept for the marker text.
  EXPECT_TRUE(XmlNode().Value().IsEmpty());
}

TEST(XmlDocument, BooleanAttributesWriteOneAndZero) {
  XmlDocument doc("root");
  XmlNode e = doc.DocumentElement();
  e.SetBoolAttribute("t", true);
  e.SetBoolAttribute("f", false);
  EXPECT_EQ(e.Attribute("t"), QString("1"));
  EXPECT_EQ(e.Attribute("f"), QString("0"));

  struct Case { const char* text; bool defaultValue; bool expect; };
  // Blanks and letter case do not matter, and any non-zero whole number is true, such as -5. Text
  // that is neither gives the default: "yes" appears with both defaults to show that it is not
  // simply read as false.
  const Case cases[] = {{"1", false, true},     {"0", true, false},     {"TRUE", false, true}, {"false", true, false},
                        {" 1 ", false, true},   {"-5", false, true},    {"yes", false, false}, {"yes", true, true},
                        {"", true, true},       {"1.5", false, false}};
  for (const auto& c : cases) {
    e.SetAttribute("b", c.text);
    EXPECT_EQ(e.BoolAttribute("b", c.defaultValue), c.expect) << c.text;
  }
  EXPECT_FALSE(e.BoolAttribute("absent", false));
}

TEST(XmlDocument, IntegerAttributesWithDefault) {
  XmlDocument doc("root");
  XmlNode e = doc.DocumentElement();
  e.SetIntAttribute("w", -100);
  EXPECT_EQ(e.Attribute("w"), QString("-100"));
  struct Case { const char* text; int expect; };
  // The value 99 is the default and is none of the valid results, so it marks a refused text.
  // 2147483648 is one above the largest int and gives the default instead of wrapping; exponents
  // and hexadecimal are refused as well.
  const Case cases[] = {{"42", 42}, {" -7 ", -7}, {"+3", 3}, {"2147483647", 2147483647},
                        {"2147483648", 99}, {"1e3", 99}, {"0x10", 99}, {"", 99}, {"abc", 99}};
  for (const auto& c : cases) {
    e.SetAttribute("i", c.text);
    EXPECT_EQ(e.IntAttribute("i", 99), c.expect) << c.text;
  }
  EXPECT_EQ(e.IntAttribute("absent", 5), 5);
}

TEST(XmlDocument, CloneAndCopyAreDeepAndIndependent) {
  XmlDocument source("root", "UTF-8");
  XmlNode item = source.DocumentElement().AppendElement("Item");
  item.SetAttribute("Name", "a");
  item.AppendElement("Child").SetText("text");

  // Cloning an element gives a document of its own with that element as the root, while cloning
  // the document also keeps its encoding.
  XmlDocument clone = item.Clone();
  XmlDocument whole = source.Clone();
  XmlDocument target("other", "UTF-8");
  XmlNode copy = target.DocumentElement().AppendCopy(item);

  // The source changes only after the three copies exist; a copy still sharing nodes with it would
  // show "changed".
  item.SetAttribute("Name", "changed");
  item.FirstChild("Child").SetText("changed");
  for (const XmlNode& n : {clone.DocumentElement(), copy, whole.DocumentElement().FirstChild("Item")}) {
    EXPECT_EQ(n.Attribute("Name"), QString("a"));
    EXPECT_EQ(n.FirstChild("Child").Text(), QString("text"));
  }
  EXPECT_EQ(whole.Encoding(), QString("UTF-8"));
}

TEST(XmlDocument, RefusesWhatCouldNotBeReadBack) {
  XmlDocument doc("root");
  // A document may have only one root element, so adding another is refused at once rather than
  // when saving.
  EXPECT_THROW(doc.Root().AppendElement("second"), rtl::EXmlError);
  EXPECT_THROW(doc.Root().AppendCopy(doc.DocumentElement()), rtl::EXmlError);
  // A name must not be empty, start with a digit or hyphen, or contain blanks or markup.
  for (const char* name : {"", "1a", "a b", "a<b", "-x"})
    EXPECT_THROW(doc.DocumentElement().AppendElement(name), rtl::EXmlError) << name;
  EXPECT_THROW(doc.DocumentElement().SetAttribute("a b", "x"), rtl::EXmlError);
  EXPECT_NO_THROW(doc.DocumentElement().AppendElement(QStringLiteral("Имя.с-точкой_1")));
}

TEST(XmlDocument, FilesRoundTripAndMissingFileIsOpenError) {
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.xml");
  TrickyDocument("windows-1251").SaveToFile(path);
  XmlDocument back;
  back.LoadFromFile(path);
  ExpectTrickyContent(back);
  // Saving to a file writes the same bytes as SaveToBytes, and building the document twice gives
  // the same result.
  EXPECT_EQ(ReadFile(path), TrickyDocument("windows-1251").SaveToBytes());
  EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.xml")), rtl::EFOpenError);
  // A failed open empties the document too, so content from the earlier load cannot be mistaken
  // for the missing file.
  EXPECT_TRUE(back.DocumentElement().IsNull());
  EXPECT_THROW(TrickyDocument("UTF-8").SaveToFile(dir.filePath("no/such/dir/doc.xml")), rtl::EFCreateError);
}

TEST(XmlDocument, TextFormLoadsBackIgnoringTheDeclaredBytes) {
  // The text form is already characters: its declaration names the encoding
  // for when it is written to a file, and does not change how it is read.
  const XmlDocument doc = TrickyDocument("windows-1251");
  XmlDocument back;
  back.LoadFromText(doc.Text());
  ExpectTrickyContent(back);
  // The encoding name is kept from the text, so a later save still writes Windows-1251.
  EXPECT_EQ(back.Encoding(), QString("windows-1251"));
}

TEST(XmlDocument, WrittenDocumentsPassXmlLint) {
  if (!HaveXmlLint()) GTEST_SKIP() << "xmllint is not installed; install libxml2-utils to run this check";
  for (const char* encoding : {"windows-1251", "UTF-8"}) {
    for (bool bom : {false, true}) {
      // The byte-order mark is a UTF-8 form here and would contradict a Windows-1251 declaration.
      if (bom && QString(encoding) != "UTF-8") continue;
      const QByteArray bytes = TrickyDocument(encoding).SaveToBytes(bom);
      EXPECT_EQ(XmlLintComplaint(bytes), QString()) << encoding << ' ' << bytes.toStdString();
    }
  }
}
