// The transactions a simulated market received, read back field by field
// from its call log: each parameter string cut by the widths the market's
// layer gives its fields, the blank ones left out. The REPO deal tests
// compare what a dialog sent with it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace edition::test {

// The parameter string of every call of Transaction in CallLog, oldest first
// (trailing blanks may be cut in the log).
inline QStringList SentParams(const QString& CallLog, const char* Transaction) {
  QStringList calls;
  const QString prefix = QString::fromLatin1(Transaction) + u' ';
  for (const QString& line : CallLog.split(u'\n')) {
    const QString args = line.section(u'\t', 3, 3);
    if (args.startsWith(prefix) || args == prefix.trimmed()) calls << args.mid(prefix.size());
  }
  return calls;
}

// A transaction's fields in the order of its parameter string, with their widths.
using TFieldLayout = std::vector<std::pair<const char*, int>>;

// "NAME=value ..." of every call of Transaction in CallLog, oldest first.
inline QStringList SentFields(const QString& CallLog, const char* Transaction, const TFieldLayout& Layout) {
  QStringList sent;
  const QString prefix = QString::fromLatin1(Transaction) + u' ';
  for (const QString& line : CallLog.split(u'\n')) {
    const QString args = line.section(u'\t', 3, 3);
    if (!args.startsWith(prefix)) continue;
    const QString fields = args.mid(prefix.size());
    QStringList named;
    int at = 0;
    for (const auto& [name, size] : Layout) {
      const QString value = fields.mid(at, size).trimmed();
      if (!value.isEmpty()) named << QString::fromLatin1(name) + u'=' + value;
      at += size;
    }
    EXPECT_EQ(at, fields.size()) << fields.toStdString();
    sent << named.join(u' ');
  }
  return sent;
}

}  // namespace edition::test
