/*
 * Judges a target first by its text alone and then against the disk, part by part, while the full
 * path is built. Both stages refuse with the same "BadTarget" text.
 */
#include "connection/update/update_paths.h"

#include "connection/update/update_texts.h"
#include "rtl/format.h"

#include <QFile>
#include <QStringList>
#include <sys/stat.h>

namespace connection {

bool IsPlainTarget(const QString& Target) {
  if (Target.isEmpty() || Target.startsWith(u'/')) return false;
  // Splitting keeps empty parts, so "a//b" and "a/" are refused too.
  for (const QString& part : Target.split(u'/'))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0)))
      return false;
  return true;
}

void CheckPlainTarget(const QString& Target, const QString& Root) {
  if (!IsPlainTarget(Target)) throw EUpdateError(rtl::Format(UpdateText(QStringLiteral("BadTarget")), Target, Root));
}

QString TargetPath(const QString& Root, const QString& Target) {
  CheckPlainTarget(Target, Root);
  QString path = Root;
  if (!path.endsWith(u'/')) path += u'/';
  const QStringList parts = Target.split(u'/');
  for (int i = 0; i < parts.size(); ++i) {
    path += parts[i];
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. The path has no trailing "/" at
    // this point, which would make lstat follow the link as well.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
      throw EUpdateError(rtl::Format(UpdateText(QStringLiteral("BadTarget")), Target, Root));
    if (i + 1 < parts.size()) path += u'/';
  }
  return path;
}

}  // namespace connection
