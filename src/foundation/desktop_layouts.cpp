/*
 * Looks up, lists, creates and removes named window layouts kept as child elements of one XML
 * settings document. Custom layouts carry a name, while the session layout is reached through an
 * empty name. Visible applies the mode filter for the other methods, so a layout of another mode
 * can be neither found nor dropped.
 */
#include "foundation/desktop_layouts.h"

#include "foundation/string_list.h"

namespace foundation {
namespace {

const QString kLayout = QStringLiteral("Layout");
const QString kType = QStringLiteral("Type");
const QString kName = QStringLiteral("Name");
const QString kCustom = QStringLiteral("custom");
const QString kSession = QStringLiteral("session");

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsCustom(const rtl::XmlNode& layout) { return SameText(layout.Attribute(kType), kCustom); }

}  // namespace

TZarelLayouts::TZarelLayouts(const QString& aFileName) : TSettingsStorage(aFileName, QStringLiteral("layouts"), true) {}

TZarelLayouts::~TZarelLayouts() { SetManager(nullptr); }

QList<rtl::XmlNode> TZarelLayouts::Visible() {
  QList<rtl::XmlNode> result;
  // An empty mode lets each layout through; otherwise the comparison is exact, and a layout
  // without a Mode attribute stays hidden.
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
    if (IsCustom(layout)) List.Add(layout.Attribute(kName));
  List.EndUpdate();
}

rtl::XmlNode TZarelLayouts::Find(const QString& aName, bool Force) {
  for (const rtl::XmlNode& layout : Visible()) {
    // The type is tested along with the name, so a session layout that has a Name is never taken
    // for a custom one.
    if (aName.isEmpty() ? SameText(layout.Attribute(kType), kSession)
                        : IsCustom(layout) && SameText(layout.Attribute(kName), aName))
      return layout;
  }
  if (!Force) return {};
  rtl::XmlNode layout = Document().DocumentElement().AppendElement(kLayout);
  if (aName.isEmpty()) {
    layout.SetAttribute(kType, kSession);
  } else {
    layout.SetAttribute(kType, kCustom);
    layout.SetAttribute(kName, aName);
  }
  // Without this mark the new layout would be invisible to the next Find in the same mode, which
  // would then append another.
  if (!fMode.isEmpty()) layout.SetAttribute(QStringLiteral("Mode"), fMode);
  return layout;
}

void TZarelLayouts::Drop(const QString& aName) {
  if (aName.isEmpty()) return;
  if (rtl::XmlNode layout = Find(aName, false)) Document().DocumentElement().RemoveChild(layout);
}

}  // namespace foundation
