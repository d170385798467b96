/*
 * Converts colour styles and their colour items between live objects and settings nodes.
 * XmlWriteStyles and XmlReadStyles walk the same sections and leave each item's two colours to
 * XmlWriteColors and XmlReadColors. Items are matched by their Name attribute, not by position.
 * Absence carries meaning: a colour of 0 is not written, and a missing colour element reads back
 * as 0.
 */
#include "foundation/style/color_schemes_xml.h"

#include "foundation/style/color_schemes.h"
#include "foundation/style/color_text.h"
#include "foundation/settings/settings_xml.h"
#include "rtl/with_cleanup.h"

namespace foundation {

namespace {

const QString kName = QStringLiteral("Name");
const QString kItem = QStringLiteral("Item");

TAlphaColor ColorOf(const rtl::XmlNode& Child) { return Child ? ColorFromText(Child.Text()) : 0; }

}  // namespace

void XmlWriteColors(const rtl::XmlNode& Node, const TZarelCustomColors* Colors) {
  if (!Colors) return;
  // Zero doubles as "not specified", so it leaves no element behind.
  if (const TAlphaColor back = Colors->GetValue(zcvBackColor))
    Node.AppendElement(QStringLiteral("BackColor")).SetText(AlphaColorToText(back));
  if (const TAlphaColor fore = Colors->GetValue(zcvForeColor))
    Node.AppendElement(QStringLiteral("ForeColor")).SetText(AlphaColorToText(fore));
}

void XmlReadColors(const rtl::XmlNode& Node, TZarelCustomColors* Colors) {
  if (!Colors) return;
  // A missing node reads as two missing colours: both are handed back.
  Colors->SetValue(zcvBackColor, ColorOf(Node.FirstChild(QStringLiteral("BackColor"))));
  Colors->SetValue(zcvForeColor, ColorOf(Node.FirstChild(QStringLiteral("ForeColor"))));
}

void XmlWriteStyles(const rtl::XmlNode& Node, TZarelCustomStyles* Styles) {
  if (!Styles || !Node) return;
  Node.Clear();
  if (Styles->HasColor()) Node.AppendElement(QStringLiteral("Color")).SetText(ClassicColorToText(Styles->Color()));
  if (Styles->HasFont()) Node.AppendElement(QStringLiteral("Font"));
  if (auto* published = dynamic_cast<IPublishedObject*>(Styles)) {
    for (const TPublishedProperty& p : published->PublishedProperties()) {
      const auto* colors = dynamic_cast<TZarelCustomColors*>(p.Object);
      if (!colors || !colors->Customized()) continue;
      // The container is requested only once a customised property turns up, so styles without one
      // get no empty "Extent".
      const rtl::XmlNode item = Node.EnsureElement(QStringLiteral("Extent")).AppendElement(kItem);
      item.SetAttribute(kName, p.Name);
      XmlWriteColors(item, colors);
    }
  }
  TZarelColorsCollection* items = Styles->Items();
  for (int i = 0; i < items->Count(); ++i) {
    const TZarelCustomColors* colors = items->GetItem(i);
    if (!colors->Customized()) continue;
    const rtl::XmlNode item = Node.EnsureElement(QStringLiteral("Items")).AppendElement(kItem);
    item.SetAttribute(kName, colors->Name());
    XmlWriteColors(item, colors);
  }
}

void XmlReadStyles(const rtl::XmlNode& Node, TZarelCustomStyles* Styles) {
  if (!Styles || !Node) return;
  Styles->BeginChanges();
  rtl::WithCleanup(
      [&] {
        // Ownership follows the presence of the element, not its text: an unreadable "Color" still
        // counts as owned, with colour 0.
        TZarelStyleValues owns = Styles->Owns();
        if (const rtl::XmlNode color = Node.FirstChild(QStringLiteral("Color"))) {
          Styles->SetColor(ColorFromText(color.Text()));
          // Taken again after SetColor, so that the older copy does not overwrite what that call
          // may have done to the set.
          owns = Styles->Owns();
          owns.Include(zsvColor);
        } else {
          owns.Exclude(zsvColor);
        }
        Styles->SetOwns(owns);
        // The font itself is not kept; the element only says the styles own one.
        owns = Styles->Owns();
        if (Node.FirstChild(QStringLiteral("Font")))
          owns.Include(zsvFont);
        else
          owns.Exclude(zsvFont);
        Styles->SetOwns(owns);

        if (const rtl::XmlNode extent = Node.FirstChild(QStringLiteral("Extent"))) {
          if (auto* published = dynamic_cast<IPublishedObject*>(Styles)) {
            // A property without its own "Item" gets a missing node, which resets both its
            // colours; without "Extent" this loop does not run and the properties stay as they
            // are.
            for (const TPublishedProperty& p : published->PublishedProperties())
              if (auto* colors = dynamic_cast<TZarelCustomColors*>(p.Object))
                XmlReadColors(extent.FindChild(kItem, kName, p.Name), colors);
          }
        }
        if (const rtl::XmlNode items = Node.FirstChild(QStringLiteral("Items"))) {
          // A name that Find does not know is skipped, and items the document does not mention
          // keep their colours.
          for (const rtl::XmlNode& item : items.Elements(kItem))
            if (TZarelCustomColors* colors = Styles->Items()->Find(item.Attribute(kName))) XmlReadColors(item, colors);
        }
      },
      [Styles] {
        // The change is forced while the batch from BeginChanges is still open; LeaveChanges must
        // come last to close it.
        Styles->ForceChanged();
        Styles->LeaveChanges();
      });
}

}  // namespace foundation
