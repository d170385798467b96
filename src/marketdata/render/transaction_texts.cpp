/*
 * Gives the formatters access to an installed ITransactionTexts and recognises slices of split
 * messages by their "[a/b]" prefix. The installed pointer is not owned here, so its owner must
 * remove it with SetTransactionTexts(nullptr) before destroying it.
 */
#include "marketdata/render/transaction_texts.h"

#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

ITransactionTexts* gTexts = nullptr;

}  // namespace

void SetTransactionTexts(ITransactionTexts* Texts) { gTexts = Texts; }

ITransactionTexts* TransactionTexts() { return gTexts; }

QString DescribeTransaction(const QString& Name, table::TVyxParams* Params) {
  return gTexts ? gTexts->DescribeTransaction(Name, Params) : QString();
}

TMessageSlice TMessageSlice::Create(const QString& S) {
  TMessageSlice slice{0, 1, S};
  if (!S.startsWith(QLatin1Char('['))) return slice;
  const qsizetype close = S.indexOf(QLatin1Char(']'));
  // The shortest prefix, such as "[1/3]", has its closing bracket at position 4.
  if (close < 4) return slice;
  const QString inside = S.mid(1, close - 1);
  const qsizetype slash = inside.indexOf(QLatin1Char('/'));
  if (slash < 0) return slice;
  bool indexOk = false;
  bool countOk = false;
  const int index = inside.left(slash).toInt(&indexOk);
  const int count = inside.mid(slash + 1).toInt(&countOk);
  // An index from 1 up to count also rules out a count below 1. "[2/3]abc" gives Index 1, Count 3
  // and "abc"; "[1/1]abc" loses its prefix but does not count as sliced.
  if (!indexOk || !countOk || index <= 0 || count > 99 || index > count) return slice;
  return TMessageSlice{index - 1, count, S.mid(close + 1)};
}

bool IsSlicedMessage(table::TVyxRecord* Row) {
  if (!Row) return false;
  table::TVyxColumn* column = Row->Table()->Columns()->Find(QStringLiteral("MSGTEXT"));
  if (!column) return false;
  return TMessageSlice::Create(table::AsString(Row, column)).Count > 1;
}

}  // namespace marketdata
