/*
 * Checks how a variant is stored on an XML element and read back. A value goes through
 * XmlWriteVariant into one attribute whose name tells its kind: "null", "text" for strings,
 * "value" for the rest. XmlReadVariant then rebuilds it from those attributes, or from the
 * element's text. A last table feeds hand-written XML to the reader alone, for forms the writer
 * does not produce here.
 */
#include "table/xml_variant.h"

#include <gtest/gtest.h>

#include "rtl/date_time.h"
#include "rtl/xml_document.h"
#include "table/canonical_text.h"
#include "table/fixed/fixed.h"
#include "vyx_test.h"

using namespace table;

using rtl::Variant;
using rtl::XmlDocument;
using rtl::XmlNode;
using table::XmlReadVariant;
using table::XmlWriteVariant;

namespace {

// The element's attributes as "name=value;" in document order.
QString Attributes(const XmlNode& node) {
  QString out;
  for (const QString& name : node.AttributeNames()) out += name + QLatin1Char('=') + node.Attribute(name) + QLatin1Char(';');
  return out;
}

}  // namespace

TEST(XmlVariant, EachKindIsWrittenAndReadBack) {
  struct Case {
    const char* what;
    Variant value;
    const char* attributes;
  };
  // The string "123" goes to "text" and the integer 42 to "value", which is how a string of digits
  // stays a string. In the date, 45366 is the day and .5 half a day, hence noon; the fixed number
  // 1250 with 2 decimals is 12.50.
  const Case cases[] = {
      {"null", Variant::Null(), "null=1;"},
      {"string", Variant(QStringLiteral("OCBR")), "text=OCBR;"},
      {"numeric string", Variant(QStringLiteral("123")), "text=123;"},
      {"ansi string", Variant(QByteArray("ab")), "text=ab;"},
      {"integer", Variant(42), "value=42;"},
      {"float", Variant(12.5), "value=12.5;"},
      {"boolean", Variant(true), "value=1;"},
      {"date", Variant::FromDate(45366.5), "value=2024-03-15T12:00:00;"},
      {"fixed", Variant(table::TFixed(1250, 2)), "value=12.50;"},
  };
  for (const Case& c : cases) {
    XmlDocument doc(QStringLiteral("Param"));
    const XmlNode node = doc.DocumentElement();
    XmlWriteVariant(node, c.value);
    EXPECT_EQ(Attributes(node), QString::fromUtf8(c.attributes)) << c.what;
    // The default of -1 equals no case's value, so a read that fell back on it would fail below.
    const Variant back = XmlReadVariant(node, Variant(-1));
    // Read back as its canonical text: a Boolean returns as 1, a fixed-point
    // number with trailing zeros as the text it was written as.
    EXPECT_EQ(back.IsNull(), c.value.IsNull()) << c.what;
    if (c.value.IsStr()) EXPECT_TRUE(back.IsStr()) << c.what;
    EXPECT_EQ(table::VarToCanonicalText(back), table::VarToCanonicalText(c.value)) << c.what;
  }
}

TEST(XmlVariant, EmptyWritesNothingAndReadsTheDefault) {
  XmlDocument doc(QStringLiteral("Param"));
  const XmlNode node = doc.DocumentElement();
  XmlWriteVariant(node, Variant());
  EXPECT_TRUE(node.AttributeNames().isEmpty());
  EXPECT_EQ(XmlReadVariant(node, Variant(7)).ToInteger(), 7);
  EXPECT_TRUE(XmlReadVariant(node).IsEmpty());
  // A null node gives the default too, and the write to one further down must simply return.
  EXPECT_EQ(XmlReadVariant(XmlNode(), Variant(8)).ToInteger(), 8);
  XmlWriteVariant(XmlNode(), Variant(1));  // a missing node is ignored
}

TEST(XmlVariant, ReadsTheOlderForms) {
  struct Case {
    const char* xml;
    const char* expect;  // "null", or the text of the value read
    bool isText;
  };
  const Case cases[] = {
      {R"(<Param type="null"/>)", "null", false},
      {R"(<Param>5</Param>)", "5", false},
      {R"(<Param null="0" text="A"/>)", "A", true},
      {R"(<Param text="" value="5"/>)", "", true},  // "text" wins over "value"
      {R"(<Param value="7">5</Param>)", "7", false},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.LoadFromText(QString::fromUtf8(c.xml));
    const Variant v = XmlReadVariant(doc.DocumentElement());
    if (QLatin1String(c.expect) == QLatin1String("null")) {
      EXPECT_TRUE(v.IsNull()) << c.xml;
      // A null has no text to compare, so the checks below are skipped.
      continue;
    }
    EXPECT_EQ(v.IsStr(), c.isText) << c.xml;
    EXPECT_EQ(v.ToString(), QString::fromUtf8(c.expect)) << c.xml;
  }
}
