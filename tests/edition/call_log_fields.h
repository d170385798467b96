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

// CCP_REPO_ORDER and CCP_REPO_NEGDEAL as the market's layers describe them.
inline const TFieldLayout& CcpRepoOrderLayout() {
  static const TFieldLayout layout = {
      {"SECBOARD", 4},      {"SECCODE", 12},   {"LSECCODE", 12},         {"TRDACCFIRMID", 12}, {"ACCOUNT", 12},
      {"BUYSELL", 1},       {"MKTLIMIT", 1},   {"ORDERVALUE", 16},       {"QUANTITY", 10},     {"VISIBILITYFACTOR", 6},
      {"PRICE", 9},         {"CLIENTCODE", 12}, {"BROKERREF", 20},       {"ACTIVATIONTIME", 6}, {"SPLITFLAG", 1},
      {"IMMCANCEL", 1},     {"PRICEYIELDENTERTYPE", 1}, {"MMORDER", 1},  {"CCPTRADETYPE", 1},  {"RMCHECKFLAGS", 12},
      {"STARTDISCOUNT", 6}, {"REPOORDERVALUEHINT", 16}};
  return layout;
}
inline const TFieldLayout& CcpRepoNegdealLayout() {
  static const TFieldLayout layout = {
      {"ACCEPTEDORDERNO", 12}, {"SECBOARD", 4},    {"SECCODE", 12},   {"TRDACCFIRMID", 12}, {"ACCOUNT", 12},
      {"BUYSELL", 1},          {"CPFIRMID", 12},   {"REPOORDERVALUE", 16}, {"QUANTITY", 12}, {"STARTDISCOUNT", 8},
      {"CLIENTCODE", 12},      {"BROKERREF", 20},  {"MATCHREF", 10},  {"SETTLECODE", 12},   {"REPOTERM", 5},
      {"ISOPENREPO", 1},       {"OPENREPOEVERGREENTERM", 5}, {"REPORATE", 10}, {"BENCHMARK", 4},
      {"PERCENTPERIOD", 5},    {"CCPTRADETYPE", 1}, {"ACCEPTEDQUOTENO", 12}};
  return layout;
}

}  // namespace edition::test
