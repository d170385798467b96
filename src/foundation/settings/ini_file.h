// The legacy ini file beside the program, read whole into memory and kept in
// the file's order: the connection settings read single keys from it, and the
// connection parameters are later taken section by section in that order.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace foundation {

class IniFile {
public:
  using Entry = QPair<QString, QString>;

  IniFile() = default;
  // A file that is missing or cannot be read gives an empty ini.
  explicit IniFile(const QString& Path);

  // Bytes with a UTF-8 byte-order mark are UTF-8; any other bytes are
  // Windows-1251, as the older releases wrote them.
  void LoadFromBytes(const QByteArray& Bytes);

  // Section and key names ignore the case of ASCII letters; the first of
  // several equal sections or keys wins. Values keep inner blanks, lose the
  // outer ones.
  bool HasSection(const QString& Section) const;
  QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
  // The key=value lines of a section, in the file's order.
  QList<Entry> SectionValues(const QString& Section) const;
  QList<QString> SectionNames() const;

private:
  struct Section {
    QString name;
    QList<Entry> entries;
  };
  const Section* FindSection(const QString& Name) const;

  QList<Section> fSections;
};

}  // namespace foundation
