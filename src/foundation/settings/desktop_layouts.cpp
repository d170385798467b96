/*
 * Finds, lists, adds and removes saved desktop layouts in one XML document. Visible filters the
 * layout elements by mode and the other methods work on its result, so with a mode set, a layout
 * of another mode is neither counted, found nor dropped. The mode therefore has to be set before
 * those calls.
 */
#include "foundation/settings/desktop_layouts.h"

#include "foundation/text/string_list.h"

namespace foundation {
namespace {

const QString kLayout = QStringLiteral("Layout");
const QString kType = QStringLiteral("Type");
const QString kLayoutName = QStringLiteral("Name");
const QString kCustom = QStringLiteral("custom");
const QString kSession = QStringLiteral("session");

bool SameText(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

bool IsCustom(const rtl::XmlNode& Layout) { return SameText(Layout.Attribute(kType), kCustom); }

}  // namespace

TZarelLayouts::TZarelLayouts(const QString& AFileName) : TSettingsStorage(AFileName, QStringLiteral("layouts"), true) {}

TZarelLayouts::~TZarelLayouts() { SetManager(nullptr); }

// The mode is compared with letter case, unlike types and names, so mode "Day" hides a layout
// marked "day".
QList<rtl::XmlNode> TZarelLayouts::Visible() {
  QList<rtl::XmlNode> result;
  for (const rtl::XmlNode& layout : Document().DocumentElement().Elements(kLayout))
    if (fMode.isEmpty() || layout.Attribute(QStringLiteral("Mode")) == fMode) result.append(layout);
  return result;
}

int TZarelLayouts::Count() {
  int count = 0;
  for (const rtl::XmlNode& layout : Visible())
    if (IsCustom(layout)) ++count;
  return count;
}

void TZarelLayouts::Enum(StringList& List) {
  List.BeginUpdate();
  List.Clear();
  for (const rtl::XmlNode& layout : Visible())
    if (IsCustom(layout)) List.Add(layout.Attribute(kLayoutName));
  List.EndUpdate();
}

rtl::XmlNode TZarelLayouts::Find(const QString& AName, bool Force) {
  for (const rtl::XmlNode& layout : Visible()) {
    // An empty name matches on the type alone; a given name matches custom layouts only, so it
    // cannot return the session layout.
    if (AName.isEmpty() ? SameText(layout.Attribute(kType), kSession)
                        : IsCustom(layout) && SameText(layout.Attribute(kLayoutName), AName))
      return layout;
  }
  if (!Force) return {};
  rtl::XmlNode layout = Document().DocumentElement().AppendElement(kLayout);
  if (AName.isEmpty()) {
    layout.SetAttribute(kType, kSession);
  } else {
    layout.SetAttribute(kType, kCustom);
    layout.SetAttribute(kLayoutName, AName);
  }
  // Without this mark the next Find under the same mode would miss the new layout and, if forced,
  // append another.
  if (!fMode.isEmpty()) layout.SetAttribute(QStringLiteral("Mode"), fMode);
  return layout;
}

void TZarelLayouts::Drop(const QString& AName) {
  // Find takes an empty name as the session layout, which this method must not remove.
  if (AName.isEmpty()) return;
  if (rtl::XmlNode layout = Find(AName, false)) Document().DocumentElement().RemoveChild(layout);
}

}  // namespace foundation
