/*
 * Stores named display templates in an XML settings document, grouped under an element for each
 * pair of kind and code. KindElement finds or creates the group, and Find, Enum and Drop work
 * inside it. One template of a group can be marked as the default, which Find returns when asked
 * for it or when given no name.
 */
#include "foundation/display_templates.h"

#include <QFile>

#include "foundation/string_list.h"
#include "foundation/user_documents.h"
#include "rtl/exceptions.h"

namespace foundation {
namespace {

const QString kTemplate = QStringLiteral("Template");
const QString kName = QStringLiteral("Name");
const QString kDefault = QStringLiteral("Default");
const QString kCode = QStringLiteral("Code");

}  // namespace

TZarelTemplates::TZarelTemplates(const QString& aFileName, bool aMustExist)
    : TSettingsStorage(aFileName, QStringLiteral("templates"), false), fMustExist(aMustExist) {}

TZarelTemplates::~TZarelTemplates() { SetManager(nullptr); }

void TZarelTemplates::Load() {
  VYX_ASSERT(MainBplInstance, "Main BPL Instance not initialized");
  const QString path = FilePath() + FileName();
  // The default document has to be on disk before the base class loads; an existing file is left
  // as it is.
  if (fMustExist && !QFile::exists(path)) WriteDefaultDocument(QStringLiteral("DefaultTemplate"), path);
  TSettingsStorage::Load();
}

rtl::XmlNode TZarelTemplates::KindElement(const QString& aKind, const QString& aCode, bool Force) {
  rtl::XmlNode root = Document().DocumentElement();
  if (rtl::XmlNode kind = root.FindChild(aKind, kCode, aCode)) return kind;
  if (!Force) return {};
  rtl::XmlNode kind = root.AppendElement(aKind);
  kind.SetAttribute(kCode, aCode);
  return kind;
}

rtl::XmlNode TZarelTemplates::Find(const QString& aKind, const QString& aCode, const QString& aName, bool Default,
                                   bool Force) {
  rtl::XmlNode kind = KindElement(aKind, aCode, Force);
  if (!kind) return {};
  // The default is found by its mark alone. The name matters only when a default has to be
  // created, and an empty one becomes "Default".
  if (Default || aName.isEmpty()) {
    for (const rtl::XmlNode& t : kind.Elements(kTemplate))
      if (t.BoolAttribute(kDefault, false)) return t;
    if (!Force) return {};
    rtl::XmlNode t = kind.AppendElement(kTemplate);
    t.SetAttribute(kName, aName.isEmpty() ? kDefault : aName);
    t.SetBoolAttribute(kDefault, true);
    return t;
  }
  if (rtl::XmlNode t = kind.FindChild(kTemplate, kName, aName)) return t;
  if (!Force) return {};
  rtl::XmlNode t = kind.AppendElement(kTemplate);
  t.SetAttribute(kName, aName);
  t.SetBoolAttribute(kDefault, false);
  return t;
}

void TZarelTemplates::Enum(const QString& aKind, const QString& aCode, StringList& List, int& Default) {
  // Stays -1 when the group is absent or no template in it is marked.
  Default = -1;
  QString defaultName;
  bool marked = false;
  List.BeginUpdate();
  try {
    List.Clear();
    for (const rtl::XmlNode& t : KindElement(aKind, aCode, false).Elements(kTemplate)) {
      List.Add(t.Attribute(kName));
      // Only the first marked template counts, the same one that Find returns.
      if (!marked && t.BoolAttribute(kDefault, false)) {
        marked = true;
        defaultName = t.Attribute(kName);
      }
    }
    // Sorting moves the items, so the default is remembered by name and its index looked up
    // afterwards. Names added as "B" (default), "A" give index 1, not 0.
    List.Sort();
    if (marked) Default = List.IndexOf(defaultName);
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

void TZarelTemplates::Drop(const QString& aKind, const QString& aCode, const QString& aName) {
  rtl::XmlNode kind = KindElement(aKind, aCode, false);
  for (const rtl::XmlNode& t : kind.Elements(kTemplate))
    if (t.Attribute(kName).compare(aName, Qt::CaseInsensitive) == 0) kind.RemoveChild(t);
}

}  // namespace foundation
