// The published form of colour items and schemes keeps only what differs from
// the defaults: an unspecified colour and a caption equal to the name stay out.
#include "foundation/style/color_schemes.h"

#include <gtest/gtest.h>

#include "foundation/settings/settings_xml.h"
#include "foundation/qt_app_helpers.h"
#include "rtl/xml_document.h"

namespace foundation {

namespace {
// Names appear in document order, so the expected lists also fix the order in which properties are
// written.
QStringList Children(const rtl::XmlNode& Node) {
  QStringList names;
  for (const rtl::XmlNode& child : Node.Elements()) names << child.Name();
  return names;
}
}  // namespace

TEST(ColorSchemesPublished, ColoursAndCaptionStoredOnlyWhenTheyCarrySomething) {
  EnsureQtApplication();
  struct Case {
    TZarelColorValues specified;
    const char* caption;
    QStringList expect;
  };
  // The caption is left out both when it equals the name "Buy" and when it is empty. Available and
  // Specified are written in every case.
  const Case cases[] = {
      {{}, "Buy", {"Available", "Specified"}},
      {{zcvBackColor}, "", {"Available", "BackColor", "Specified"}},
      {{zcvForeColor}, "Buy orders", {"Available", "ForeColor", "Specified", "Caption"}},
      {{zcvBackColor, zcvForeColor}, "Buy", {"Available", "BackColor", "ForeColor", "Specified"}},
  };
  for (const Case& c : cases) {
    TZarelColors item;
    item.SetName(QStringLiteral("Buy"));
    item.SetAvailable({zcvBackColor, zcvForeColor});
    item.SetBackColor(0xFF00FF00);
    item.SetForeColor(0xFF000000);
    // Both colours are set in each case, and this call then decides which of them count. In the
    // first case two colours are set but none is stored.
    item.SetSpecified(c.specified);
    item.SetCaption(QString::fromLatin1(c.caption));
    rtl::XmlDocument doc(QStringLiteral("Item"));
    WritePublishedProperties(doc.DocumentElement(), &item, QString());
    EXPECT_EQ(Children(doc.DocumentElement()), c.expect) << c.caption;

    // Name is the key a reader looks items up by, not one of the stored values.
    TZarelColors back;
    back.SetName(QStringLiteral("Buy"));
    back.SetAvailable({zcvBackColor, zcvForeColor});
    ReadPublishedProperties(doc.DocumentElement(), &back, QString());
    EXPECT_EQ(back.Specified(), c.specified);
    // The values are compared for unspecified colours too: a colour missing from the XML must read
    // back as the same value that the original item reports for it.
    EXPECT_EQ(back.GetValue(zcvBackColor), item.GetValue(zcvBackColor));
    EXPECT_EQ(back.GetValue(zcvForeColor), item.GetValue(zcvForeColor));
    // Where no caption was stored, the new item must still report the same caption as the
    // original.
    EXPECT_EQ(back.Caption(), item.Caption());
  }
}

TEST(ColorSchemesPublished, SchemeCaptionStoredOnlyWhenNotTheName) {
  EnsureQtApplication();
  TZarelSimpleScheme scheme;
  scheme.setObjectName(QStringLiteral("Grid"));
  scheme.SetCaption(QStringLiteral("Grid"));
  rtl::XmlDocument doc(QStringLiteral("Scheme"));
  WritePublishedProperties(doc.DocumentElement(), &scheme, QString());
  // The caption equals the object name, so only the styles are written.
  EXPECT_EQ(Children(doc.DocumentElement()), QStringList{"Styles"});
  scheme.SetCaption(QStringLiteral("Trading grid"));
  // Writes into the same element a second time. The expected list has a single Styles, so writing
  // replaces what is there instead of adding to it, and Caption comes first although it was added
  // later.
  WritePublishedProperties(doc.DocumentElement(), &scheme, QString());
  EXPECT_EQ(Children(doc.DocumentElement()), (QStringList{"Caption", "Styles"}));
}

}  // namespace foundation
