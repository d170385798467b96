// The user profile "profile.xml" is read at every log-on from a file the user
// may have copied from another machine or an older release: any document must
// read into the profile, and what was read must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "foundation/settings/engine_settings.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"

namespace {

// As the profile loads and saves its document, without a file.
void Read(foundation::THBProfile& Profile, const rtl::XmlNode& Root) {
  const rtl::XmlNode options = Root.FirstChild(QStringLiteral("Options"));
  Profile.ReadOptions(options ? options : Root);
  Profile.ReadSections(Root);
}

rtl::XmlDocument Write(foundation::THBProfile& Profile) {
  rtl::XmlDocument out(QStringLiteral("profile"));
  const rtl::XmlNode root = out.DocumentElement();
  Profile.WriteOptions(root.EnsureElement(QStringLiteral("Options")));
  Profile.WriteSections(root);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const rtl::Exception&) {
    return 0;
  }
  foundation::THBProfile profile;
  Read(profile, doc.DocumentElement());
  const rtl::XmlDocument written = Write(profile);

  foundation::THBProfile again;
  Read(again, written.DocumentElement());
  const rtl::XmlDocument rewritten = Write(again);
  if (rewritten.Text() != written.Text()) {
    fprintf(stderr, "written profile reads back differently:\n%s\n---\n%s\n", qPrintable(written.Text()),
            qPrintable(rewritten.Text()));
    abort();
  }
  return 0;
}
