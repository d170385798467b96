// A table window's element of a desktop or template file: layouts travel
// between users and are edited by hand, so any element must read into a
// window over a real grid in every layout mode without failing, and what the
// window then writes must read back into a fresh window and write the same;
// the order book reads its options and its panels' SecInfos from it too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include "../tests/windows/browse_layout_double.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "windows/browse_layout.h"
#include "windows/browse_orderbook.h"

namespace {

using windows::testing::TBrowseLayoutDouble;

void Fail(const char* What, windows::TLayoutMode Mode, const QByteArray& First, const QByteArray& Second) {
  fprintf(stderr, "%s (mode %d):\n%s\n---\n%s\n", What, int(Mode), First.constData(), Second.constData());
  abort();
}

// The window's element as the desktop writer leaves it for Mode.
QByteArray Save(TBrowseLayoutDouble& Window, windows::TLayoutMode Mode) {
  rtl::XmlDocument doc(QStringLiteral("Window"));
  const rtl::XmlNode window = doc.DocumentElement();
  windows::SaveBrowseLayout(Window, Mode == windows::lmTemplate ? window : window.EnsureElement(QStringLiteral("Template")));
  windows::SaveBrowseFilter(Window, window, Mode);
  return doc.SaveToBytes();
}

// The element with every "Styles" taken out.
QByteArray WithoutStyles(const QByteArray& Bytes) {
  rtl::XmlDocument doc;
  doc.LoadFromBytes(Bytes);
  const rtl::XmlNode window = doc.DocumentElement();
  for (const rtl::XmlNode& node : {window, window.FirstChild(QStringLiteral("Template"))})
    while (node.RemoveChild(QStringLiteral("Styles"))) {
    }
  return doc.SaveToBytes();
}

void Load(TBrowseLayoutDouble& Window, const rtl::XmlNode& Node, windows::TLayoutMode Mode) {
  windows::LoadBrowseLayout(Window, Mode == windows::lmTemplate ? Node : Node.FirstChild(QStringLiteral("Template")));
  windows::LoadBrowseFilter(Window, Node, Mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "browse_layout_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole run
  return 0;
}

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

  static windows::testing::TLayoutStore store;
  // The browse options vary with the input's size, so each kind of window is reached.
  const table::TVyxBrowseOptions options[] = {
      {}, {table::boRowHilight}, {table::boNoSorting, table::boNoStore}, {table::boMultiSelect}};
  const table::TVyxBrowseOptions kind = options[size % 4];
  const bool withTable = (size / 4) % 8 != 0;
  for (windows::TLayoutMode mode : {windows::lmComplete, windows::lmTemplate, windows::lmLastUsed}) {
    TBrowseLayoutDouble read(store, kind, withTable);
    Load(read, window, mode);
    const QByteArray first = Save(read, mode);

    auto reread = [&](const QByteArray& Bytes) {
      rtl::XmlDocument written;
      written.LoadFromBytes(Bytes);
      TBrowseLayoutDouble again(store, kind, withTable);
      Load(again, written.DocumentElement(), mode);
      return Save(again, mode);
    };
    const QByteArray second = reread(first);
    if (first == second) continue;
    // Two differences settle after one more round, and only these two: a
    // layout that hides every column writes an empty "Columns", which reads as
    // no layout of the columns (the window comes back with its default
    // columns); and the styles' own format writes an unreadable background
    // as "clBlack", which reads back as opaque black.
    const bool allHidden = withTable && read.VisibleColumns().isEmpty();
    if (!allHidden && WithoutStyles(first) != WithoutStyles(second))
      Fail("written element reads back differently", mode, first, second);
    const QByteArray third = reread(second);
    if (second != third) Fail("the element written again reads back differently", mode, second, third);
  }

  // The order book's options with its panels' SecInfos: read, written, read
  // again, the same written. (Without a session the panels offer no figure,
  // so a panel a layout shows stays hidden, as in a fresh program.)
  static windows::TfrBrowseOrderbook* book = new windows::TfrBrowseOrderbook();  // lives for the whole run
  auto bookOptions = [](const rtl::XmlNode& Node) {
    book->LoadOptions(Node);
    rtl::XmlDocument written(QStringLiteral("Window"));
    book->SaveOptions(written.DocumentElement());
    return written.SaveToBytes();
  };
  const QByteArray first = bookOptions(window);
  rtl::XmlDocument written;
  written.LoadFromBytes(first);
  const QByteArray second = bookOptions(written.DocumentElement());
  if (first != second) Fail("the order book's options read back differently", windows::lmComplete, first, second);
  return 0;
}
