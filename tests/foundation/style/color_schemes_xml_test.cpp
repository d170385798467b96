/*
 * Checks how style sets and colour items are written to XML and read back. The style set's own
 * colour and font become direct children, its published colour items go under "Extent" and its
 * named items under "Items". Colours that are not specified are left out, so reading has to give a
 * meaning to a missing element, and that meaning differs from place to place. Reading fills
 * existing objects: the items must be in the style set beforehand, as none are created.
 */
#include "foundation/style/color_schemes_xml.h"

#include <gtest/gtest.h>

#include "foundation/style/color_schemes.h"
#include "foundation/qt_app_helpers.h"
#include "rtl/xml_document.h"
#include "vyx_test.h"
#include "foundation/xml_test_helpers.h"

namespace foundation {
using rtl::XmlDocument;
using rtl::XmlNode;
using xml_test::ElementText;
using xml_test::ExpectWellFormed;
using xml_test::Parse;

namespace {

class ColorSchemesXml : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApplication(); }
};

// Grid-like styles: two colour-item properties besides the items.
class GridStyles : public TZarelSimpleStyles {
public:
  GridStyles() {
    // Without this both properties would refuse their colours, whether set by a test or read from
    // XML.
    for (TZarelColors* c : {&Fixed, &Focus}) c->SetAvailable({zcvBackColor, zcvForeColor});
  }
  TZarelColors Fixed, Focus;
  // This list is how the colour properties reach the XML code, and the name given here becomes the
  // "Name" of the element under "Extent". The entries point at members, so the list must not
  // outlive the object.
  QList<TPublishedProperty> PublishedProperties() override {
    QList<TPublishedProperty> list = TZarelSimpleStyles::PublishedProperties();
    list.append({QStringLiteral("Fixed"), nullptr, nullptr, &Fixed});
    list.append({QStringLiteral("Focus"), nullptr, nullptr, &Focus});
    return list;
  }
};

// Makes the colours available before setting them, as an item refuses others. A 0 leaves a colour
// unspecified and so out of the XML.
TZarelCustomColors* AddItem(TZarelCustomStyles& Styles, const char* Name, TAlphaColor Back, TAlphaColor Fore) {
  TZarelCustomColors* item = Styles.Items()->Add();
  item->SetName(QString::fromLatin1(Name));
  item->SetAvailable({zcvBackColor, zcvForeColor});
  item->SetValue(zcvBackColor, Back);
  item->SetValue(zcvForeColor, Fore);
  return item;
}

}  // namespace

// Compares with a fixed text, reads it into a second style set and writes that again. "Focus" has
// no colours and is missing from "Extent", just as "Plain" is from "Items". The set's own colour
// uses the classic form "$ffffffff", while item colours use names or "#AARRGGBB".
TEST_F(ColorSchemesXml, StylesGoldenFormReadsBackEqual) {
  GridStyles styles;
  styles.SetColor(0xFFFFFFFF);
  styles.SetOwns({zsvColor, zsvFont});
  styles.Fixed.SetValue(zcvBackColor, 0xFFFF0000);
  styles.Fixed.SetValue(zcvForeColor, 0xFF123456);
  AddItem(styles, "Buy", 0xFF00FF00, 0);
  AddItem(styles, "Plain", 0, 0);  // not customised: left out
  AddItem(styles, "Sell", 0, 0xFF0000FF);

  XmlDocument doc(QStringLiteral("Styles"));
  XmlWriteStyles(doc.DocumentElement(), &styles);
  const QString golden = QStringLiteral(
      "<Styles>\n"
      "  <Color>$ffffffff</Color>\n"
      "  <Font />\n"
      "  <Extent>\n"
      "    <Item Name=\"Fixed\">\n"
      "      <BackColor>Red</BackColor>\n"
      "      <ForeColor>#FF123456</ForeColor>\n"
      "    </Item>\n"
      "  </Extent>\n"
      "  <Items>\n"
      "    <Item Name=\"Buy\">\n"
      "      <BackColor>Lime</BackColor>\n"
      "    </Item>\n"
      "    <Item Name=\"Sell\">\n"
      "      <ForeColor>Blue</ForeColor>\n"
      "    </Item>\n"
      "  </Items>\n"
      "</Styles>");
  EXPECT_EQ(ElementText(doc), golden);
  ExpectWellFormed(doc);

  GridStyles back;
  // Reading matches items by name, so they have to exist, still without colours.
  for (const char* name : {"Buy", "Plain", "Sell"}) AddItem(back, name, 0, 0);
  int changes = 0;
  back.SetOnChange([&changes](TZarelCustomStyles*) { ++changes; });
  XmlReadStyles(doc.DocumentElement(), &back);
  // However many values are read, the handler hears of them once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(back.Color(), 0xFFFFFFFFu);
  EXPECT_EQ(back.Owns(), styles.Owns());
  EXPECT_EQ(back.Fixed.GetValue(zcvBackColor), 0xFFFF0000u);
  EXPECT_EQ(back.Fixed.GetValue(zcvForeColor), 0xFF123456u);

  // The second text also covers the items, which are not checked one by one above.
  XmlDocument again(QStringLiteral("Styles"));
  XmlWriteStyles(again.DocumentElement(), &back);
  EXPECT_EQ(ElementText(again), golden);
}

