/*
 * Checks how settings are turned into XML elements and back: node copies, window bounds, markets,
 * string lists and published properties. Objects take part through PublishedProperties, which
 * gives the writer a getter, a setter or a nested object for each name; the writer makes one child
 * element of each, and the reader passes stored values back through the setters. Most checks
 * compare the exact element text, so a change of attribute names, order or indentation shows here.
 * Bounds and properties keep their current value where the XML has none, while a string list is
 * emptied.
 */
#include "foundation/settings/settings_xml_forms.h"

#include <gtest/gtest.h>

#include "foundation/style/color_schemes.h"
#include "foundation/text/string_list.h"
#include "foundation/qt_app_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "foundation/xml_test_helpers.h"

namespace foundation {
using rtl::XmlDocument;
using rtl::XmlNode;
using xml_test::ElementText;
using xml_test::ExpectWellFormed;
using xml_test::Parse;

namespace {

class SettingsXmlForms : public ::testing::Test {
protected:
  // Makes sure a Qt application object exists before each test body runs.
  void SetUp() override { EnsureQtApplication(); }
};

// Publishes a few properties of every kind the stored form knows.
class Sample : public IPublishedObject {
public:
  QString name = QStringLiteral("sample");
  int tag = 7;
  int a = 1;
  QString b = QStringLiteral("two");
  bool c = false;
  QString secret = QStringLiteral("kept");  // not published: no file may set it
  TZarelColors colors;

