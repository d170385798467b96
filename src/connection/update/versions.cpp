/*
 * Splits dotted version texts into four parts, compares them by number and builds the text shown
 * to the user. Comparison and display both start from VersionParts, so short and overlong versions
 * are treated alike.
 */
#include "connection/update/versions.h"

#include "connection/update/update_texts.h"
#include "rtl/format.h"

namespace connection {
namespace {

int64_t PartValue(const QString& Part) {
  int64_t value = 0;
  for (const QChar c : Part) {
    if (c < u'0' || c > u'9') break;
    // Saturates: a part too long to count still compares as larger.
    value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c.unicode() - u'0');
  }
  return value;
}

bool Shown(const QString& Part) { return !Part.isEmpty() && Part != QLatin1String("0"); }

}  // namespace

// Padding lets callers index 0 to 3 unchecked, and mid drops the rest: 1.2.3.4.5 gives 1, 2, 3, 4.
QStringList VersionParts(const QString& Version) {
  QStringList parts = Version.split(u'.');
  while (parts.size() < 4) parts << QString();
  return parts.mid(0, 4);
}

int CompareVersions(const QString& Left, const QString& Right) {
  const QStringList a = VersionParts(Left), b = VersionParts(Right);
  for (int i = 0; i < 4; ++i) {
    const int64_t x = PartValue(a[i]), y = PartValue(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

QString FormatVersion(const QString& Version) {
  const QStringList parts = VersionParts(Version);
  QString text = rtl::Format("%s.%s", parts[0], parts[1]);
  if (Shown(parts[2])) text = rtl::Format("%s.%s", text, parts[2]);
  if (Shown(parts[3])) text = rtl::Format("%s  (%s %s)%s", text, UpdateText(QStringLiteral("BuildNumber")), parts[3], QString());
  return text;
}

}  // namespace connection
