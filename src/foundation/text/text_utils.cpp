/*
 * Small independent helpers that clean up texts and build file names, version texts, times and the
 * program's folder.
 */
#include "foundation/text/text_utils.h"

#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <QCoreApplication>
#include <QDir>

namespace foundation {

QString SpaceAfter(const QString& Text) { return Text.isEmpty() ? Text : Text + u' '; }

QString StripNonNumeric(const QString& Text) {
  // This filters characters and does not check for a number: with a comma as separator "1 234,5"
  // gives "1234,5", and "1-2" stays as it is.
  const QChar separator = rtl::FormatSettings().DecimalSeparator;
  QString result;
  result.reserve(Text.size());
  for (QChar c : Text)
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == separator) result.append(c);
  return result;
}

QString StripNonNumericText(const QString& Text) { return StripNonNumeric(Text); }

QString TrimLines(const QString& Text) {
  QString s = Text.trimmed();
  // The pairs go first; otherwise each CR LF would end up as two line feeds.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(u'\r', u'\n');
  return s.trimmed();
}

QString ValidFileName(const QString& Text) {
  QString s = Text;
  for (QChar& c : s)
    if (c.unicode() < 32 || c == u'/' || c == u'~') c = u'-';
  if (s == QLatin1String(".") || s == QLatin1String("..")) s.fill(u'_');
  // Comes after the replacement above, which can itself put "-" in front: "/a" becomes "-a" and
  // then "_a". An empty text stays empty.
  if (s.startsWith(u'-')) s[0] = u'_';
  return s;
}

QString VersionText(uint32_t Value) {
  return rtl::Format("%d.%d.%d.%d", int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF),
                     int(Value >> 24));
}

rtl::TDateTime NextWholeMinute(rtl::TDateTime Time) {
  int hour, minute, second, msec;
  rtl::DecodeTime(Time, hour, minute, second, msec);
  // A time exactly on a minute still moves on: 10:00:00 gives 10:01. At 23:59 the minute becomes 0
  // and the hour 24 % 24 = 0.
  if (++minute == 60) {
    minute = 0;
    hour = (hour + 1) % 24;
  }
  return rtl::EncodeTime(hour, minute, 0, 0);
}

bool IsSelectAllKey(int Key, Qt::KeyboardModifiers Shift) {
  return Key == 65 && Shift.testFlag(Qt::ControlModifier);
}

QString ApplicationFolder() {
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
}

}  // namespace foundation