  // An entry holds a name, a getter, a setter and a nested object; scalar ones leave the object
  // null, and object ones leave both functions null. The functions capture this, so the list must
  // not outlive the sample. The kind of value the getter returns picks the attribute: the integer
  // A is written as value="1", while C returns a word and is written as text="False".
  QList<TPublishedProperty> PublishedProperties() override {
    return {
        {QStringLiteral("Name"), [this] { return rtl::Variant(name); }, [this](const rtl::Variant& v) { name = v.ToString(); }, nullptr},
        {QStringLiteral("Tag"), [this] { return rtl::Variant(tag); }, [this](const rtl::Variant& v) { tag = v.ToInteger(); }, nullptr},
        {QStringLiteral("A"), [this] { return rtl::Variant(a); }, [this](const rtl::Variant& v) { a = v.ToInteger(); }, nullptr},
        {QStringLiteral("B"), [this] { return rtl::Variant(b); }, [this](const rtl::Variant& v) { b = v.ToString(); }, nullptr},
        {QStringLiteral("C"), [this] { return rtl::Variant(c ? QStringLiteral("True") : QStringLiteral("False")); },
         [this](const rtl::Variant& v) { c = v.ToBoolean(); }, nullptr},
        {QStringLiteral("Colors"), nullptr, nullptr, &colors},
        {QStringLiteral("Empty"), nullptr, nullptr, nullptr},  // an object property holding no object
    };
  }
};

// A list that publishes one property of its own.
class PublishedList : public StringList, public IPublishedObject {
public:
  // The property works on the list itself, so reading it back changes how the list behaves and is
  // not just a stored flag.
  QList<TPublishedProperty> PublishedProperties() override {
    return {{QStringLiteral("Sorted"), [this] { return rtl::Variant(Sorted() ? QStringLiteral("True") : QStringLiteral("False")); },
             [this](const rtl::Variant& v) { SetSorted(v.ToBoolean()); }, nullptr}};
  }
};

}  // namespace

// ---- Node helpers ---------------------------------------------------------------

TEST_F(SettingsXmlForms, CloneCopiesTextOrTheWholeSubtree) {
  XmlDocument doc = Parse(R"(<Root><Leaf a="1">text</Leaf><Tree b="2"><X>1</X><Y><Z/></Y></Tree></Root>)");
  const XmlNode root = doc.DocumentElement();
  EXPECT_EQ(ElementText(XmlCloneNode(root.FirstChild(QStringLiteral("Leaf")))), QStringLiteral(R"(<Leaf a="1">text</Leaf>)"));
  const XmlDocument tree = XmlCloneNode(root.FirstChild(QStringLiteral("Tree")));
  // An element with children must come out the same as the node's own Clone, attributes and nested
  // levels included.
  EXPECT_EQ(ElementText(tree), ElementText(root.FirstChild(QStringLiteral("Tree")).Clone()));
  EXPECT_EQ(tree.DocumentElement().FirstChild(QStringLiteral("Y")).ElementCount(), 1);
  // A null node gives a document without a root element.
  EXPECT_TRUE(XmlCloneNode(XmlNode()).DocumentElement().IsNull());

  XmlDocument target = Parse("<Target keep=\"1\"><Old/></Target>");
  // Copies are added after what is already there: Old plus X and Y makes three. Only children are
  // taken, so the attribute b does not arrive and keep stays.
  XmlCopyChildren(root.FirstChild(QStringLiteral("Tree")), target.DocumentElement());
  EXPECT_EQ(target.DocumentElement().ElementCount(), 3);
  XmlRemoveChild(target.DocumentElement(), QStringLiteral("Old"));
  // Removing a name that does not exist changes nothing.
  XmlRemoveChild(target.DocumentElement(), QStringLiteral("Missing"));
  EXPECT_EQ(ElementText(target), QStringLiteral("<Target keep=\"1\">\n  <X>1</X>\n  <Y>\n    <Z />\n  </Y>\n</Target>"));
}

// ---- Bounds -----------------------------------------------------------------------

TEST_F(SettingsXmlForms, WritesBoundsWithAndWithoutThePosition) {
  // This QRect constructor takes the bottom right pixel as part of the rectangle, so the width is
  // 109 - 10 + 1 = 100 and the height is 69 - 20 + 1 = 50.
  const QRect r(QPoint(10, 20), QPoint(109, 69));  // left 10, top 20, right 110, bottom 70
  XmlDocument doc(QStringLiteral("Form"));
  XmlWriteBounds(doc.DocumentElement(), r, true);
  EXPECT_EQ(ElementText(doc), QStringLiteral(R"(<Form x="10" y="20" w="100" h="50" />)"));
  ExpectWellFormed(doc);

  XmlDocument sizeOnly(QStringLiteral("Form"));
  XmlWriteBounds(sizeOnly.DocumentElement(), r, false);
  EXPECT_EQ(ElementText(sizeOnly), QStringLiteral(R"(<Form w="100" h="50" />)"));

  QRect back(0, 0, 1, 1);
  XmlReadBounds(doc.DocumentElement(), back, true);
  EXPECT_EQ(back, r);
}

TEST_F(SettingsXmlForms, SnappedBoundsReachTheParentEdgeButNotBelowAQuarter) {
  struct Case {
    const char* xml;
    int parentEdge;  // the parent's right (or bottom) edge, relative to the window's left (top)
    QSize expect;
  };
  // Snapping stretches or shrinks the size to the parent's edge, but only when the result is more
  // than a quarter of the stored size. For a width of 100 the limit is 25: an edge at 26 gives 26,
  // while 25 and 20 keep 100. For a height of 40 the limit is 10, so 11 is taken and 10 is not.
  const Case cases[] = {
      {R"(<F w="100" h="40" snapright="1"/>)", 300, {300, 40}},
      {R"(<F w="100" h="40" snapright="1"/>)", 20, {100, 40}},
      {R"(<F w="100" h="40" snapright="1"/>)", 25, {100, 40}},
      {R"(<F w="100" h="40" snapright="1"/>)", 26, {26, 40}},
      {R"(<F w="100" h="40" snapright="0"/>)", 300, {100, 40}},
      {R"(<F w="100" h="40" snapbottom="1"/>)", 11, {100, 11}},
      {R"(<F w="100" h="40" snapbottom="1"/>)", 10, {100, 40}},
  };
  for (const Case& c : cases) {
    const XmlDocument doc = Parse(c.xml);
    QRect r(50, 60, 1, 1);
    // One is subtracted because the corner point is inclusive: with an edge of 300 the parent's
    // last column is 349, and columns 50 to 349 make 300.
    const QRect parent(QPoint(0, 0), QPoint(50 + c.parentEdge - 1, 60 + c.parentEdge - 1));
    XmlReadBounds(doc.DocumentElement(), r, false, &parent);
    // The position is not read here, and snapping moves only the far edge, so the top left corner
    // stays.
    EXPECT_EQ(r.topLeft(), QPoint(50, 60)) << c.xml << " " << c.parentEdge;
    EXPECT_EQ(r.size(), c.expect) << c.xml << " " << c.parentEdge;
  }
}

TEST_F(SettingsXmlForms, ReadBoundsKeepsWhatIsMissing) {
  const XmlDocument doc = Parse(R"(<F x="5" y="6" snapright="1"/>)");
  QRect r(10, 20, 30, 40);
  XmlReadBounds(doc.DocumentElement(), r, false);  // no parent: no snapping
  // Without the position flag x and y are ignored, and since w and h are missing the size stays as
  // well.
  EXPECT_EQ(r, QRect(10, 20, 30, 40));
  XmlReadBounds(doc.DocumentElement(), r, true);
  EXPECT_EQ(r, QRect(5, 6, 30, 40));
  // A null node counts as one with no attributes at all and leaves the rectangle alone.
  XmlReadBounds(XmlNode(), r, true);
  EXPECT_EQ(r, QRect(5, 6, 30, 40));
}

// A damaged file may carry any numbers: they wrap like the 32-bit fields they
// are, and never overflow.
TEST_F(SettingsXmlForms, ExtremeBoundsDoNotOverflow) {
  const XmlDocument doc = Parse(R"(<F x="2147483647" y="-2147483648" w="2147483647" h="-2147483648" snapright="1" snapbottom="1"/>)");
  QRect r;
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  const QRect parent(-2147483647 - 1, -2147483647 - 1, 10, 10);
  XmlReadBounds(doc.DocumentElement(), r, true, &parent);
  // The left edge is taken exactly as stored; it is the sums with the size that wrap. Writing the
  // result back must also get through, but the wrapped width itself is not fixed by this test.
  EXPECT_EQ(r.left(), 2147483647);
  XmlDocument out(QStringLiteral("F"));
  XmlWriteBounds(out.DocumentElement(), r, true);
  EXPECT_TRUE(out.DocumentElement().HasAttribute(QStringLiteral("w")));
}

// ---- Market ------------------------------------------------------------------------

TEST_F(SettingsXmlForms, MarketIsItsNameWithoutThePrefix) {
  XmlDocument doc(QStringLiteral("Action"));
  XmlWriteMarket(doc.DocumentElement(), table::mktFO);
  EXPECT_EQ(ElementText(doc), QStringLiteral(R"(<Action Market="FO" />)"));
  ExpectWellFormed(doc);
  // The fallback differs from the market written, so the result can only come from the attribute.
  EXPECT_EQ(XmlReadMarket(doc.DocumentElement(), table::mktAnything), table::mktFO);

  struct Case {
    const char* xml;
    table::TVyxMarketType expect;
  };
  // An unknown name, an empty one and a missing attribute all give the fallback passed by the
  // caller.
  const Case cases[] = {
      {R"(<A Market="Clearing"/>)", table::mktClearing},
      {R"(<A Market="Bonds"/>)", table::mktNone},
      {R"(<A Market=""/>)", table::mktNone},
      {R"(<A/>)", table::mktNone},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlReadMarket(Parse(c.xml).DocumentElement(), table::mktNone), c.expect) << c.xml;
  for (int i = 0; i < table::kMarketTypeCount; ++i) {
    const auto market = static_cast<table::TVyxMarketType>(i);
    // Writing again replaces the attribute on the same element, so one document serves the whole
    // loop.
    XmlWriteMarket(doc.DocumentElement(), market);
    EXPECT_EQ(XmlReadMarket(doc.DocumentElement(), table::mktNone), market) << i;
  }
}

// ---- String lists ------------------------------------------------------------------

TEST_F(SettingsXmlForms, StringListGoldenFormReadsBackEqual) {
  PublishedList list;
  for (const char* s : {"SECCODE", "<&\"'>", "LAST"}) list.Add(QString::fromUtf8(s));
  XmlDocument doc(QStringLiteral("Window"));
  XmlWriteStrings(doc.DocumentElement(), &list, QStringLiteral("Fields"), QStringLiteral("Field"));
  // The list's own properties come before its items. The apostrophe is left as it is in element
  // text, while the double quote is escaped.
  EXPECT_EQ(ElementText(doc), QStringLiteral("<Window>\n  <Fields>\n    <Sorted text=\"False\" />\n"
                                             "    <Field>SECCODE</Field>\n    <Field>&lt;&amp;&quot;'&gt;</Field>\n"
                                             "    <Field>LAST</Field>\n  </Fields>\n</Window>"));
  ExpectWellFormed(doc);

  PublishedList back;
  back.Add(QStringLiteral("stale"));
  int changes = 0;
  // Connected after the stale item is added, so only changes made by the read are counted.
  back.OnChange = [&changes](StringList&) { ++changes; };
  XmlReadStrings(doc.DocumentElement(), &back, QStringLiteral("Fields"), QStringLiteral("Field"));
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], list[i]);
  EXPECT_FALSE(back.Sorted());
  // Emptying the list, setting Sorted and adding three items must reach listeners as a single
  // change.
  EXPECT_EQ(changes, 1);  // one update bracket
}

