// Format settings: the separators, currency form and date/time patterns that
// number and date text follows. The process default is filled from the user's
// locale at start-up and can be replaced (tests pin it to known values).
#pragma once

#include <QChar>
#include <QString>
#include <array>

namespace rtl {

struct TFormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  QString CurrencyString = QStringLiteral("$");
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int CurrencyFormat = 0;
  // 0 "($1)" 1 "-$1" 2 "$-1" 3 "$1-" 4 "(1$)" 5 "-1$" 6 "1-$" 7 "1$-" 8 "-1 $" ...
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  QChar ListSeparator = u',';
  QString ShortDateFormat = QStringLiteral("M/d/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
  QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
  QString LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  std::array<QString, 12> ShortMonthNames;
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;  // Sunday first
  std::array<QString, 7> LongDayNames;
  int TwoDigitYearCenturyWindow = 50;

  // Neutral settings: "." decimal separator, "," thousands, ISO-like dates
  // "yyyy-mm-dd" and "hh:nn:ss", English names.
  static TFormatSettings Invariant();
  // Settings filled from a Qt locale name ("ru_RU", "en_US"...), independent of
  // what the system has installed.
  static TFormatSettings FromLocale(const QString& LocaleName);
};

// The process-wide default, used wherever no settings are passed.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& Settings);

// Replaces the process default for the life of the object (tests).
class ScopedFormatSettings {
public:
  explicit ScopedFormatSettings(const TFormatSettings& Settings);
  ~ScopedFormatSettings();
  ScopedFormatSettings(const ScopedFormatSettings&) = delete;
  ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
  TFormatSettings fSaved;
};

}  // namespace rtl
