// Value sets whose records come from a text file the user names (broker
// references, match references, counterparty trading accounts): the file is
// read line by line into a local table of the store, each line checked
// against the trading system's tables; failed lines are listed, not fatal.
// Used by the main window at session open and by the value-set dialogs.
// Runs on the user-interface thread; the client-code question is modal.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "marketdata/valuesets/value_sets.h"

namespace foundation {
class TConsts;
}

namespace marketdata {

// The texts of the external files, section "ValueSetConsts".
foundation::TConsts& ValueSetConsts();

// The lines of a text file's bytes: a byte-order mark (UTF-8, UTF-16 either
// way) chooses the encoding, otherwise Windows-1251; lines end at CR, LF or
// CR LF, and a final line end opens no further line.
// Breaks, when given, gets the line break that ended each line (CR LF, LF or
// CR; empty after a last line without one), so a caller can rebuild a
// quoted value that spans lines exactly as it was written.
QStringList TextFileLines(const QByteArray& Bytes, QStringList* Breaks = nullptr);

class TExternalValueSet : public TValueSet {
public:
  TExternalValueSet(TValueSetType AId, QString AName, QString ATableName, const QString& AIdFields,
                    const QString& ADisplayFields, const QString& AChoiceFields, QString aFilter, bool aHasDefaults);
  ~TExternalValueSet() override;

  const QString& FileName() const { return fFileName; }
  // A different name is stored, switches AutoLoad to (name not empty) and
  // marks the set modified.
  void SetFileName(const QString& Value);
  bool AutoLoad() const { return fAutoLoad; }
  void SetAutoLoad(bool Value);
  // The store tables to load before the file is read, since its values are
  // checked against them.
  QStringList& LinkedTables() { return fLinkedTables; }
  const QStringList& LinkedTables() const { return fLinkedTables; }
  // Whether the file being read uses the three-column layout of broker references.
  bool QelCompatibility() const { return fQelCompatibility; }

  // Empties the lists and the defaults; 0.
  int Cleanup();
  // Reads the file into AStore's table of the set, which is emptied first;
  // the count of non-empty lines. Errors lists the failed lines (at most ten,
  // then "...\r\n"). A missing table or an unreadable file raises before the
  // table is touched. APopupParent asks about unknown client codes.
  int LoadFromFile(const TValueSetQuestion& APopupParent, const QString& AFileName, table::TVyxStore* AStore,
                   QString& Errors);
  // The same over the file's bytes; AFileName only names the file in questions.
  int LoadFromBytes(const TValueSetQuestion& APopupParent, const QByteArray& Bytes, const QString& AFileName,
                    table::TVyxStore* AStore, QString& Errors);
  // The table column that column AColumn of a line goes to.
  virtual int ColumnIndex(int AColumn);

  void Load(const rtl::XmlNode& Node) override;
  void Save(const rtl::XmlNode& Node) const override;
  void Assign(const TValueSet& Source) override;
  std::unique_ptr<TValueSet> CreateLike() const override;
  bool AllowsExcludeMode() const override { return false; }

private:
  void CheckColumnCount(int TableColumns, int LineColumns);

  QString fFileName;
  bool fAutoLoad = false;
  bool fQelCompatibility = false;
  bool fAllowQelCompatibility = false;
  QStringList fLinkedTables;
};

}  // namespace marketdata