TEST_F(SettingsXmlForms, EmptyListRemovesTheElementAndMissingElementEmptiesTheList) {
  XmlDocument doc = Parse("<Window><Fields><Field>A</Field></Fields><Other/></Window>");
  StringList empty;
  XmlWriteStrings(doc.DocumentElement(), &empty, QStringLiteral("Fields"), QStringLiteral("Field"));
  EXPECT_EQ(ElementText(doc), QStringLiteral("<Window>\n  <Other />\n</Window>"));
  // A null list is treated like an empty one and removes its element.
  XmlWriteStrings(doc.DocumentElement(), nullptr, QStringLiteral("Other"), QStringLiteral("Field"));
  EXPECT_EQ(doc.DocumentElement().ElementCount(), 0);

  StringList list;
  list.Add(QStringLiteral("stale"));
  // Fields was removed above, so the read finds no element and must still drop the stale item.
  XmlReadStrings(doc.DocumentElement(), &list, QStringLiteral("Fields"), QStringLiteral("Field"));
  EXPECT_EQ(list.Count(), 0);
}

// ---- Published properties ----------------------------------------------------------

// Nested objects are written whole too, so they lose their "Name" as well.
TEST_F(SettingsXmlForms, AllPropertiesLeaveOutNameAndTag) {
  Sample sample;
  // Available limits neither what is stored nor which colors appear: ForeColor is written below
  // although only zcvBackColor is listed.
  sample.colors.SetAvailable({zcvBackColor});
  sample.colors.SetName(QStringLiteral("Fixed"));
  XmlDocument doc(QStringLiteral("Sample"));
  // An empty name list writes everything published except Name and Tag. The property named Empty
  // holds no object and leaves no element, while the name given to the colors still shows up as
  // Caption.
  XmlWriteProperties(doc.DocumentElement(), &sample, QString());
  EXPECT_EQ(ElementText(doc),
            QStringLiteral("<Sample>\n  <A value=\"1\" />\n  <B text=\"two\" />\n  <C text=\"False\" />\n"
                           "  <Colors>\n    <Available text=\"zcvBackColor\" />\n    <BackColor value=\"0\" />\n"
                           "    <ForeColor value=\"0\" />\n    <Specified text=\"\" />\n"
                           "    <Caption text=\"Fixed\" />\n  </Colors>\n</Sample>"));
  ExpectWellFormed(doc);

  XmlDocument named(QStringLiteral("Sample"));
  named.DocumentElement().SetAttribute(QStringLiteral("old"), QStringLiteral("1"));
  // Name is written when it is asked for explicitly, and Missing is passed over without an error.
  // The old attribute is gone afterwards, so a write replaces the former content of the element.
  XmlWriteProperties(named.DocumentElement(), &sample, QStringLiteral("Name,B,Missing"));
  EXPECT_EQ(ElementText(named), QStringLiteral("<Sample>\n  <Name text=\"sample\" />\n  <B text=\"two\" />\n</Sample>"));
}

