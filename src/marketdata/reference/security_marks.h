// The user's marks of securities (a letter "A" to "I" per security), kept in
// the user profile under an element the caller gives. Before it is written
// the list is brought up to date from the securities table's "SYS_CHECKMARK".
#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/xml_document.h"
#include "table/table_fwd.h"

namespace marketdata {

class TSecurityProperties {
public:
  TSecurityProperties(QString aSecBoard, QString aSecCode, QString aCheckMark)
      : fSecBoard(std::move(aSecBoard)), fSecCode(std::move(aSecCode)), fCheckMark(std::move(aCheckMark)) {}

  const QString& SecBoard() const { return fSecBoard; }
  const QString& SecCode() const { return fSecCode; }
  const QString& CheckMark() const { return fCheckMark; }
  void SetCheckMark(const QString& Value) { fCheckMark = Value; }

private:
  QString fSecBoard;
  QString fSecCode;
  QString fCheckMark;
};

// Keyed by board, ";" and code, in ordinal order; owns its entries.
class TSecurityPropertyList {
public:
  int Count() const { return int(fList.size()); }
  TSecurityProperties* GetProperties(int aIndex) const { return fList.at(size_t(aIndex)).second.get(); }
  TSecurityProperties* Find(const QString& aSecBoard, const QString& aSecCode) const;
  int IndexOf(const QString& aSecBoard, const QString& aSecCode) const;
  void Delete(int Index);
  void Clear() { fList.clear(); }
  // The entries of the child "Securities"; without one nothing changes. An
  // entry without ";" in its code or with a mark other than one letter from
  // "A" to "I" is skipped.
  void Load(const rtl::XmlNode& aSource);
  // Takes every row's mark from aSecsTable (a null mark drops the entry;
  // securities the table lacks keep theirs), then writes the entries under
  // the child "Securities". A missing column raises before anything is written.
  void Save(const rtl::XmlNode& aTarget, table::TVyxTable* aSecsTable);

private:
  using Entry = std::pair<QString, std::unique_ptr<TSecurityProperties>>;
  // The position of Key, or where it would go; Found tells which.
  size_t Lookup(const QString& Key, bool& Found) const;
  void Put(const QString& Key, const QString& Board, const QString& Code, const QString& Mark);

  std::vector<Entry> fList;
};

}  // namespace marketdata
