// The settings documents are files that users copy between machines and that a
// crash or another program may have mangled. Every form that reads a part of
// them (options, stored values, parameter sets, bounds, market, string lists,
// published properties, colour styles) must take any document, and what it
// read must write and read back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QRect>
#include <QString>

#include "foundation/style/color_schemes.h"
#include "foundation/style/color_schemes_xml.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/settings/settings_xml_forms.h"
#include "foundation/text/string_list.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"

namespace {

// Styles with two colour items, as a grid's are, so that "Items" finds some.
class GridStyles : public foundation::TZarelSimpleStyles {
public:
  GridStyles() {
    for (const char* name : {"Buy", "Sell"}) {
      foundation::TZarelCustomColors* item = Items()->Add();
      item->SetName(QString::fromLatin1(name));
      item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    }
  }
};

// Everything the forms read from Root, written again under a fresh root.
rtl::XmlDocument ReadAndWrite(const rtl::XmlNode& Root) {
  rtl::XmlDocument out(QStringLiteral("Settings"));
  const rtl::XmlNode target = out.DocumentElement();

  const rtl::XmlNode options = Root.FirstChild(QStringLiteral("Options"));
  foundation::WriteTextOption(target.EnsureElement(QStringLiteral("Options")), QStringLiteral("Text"),
                              foundation::ReadTextOption(options, QStringLiteral("Text"), QString()));
  foundation::WriteBooleanOption(target.EnsureElement(QStringLiteral("Options")), QStringLiteral("Flag"),
                                 foundation::ReadBooleanOption(options, QStringLiteral("Flag"), false));
  for (const rtl::XmlNode& child : Root.Elements()) (void)foundation::ReadStoredValue(child);

  foundation::TSettingsParams params;
  params.Read(Root, QStringLiteral("Params"));
  params.Write(target, QStringLiteral("Params"));

  QRect bounds(10, 20, 300, 200);
  const QRect parent(0, 0, 1024, 768);
  foundation::XmlReadBounds(Root.FirstChild(QStringLiteral("Bounds")), bounds, true, &parent);
  foundation::XmlWriteBounds(target.EnsureElement(QStringLiteral("Bounds")), bounds, true);

  foundation::XmlWriteMarket(target.EnsureElement(QStringLiteral("Action")),
                             foundation::XmlReadMarket(Root.FirstChild(QStringLiteral("Action")), table::mktNone));

  foundation::StringList fields;
  foundation::XmlReadStrings(Root, &fields, QStringLiteral("Fields"), QStringLiteral("Field"));
  foundation::XmlWriteStrings(target, &fields, QStringLiteral("Fields"), QStringLiteral("Field"));

  foundation::TOrderPacketSettings packet;
  foundation::XmlReadProperties(Root.FirstChild(QStringLiteral("OrderPacket")), &packet, QString());
  foundation::XmlWriteProperties(target.EnsureElement(QStringLiteral("OrderPacket")), &packet, QString());

  GridStyles styles;
  foundation::XmlReadStyles(Root.FirstChild(QStringLiteral("Styles")), &styles);
  foundation::XmlWriteStyles(target.EnsureElement(QStringLiteral("Styles")), &styles);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  rtl::XmlDocument doc;
  rtl::XmlDocument first;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    first = ReadAndWrite(doc.DocumentElement());
  } catch (const rtl::Exception&) {
    return 0;  // a value a property cannot take is refused with an error
  }
  // Our own documents must read without an error, and after one cycle give the
  // same document again. One cycle may still change a value: a background
  // without full opacity that equals a classic colour is written by that
  // colour's name, which reads back as the opaque colour.
  rtl::XmlDocument second, third;
  try {
    second = ReadAndWrite(first.DocumentElement());
    third = ReadAndWrite(second.DocumentElement());
  } catch (const rtl::Exception& e) {
    fprintf(stderr, "written document does not read back: %s\n%s\n", qPrintable(e.Message()),
            qPrintable(first.Text()));
    abort();
  }
  if (third.Text() != second.Text()) {
    fprintf(stderr, "written document reads back differently:\n%s\n---\n%s\n", qPrintable(second.Text()),
            qPrintable(third.Text()));
    abort();
  }
  return 0;
}