TEST_F(SettingsXmlForms, PropertiesReadBackEqual) {
  Sample sample;
  sample.a = 42;
  sample.b = QStringLiteral("123");  // a string that looks like a number stays a string
  sample.c = true;
  sample.colors.SetAvailable({zcvBackColor, zcvForeColor});
  // Setting a value also marks the color as specified, which is why Specified reads back with this
  // one color although two are available.
  sample.colors.SetValue(zcvBackColor, 0xFFFF0000);
  XmlDocument doc(QStringLiteral("Sample"));
  XmlWriteProperties(doc.DocumentElement(), &sample, QString());

  Sample back;
  XmlReadProperties(doc.DocumentElement(), &back, QString());
  EXPECT_EQ(back.a, 42);
  EXPECT_EQ(back.b, QStringLiteral("123"));
  EXPECT_TRUE(back.c);
  EXPECT_EQ(back.colors.Available(), sample.colors.Available());
  EXPECT_EQ(back.colors.Specified(), TZarelColorValues{zcvBackColor});
  EXPECT_EQ(back.colors.BackColor(), 0xFFFF0000u);
  EXPECT_EQ(back.name, QStringLiteral("sample"));  // not written, so not read
}

TEST_F(SettingsXmlForms, ReadsOnlyTheNamedPublishedProperties) {
  const char* xml = R"(<S><A value="5"/><B text="five"/><C text="True"/><Secret text="stolen"/><Name text="evil"/></S>)";
  struct Case {
    const char* names;
    int a;
    const char* b;
    bool c;
  };
  // The expected values show which properties were reached: anything not read keeps the sample's
  // defaults of 1, "two" and false. Secret stays out even when it is named, because only published
  // properties are looked up.
  const Case cases[] = {
      {"A,B", 5, "five", false},
      {"A, B", 5, "two", false},  // " B" names nothing
      {"C,Secret", 1, "two", true},
      {"", 5, "five", true},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that values read by an earlier case cannot pass for defaults.
    Sample sample;
    XmlReadProperties(Parse(xml).DocumentElement(), &sample, QString::fromLatin1(c.names));
    EXPECT_EQ(sample.a, c.a) << c.names;
    EXPECT_EQ(sample.b, QString::fromLatin1(c.b)) << c.names;
    EXPECT_EQ(sample.c, c.c) << c.names;
    EXPECT_EQ(sample.secret, QStringLiteral("kept")) << c.names;
  }
  Sample all;
  XmlReadProperties(Parse(xml).DocumentElement(), &all, QString());
  EXPECT_EQ(all.name, QStringLiteral("evil"));  // Name is published, so reading all takes it
}

TEST_F(SettingsXmlForms, ValueThePropertyCannotTakeRaises) {
  Sample sample;
  EXPECT_THROW(XmlReadProperties(Parse(R"(<S><A text="many"/></S>)").DocumentElement(), &sample, QString()),
               rtl::Exception);
  // The error arises inside the nested colors object and must pass through the outer read to the
  // caller.
  EXPECT_THROW(XmlReadProperties(Parse(R"(<S><Colors><Specified text="zcvGlow"/></Colors></S>)").DocumentElement(),
                                 &sample, QString()),
               rtl::EConvertError);
  // An element without a value re-reads the current one.
  XmlReadProperties(Parse(R"(<S><A/></S>)").DocumentElement(), &sample, QString());
  // Still the default, so the failed read of "many" above did not change the property either.
  EXPECT_EQ(sample.a, 1);
}

}  // namespace foundation
