// A window's node in a desktop file: desktop files are copied between users,
// edited by hand and shared as templates, so the reader of the "Position" and
// "Instance" parts must take any element in every layout mode, and what it
// read must write and read back to the same placement.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QRect>
#include <QString>

#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "windows/window_node.h"

namespace {

void Fail(const char* What, windows::TLayoutMode Mode, const rtl::XmlDocument& Written) {
  fprintf(stderr, "%s (mode %d):\n%s\n", What, int(Mode), qPrintable(Written.Text()));
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const rtl::Exception&) {
    return 0;  // not XML: the desktop loader refuses the file before any window reads it
  }
  const rtl::XmlNode window = doc.DocumentElement();
  if (!window) return 0;

  windows::TWindowPlacement present;
  present.Bounds = QRect(10, 20, 300, 200);
  present.InstanceIndex = 4;
  const QRect container(0, 0, 1024, 768);
  for (windows::TLayoutMode mode : {windows::lmComplete, windows::lmTemplate, windows::lmLastUsed}) {
    for (const QRect* box : {&container, static_cast<const QRect*>(nullptr)}) {
      const windows::TWindowPlacement read = windows::ReadWindowPlacement(window, mode, present, box);
      rtl::XmlDocument written(QStringLiteral("Table"));
      windows::WriteWindowPlacement(written.DocumentElement(), mode, read);
      const windows::TWindowPlacement fresh;
      const windows::TWindowPlacement back =
          windows::ReadWindowPlacement(written.DocumentElement(), mode, fresh, nullptr);

      windows::TWindowPlacement expect = fresh;
      expect.Bounds = QRect(fresh.Bounds.topLeft(), read.Bounds.size());
      if (mode != windows::lmTemplate) {
        expect.Bounds = read.Bounds;
        expect.HeaderVisible = read.HeaderVisible;
        expect.HeaderLeft = read.HeaderLeft;
        expect.HeaderTiny = read.HeaderTiny;
        // A window written minimized comes back restored.
        expect.State = read.State == windows::psMinimized ? windows::psNormal : read.State;
      }
      if (mode == windows::lmComplete) expect.InstanceIndex = read.InstanceIndex;
      if (!(back == expect)) Fail("written node reads back differently", mode, written);
    }
  }
  return 0;
}
