/*
 * Builds the settings that number and date text follows, either from fixed English values or from
 * a Qt locale, and holds the process-wide default. FromLocale starts from Invariant, overwrites
 * what the locale supplies and reads the date and time separators out of the translated patterns,
 * so the patterns must be set first. The default is one static object behind Current, filled from
 * the system locale on first use. Readers and replacers share that object without a lock, so it
 * must not be replaced while another thread reads it.
 */
#include "rtl/format_settings.h"

#include <QLocale>

namespace rtl {
namespace {

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Qt writes "M" for month and "m" for minute; our patterns write "m" for month
// (minutes when after an hour) and "n" for minute, and "AMPM" for the day half.
QString FromQtPattern(const QString& QtPattern) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < QtPattern.size(); ++i) {
    QChar c = QtPattern[i];
    // Quotes change form and the text between them is copied untouched, so its letters are not
    // taken for fields: d 'de' MMMM becomes d "de" mmmm.
    if (c == u'\'') {
      quoted = !quoted;
      out += u'"';
      continue;
    }
    if (quoted) {
      out += c;
      continue;
    }
    switch (c.unicode()) {
      case u'M': out += u'm'; break;
      case u'm': out += u'n'; break;
      case u'H': out += u'h'; break;
      case u'A':
      case u'a':
        // AP and a lone A both give one AMPM, so a following P is skipped: h:mm AP becomes h:nn
        // AMPM.
        out += QStringLiteral("AMPM");
        if (i + 1 < QtPattern.size() && (QtPattern[i + 1] == u'P' || QtPattern[i + 1] == u'p')) ++i;
        break;
      case u't': break;  // time zone: not shown
      default: out += c;
    }
  }
  // A dropped time zone can leave its blank behind: HH:mm:ss t ends as hh:nn:ss.
  return out.trimmed();
}

// Takes the first character that is no letter, quote or blank, so dd.mm.yyyy gives a dot; Fallback
// serves a pattern without one.
QChar FirstSeparator(const QString& Pattern, QChar Fallback) {
  for (QChar c : Pattern)
    if (!c.isLetter() && c != u'"' && c != u'\'' && !c.isSpace()) return c;
  return Fallback;
}

TFormatSettings& Current() {
  static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system().name());
  return settings;
}

}  // namespace

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.CurrencyString = QStringLiteral("\u00A4");
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.CurrencyDecimals = 2;
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.ListSeparator = u',';
  s.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
  s.LongDateFormat = QStringLiteral("dddd, dd MMMMM yyyy");
  s.ShortTimeFormat = QStringLiteral("hh:nn");
  s.LongTimeFormat = QStringLiteral("hh:nn:ss");
  s.TimeAMString = QStringLiteral("AM");
  s.TimePMString = QStringLiteral("PM");
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = QString::fromLatin1(kShortMonths[i]);
    s.LongMonthNames[i] = QString::fromLatin1(kLongMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = QString::fromLatin1(kShortDays[i]);
    s.LongDayNames[i] = QString::fromLatin1(kLongDays[i]);
  }
  return s;
}

TFormatSettings TFormatSettings::FromLocale(const QString& LocaleName) {
  // What the locale does not supply keeps these values, such as CurrencyDecimals at 2. QLocale
  // turns an unknown name into the C locale, which returns them unchanged.
  TFormatSettings s = Invariant();
  const QLocale locale(LocaleName);
  if (locale.language() == QLocale::C) return s;
  const QString dp = locale.decimalPoint();
  const QString gs = locale.groupSeparator();
  if (!dp.isEmpty()) s.DecimalSeparator = dp[0];
  s.ThousandSeparator = gs.isEmpty() ? QChar(u' ') : gs[0];
  s.CurrencyString = locale.currencySymbol();
  // Where the symbol goes: compare a formatted amount with the bare number.
  const QString money = locale.toCurrencyString(1.0);
  const bool symbolFirst = money.startsWith(s.CurrencyString);
  const bool spaced = money.contains(QChar(u' ')) || money.contains(QChar(0xA0));
  // An amount written as 1,00 € has its symbol behind and spaced, giving 3 here and 8 for
  // negatives; $1.00 gives 0 and 1.
  s.CurrencyFormat = symbolFirst ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
  s.NegCurrFormat = symbolFirst ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
  s.ShortDateFormat = FromQtPattern(locale.dateFormat(QLocale::ShortFormat));
  // Four-digit years everywhere: a trader never wants a two-digit year.
  if (!s.ShortDateFormat.contains(QStringLiteral("yyyy"))) s.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  s.LongDateFormat = FromQtPattern(locale.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = FromQtPattern(locale.timeFormat(QLocale::ShortFormat));
  s.LongTimeFormat = FromQtPattern(locale.timeFormat(QLocale::LongFormat));
  s.DateSeparator = FirstSeparator(s.ShortDateFormat, u'/');
  s.TimeSeparator = FirstSeparator(s.LongTimeFormat, u':');
  // With a decimal comma, a comma between items could not be told from the one inside 1,5.
  s.ListSeparator = s.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
  if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText();
  if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText();
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
    s.LongMonthNames[i] = locale.standaloneMonthName(i + 1, QLocale::LongFormat);
  }
  for (int i = 0; i < 7; ++i) {
    const int qtDay = i == 0 ? 7 : i;  // Qt counts Monday as 1 and Sunday as 7
    s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
    s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
  }
  return s;
}

const TFormatSettings& FormatSettings() { return Current(); }

void SetFormatSettings(const TFormatSettings& Settings) { Current() = Settings; }

// The initialiser copies the old default before the body overwrites it. Nested objects must end in
// reverse order, and a SetFormatSettings call made meanwhile is undone by the destructor.
ScopedFormatSettings::ScopedFormatSettings(const TFormatSettings& Settings) : fSaved(Current()) {
  Current() = Settings;
}

ScopedFormatSettings::~ScopedFormatSettings() { Current() = fSaved; }

}  // namespace rtl
