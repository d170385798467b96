// Language files are text that translators edit by hand and that users copy
// from older releases: any bytes must load into sections, and every text of
// them must translate (escapes, ${name} variables, letter case) without failing.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace {

// One source, "English_Core_lng", holding the input bytes.
class InputTranslator : public foundation::TZarelTranslator {
public:
  explicit InputTranslator(QByteArray Bytes) : fBytes(std::move(Bytes)) {}

protected:
  std::unique_ptr<rtl::TStream> OpenSource(const QString&, const QString&) override {
    auto stream = std::make_unique<rtl::TMemoryStream>();
    stream->WriteBuffer(fBytes.constData(), fBytes.size());
    stream->SetPosition(0);
    return stream;
  }
  void ListSources(foundation::TTranslateSources& List) override {
    List << foundation::TTranslateSource{QStringLiteral("English_Core_lng"), QString()};
  }
  bool SplitSourceName(const QString&, QString& Language, QString& Domain) const override {
    Language = QStringLiteral("English");
    Domain = QStringLiteral("Core");
    return true;
  }

private:
  QByteArray fBytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  InputTranslator translator(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  translator.AfterConstruction();
  translator.SetLanguage(QStringLiteral("English"));
  const foundation::TZarelTranslateSections& sections = translator.Sections();
  // Translate promises never to fail: an exception escaping it ends the run.
  for (const QString& name : {QStringLiteral("Variables"), QStringLiteral("Consts"), QStringLiteral("S")}) {
    foundation::TZarelTranslateSection* section = nullptr;
    if (!sections.FindSection(name, section)) continue;
    for (int i = 0; i < section->Count(); ++i) (void)translator.Translate(name, section->GetName(i), QString());
  }
  (void)translator.Translate(QStringLiteral("S"), QStringLiteral("missing ${Variables}"), QStringLiteral("${x"));
  return 0;
}