// Each case starts with both properties fully specified, so whatever is lost was taken away by
// reading. Once "Extent" is present it speaks for every colour property, including those it does
// not mention.
TEST_F(ColorSchemesXml, ReadingStylesResetsOrKeepsColourProperties) {
  struct Case {
    const char* xml;
    bool fixedKept, focusKept;
  };
  const Case cases[] = {
      // "Extent" without an "Item" for Focus: Focus loses both colours
      {R"(<S><Extent><Item Name="Fixed"><BackColor>Red</BackColor><ForeColor>Blue</ForeColor></Item></Extent></S>)", true, false},
      // no "Extent": every colour property stays as it was
      {R"(<S/>)", true, true},
  };
  const TZarelColorValues both{zcvBackColor, zcvForeColor}, none;
  for (const Case& c : cases) {
    GridStyles styles;
    for (TZarelColors* colors : {&styles.Fixed, &styles.Focus}) {
      colors->SetValue(zcvBackColor, 0xFFFF0000);
      colors->SetValue(zcvForeColor, 0xFF0000FF);
    }
    XmlReadStyles(Parse(c.xml).DocumentElement(), &styles);
    EXPECT_EQ(styles.Fixed.Specified(), c.fixedKept ? both : none) << c.xml;
    EXPECT_EQ(styles.Focus.Specified(), c.focusKept ? both : none) << c.xml;
  }
}

// An element that is present gives ownership and one that is missing takes it away. The three
// reads share one style set, so each starts from what the previous one left.
TEST_F(ColorSchemesXml, ReadingStylesSetsOwnershipFromTheElementsPresent) {
  GridStyles styles;
  styles.SetColor(0xFF123456);
  XmlReadStyles(Parse(R"(<S><Font/></S>)").DocumentElement(), &styles);
  EXPECT_EQ(styles.Owns(), TZarelStyleValues{zsvFont});
  EXPECT_EQ(styles.Color(), 0xFF123456u);  // the value stays, only the ownership goes

  XmlReadStyles(Parse(R"(<S><Color>clRed</Color></S>)").DocumentElement(), &styles);
  EXPECT_EQ(styles.Owns(), TZarelStyleValues{zsvColor});
  EXPECT_EQ(styles.Color(), 0xFFFF0000u);

  // Text that is no colour reads as 0, yet the element is there, so the style set owns that 0.
  XmlReadStyles(Parse(R"(<S><Color>no colour</Color></S>)").DocumentElement(), &styles);
  EXPECT_EQ(styles.Color(), 0u);
  EXPECT_TRUE(styles.HasColor());
}

// Unlike the properties under "Extent", an item that "Items" does not mention keeps its colours:
// "Sell" stays at 0xFF030303. An item that is mentioned takes exactly what its element holds, so
// "Buy" loses its back colour. "Ghost" matches nothing and the count stays at 2.
TEST_F(ColorSchemesXml, ItemsAreMatchedByNameAndUnknownOnesSkipped) {
  GridStyles styles;
  AddItem(styles, "Buy", 0xFF010101, 0xFF020202);
  AddItem(styles, "Sell", 0xFF030303, 0);
  XmlReadStyles(Parse(R"(<S><Items><Item Name="Ghost"><BackColor>Red</BackColor></Item>)"
                      R"(<Item Name="Buy"><ForeColor>#FF123456</ForeColor></Item></Items></S>)")
                    .DocumentElement(),
                &styles);
  const TZarelCustomColors* buy = styles.Items()->Find(QStringLiteral("Buy"));
  EXPECT_EQ(buy->GetValue(zcvBackColor), 0u);  // missing child: no longer specified
  EXPECT_EQ(buy->GetValue(zcvForeColor), 0xFF123456u);
  EXPECT_EQ(styles.Items()->Find(QStringLiteral("Sell"))->GetValue(zcvBackColor), 0xFF030303u);
  EXPECT_EQ(styles.Items()->Count(), 2);
}

TEST_F(ColorSchemesXml, ColourItemsWriteOnlyTheirCustomisedColours) {
  TZarelColors colors;
  colors.SetAvailable({zcvBackColor, zcvForeColor});
  XmlDocument doc(QStringLiteral("Item"));
  XmlWriteColors(doc.DocumentElement(), &colors);
  // Available colours alone produce no output; they have to be specified.
  EXPECT_EQ(doc.DocumentElement().ElementCount(), 0);

  colors.SetValue(zcvForeColor, 0xFF123456);
  XmlWriteColors(doc.DocumentElement(), &colors);
  EXPECT_EQ(ElementText(doc), QStringLiteral("<Item>\n  <ForeColor>#FF123456</ForeColor>\n</Item>"));

  XmlReadColors(XmlNode(), &colors);  // a missing node hands both colours back
  EXPECT_EQ(colors.Specified(), TZarelColorValues{});
}

}  // namespace foundation
