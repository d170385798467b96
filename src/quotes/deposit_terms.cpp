/*
 * Scans board names and refusal texts by hand, character by character, to get a count of days or a
 * deal number. The term parser takes the first digit run and multiplies it by the unit's length
 * from one word table, so "GC deposit 2 weeks" gives 2 * 7 = 14 days; the refusal parser works
 * backwards from the end.
 */
#include "quotes/deposit_terms.h"

#include <limits>

namespace quotes {
namespace {

struct TTermWord {
  const char16_t* Word;
  int Multiplier;
};

// In the order the trading system's boards use them; the first match counts.
constexpr TTermWord kTermWords[] = {
    {u"день", 1},    {u"дня", 1},     {u"дней", 1},    {u"дн", 1},       {u"day", 1},     {u"days", 1},
    {u"d", 1},       {u"неделя", 7},  {u"недели", 7},  {u"недель", 7},   {u"нед", 7},     {u"week", 7},
    {u"weeks", 7},   {u"w", 7},       {u"месяц", 30},  {u"месяца", 30},  {u"месяцев", 30}, {u"мес", 30},
    {u"month", 30},  {u"months", 30}, {u"m", 30},      {u"mon", 30},     {u"год", 365},   {u"года", 365},
    {u"лет", 365},   {u"г", 365},     {u"year", 365},  {u"years", 365},  {u"y", 365},
};

int Multiplier(const QString& Unit) {
  for (const TTermWord& w : kTermWords)
    if (Unit.compare(QString::fromUtf16(w.Word), Qt::CaseInsensitive) == 0) return w.Multiplier;
  return 1;
}

// QChar::isDigit would also accept digits of other scripts; both parsers rely on this narrower
// test for where a number starts and ends.
bool IsAsciiDigit(QChar C) { return C >= u'0' && C <= u'9'; }

}  // namespace

bool ParseTerm(const QString& BoardName, int& Days, QString& TermName) {
  const qsizetype size = BoardName.size();
  qsizetype i = 0;
  while (i < size && !IsAsciiDigit(BoardName[i])) ++i;
  const qsizetype digits = i;
  while (i < size && IsAsciiDigit(BoardName[i])) ++i;
  bool ok = false;
  const int number = BoardName.mid(digits, i - digits).toInt(&ok);
  // A name without digits leaves an empty run, which fails to convert just as a number beyond int
  // does.
  if (!ok || number <= 0) return false;
  while (i < size && BoardName[i].isSpace()) ++i;
  const qsizetype unitStart = i;
  while (i < size && (BoardName[i].isLetter() || BoardName[i] == u'.')) ++i;
  const QString unit = BoardName.mid(unitStart, i - unitStart);
  QString word = unit;
  if (word.endsWith(u'.')) word.chop(1);
  // Multiplied in 64 bits so that the check below sees the true product: 6000000 years make
  // 2190000000 days, above the int limit of 2147483647.
  const int64_t days = int64_t(number) * Multiplier(word);
  // A number of years no int can count is no term either.
  if (days > std::numeric_limits<int>::max()) return false;
  Days = int(days);
  TermName = QStringLiteral("%1 %2").arg(number).arg(unit);
  return true;
}

int64_t RefusalDealNumber(const QString& OnParam, const QString& ErrorText) {
  bool ok = false;
  const qlonglong named = OnParam.toLongLong(&ok);
  if (ok) return named;
  qsizetype end = ErrorText.size();
  while (end > 0 && !IsAsciiDigit(ErrorText[end - 1])) --end;
  qsizetype start = end;
  while (start > 0 && IsAsciiDigit(ErrorText[start - 1])) --start;
  // In "deal 12, order 345." the scans stop around 345; a text without digits leaves an empty run,
  // so ok is false and 0 results.
  const qlonglong last = ErrorText.mid(start, end - start).toLongLong(&ok);
  return ok ? last : 0;
}

}  // namespace quotes
