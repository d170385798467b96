/*
 * Holds the pointer to the installed service object and recognises message slices by the prefix of
 * their text. Nothing here deletes the object, so its owner has to install nullptr or another
 * object before destroying it.
 */
#include "marketdata/transaction_texts.h"

#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

ITransactionTexts* gTexts = nullptr;

// The digits at Pos, moving Pos past them; -1 when there are none (or too many).
int ReadNumber(const QString& Text, int& Pos) {
  int value = 0;
  const int start = Pos;
  // Nine digits at most keep the value inside int; a tenth stays unread and then fails the
  // caller's test for the slash or bracket.
  while (Pos < Text.size() && Text[Pos].isDigit() && Text[Pos].unicode() < 128 && Pos - start < 9)
    value = value * 10 + (Text[Pos++].unicode() - u'0');
  return Pos == start ? -1 : value;
}

}  // namespace

ITransactionTexts* TransactionTexts() { return gTexts; }
void SetTransactionTexts(ITransactionTexts* Texts) { gTexts = Texts; }

bool IsSlicedMessage(table::TVyxRecord* Row) {
  if (!Row) return false;
  table::TVyxColumn* column = Row->Table()->Columns()->Find(QStringLiteral("MSGTEXT"));
  if (!column) return false;
  const QString text = table::AsString(Row, column);
  int pos = 0;
  if (!text.startsWith(QLatin1Char('['))) return false;
  ++pos;
  if (ReadNumber(text, pos) < 0 || pos >= text.size() || text[pos] != QLatin1Char('/')) return false;
  ++pos;
  const int count = ReadNumber(text, pos);
  return count > 1 && pos < text.size() && text[pos] == QLatin1Char(']');
}

}  // namespace marketdata
