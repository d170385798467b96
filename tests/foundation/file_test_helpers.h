// A file's whole content, for the tests that check what the exporters and the
// settings wrote; the exporter and the settings helpers both offer it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace filetest {

// Empty when the file cannot be opened.
inline QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace filetest
