/*
 * Keeps display templates in an XML document as a two-level tree: a kind element chosen by tag
 * name and code, and the templates beneath it. Enum, Find and Drop go through KindElement first,
 * and missing levels are created only by a forced Find. Load may put a built-in document on disk
 * before the base class reads it.
 */
#include "foundation/settings/display_templates.h"

#include <QFile>

#include "foundation/text/string_list.h"
#include "foundation/settings/user_documents.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace foundation {
namespace {

const QString kTemplate = QStringLiteral("Template");
const QString kTemplateName = QStringLiteral("Name");
const QString kDefault = QStringLiteral("Default");
const QString kTemplateCode = QStringLiteral("Code");

}  // namespace

TZarelTemplates::TZarelTemplates(const QString& AFileName, bool AMustExist)
    : TSettingsStorage(AFileName, QStringLiteral("templates"), false), fMustExist(AMustExist) {}

TZarelTemplates::~TZarelTemplates() { SetManager(nullptr); }

void TZarelTemplates::Load() {
  VYX_ASSERT(MainBplInstance, "Main BPL Instance not initialized");
  const QString path = FilePath() + FileName();
  // This has to come before the base Load, which reads the file; an existing file is left as it
  // is.
  if (fMustExist && !QFile::exists(path)) WriteDefaultDocument(QStringLiteral("DefaultTemplate"), path);
  TSettingsStorage::Load();
}

rtl::XmlNode TZarelTemplates::KindElement(const QString& AKind, const QString& ACode, bool Force) {
  rtl::XmlNode root = Document().DocumentElement();
  if (rtl::XmlNode kind = root.FindChild(AKind, kTemplateCode, ACode)) return kind;
  if (!Force) return {};
  rtl::XmlNode kind = root.AppendElement(AKind);
  kind.SetAttribute(kTemplateCode, ACode);
  return kind;
}

rtl::XmlNode TZarelTemplates::Find(const QString& AKind, const QString& ACode, const QString& AName, bool Default,
                                   bool Force) {
  rtl::XmlNode kind = KindElement(AKind, ACode, Force);
  if (!kind) return {};
  // A set Default wins over AName: the marked template is returned even when its name differs, and
  // AName then only names one that has to be created.
  if (Default || AName.isEmpty()) {
    for (const rtl::XmlNode& t : kind.Elements(kTemplate))
      if (t.BoolAttribute(kDefault, false)) return t;
    if (!Force) return {};
    rtl::XmlNode t = kind.AppendElement(kTemplate);
    t.SetAttribute(kTemplateName, AName.isEmpty() ? kDefault : AName);
    t.SetBoolAttribute(kDefault, true);
    return t;
  }
  if (rtl::XmlNode t = kind.FindChild(kTemplate, kTemplateName, AName)) return t;
  if (!Force) return {};
  rtl::XmlNode t = kind.AppendElement(kTemplate);
  t.SetAttribute(kTemplateName, AName);
  t.SetBoolAttribute(kDefault, false);
  return t;
}

void TZarelTemplates::Enum(const QString& AKind, const QString& ACode, StringList& List, int& Default) {
  Default = -1;
  QString defaultName;
  bool marked = false;
  const rtl::UpdateBracket update(List);
  List.Clear();
  for (const rtl::XmlNode& t : KindElement(AKind, ACode, false).Elements(kTemplate)) {
    List.Add(t.Attribute(kTemplateName));
    // Only the first marked template counts. Its name is kept rather than its position because
    // Sort moves entries: if "B" is marked and read before "A", its index changes from 0 to 1.
    if (!marked && t.BoolAttribute(kDefault, false)) {
      marked = true;
      defaultName = t.Attribute(kTemplateName);
    }
  }
  List.Sort();
  if (marked) Default = List.IndexOf(defaultName);
}

void TZarelTemplates::Drop(const QString& AKind, const QString& ACode, const QString& AName) {
  rtl::XmlNode kind = KindElement(AKind, ACode, false);
  for (const rtl::XmlNode& t : kind.Elements(kTemplate))
    if (t.Attribute(kTemplateName).compare(AName, Qt::CaseInsensitive) == 0) kind.RemoveChild(t);
}

}  // namespace foundation
