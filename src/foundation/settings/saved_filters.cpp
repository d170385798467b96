/*
 * Keeps named filters in a two-level XML document, tables by code and filters by name, on top of
 * the loading and saving of TSettingsStorage. Find, Enum and Drop work on the document in memory,
 * and changes reach the disk when the base class saves.
 */
#include "foundation/settings/saved_filters.h"

#include <QFile>

#include "foundation/text/string_list.h"
#include "foundation/settings/user_documents.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace foundation {
namespace {

const QString kTable = QStringLiteral("Table");
const QString kFilter = QStringLiteral("Filter");
const QString kFilterCode = QStringLiteral("Code");
const QString kFilterName = QStringLiteral("Name");

}  // namespace

TZarelFilters::TZarelFilters(const QString& AFileName) : TSettingsStorage(AFileName, QStringLiteral("filters"), false) {}

// Detaching may save the document, so it happens while virtual calls still reach this class; the
// base destructor then finds no manager and does nothing.
TZarelFilters::~TZarelFilters() { SetManager(nullptr); }

void TZarelFilters::Load() {
  VYX_ASSERT(MainBplInstance, "Main BPL Instance not initialized");
  const QString path = FilePath() + FileName();
  // The default has to be on disk before the base Load, which reads only that file.
  if (!QFile::exists(path)) WriteDefaultDocument(QStringLiteral("DefaultFilters"), path);
  TSettingsStorage::Load();
}

rtl::XmlNode TZarelFilters::Find(const QString& ACode, const QString& AName, bool Force) {
  rtl::XmlNode root = Document().DocumentElement();
  rtl::XmlNode table = root.FindChild(kTable, kFilterCode, ACode);
  if (!table) {
    if (!Force) return {};
    table = root.AppendElement(kTable);
    table.SetAttribute(kFilterCode, ACode);
  }
  if (rtl::XmlNode filter = table.FindChild(kFilter, kFilterName, AName)) return filter;
  if (!Force) return {};
  rtl::XmlNode filter = table.AppendElement(kFilter);
  filter.SetAttribute(kFilterName, AName);
  return filter;
}

void TZarelFilters::Enum(const QString& ACode, StringList& List) {
  const rtl::UpdateBracket update(List);
  List.Clear();
  for (const rtl::XmlNode& f : Document().DocumentElement().FindChild(kTable, kFilterCode, ACode).Elements(kFilter))
    List.Add(f.Attribute(kFilterName));
  List.Sort();
}

void TZarelFilters::Drop(const QString& ACode, const QString& AName) {
  rtl::XmlNode root = Document().DocumentElement();
  rtl::XmlNode table = root.FindChild(kTable, kFilterCode, ACode);
  if (!table) return;
  table.RemoveChild(table.FindChild(kFilter, kFilterName, AName));
  // With filters "A" and "B", dropping "A" keeps the table and dropping "B" after it removes the
  // table too.
  if (!table.HasChildNodes()) root.RemoveChild(table);
}

}  // namespace foundation
