/*
 * Keeps the marks in one vector sorted by key and moves them between the profile XML and the
 * securities table. Load refills the vector from the XML, while Save first merges the table's rows
 * into it and then rewrites the XML from the result. Searches and inserts share one binary search,
 * so a change to the vector must keep it sorted and free of duplicate keys.
 */
#include "marketdata/reference/security_marks.h"

#include <algorithm>

#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

QString KeyOf(const QString& Board, const QString& Code) { return Board + QLatin1Char(';') + Code; }

bool IsMark(const QString& Mark) {
  return Mark.size() == 1 && Mark[0] >= QLatin1Char('A') && Mark[0] <= QLatin1Char('I');
}

}  // namespace

// With keys "A;1" and "C;1", looking up "B;1" gives position 1 and Found false, which is where an
// insert keeps the order. A key after the last one gives the size of the list.
size_t TSecurityPropertyList::Lookup(const QString& Key, bool& Found) const {
  auto it = std::lower_bound(fList.begin(), fList.end(), Key,
                             [](const Entry& E, const QString& K) { return E.first < K; });
  Found = it != fList.end() && it->first == Key;
  return size_t(it - fList.begin());
}

void TSecurityPropertyList::Put(const QString& Key, const QString& Board, const QString& Code, const QString& Mark) {
  bool found;
  const size_t at = Lookup(Key, found);
  if (found)
    fList[at].second->SetCheckMark(Mark);
  else
    fList.insert(fList.begin() + std::ptrdiff_t(at), Entry(Key, std::make_unique<TSecurityProperties>(Board, Code, Mark)));
}

int TSecurityPropertyList::IndexOf(const QString& aSecBoard, const QString& aSecCode) const {
  bool found;
  const size_t at = Lookup(KeyOf(aSecBoard, aSecCode), found);
  return found ? int(at) : -1;
}

// The list keeps ownership. Inserting other entries moves only the unique_ptr, so the pointer
// stays valid until its entry is deleted or the list is cleared.
TSecurityProperties* TSecurityPropertyList::Find(const QString& aSecBoard, const QString& aSecCode) const {
  const int index = IndexOf(aSecBoard, aSecCode);
  return index < 0 ? nullptr : fList[size_t(index)].second.get();
}

// Index must be from 0 to Count() - 1; it is not checked here.
void TSecurityPropertyList::Delete(int Index) { fList.erase(fList.begin() + std::ptrdiff_t(Index)); }

void TSecurityPropertyList::Load(const rtl::XmlNode& aSource) {
  const rtl::XmlNode securities = aSource ? aSource.FirstChild(QStringLiteral("Securities")) : rtl::XmlNode();
  // Tested before Clear, so a profile without the element keeps the current marks.
  if (!securities) return;
  Clear();
  for (const rtl::XmlNode& element : securities.Elements(QStringLiteral("Security"))) {
    const QString code = element.Attribute(QStringLiteral("Code"));
    const QString mark = element.Attribute(QStringLiteral("Mark"));
    // The first ";" splits the key: "AB;CD;E" gives board "AB" and code "CD;E".
    const qsizetype semicolon = code.indexOf(QLatin1Char(';'));
    if (semicolon < 0 || !IsMark(mark)) continue;
    bool found;
    Lookup(code, found);
    // Like a sorted list that ignores duplicates: the first entry of a key holds.
    if (!found) Put(code, code.left(semicolon), code.mid(semicolon + 1), mark);
  }
}

void TSecurityPropertyList::Save(const rtl::XmlNode& aTarget, table::TVyxTable* aSecsTable) {
  if (aSecsTable != nullptr) {
    table::TVyxColumn* board = aSecsTable->Columns()->GetName(QStringLiteral("SECBOARD"));
    table::TVyxColumn* code = aSecsTable->Columns()->GetName(QStringLiteral("SECCODE"));
    table::TVyxColumn* mark = aSecsTable->Columns()->GetName(QStringLiteral("SYS_CHECKMARK"));
    table::TVyxTableRecordList* rows = aSecsTable->Records();
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* row = rows->GetRecord(i);
      const QString b = row->GetDataC(board).ToString();
      const QString c = row->GetDataC(code).ToString();
      if (row->GetIsNullC(mark)) {
        const int index = IndexOf(b, c);
        if (index >= 0) Delete(index);
      } else {
        Put(KeyOf(b, c), b, c, row->GetDataC(mark).ToString());
      }
    }
  }
  // Without a target the merge above has still updated the list.
  if (!aTarget) return;
  const rtl::XmlNode securities = aTarget.EnsureElement(QStringLiteral("Securities"));
  // Old elements go first, otherwise dropped entries would stay and kept ones would appear twice.
  securities.RemoveChildren();
  for (const Entry& entry : fList) {
    const rtl::XmlNode element = securities.AppendElement(QStringLiteral("Security"));
    element.SetAttribute(QStringLiteral("Code"), KeyOf(entry.second->SecBoard(), entry.second->SecCode()));
    element.SetAttribute(QStringLiteral("Mark"), entry.second->CheckMark());
  }
}

}  // namespace marketdata
