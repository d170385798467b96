// Settings files and XML text forms arrive from disk and from other programs:
// loading any bytes must fail cleanly or give a document that we can write and
// read back again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rtl/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(bytes);
  } catch (const rtl::Exception&) {
    return 0;
  }
  const rtl::XmlNode root = doc.DocumentElement();
  for (const rtl::XmlNode& child : root.Elements()) {
    (void)child.Text();
    (void)child.AttributeNames();
  }
  (void)doc.Text();
  QByteArray written;
  try {
    written = doc.SaveToBytes(true);
  } catch (const rtl::EXmlError&) {
    return 0;  // a name the declared encoding cannot carry is refused, not mangled
  }
  rtl::XmlDocument again;
  try {
    again.LoadFromBytes(written);
  } catch (const rtl::Exception& e) {
    fprintf(stderr, "written document does not read back: %s\n%s\n", qPrintable(e.Message()), written.constData());
    abort();  // what we wrote must read back
  }
  return 0;
}
