/*
 * Splits ini text in one pass into a list of sections with their key=value entries, and answers
 * lookups by scanning that list from the front. Loading clears the earlier content first. A
 * pointer from FindSection points into the list, so it holds only until the next load.
 */
#include "foundation/settings/ini_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "foundation/text/string_list.h"
#include "rtl/code_page.h"

namespace foundation {

IniFile::IniFile(const QString& Path) {
  QFile file(Path);
  if (file.open(QIODevice::ReadOnly)) LoadFromBytes(file.readAll());
}

void IniFile::LoadFromBytes(const QByteArray& Bytes) {
  fSections.clear();
  static const QByteArray kUtf8Bom("\xEF\xBB\xBF");
  const QString text =
      Bytes.startsWith(kUtf8Bom) ? QString::fromUtf8(Bytes.mid(kUtf8Bom.size())) : rtl::AnsiToUnicode(Bytes);
  Section* current = nullptr;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      if (close < 0) continue;
      // For "[ Main ] x" close is 7, so mid(1, 6) gives " Main ", trimmed to "Main"; text after
      // the bracket is dropped.
      fSections.append({line.mid(1, close - 1).trimmed(), {}});
      // Appending can move the list's elements, so the pointer is taken anew after each append.
      current = &fSections.last();
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Lines before the first section, and lines that are not key=value, carry nothing.
    if (!current || eq <= 0) continue;
    // The first "=" splits the line: "dsn=a=b" gives the key "dsn" and the value "a=b", and "dsn="
    // gives an empty value.
    current->entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
  }
}

const IniFile::Section* IniFile::FindSection(const QString& Name) const {
  for (const Section& s : fSections)
    if (rtl::CompareAsciiNoCase(s.name, Name) == 0) return &s;
  return nullptr;
}

bool IniFile::HasSection(const QString& Section) const { return FindSection(Section) != nullptr; }

QString IniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const {
  if (const IniFile::Section* s = FindSection(Section))
    for (const Entry& e : s->entries)
      if (rtl::CompareAsciiNoCase(e.first, Key) == 0) return e.second;
  return Default;
}

QList<IniFile::Entry> IniFile::SectionValues(const QString& Section) const {
  const IniFile::Section* s = FindSection(Section);
  return s ? s->entries : QList<Entry>();
}

QList<QString> IniFile::SectionNames() const {
  QList<QString> names;
  for (const Section& s : fSections) names.append(s.name);
  return names;
}

}  // namespace foundation
