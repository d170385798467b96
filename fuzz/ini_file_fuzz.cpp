// The legacy ini file beside the program is written by hand and by older
// releases, in Windows-1251 or UTF-8: any bytes must read, and what was read
// must come back the same when written out again and re-read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "foundation/settings/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  foundation::IniFile ini;
  ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

  QString text;
  const QList<QString> names = ini.SectionNames();
  for (const QString& name : names) {
    if (!ini.HasSection(name)) abort();
    text += u'[' + name + QStringLiteral("]\n");
    // SectionValues gives the first section of an equal name; each name is written once.
    for (const foundation::IniFile::Entry& entry : ini.SectionValues(name)) {
      (void)ini.ReadString(name, entry.first, QString());
      text += entry.first + u'=' + entry.second + u'\n';
    }
  }
  foundation::IniFile again;
  again.LoadFromBytes("\xEF\xBB\xBF" + text.toUtf8());
  if (again.SectionNames() != names) {
    fprintf(stderr, "section names differ after writing:\n%s\n", qPrintable(text));
    abort();
  }
  for (const QString& name : names) {
    if (again.SectionValues(name) != ini.SectionValues(name)) {
      fprintf(stderr, "section [%s] differs after writing:\n%s\n", qPrintable(name), qPrintable(text));
      abort();
    }
  }
  return 0;
}
