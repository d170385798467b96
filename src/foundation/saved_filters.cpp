/*
 * Manages named filters, grouped by table code, inside the XML settings document that the base
 * class holds. Load makes sure a file exists before the base class reads it. The other methods
 * walk the same path, from the document element to a table by its code and then to a filter by its
 * name. Find with Force is the one way a table or filter is added here, and Drop undoes it.
 */
#include "foundation/saved_filters.h"

#include <QFile>

#include "foundation/string_list.h"
#include "foundation/user_documents.h"
#include "rtl/exceptions.h"

namespace foundation {
namespace {

const QString kTable = QStringLiteral("Table");
const QString kFilter = QStringLiteral("Filter");
const QString kCode = QStringLiteral("Code");
const QString kName = QStringLiteral("Name");

}  // namespace

TZarelFilters::TZarelFilters(const QString& aFileName) : TSettingsStorage(aFileName, QStringLiteral("filters"), false) {}

// Detaches from the manager while the object is still a whole TZarelFilters; once the base
// destructor runs, the overrides are out of reach.
TZarelFilters::~TZarelFilters() { SetManager(nullptr); }

void TZarelFilters::Load() {
  VYX_ASSERT(MainBplInstance, "Main BPL Instance not initialized");
  const QString path = FilePath() + FileName();
  if (!QFile::exists(path)) WriteDefaultDocument(QStringLiteral("DefaultFilters"), path);
  TSettingsStorage::Load();
}

rtl::XmlNode TZarelFilters::Find(const QString& aCode, const QString& aName, bool Force) {
  rtl::XmlNode root = Document().DocumentElement();
  rtl::XmlNode table = root.FindChild(kTable, kCode, aCode);
  if (!table) {
    // Without Force a lookup leaves the document unchanged. With it, a table created here has no
    // filters yet, so the search below misses and the filter is appended too.
    if (!Force) return {};
    table = root.AppendElement(kTable);
    table.SetAttribute(kCode, aCode);
  }
  if (rtl::XmlNode filter = table.FindChild(kFilter, kName, aName)) return filter;
  if (!Force) return {};
  rtl::XmlNode filter = table.AppendElement(kFilter);
  filter.SetAttribute(kName, aName);
  return filter;
}

void TZarelFilters::Enum(const QString& aCode, StringList& List) {
  List.BeginUpdate();
  try {
    List.Clear();
    for (const rtl::XmlNode& f : Document().DocumentElement().FindChild(kTable, kCode, aCode).Elements(kFilter))
      List.Add(f.Attribute(kName));
    List.Sort();
  } catch (...) {
    // The update bracket must be closed on an exception as well, or the list would stay in its
    // updating state.
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

void TZarelFilters::Drop(const QString& aCode, const QString& aName) {
  rtl::XmlNode root = Document().DocumentElement();
  rtl::XmlNode table = root.FindChild(kTable, kCode, aCode);
  if (!table) return;
  table.RemoveChild(table.FindChild(kFilter, kName, aName));
  if (!table.HasChildNodes()) root.RemoveChild(table);
}

}  // namespace foundation
